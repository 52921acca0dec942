#include "issuelib/IssueExtract.h"


#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "display/DacLevels.h"
#include "issuelib/AnsiImport.h"
#include "issuelib/Catalogue.h"
#include "issuelib/InputFile.h"
#include "issuelib/IssueFormats.h"
#include "issuelib/IssueLimits.h"
#include "issuelib/IssueWarnings.h"
#include "issuelib/LittleEndian.h"
#include "issuelib/OutputFolder.h"
#include "issuelib/PngFiles.h"
#include "issuelib/ScratchHost.h"
#include "issuelib/TitlesFile.h"
#include "issuelib/ScreenPictures.h"
#include "texttables/Cp437.h"
#include "pc/Machine.h"
#include "texttables/IssueFileNames.h"
#include "music/ModulePlayer.h"
#include "vga/PictureLoader.h"

namespace fs = std::filesystem;

namespace {

constexpr int WavRate = 44100;
constexpr int WavChannels = 2;
constexpr uint32_t WavFrameBytes = WavChannels * 2;
constexpr uint32_t WavHeaderRest = 36;  // the header's bytes after the RIFF size field
// The WAV keeps at most the length of music the tool keeps, well within what a RIFF size of
// 32 bits can say (hours).
constexpr uint32_t MaxWavFrames = uint32_t(KeptMusic.Seconds) * WavRate;
static_assert(MaxWavFrames <= (UINT32_MAX - WavHeaderRest) / WavFrameBytes);
constexpr size_t WavChunkFrames = 1 << 14;  // rendered and written a piece at a time
constexpr const char* IntroName = IntroFileName.data();

// The names extract gives what it writes: an OUTDIR holding only these is an earlier extract's.
bool ExtractWrites(const std::string& folder, const std::string& name, bool isFolder) {
  // An empty folder name stands for the top of OUTDIR. Files and folders are told apart there, so
  // a plain file called articles doesn't count as extract's own.
  if (folder.empty() && isFolder) return name == "articles" || name == "ansi" || name == "pictures";
  if (folder.empty()) {
    return name == "catalogue.txt" || name == "intro.png" || name == "palette.txt" || name == "music.mod" ||
           name == "music.wav";
  }
  // These patterns must follow the names Archive and Pictures make, such as articles/tdf000.txt;
  // if they differ, an earlier extract is no longer known as one.
  if (folder == "articles") return NumberedName(name, "tdf", ".txt");
  if (folder == "ansi") return NumberedName(name, "adf", ".ans") || NumberedName(name, "adf", ".png");
  return folder == "pictures" && NumberedName(name, "vdf", ".png");
}

// The header of a little-endian WAV file of 16-bit stereo, `frames` frames long.
std::string WavHeader(uint32_t frames) {
  std::string out;
  auto put32 = [&](uint32_t v) { AppendLittleEndian(out, v, 4); };
  auto put16 = [&](uint16_t v) { AppendLittleEndian(out, v, 2); };
  // Fits 32 bits only because the caller holds frames to MaxWavFrames. One second is 44100 frames,
  // so 176400 bytes here and 176436 in the RIFF size.
  const uint32_t dataBytes = frames * WavFrameBytes;
  out += "RIFF";
  put32(WavHeaderRest + dataBytes);
  out += "WAVEfmt ";
  // The length of the six format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
  put32(16);
  put16(1);  // PCM
  put16(WavChannels);
  put32(WavRate);
  // Bytes per second, 176400; then come the bytes per frame, 4, and the bits per sample, 16.
  put32(WavRate * WavFrameBytes);
  put16(WavFrameBytes);
  put16(16);
  out += "data";
  put32(dataBytes);
  return out;
}

// The machine the reader runs on, for decoding the intro and drawing screens as it does.
struct Machinery {
  std::unique_ptr<ScratchHost> Host = std::make_unique<ScratchHost>();
  explicit Machinery(const std::string& directory) {
    AttachHost(Host.get());
    ResetMachine();
    SetDataDirectory(directory);
  }
  // Runs before Host is destroyed, so the machine is never left pointing at a host that is gone.
  ~Machinery() { AttachHost(nullptr); }
};

struct Extractor {
  fs::path In;
  Links FileLinks = Links::Refuse;
  OutputFolder Out;
  std::string Error;
  std::vector<std::string>& Warnings;
  std::string Catalogue = "# Extracted by zarph-issue.\n# FILE RECORD | TITLE | AUTHOR | SOURCE\n";
  Palette Colours{};

  // One of the six files, found as the program finds it (in any case), opened only as what
  // it can be.
  bool Open(const char* file, int64_t maxBytes, const std::string& what, InputFile& input) {
    const std::string found = FindIssueFile(In.string(), file);
    if (input.Open(found.empty() ? (In / file).string() : found, FileLinks, maxBytes, what, Error)) return true;
    Error += "; " + MissingAdvice();
    return false;
  }

  bool ReadPalette() {
    InputFile input;
    if (!Open(PaletteFileName.data(), PaletteBound.MaxBytes, PaletteBound.What, input)) return false;
    uint8_t bytes[PaletteBytes];
    if (input.Size() < PaletteBytes || !input.Read(bytes, PaletteBytes, Error)) {
      Error = input.Path() + ": shorter than 768 bytes; " + MissingAdvice();
      return false;
    }
    for (int i = 0; i < PaletteBytes; ++i) Colours[size_t(i)] = bytes[i] & MaxDacLevel;
    return Out.Write("palette.txt", FormatPaletteText(Colours), Error);
  }

  // Record by record: the largest archive is never held whole.
  bool Archive(const char* file, const char* prefix, bool ansi) {
    InputFile input;
    if (!Open(file, ContentArchiveBound.MaxBytes, ContentArchiveBound.What, input)) return false;
    const char* folder = ansi ? "ansi" : "articles";
    if (!Out.MakeFolder(folder, Error)) return false;
    std::vector<uint8_t> bytes(ContentRecordSize);
    for (size_t r = 0; r < size_t(input.Size()) / ContentRecordSize; ++r) {
      if (!input.Read(bytes.data(), bytes.size(), Error)) return false;
      ContentRecord record;
      DecodeContentRecord(std::span<const uint8_t, ContentRecordSize>(bytes.data(), ContentRecordSize), record);
      char name[32];
      std::snprintf(name, sizeof name, "%s/%s%03zu.%s", folder, prefix, r, ansi ? "ans" : "txt");
      if (!Out.Write(name, ansi ? ExportAnsi(record) : ExportArticleText(record), Error)) return false;
      if (ansi) {
        std::string png;
        const std::string pngName = fs::path(name).replace_extension(".png").string();
        if (!ScreenPicturePng(record, png, Error) || !Out.Write(pngName, png, Error)) return false;
      }
      Catalogue += std::string(file) + " " + std::to_string(r) + " | " + CatalogueField(record.Title) + " | " +
                   CatalogueField(record.Author) + " | " + name + "\n";
      TitleThatCannotBeBuilt(file, r, record.Title);
    }
    return true;
  }

  // The pictures' titles live only in the titles file, when the issue has a whole one (else
  // `titled` is false); the articles' and screens' come from their records, which the titles
  // file repeats. A link in its place is refused as any file's is.
  bool PictureTitles(IssueTitleList& titles, bool& titled) {
    std::string bytes, why;
    const std::string path = FindIssueFile(In.string(), std::string(TitlesFileName));
    InputFile input;
    titled = !path.empty() && input.Open(path, FileLinks, TitlesBound.MaxBytes, TitlesBound.What, why) &&
             input.ReadRest(bytes, why) && ParseIssueTitles(bytes, titles);
    if (input.Failure() != OpenFailure::Link) return true;
    Error = why;
    return false;
  }

  bool Pictures() {
    IssueTitleList titles;
    bool titled = false;
    if (!PictureTitles(titles, titled)) return false;
    InputFile input;
    if (!Open(PictureFileName.data(), PictureArchiveBound.MaxBytes, PictureArchiveBound.What, input)) return false;
    if (!Out.MakeFolder("pictures", Error)) return false;
    std::vector<uint8_t> pixels(PictureFrameSize);
    for (size_t r = 0; r < size_t(input.Size()) / PictureFrameSize; ++r) {
      std::string png;
      const std::string name = "pictures/vdf" + std::to_string(r) + ".png";
      if (!input.Read(pixels.data(), pixels.size(), Error) || !EncodeIndexedPng(320, 200, pixels, Colours, png, Error) ||
          !Out.Write(name, png, Error)) {
        return false;
      }
      const int index = TitleIndex(PictureFileName, int(r));
      const std::string title =
          titled && index >= 0 ? CatalogueField(titles[size_t(index)].View()) : "Picture " + std::to_string(r + 1);
      Catalogue += std::string(PictureFileName) + " " + std::to_string(r) + " | " + title + " | | " + name + "\n";
    }
    return true;
  }

  // The intro decoded by the reader's own loader, shown in the palette file's colours. The
  // loader reads the bytes opened here, held in memory, and not the file again by its name.
  bool Intro() {
    InputFile input;
    std::string bytes;
    if (!Open(IntroName, IntroBound.MaxBytes, IntroBound.What, input) || !input.ReadRest(bytes, Error)) return false;
    const MemoryFolder intro{{IntroName, std::move(bytes)}};
    struct Held {
      explicit Held(const MemoryFolder& folder) { SetMemoryFolder(&folder); }
      ~Held() { SetMemoryFolder(nullptr); }
    } held(intro);
    EnterGraphicsMode(1);
    try {
      LoadPicture(IntroName);
    } catch (const ProgramExit&) {
    }
    const uint8_t* screen = MemBlock(GraphicsSegment, 0, PictureFrameSize);
    std::string png;
    const bool made = EncodeIndexedPng(320, 200, std::vector<uint8_t>(screen, screen + PictureFrameSize), Colours, png, Error);
    LeaveGraphicsMode();
    return made && Out.Write("intro.png", png, Error);
  }

  bool Music() {
    InputFile input;
    std::string module;
    if (!Open(ModuleFileName.data(), ModuleBound.MaxBytes, ModuleBound.What, input) || !input.ReadRest(module, Error) ||
        !Out.Write("music.mod", module, Error)) {
      return false;
    }
    ModulePlayer player;
    player.SetDithered(false);  // the same WAV every run
    if (player.Load({reinterpret_cast<const uint8_t*>(module.data()), module.size()}) != ModulePlayer::Loaded) return true;
    // A song far longer than music is (or one whose pass never ends) is cut, not rendered for
    // hours into gigabytes.
    const double seconds = player.DurationSeconds();
    if (!(seconds <= KeptMusic.Seconds)) Warnings.push_back(std::string(ModuleFileName) + ": " + KeptMusicNote(seconds, "music.wav"));
    const uint32_t frames = seconds <= KeptMusic.Seconds ? uint32_t(seconds * WavRate) : MaxWavFrames;
    return Out.WriteStreamed("music.wav", [&](const auto& put) {
      if (!put(WavHeader(frames))) return false;
      std::vector<int16_t> samples(WavChunkFrames * WavChannels);
      std::string bytes;
      for (uint32_t done = 0; done < frames;) {
        const size_t count = std::min<size_t>(WavChunkFrames, frames - done);
        player.Render(samples.data(), count, WavRate);
        bytes.clear();
        for (size_t i = 0; i < count * WavChannels; ++i) AppendLittleEndian(bytes, uint16_t(samples[i]), 2);
        if (!put(bytes)) return false;
        done += uint32_t(count);
      }
      return true;
    }, Error);
  }

  // A menu's title goes into the titles file as well, which holds no control character: the
  // catalogue says such a title, but build refuses it.
  void TitleThatCannotBeBuilt(const char* file, size_t record, std::string_view title) {
    const size_t at = FindControlCharacter(title);
    if (TitleIndex(file, int(record)) < 0 || at == title.npos) return;
    char code[8];
    std::snprintf(code, sizeof code, "%02Xh", unsigned(uint8_t(title[at])));
    Warnings.push_back(std::string(file) + " record " + std::to_string(record) + ": the title \"" + TitleAsUtf8(title) +
                       "\" holds " + code + ", a control character, which a menu's title in the titles file cannot "
                       "hold: build refuses it until catalogue.txt gives the title otherwise");
  }

  std::string MissingAdvice() const {
    return "extract needs the six files of an issue (zarph-issue check " + In.string() + " names what is wrong)";
  }
};

}  // namespace

bool ExtractIssue(const std::string& directory, const std::string& output, bool replace, Links links,
                  std::vector<std::string>& warnings, std::string& error) {
  Extractor x{directory, links, {}, {}, warnings};
  if (!x.Out.Begin(output, "extract", ExtractWrites, replace, {directory}, error)) return false;
  Machinery machine(directory);
  const bool extracted = x.ReadPalette() && x.Archive(ArticleFileName.data(), "tdf", false) &&
                         x.Archive(AnsiFileName.data(), "adf", true) && x.Pictures() && x.Intro() && x.Music();
  x.Catalogue += std::string(IntroFileName) + " 0 | Intro | | intro.png\n" + std::string(PaletteFileName) +
                 " 0 | Palette | | palette.txt\n" + std::string(ModuleFileName) + " 0 | Music | | music.mod\n";
  if (!extracted || !x.Out.Write("catalogue.txt", x.Catalogue, x.Error) || !x.Out.Commit(x.Error)) {
    error = x.Error;
    return false;
  }
  return true;
}
