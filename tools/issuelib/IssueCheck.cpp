#include "issuelib/IssueCheck.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <memory>
#include <map>
#include <sstream>

#include "issuelib/LittleEndian.h"
#include "music/ModulePlayer.h"
#include "issuelib/TitlesFile.h"
#include "vga/PictureLoader.h"
#include "viewers/Records.h"

namespace {

// The menus show records 1-13 of the articles, 1-9 of the screens and 0-5 of the pictures.
constexpr int ArticleRecordsNeeded = 14;
constexpr int ScreenRecordsNeeded = 10;
constexpr int PictureRecordsNeeded = 6;
constexpr int PcxWidth = 320, PcxHeight = 200;
constexpr int64_t MaxModuleBytes = 64 << 20;

struct Checker {
  std::string Directory;
  std::vector<std::string> Faults;
  std::map<std::string, std::string, std::less<>> Archives;  // the content archives read, by name

  void Fault(const std::string& text) { Faults.push_back(text); }

  // The file's bytes, found as the program finds it: as written, else in any case.
  bool Load(const std::string& name, std::string& bytes) {
    std::string path = Directory + "/" + name;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      const std::string other = FindIgnoringCase(name);
      if (other.empty()) {
        Fault(name + ": missing");
        return false;
      }
      path = Directory + "/" + other;
      stat(path.c_str(), &info);
    }
    if (!S_ISREG(info.st_mode)) {
      Fault(name + ": not a regular file");
      return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      Fault(name + ": cannot be read");
      return false;
    }
    bytes = text.str();
    return true;
  }

  std::string FindIgnoringCase(const std::string& name) {
    struct Closer {
      void operator()(DIR* d) const { closedir(d); }
    };
    std::unique_ptr<DIR, Closer> dir(opendir(Directory.c_str()));
    if (!dir) return {};
    while (const dirent* e = readdir(dir.get())) {
      if (strcasecmp(e->d_name, name.c_str()) == 0) return e->d_name;
    }
    return {};
  }

  void CheckContentArchive(const std::string& name, int needed) {
    std::string bytes;
    if (!Load(name, bytes)) return;
    Archives[name] = bytes;
    const size_t records = bytes.size() / ContentRecordSize;
    if (bytes.size() % ContentRecordSize != 0) {
      Fault(name + ": " + std::to_string(bytes.size() % ContentRecordSize) +
            " bytes after the last whole record (records are 24356 bytes)");
    }
    if (records < size_t(needed)) {
      Fault(name + ": " + std::to_string(records) + " records; the menus show records up to " +
            std::to_string(needed - 1));
    }
    for (size_t r = 0; r < records; ++r) {
      LittleEndianReader record(std::string_view(bytes).substr(r * ContentRecordSize, ContentRecordSize));
      const std::string where = name + " record " + std::to_string(r) + ": ";
      const uint8_t titleLength = record.ByteAt(TitleOffset), authorLength = record.ByteAt(AuthorOffset);
      if (titleLength > TitleCapacity) Fault(where + "Title length " + std::to_string(titleLength) + " is above 25");
      if (authorLength > TitleCapacity) Fault(where + "Author length " + std::to_string(authorLength) + " is above 25");
      const int16_t count = record.SignedWordAt(LineCountOffset);
      if (count < 0 || count > LineSlots) Fault(where + "LineCount " + std::to_string(count) + " is outside 0 to 300");
      const int used = std::clamp<int>(count, 0, LineSlots);
      for (int i = 0; i < used; ++i) {
        const uint8_t length = record.ByteAt(size_t(LinesOffset + i * LineSlotSize));
        if (length > LineCapacity) {
          Fault(where + "line " + std::to_string(i + 1) + " length " + std::to_string(length) + " is above 80");
        }
      }
    }
  }

  // The titles file is optional; when there, it must be whole (the reader takes it whole or
  // not at all) and agree with the titles the archives' records carry.
  void CheckTitles() {
    const std::string name(TitlesFileName);
    struct stat info {};
    if (stat((Directory + "/" + name).c_str(), &info) != 0 && FindIgnoringCase(name).empty()) return;
    std::string bytes, fault;
    if (!Load(name, bytes)) return;
    IssueTitleList titles;
    if (!ParseIssueTitles(bytes, titles, &fault)) {
      Fault(name + ": " + fault + "; the menus show the titles built into the reader");
      return;
    }
    int first = 0;
    for (const MenuRecords& menu : ContentMenuRecords) {
      if (const auto found = Archives.find(menu.File); found != Archives.end()) {
        const std::string& archive = found->second;
        for (int r = 0; r < menu.Count; ++r) {
          const size_t at = size_t(menu.FirstRecord + r) * ContentRecordSize;
          if (at + ContentRecordSize > archive.size()) break;
          const size_t length = std::min<size_t>(uint8_t(archive[at + TitleOffset]), TitleCapacity);
          const std::string_view own = std::string_view(archive).substr(at + TitleOffset + 1, length);
          if (titles[size_t(first + r)].View() != own) {
            Fault(name + ": " + std::string(menu.File) + " record " + std::to_string(menu.FirstRecord + r) +
                  " is titled \"" + TitleAsUtf8(titles[size_t(first + r)].View()) + "\", the record itself \"" +
                  TitleAsUtf8(own) + "\"");
          }
        }
      }
      first += menu.Count;
    }
  }

  void CheckPictures() {
    std::string bytes;
    if (!Load("ZARPH.VDF", bytes)) return;
    if (bytes.size() % PictureFrameSize != 0) {
      Fault("ZARPH.VDF: " + std::to_string(bytes.size() % PictureFrameSize) +
            " bytes after the last whole picture (pictures are 64000 bytes)");
    }
    if (bytes.size() / PictureFrameSize < size_t(PictureRecordsNeeded)) {
      Fault("ZARPH.VDF: " + std::to_string(bytes.size() / PictureFrameSize) + " pictures; the VGA menu shows 6");
    }
  }

  void CheckPalette() {
    std::string bytes;
    if (!Load("ZARPH.002", bytes)) return;
    if (bytes.size() < size_t(PaletteBytes)) {
      Fault("ZARPH.002: " + std::to_string(bytes.size()) + " bytes; a palette is 768 (256 x red, green, blue)");
    }
    for (size_t i = 0; i < std::min<size_t>(bytes.size(), PaletteBytes); ++i) {
      if (uint8_t(bytes[i]) > 63) {
        Fault("ZARPH.002 entry " + std::to_string(i / 3) + ": " + "RGB"[i % 3] + std::string(" value ") +
              std::to_string(uint8_t(bytes[i])) + " is above 63");
      }
    }
  }

  void CheckIntro() {
    std::string bytes;
    if (!Load("ZARPH.001", bytes)) return;
    if (bytes.size() < size_t(PcxHeaderSize + PcxPaletteTrailer)) {
      Fault("ZARPH.001: " + std::to_string(bytes.size()) + " bytes; a PCX picture with its palette needs at least 897");
      return;
    }
    LittleEndianReader pcx(bytes);
    const uint8_t version = pcx.ByteAt(PcxVersionOffset);
    if (version < PcxMinimumVersion) Fault("ZARPH.001: PCX version " + std::to_string(version) + " is below 5");
    if (pcx.ByteAt(PcxBitsOffset) != 8 || pcx.ByteAt(PcxPlanesOffset) != 1) {
      Fault("ZARPH.001: not one plane of 8 bits per pixel");
    }
    const int width = pcx.WordAt(PcxRightOffset) - pcx.WordAt(PcxLeftOffset) + 1;
    const int height = pcx.WordAt(PcxBottomOffset) - pcx.WordAt(PcxTopOffset) + 1;
    const int lineBytes = pcx.WordAt(PcxLineBytesOffset);
    if (width != PcxWidth || height != PcxHeight || lineBytes != PcxWidth) {
      Fault("ZARPH.001: the picture is " + std::to_string(width) + " x " + std::to_string(height) + " with " +
            std::to_string(lineBytes) + " bytes a line; the intro is 320 x 200 with 320");
    }
    const size_t dataEnd = bytes.size() - PcxPaletteTrailer;
    if (pcx.ByteAt(dataEnd) != PcxPaletteMarker) Fault("ZARPH.001: the byte before the palette is not the 0Ch marker");
    LittleEndianReader data(std::string_view(bytes).substr(PcxHeaderSize, dataEnd - PcxHeaderSize));
    size_t pixels = 0;
    while (data.Remaining() > 0) {
      const uint8_t code = data.Byte();
      if (code < PcxRunFlag) {
        ++pixels;
      } else if (code > PcxRunFlag) {  // a count and the byte it repeats
        data.Byte();
        if (!data.Failed()) pixels += size_t(code - PcxRunFlag);
      }
    }
    if (pixels != size_t(PcxWidth * PcxHeight)) {
      Fault("ZARPH.001: the pixel data decodes to " + std::to_string(pixels) + " pixels, not 64000");
    }
  }

  void CheckModule() {
    std::string bytes;
    if (!Load("ZARPH.003", bytes)) return;
    if (int64_t(bytes.size()) > MaxModuleBytes) {
      Fault("ZARPH.003: " + std::to_string(bytes.size()) + " bytes, far larger than any module");
      return;
    }
    ModulePlayer player;
    if (player.Load({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}) != ModulePlayer::Loaded) {
      Fault("ZARPH.003: not a module the music player can load");
    }
  }
};

}  // namespace

std::vector<std::string> CheckIssue(const std::string& directory) {
  Checker checker{directory, {}, {}};
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return {directory + ": not a directory"};
  }
  checker.CheckContentArchive("ZARPH.TDF", ArticleRecordsNeeded);
  checker.CheckContentArchive("ZARPH.ADF", ScreenRecordsNeeded);
  checker.CheckPictures();
  checker.CheckIntro();
  checker.CheckPalette();
  checker.CheckModule();
  checker.CheckTitles();
  return checker.Faults;
}
