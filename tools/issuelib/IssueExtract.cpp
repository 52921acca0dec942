#include "issuelib/IssueExtract.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "display/DacLevels.h"
#include "issuelib/IssueFormats.h"
#include "issuelib/LittleEndian.h"
#include "issuelib/OutputFolder.h"
#include "issuelib/PngFiles.h"
#include "issuelib/ScratchHost.h"
#include "issuelib/ScreenPictures.h"
#include "issuelib/TitlesFile.h"
#include "texttables/Cp437.h"
#include "pc/Machine.h"
#include "music/ModulePlayer.h"
#include "vga/PictureLoader.h"

namespace fs = std::filesystem;

namespace {

constexpr int WavRate = 44100;
constexpr int WavChannels = 2;

bool ReadWhole(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return true;
}

bool WriteWhole(const fs::path& path, std::string_view bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) error = "cannot write " + path.string() + ": " + std::strerror(errno);
  return bool(out);
}

std::string Utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) AppendCp437AsUtf8(out, uint8_t(c));
  return out;
}

// A little-endian WAV file of 16-bit stereo.
std::string Wav(const std::vector<int16_t>& samples) {
  std::string out;
  auto put32 = [&](uint32_t v) { AppendLittleEndian(out, v, 4); };
  auto put16 = [&](uint16_t v) { AppendLittleEndian(out, v, 2); };
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  out += "RIFF";
  put32(36 + dataBytes);
  out += "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(WavChannels);
  put32(WavRate);
  put32(WavRate * WavChannels * 2);
  put16(WavChannels * 2);
  put16(16);
  out += "data";
  put32(dataBytes);
  for (int16_t s : samples) put16(uint16_t(s));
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
  ~Machinery() { AttachHost(nullptr); }
};

struct Extractor {
  fs::path In, Out;
  std::string Error;
  std::string Catalogue = "# Extracted by zarph-issue.\n# FILE RECORD | TITLE | AUTHOR | SOURCE\n";

  bool Archive(const char* file, const char* prefix, bool ansi) {
    std::string bytes;
    if (!ReadWhole(In / file, bytes)) return Missing(file);
    if (!MakeOutputFolder(Out / (ansi ? "ansi" : "articles"), Error)) return false;
    for (size_t r = 0; (r + 1) * ContentRecordSize <= bytes.size(); ++r) {
      ContentRecord record;
      DecodeContentRecord(std::span<const uint8_t, ContentRecordSize>(
                              reinterpret_cast<const uint8_t*>(bytes.data()) + r * ContentRecordSize, ContentRecordSize),
                          record);
      char name[32];
      std::snprintf(name, sizeof name, "%s/%s%03zu.%s", ansi ? "ansi" : "articles", prefix, r, ansi ? "ans" : "txt");
      if (!WriteWhole(Out / name, ansi ? ExportAnsi(record) : ExportArticleText(record), Error)) return false;
      if (ansi && !WriteScreenPicture(record, (Out / name).replace_extension(".png").string(), Error)) return false;
      Catalogue += std::string(file) + " " + std::to_string(r) + " | " + Utf8(record.Title) + " | " +
                   Utf8(record.Author) + " | " + name + "\n";
    }
    return true;
  }

  std::string MissingAdvice() const {
    return "extract needs the six files of an issue (zarph-issue check " + In.string() + " names what is wrong)";
  }

  bool Missing(const char* file) {
    Error = (In / file).string() + ": missing or unreadable; " + MissingAdvice();
    return false;
  }
};

}  // namespace

bool ExtractIssue(const std::string& directory, const std::string& output, std::string& error) {
  Extractor x{directory, output, {}};
  if (!MakeOutputFolder(output, error)) return false;
  std::string paletteBytes;
  if (!ReadWhole(x.In / "ZARPH.002", paletteBytes) || paletteBytes.size() < size_t(PaletteBytes)) {
    error = (x.In / "ZARPH.002").string() + ": missing or shorter than 768 bytes; " + x.MissingAdvice();
    return false;
  }
  Palette palette;
  for (int i = 0; i < PaletteBytes; ++i) palette[size_t(i)] = uint8_t(paletteBytes[size_t(i)]) & MaxDacLevel;
  Machinery machine(directory);

  if (!x.Archive("ZARPH.TDF", "tdf", false) || !x.Archive("ZARPH.ADF", "adf", true)) {
    error = x.Error;
    return false;
  }

  // The pictures' titles live only in the titles file; the articles' and screens' come from
  // their records, which the titles file repeats.
  IssueTitleList titles;
  std::string titleBytes;
  const bool titled = ReadWhole(x.In / std::string(TitlesFileName), titleBytes) && ParseIssueTitles(titleBytes, titles);

  std::string frames;
  if (!ReadWhole(x.In / "ZARPH.VDF", frames)) return x.Missing("ZARPH.VDF"), error = x.Error, false;
  if (!MakeOutputFolder(x.Out / "pictures", error)) return false;
  for (size_t r = 0; (r + 1) * PictureFrameSize <= frames.size(); ++r) {
    const std::vector<uint8_t> pixels(frames.begin() + long(r * PictureFrameSize),
                                      frames.begin() + long((r + 1) * PictureFrameSize));
    const std::string name = "pictures/vdf" + std::to_string(r) + ".png";
    if (!WriteIndexedPng((x.Out / name).string(), 320, 200, pixels, palette, error)) return false;
    const int index = TitleIndex(PictureFileName, int(r));
    const std::string title = titled && index >= 0 ? TitleAsUtf8(titles[size_t(index)].View()) : "Picture " + std::to_string(r + 1);
    x.Catalogue += "ZARPH.VDF " + std::to_string(r) + " | " + title + " | | " + name + "\n";
  }

  // The intro decoded by the reader's own loader, shown in the palette file's colours.
  EnterGraphicsMode(1);
  try {
    LoadPicture("ZARPH.001");
  } catch (const ProgramExit&) {
  }
  const uint8_t* screen = MemBlock(GraphicsSegment, 0, PictureFrameSize);
  if (!WriteIndexedPng((x.Out / "intro.png").string(), 320, 200, std::vector<uint8_t>(screen, screen + PictureFrameSize),
                       palette, error)) {
    return false;
  }
  LeaveGraphicsMode();
  if (!WriteWhole(x.Out / "palette.txt", FormatPaletteText(palette), error)) return false;

  std::string module;
  if (!ReadWhole(x.In / "ZARPH.003", module)) return x.Missing("ZARPH.003"), error = x.Error, false;
  if (!WriteWhole(x.Out / "music.mod", module, error)) return false;
  ModulePlayer player;
  if (player.Load({reinterpret_cast<const uint8_t*>(module.data()), module.size()}) == ModulePlayer::Loaded) {
    std::vector<int16_t> samples(size_t(player.DurationSeconds() * WavRate) * WavChannels);
    player.Render(samples.data(), samples.size() / WavChannels, WavRate);
    if (!WriteWhole(x.Out / "music.wav", Wav(samples), error)) return false;
  }
  x.Catalogue += "ZARPH.001 0 | Intro | | intro.png\nZARPH.002 0 | Palette | | palette.txt\nZARPH.003 0 | Music | | music.mod\n";
  return WriteWhole(x.Out / "catalogue.txt", x.Catalogue, error);
}
