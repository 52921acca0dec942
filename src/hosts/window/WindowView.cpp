#include "hosts/window/WindowView.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "hosts/window/SharpScale.h"
#include "hosts/window/WindowManager.h"

namespace {

// Room left on the display for the window's frame and title bar when picking the scale.
constexpr int DecorationAllowance = 64;
// The smallest window: a quarter of the 4:3 area still shows a readable screen.
constexpr int MinimumWidth = BaseWidth / 2, MinimumHeight = BaseHeight / 2;
// Prescaling beyond this gains nothing visible and costs memory.
constexpr int MaxPrescale = 8;

class VideoSubsystem {
 public:
  VideoSubsystem() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    }
  }
  ~VideoSubsystem() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
  VideoSubsystem(const VideoSubsystem&) = delete;
  VideoSubsystem& operator=(const VideoSubsystem&) = delete;
};

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using TextureHandle = std::unique_ptr<SDL_Texture, TextureDeleter>;

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// The largest 4:3 rectangle inside `width` × `height`, centred.
SDL_Rect AspectRect(int width, int height) {
  SDL_Rect r{0, 0, width, height};
  if (int64_t(width) * 3 > int64_t(height) * 4) {
    r.w = height * 4 / 3;
  } else {
    r.h = width * 3 / 4;
  }
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

// The window's first size: `scale` times the base area, or when no scale is asked for, the
// largest whole multiple that fits the display (a 4:3 area within it on a small display).
SDL_Point InitialSize(int scale) {
  SDL_Rect usable{0, 0, BaseWidth, BaseHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, BaseWidth, BaseHeight};
  if (scale > 0) return {BaseWidth * scale, BaseHeight * scale};
  const int roomWidth = usable.w, roomHeight = usable.h - DecorationAllowance;
  const int fits = std::min(roomWidth / BaseWidth, roomHeight / BaseHeight);
  if (fits >= 1) return {BaseWidth * fits, BaseHeight * fits};
  const SDL_Rect area = AspectRect(std::max(roomWidth, MinimumWidth), std::max(roomHeight, MinimumHeight));
  return {area.w, area.h};
}

// Without a display SDL falls back on drivers that draw nowhere; a window nobody sees would
// leave the program waiting for keys that cannot come.
void RequireDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (invisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
    const char* display = SDL_getenv("DISPLAY");
    throw std::runtime_error(std::string("cannot open a window: no display answers") +
                             (display != nullptr ? std::string(" at DISPLAY=") + display : std::string()));
  }
}

// A GPU's render nodes. Without one, OpenGL is drawn on the CPU, and a present of the whole
// window costs milliseconds however little changed; the window's own surface, updated where
// the picture changed, costs a fraction of that and loads no OpenGL at all.
constexpr const char* RenderNodes = "/dev/dri";

bool GpuPresent() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(RenderNodes, error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// The renderer serves when there is a GPU to do its work, or when the user names a driver.
bool UseRenderer() { return SDL_getenv("SDL_RENDER_DRIVER") != nullptr || GpuPresent(); }

bool DirectFormat(const SDL_Surface* surface) {
  return surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

struct WindowView::Parts {
  VideoSubsystem Video;  // first in, last out
  std::unique_ptr<SDL_Window, WindowDeleter> Window;
  std::unique_ptr<SDL_Renderer, RendererDeleter> Renderer;
  TextureHandle Picture;    // the frame at its own size
  TextureHandle Prescaled;  // the frame at whole multiples of its size, for smooth scaling
  int PictureWidth = 0, PictureHeight = 0;
  int PrescaledWidth = 0, PrescaledHeight = 0;
  // The picture's lines uploaded since the prescaled copy was last brought up to date; the
  // copy keeps the others, so a blinking cursor redraws one row of cells, not the frame.
  int StaleFirst = 0, StaleEnd = 0;
  bool TargetsWork = true;
  bool Fullscreen = false;
  // Full screen made by the host where the system makes none: the window moved and sized to
  // cover its display, which X does at once without a window manager, and where it stood.
  bool Covering = false;
  SDL_Rect Windowed{};

  // The software path: the window's own surface, drawn on the CPU where the picture changed.
  bool Software = false;
  std::vector<uint32_t> Pixels;  // the picture at its own size
  SDL_Surface* Surface = nullptr;  // the window's; SDL makes it again after a resize
  int SurfaceWidth = 0, SurfaceHeight = 0;
  SDL_Rect Area{};
  std::vector<ScaleTap> Across, Down;
  std::vector<uint32_t> Converted;  // for a surface of another pixel format
  std::vector<SDL_Rect> Dirty;
  bool WholeDirty = true;

  void StartFullscreen(SDL_Point windowedSize);
  bool SetFullscreen(bool fullscreen);
  bool Cover();
  void Uncover();
  void DrawPicture(const SDL_Rect& area, int outputWidth, int outputHeight);
  bool Prescale(const SDL_Rect& area);
  bool TakeSurface();
  void DrawLines(int sourceFirst, int sourceEnd);
  void PresentSurface();
  bool PresentSurfaceOnce();
};

WindowView::WindowView(const WindowOptions& options) : parts_(std::make_unique<Parts>()) {
  RequireDisplay();
  Parts& p = *parts_;
  // The emulated display keeps its own 70 Hz time; waiting for the monitor's refresh at each
  // present would put the monitor's rate in its place.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  p.Software = !UseRenderer();
  // Otherwise SDL would serve the window's surface through an OpenGL texture of its own.
  if (p.Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const SDL_Point size = InitialSize(options.Scale);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // Made hidden, so that the way to full screen is chosen before anyone is asked for it.
  if (options.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_HIDDEN;
  p.Window.reset(SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags));
  if (!p.Window) Fail("cannot open a window");
  SDL_SetWindowMinimumSize(p.Window.get(), MinimumWidth, MinimumHeight);
  if (p.Software) {
    if (!p.TakeSurface()) Fail("cannot draw in the window");
  } else {
    // A renderer may make the window again (for OpenGL) at SDL's record of its windowed place.
    p.Renderer.reset(SDL_CreateRenderer(p.Window.get(), -1, SDL_RENDERER_TARGETTEXTURE));
    if (!p.Renderer) p.Renderer.reset(SDL_CreateRenderer(p.Window.get(), -1, 0));
    if (!p.Renderer) Fail("cannot draw in the window");
    SDL_RendererInfo info{};
    p.TargetsWork = SDL_GetRendererInfo(p.Renderer.get(), &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE);
  }
  if (options.Fullscreen) p.StartFullscreen(size);
  SDL_ShowCursor(p.Fullscreen ? SDL_DISABLE : SDL_ENABLE);
  Present();
}

// SDL made the window at its windowed size, for a window manager to enlarge as it shows it.
// Where none will, the window is made windowed again while hidden, which asks nobody, and
// then covers its display.
void WindowView::Parts::StartFullscreen(SDL_Point windowedSize) {
  Fullscreen = true;
  if (!SystemDoesFullscreen(Window.get())) {
    SDL_SetWindowFullscreen(Window.get(), 0);
    SDL_SetWindowSize(Window.get(), windowedSize.x, windowedSize.y);
    SDL_SetWindowPosition(Window.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    Fullscreen = Cover();
  }
  SDL_ShowWindow(Window.get());
}

WindowView::~WindowView() = default;

void WindowView::Upload(const Frame& frame, int firstLine, int lineCount) {
  Parts& p = *parts_;
  if (p.Software) {
    if (frame.Width != p.PictureWidth || frame.Height != p.PictureHeight) {
      p.PictureWidth = frame.Width;
      p.PictureHeight = frame.Height;
      p.Pixels.assign(frame.Pixels.size(), 0);
      p.SurfaceWidth = 0;  // the taps are made again for the new size, and all is drawn
      firstLine = 0;
      lineCount = frame.Height;
    }
    firstLine = std::clamp(firstLine, 0, frame.Height);
    lineCount = std::clamp(lineCount, 0, frame.Height - firstLine);
    const size_t at = size_t(firstLine) * size_t(frame.Width), count = size_t(lineCount) * size_t(frame.Width);
    std::memcpy(&p.Pixels[at], &frame.Pixels[at], count * sizeof(uint32_t));
    if (!p.WholeDirty && p.SurfaceWidth > 0) p.DrawLines(firstLine, firstLine + lineCount);
    return;
  }
  if (!p.Picture || frame.Width != p.PictureWidth || frame.Height != p.PictureHeight) {
    p.Picture.reset(SDL_CreateTexture(p.Renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      frame.Width, frame.Height));
    if (!p.Picture) Fail("cannot make the picture's texture");
    SDL_SetTextureScaleMode(p.Picture.get(), SDL_ScaleModeNearest);
    p.PictureWidth = frame.Width;
    p.PictureHeight = frame.Height;
    p.Prescaled.reset();  // made again at the new picture's multiples, from all of it
    firstLine = 0;
    lineCount = frame.Height;
  }
  firstLine = std::clamp(firstLine, 0, frame.Height);
  lineCount = std::clamp(lineCount, 0, frame.Height - firstLine);
  if (lineCount == 0) return;
  p.StaleFirst = p.StaleEnd > p.StaleFirst ? std::min(p.StaleFirst, firstLine) : firstLine;
  p.StaleEnd = std::max(p.StaleEnd, firstLine + lineCount);
  const SDL_Rect lines{0, firstLine, frame.Width, lineCount};
  SDL_UpdateTexture(p.Picture.get(), &lines, &frame.Pixels[size_t(firstLine) * size_t(frame.Width)],
                    frame.Width * int(sizeof(uint32_t)));
}

// Stretching the frame straight to a size that is not a whole multiple of it gives either
// uneven pixels (nearest) or a blur (linear). Enlarging it by whole multiples first, without
// filtering, and only then scaling the last step smoothly keeps the pixels sharp and even.
bool WindowView::Parts::Prescale(const SDL_Rect& area) {
  if (!TargetsWork) return false;
  const int across = std::clamp((area.w + PictureWidth - 1) / PictureWidth, 1, MaxPrescale);
  const int down = std::clamp((area.h + PictureHeight - 1) / PictureHeight, 1, MaxPrescale);
  const int width = PictureWidth * across, height = PictureHeight * down;
  if (!Prescaled || width != PrescaledWidth || height != PrescaledHeight) {
    Prescaled.reset(SDL_CreateTexture(Renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height));
    if (!Prescaled) return TargetsWork = false;
    SDL_SetTextureScaleMode(Prescaled.get(), SDL_ScaleModeLinear);
    PrescaledWidth = width;
    PrescaledHeight = height;
    StaleFirst = 0;
    StaleEnd = PictureHeight;
  }
  if (StaleEnd <= StaleFirst) return true;
  if (SDL_SetRenderTarget(Renderer.get(), Prescaled.get()) != 0) return TargetsWork = false;
  const SDL_Rect from{0, StaleFirst, PictureWidth, StaleEnd - StaleFirst};
  const SDL_Rect to{0, StaleFirst * down, width, (StaleEnd - StaleFirst) * down};
  SDL_RenderCopy(Renderer.get(), Picture.get(), &from, &to);
  SDL_SetRenderTarget(Renderer.get(), nullptr);
  StaleFirst = StaleEnd = 0;
  return true;
}

// After a resize SDL has a new surface for the window; the picture is drawn into it whole.
bool WindowView::Parts::TakeSurface() {
  WholeDirty = true;  // all of it is drawn into the surface taken, or nothing into none
  Surface = SDL_GetWindowSurface(Window.get());
  if (Surface != nullptr && Surface->format->BytesPerPixel == 4) return true;
  Surface = nullptr;
  return false;
}

void WindowView::Parts::DrawLines(int sourceFirst, int sourceEnd) {
  const LineSpan span = DestinationLines(Down, sourceFirst, sourceEnd);
  if (span.End <= span.First) return;
  const bool direct = DirectFormat(Surface);
  if (SDL_MUSTLOCK(Surface)) SDL_LockSurface(Surface);
  if (direct) {
    auto* corner = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(Surface->pixels) + size_t(Area.y) * size_t(Surface->pitch) +
                                               size_t(Area.x) * sizeof(uint32_t));
    ScaleLines(Pixels.data(), PictureWidth, Across, Down, span, corner, Surface->pitch);
  } else {
    const int pitch = Area.w * int(sizeof(uint32_t));
    Converted.resize(size_t(Area.w) * size_t(Area.h));
    ScaleLines(Pixels.data(), PictureWidth, Across, Down, span, Converted.data(), pitch);
    auto* to = static_cast<uint8_t*>(Surface->pixels) + size_t(Area.y + span.First) * size_t(Surface->pitch) +
               size_t(Area.x) * Surface->format->BytesPerPixel;
    SDL_ConvertPixels(Area.w, span.End - span.First, SDL_PIXELFORMAT_ARGB8888, &Converted[size_t(span.First) * size_t(Area.w)],
                      pitch, Surface->format->format, to, Surface->pitch);
  }
  if (SDL_MUSTLOCK(Surface)) SDL_UnlockSurface(Surface);
  Dirty.push_back({Area.x, Area.y + span.First, Area.w, span.End - span.First});
}

// SDL makes the window's surface again whenever it takes the window to have been resized,
// whether the size changed or not (a full screen toggle that left it as it was), and then no
// longer shows the old one: a refresh therefore takes the surface anew, as does an update
// that SDL refuses.
void WindowView::Parts::PresentSurface() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (PresentSurfaceOnce()) return;
    WholeDirty = true;
  }
}

bool WindowView::Parts::PresentSurfaceOnce() {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(Window.get(), &width, &height);
  if (WholeDirty || Surface == nullptr || width != Surface->w || height != Surface->h) {
    if (!TakeSurface()) return true;  // nothing to draw in: nothing to try again
  }
  if (WholeDirty || SurfaceWidth != Surface->w || SurfaceHeight != Surface->h) {
    SurfaceWidth = Surface->w;
    SurfaceHeight = Surface->h;
    Area = AspectRect(SurfaceWidth, SurfaceHeight);
    SDL_FillRect(Surface, nullptr, SDL_MapRGB(Surface->format, 0, 0, 0));
    Dirty.clear();
    if (PictureWidth > 0 && Area.w > 0 && Area.h > 0) {
      Across = SharpTaps(PictureWidth, Area.w);
      Down = SharpTaps(PictureHeight, Area.h);
      DrawLines(0, PictureHeight);
    }
    Dirty.clear();
    WholeDirty = false;
    return SDL_UpdateWindowSurface(Window.get()) == 0;
  }
  if (Dirty.empty()) return true;
  const bool shown = SDL_UpdateWindowSurfaceRects(Window.get(), Dirty.data(), int(Dirty.size())) == 0;
  Dirty.clear();
  return shown;
}

void WindowView::Refresh() {
  parts_->WholeDirty = true;
  Present();
}

void WindowView::TexturesLost() {
  parts_->Picture.reset();
  parts_->Prescaled.reset();
}

void WindowView::Parts::DrawPicture(const SDL_Rect& area, int outputWidth, int outputHeight) {
  const bool wholeMultiple = area.w % PictureWidth == 0 && area.h % PictureHeight == 0;
  const bool prescaled = !wholeMultiple && Prescale(area);
  // Black borders where the window's shape differs; a picture that covers it all needs none.
  if (area.x > 0 || area.y > 0 || area.w < outputWidth || area.h < outputHeight) {
    SDL_SetRenderDrawColor(Renderer.get(), 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(Renderer.get());
  }
  SDL_RenderCopy(Renderer.get(), prescaled ? Prescaled.get() : Picture.get(), nullptr, &area);
}

void WindowView::Present() {
  Parts& p = *parts_;
  if (p.Software) {
    p.PresentSurface();
    return;
  }
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(p.Renderer.get(), &width, &height);
  if (p.Picture && width > 0 && height > 0) {
    p.DrawPicture(AspectRect(width, height), width, height);
  } else {
    SDL_SetRenderDrawColor(p.Renderer.get(), 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(p.Renderer.get());
  }
  SDL_RenderPresent(p.Renderer.get());
}

void WindowView::ToggleFullscreen() {
  Parts& p = *parts_;
  if (!p.SetFullscreen(!p.Fullscreen)) return;
  SDL_ShowCursor(p.Fullscreen ? SDL_DISABLE : SDL_ENABLE);  // the program has no use for the mouse
  Refresh();
}

// The system's full screen where it has one; else the window covers its display. Whether a
// window manager runs is asked each time: one may have started or ended since.
bool WindowView::Parts::SetFullscreen(bool fullscreen) {
  if (fullscreen) {
    if (SystemDoesFullscreen(Window.get())) {
      if (SDL_SetWindowFullscreen(Window.get(), SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    } else if (!Cover()) {
      return false;
    }
  } else if (Covering) {
    Uncover();
  } else if (SDL_SetWindowFullscreen(Window.get(), 0) != 0) {
    return false;
  }
  Fullscreen = fullscreen;
  return true;
}

bool WindowView::Parts::Cover() {
  SDL_Rect bounds{};
  const int display = SDL_GetWindowDisplayIndex(Window.get());
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return false;
  SDL_GetWindowPosition(Window.get(), &Windowed.x, &Windowed.y);
  SDL_GetWindowSize(Window.get(), &Windowed.w, &Windowed.h);
  SDL_SetWindowPosition(Window.get(), bounds.x, bounds.y);
  SDL_SetWindowSize(Window.get(), bounds.w, bounds.h);
  SDL_RaiseWindow(Window.get());
  Covering = true;
  return true;
}

void WindowView::Parts::Uncover() {
  SDL_SetWindowSize(Window.get(), Windowed.w, Windowed.h);
  SDL_SetWindowPosition(Window.get(), Windowed.x, Windowed.y);
  Covering = false;
}

bool WindowView::ReadBack(Frame& frame) {
  Parts& p = *parts_;
  if (p.Software) {
    // The surface holds the picture scaled; what was drawn into it is the picture itself.
    if (p.Pixels.empty()) return false;
    frame.Width = p.PictureWidth;
    frame.Height = p.PictureHeight;
    frame.Pixels = p.Pixels;
    return true;
  }
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(p.Renderer.get(), &width, &height);
  if (!p.Picture || width < p.PictureWidth || height < p.PictureHeight) return false;
  // Drawn once at its own size into the corner of the window's back buffer and read from
  // there; the picture is put back at its proper size at once.
  const SDL_Rect own{0, 0, p.PictureWidth, p.PictureHeight};
  SDL_SetRenderDrawColor(p.Renderer.get(), 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(p.Renderer.get());
  SDL_RenderCopy(p.Renderer.get(), p.Picture.get(), nullptr, &own);
  frame.Width = p.PictureWidth;
  frame.Height = p.PictureHeight;
  frame.Pixels.assign(size_t(frame.Width) * size_t(frame.Height), 0);
  const bool read = SDL_RenderReadPixels(p.Renderer.get(), &own, SDL_PIXELFORMAT_ARGB8888, frame.Pixels.data(),
                                         frame.Width * int(sizeof(uint32_t))) == 0;
  for (uint32_t& pixel : frame.Pixels) pixel |= OpaqueAlpha;  // a window's alpha means nothing
  Present();
  return read;
}

void WindowView::ShowError(const std::string& message) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, WindowTitle, message.c_str(), parts_->Window.get());
}
