// Full screen under an X server that no window manager runs on, as on a kiosk or a bare
// session: Alt+Enter, sent as a keyboard sends it, fills the screen with the whole picture,
// keys go on acting at once, and a second Alt+Enter gives the window back at its place. What
// the screen shows is read from the virtual X server's own framebuffer and compared with the
// headless host's pictures of the same moments: drawn the window's own way (its surface,
// where there is no GPU) and through SDL's renderer, from a window and from --fullscreen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <future>
#include <thread>

#include "display/Png.h"
#include "support/IssueFiles.h"
#include "support/RunZarph.h"

namespace {

using namespace std::chrono_literals;

constexpr int ScreenWidth = 1024, ScreenHeight = 768;  // 4:3: full screen is the picture, no border
// The window's first size on that screen: the 4:3 area of scale 1, centred.
constexpr int WindowWidth = 720, WindowHeight = 540;
constexpr int WindowX = (ScreenWidth - WindowWidth) / 2, WindowY = (ScreenHeight - WindowHeight) / 2;
// Where Xvfb keeps its screen in a file, in the X Window Dump format: a header of 32-bit
// big-endian fields, then the server's name, its colour map and the pixels.
constexpr const char* FramebufferFile = "Xvfb_screen0";
constexpr size_t XwdFields = 25, XwdColourSize = 12;
// A share of the screen's compared pixels that may differ: a blinking cell, a frame caught
// while it is being put on the screen.
constexpr double MostDiffering = 0.01;

struct Area {
  int X, Y, Width, Height;
};
constexpr Area Windowed{WindowX, WindowY, WindowWidth, WindowHeight};
constexpr Area Full{0, 0, ScreenWidth, ScreenHeight};

// The pixels of the X screen, as 0xRRGGBB, or an empty frame while the file cannot be read.
Frame ReadScreen(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  Frame screen;
  if (bytes.size() < XwdFields * 4) return screen;
  auto field = [&](size_t i) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 4;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  };
  const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                 bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
  const size_t start = size_t(headerSize) + size_t(colours) * XwdColourSize;
  if (bitsPerPixel != 32 || bytes.size() < start + size_t(bytesPerLine) * height) return screen;
  screen.Width = int(width);
  screen.Height = int(height);
  screen.Pixels.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + start + size_t(y) * bytesPerLine + x * 4;
      const uint32_t value = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                            : uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
      screen.Pixels[size_t(y) * width + x] = value & 0xFFFFFF;
    }
  }
  return screen;
}

// What differs between `picture` scaled into `area` of the screen and the screen there; empty
// when they agree. Only screen pixels whose picture pixel has its eight neighbours in its own
// colour are compared, since scaling blends the others; lit ones are counted apart, or a
// screen that shows black where the picture has its few lit pixels would pass.
std::string Difference(const Frame& screen, const Frame& picture, Area area) {
  if (screen.Width != ScreenWidth || screen.Height != ScreenHeight) return "the screen cannot be read";
  int compared = 0, differing = 0, lit = 0, litDiffering = 0;
  for (int y = area.Y; y < area.Y + area.Height; ++y) {
    for (int x = area.X; x < area.X + area.Width; ++x) {
      const int px = (x - area.X) * picture.Width / area.Width, py = (y - area.Y) * picture.Height / area.Height;
      const uint32_t colour = picture.At(px, py) & 0xFFFFFF;
      bool even = true;
      for (int dy = -1; dy <= 1 && even; ++dy) {
        for (int dx = -1; dx <= 1 && even; ++dx) {
          const int nx = std::clamp(px + dx, 0, picture.Width - 1), ny = std::clamp(py + dy, 0, picture.Height - 1);
          even = (picture.At(nx, ny) & 0xFFFFFF) == colour;
        }
      }
      if (!even) continue;
      const bool differs = screen.At(x, y) != colour;
      ++compared, differing += differs;
      if (colour != 0) ++lit, litDiffering += differs;
    }
  }
  if (lit == 0) return "the picture has nothing lit to compare";
  if (differing <= compared * MostDiffering && litDiffering <= lit * MostDiffering) return "";
  return std::to_string(differing) + " of " + std::to_string(compared) + " pixels differ, " +
         std::to_string(litDiffering) + " of the " + std::to_string(lit) + " lit";
}

Frame ReadPicture(const std::string& path) {
  Frame frame;
  std::string error;
  EXPECT_TRUE(ReadFramePng(path, frame, error)) << error;
  return frame;
}

struct Case {
  const char* Name;
  const char* Drawing;  // an environment variable that chooses how the window draws, or none
  bool StartFull;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

class WindowFullscreen : public ::testing::TestWithParam<Case> {
 protected:
  // Runs xdotool on the test's X server; true when it succeeded.
  bool XDoTool(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"timeout", "30", "xdotool"});
    return RunProcess(std::move(arguments), display_, "/dev/null", directory_ + "/xdotool.err") == 0;
  }
  // Waits until the screen shows `picture` in `area`; the last difference seen otherwise.
  std::string WaitForScreen(const Frame& picture, Area area, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string difference;
    do {
      difference = Difference(ReadScreen(directory_ + "/" + FramebufferFile), picture, area);
      if (difference.empty()) return "";
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return difference;
  }

  std::vector<std::string> display_;
  std::string directory_;
};

}  // namespace

TEST_P(WindowFullscreen, AltEnterWithoutAWindowManagerFillsTheScreenAndGivesTheWindowBack) {
  if (!OnPath("xvfb-run") || !OnPath("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  const Case& c = GetParam();
  ScratchIssue issue;
  directory_ = issue.Directory();
  const ZarphRun headless = issue.Run({"--keys", "j +15000 dump:info <Right> dump:articles <Right> dump:ansi"});
  const Frame info = ReadPicture(headless.DumpDirectory + "/info.png"),
              articles = ReadPicture(headless.DumpDirectory + "/articles.png"),
              ansi = ReadPicture(headless.DumpDirectory + "/ansi.png");
  ASSERT_EQ(info.Width, 720) << headless.Stderr;

  // The server's address and key for xdotool, from inside the run xvfb-run makes.
  const std::string where = directory_ + "/where", pidFile = directory_ + "/pid";
  const std::string command = "echo \"$DISPLAY\" >" + where + ".part; echo \"$XAUTHORITY\" >>" + where + ".part; mv " +
                              where + ".part " + where + "; echo $$ >" + pidFile + "; exec " + ZARPH_BINARY +
                              " --window --data " + directory_ + "/data" + (c.StartFull ? " --fullscreen" : "");
  std::vector<std::string> environment = {"SDL_AUDIODRIVER=dummy", "LSAN_OPTIONS=exitcode=0"};
  if (c.Drawing[0] != '\0') environment.emplace_back(c.Drawing);
  auto run = std::async(std::launch::async, [&] {
    return RunProcess({"timeout", "180", "xvfb-run", "-a", "-s",
                       "-screen 0 " + std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24 -fbdir " +
                           directory_,
                       "sh", "-c", command},
                      environment, directory_ + "/window.out", directory_ + "/window.err");
  });
  while (!std::filesystem::exists(where) && run.wait_for(50ms) != std::future_status::ready) {
  }
  ASSERT_TRUE(std::filesystem::exists(where)) << ReadWholeFile(directory_ + "/window.err");
  const std::string address = ReadWholeFile(where);
  const size_t line = address.find('\n');
  display_ = {"DISPLAY=" + address.substr(0, line), "XAUTHORITY=" + address.substr(line + 1, address.find('\n', line + 1) - line - 1)};
  // SIGTERM, which SDL makes a close, ends the run however the test ends.
  struct Stop {
    const std::string& PidFile;
    std::future<int>& Run;
    ~Stop() { Now(); }
    int Now() {
      if (!Run.valid()) return -1;
      if (std::filesystem::exists(PidFile)) kill(pid_t(std::stol(ReadWholeFile(PidFile))), SIGTERM);
      const int status = Run.get();
      // xvfb-run may end before its server has taken its framebuffer file away.
      const auto end = std::chrono::steady_clock::now() + 5s;
      while (std::filesystem::exists(Framebuffer) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
      }
      return status;
    }
    const std::string Framebuffer;
  } stop{pidFile, run, directory_ + "/" + FramebufferFile};

  ASSERT_TRUE(XDoTool({"search", "--sync", "--name", "Zarph Magazine"})) << ReadWholeFile(directory_ + "/xdotool.err");
  ASSERT_TRUE(XDoTool({"key", "j"}));
  const Area first = c.StartFull ? Full : Windowed, second = c.StartFull ? Windowed : Full;
  // Past the intro, on the real clock; a sanitizer build draws many times slower.
  ASSERT_EQ(WaitForScreen(info, first, 60s), "") << "the menu, before Alt+Enter\n"
                                                 << ReadWholeFile(directory_ + "/window.err");
  const struct {
    const char* Key;
    const Frame& Picture;
    Area Where;
    const char* What;
  } steps[] = {
      {"alt+Return", info, second, "Alt+Enter shows the same screen, all of it"},
      {"Right", articles, second, "a key acts at once"},
      {"alt+Return", articles, first, "Alt+Enter again goes back"},
      {"Right", ansi, first, "a key acts at once after the way back"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(XDoTool({"key", step.Key}));
    ASSERT_EQ(WaitForScreen(step.Picture, step.Where, 20s), "") << step.What;
  }
  EXPECT_EQ(stop.Now(), 0) << ReadWholeFile(directory_ + "/window.err");
}

INSTANTIATE_TEST_SUITE_P(, WindowFullscreen,
                         ::testing::Values(Case{"ItsOwnWay", "", false}, Case{"ItsOwnWayFromFullscreen", "", true},
                                           Case{"SdlSoftwareRenderer", "SDL_RENDER_DRIVER=software", false},
                                           Case{"SdlSoftwareRendererFromFullscreen", "SDL_RENDER_DRIVER=software", true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });
