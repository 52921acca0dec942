/*
 * Goes through an issue's folder file by file and gathers a line of text for each fault, so that
 * one run reports many faults instead of stopping at the first. CheckIssue makes a Checker and
 * calls its checks in turn; they share the folder, the rule for links and the list of faults. Each
 * check opens its file through Open, which records its own fault on failure, so the check just
 * returns. The content archives must be checked before the titles file, because reading them
 * gathers the record titles it is compared with. An empty list means that no check found a fault.
 */
#include "issuelib/IssueCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "issuelib/Folders.h"
#include "issuelib/InputFile.h"
#include "issuelib/IssueLimits.h"
#include "issuelib/LittleEndian.h"
#include "issuelib/TitlesFile.h"
#include "music/ModulePlayer.h"
#include "texttables/IssueFileNames.h"
#include "vga/PictureLoader.h"
#include "viewers/Records.h"

namespace {

constexpr int PcxWidth = 320, PcxHeight = 200;

// CheckIssue fills this by position, so the order of the fields matters.
struct Checker {
  std::string Directory;
  Links FileLinks = Links::Refuse;
  std::vector<std::string> Faults;
  // The titles of the content archives' records, by archive, for the titles file's check.
  std::map<std::string, std::vector<std::string>, std::less<>> RecordTitles;

  void Fault(const std::string& text) { Faults.push_back(text); }
  void FileFault(std::string_view file, const std::string& text) { Fault(std::string(file) + ": " + text); }

  // The file, found as the program finds it: as written, else in any case.
  bool Open(const std::string& name, int64_t maxBytes, const std::string& what, InputFile& file) {
    const std::string path = FindIssueFile(Directory, name);
    if (path.empty()) {
      // A folder's path that the system takes may still be too long with a file's name on it.
      struct stat info {};
      // The lookup gives no reason for finding nothing, so the plain path is tried once more for
      // its errno. The test of errno comes second because it means something only after lstat has
      // failed.
      const bool tooLong = lstat((Directory + "/" + name).c_str(), &info) != 0 && errno == ENAMETOOLONG;
      Fault(name + ": " + (tooLong ? PathProblem(ENAMETOOLONG) : "missing"));
      return false;
    }
    std::string why;
    if (!file.Open(path, FileLinks, maxBytes, what, why)) {
      Fault(why);
      return false;
    }
    return true;
  }

  // Reads the rest of the file into memory, for files that are checked as a whole. On false the
  // fault is already recorded.
  bool Load(const std::string& name, int64_t maxBytes, const std::string& what, std::string& bytes) {
    InputFile file;
    std::string why;
    if (!Open(name, maxBytes, what, file)) return false;
    if (file.ReadRest(bytes, why)) return true;
    Fault(why);
    return false;
  }

  void CheckContentArchive(const std::string& name) {
    // A count, not a record number: if 40 records are needed, the last one shown is record 39.
    const int needed = RecordsTheMenusShow(name);
    InputFile file;
    if (!Open(name, ContentArchiveBound.MaxBytes, ContentArchiveBound.What, file)) return;
    // The division drops a partial record at the end. With records of 24356 bytes, a file of 48800
    // bytes has 2 records and 88 bytes over; the 88 are reported and the 2 are still checked.
    const size_t size = size_t(file.Size()), records = size / ContentRecordSize;
    if (size % ContentRecordSize != 0) {
      Fault(name + ": " + std::to_string(size % ContentRecordSize) +
            " bytes after the last whole record (records are 24356 bytes)");
    }
    if (records < size_t(needed)) {
      Fault(name + ": " + std::to_string(records) + " records; the menus show records up to " +
            std::to_string(needed - 1));
    }
    // One record at a time: the largest archive is never held whole.
    std::vector<uint8_t> bytes(ContentRecordSize);
    for (size_t r = 0; r < records; ++r) {
      std::string why;
      // Records are read in sequence, so a failed read ends this archive's check; the titles
      // gathered so far stay.
      if (!file.Read(bytes.data(), bytes.size(), why)) return Fault(why);
      LittleEndianReader record(bytes);
      const std::string where = name + " record " + std::to_string(r) + ": ";
      const uint8_t titleLength = record.ByteAt(TitleOffset), authorLength = record.ByteAt(AuthorOffset);
      if (titleLength > TitleCapacity) Fault(where + "Title length " + std::to_string(titleLength) + " is above 25");
      // Each record read adds a title, even one with a bad length, so that a title's index stays
      // its record number. The length is capped so that the text taken never runs past the title's
      // 25 characters.
      RecordTitles[name].emplace_back(reinterpret_cast<const char*>(bytes.data()) + TitleOffset + 1,
                                      std::min<size_t>(titleLength, TitleCapacity));
      if (authorLength > TitleCapacity) Fault(where + "Author length " + std::to_string(authorLength) + " is above 25");
      const int16_t count = record.SignedWordAt(LineCountOffset);
      if (count < 0 || count > LineSlots) Fault(where + "LineCount " + std::to_string(count) + " is outside 0 to 300");
      // A bad count is already reported; clamping keeps the loop inside the record's slots. A
      // count of -1 checks no lines, and 350 checks 300.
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
    if (FindIssueFile(Directory, name).empty()) return;
    std::string bytes, fault;
    if (!Load(name, TitlesBound.MaxBytes, TitlesBound.What, bytes)) return;
    IssueTitleList titles;
    if (!ParseIssueTitles(bytes, titles, &fault)) {
      Fault(name + ": " + fault + "; the menus show the titles built into the reader");
      return;
    }
    // The titles file holds the menus' titles one after another, and `first` is where the current
    // menu's begin. Menus of 10, 12 and 5 records would begin at 0, 10 and 22.
    int first = 0;
    for (const MenuRecords& menu : ContentMenuRecords) {
      // A file with no titles gathered, such as an archive that could not be opened, has nothing
      // to compare with.
      if (const auto found = RecordTitles.find(menu.File); found != RecordTitles.end()) {
        const std::vector<std::string>& own = found->second;
        // Stops at the archive's last record too: an archive that is too short has had its own
        // fault already.
        for (int r = 0; r < menu.Count && size_t(menu.FirstRecord + r) < own.size(); ++r) {
          const std::string& recordTitle = own[size_t(menu.FirstRecord + r)];
          if (titles[size_t(first + r)].View() != recordTitle) {
            Fault(name + ": " + std::string(menu.File) + " record " + std::to_string(menu.FirstRecord + r) +
                  " is titled \"" + TitleAsUtf8(titles[size_t(first + r)].View()) + "\", the record itself \"" +
                  TitleAsUtf8(recordTitle) + "\"");
          }
        }
      }
      // Moves on even when the menu was skipped, or the later menus would be compared with the
      // wrong titles.
      first += menu.Count;
    }
  }

  void CheckPictures() {
    InputFile file;
    if (!Open(std::string(PictureFileName), PictureArchiveBound.MaxBytes, PictureArchiveBound.What, file)) return;
    // Only the size is judged; the pixels are not read.
    const size_t size = size_t(file.Size());
    if (size % PictureFrameSize != 0) {
      FileFault(PictureFileName, std::to_string(size % PictureFrameSize) +
            " bytes after the last whole picture (pictures are 64000 bytes)");
    }
    const int needed = RecordsTheMenusShow(PictureFileName);
    if (size / PictureFrameSize < size_t(needed)) {
      FileFault(PictureFileName, std::to_string(size / PictureFrameSize) + " pictures; the VGA menu shows " +
            std::to_string(needed));
    }
  }

  void CheckPalette() {
    // The program reads the first 768 bytes, and so does the check; a file far longer is
    // not a palette, as for every command.
    InputFile file;
    if (!Open(std::string(PaletteFileName), PaletteBound.MaxBytes, PaletteBound.What, file)) return;
    // Never asks for more than the file holds, so a short palette is reported by its length and
    // the entries it does have are still checked.
    std::string bytes(size_t(std::min<int64_t>(file.Size(), PaletteBytes)), '\0'), why;
    if (!file.Read(bytes.data(), bytes.size(), why)) return Fault(why);
    if (bytes.size() < size_t(PaletteBytes)) {
      FileFault(PaletteFileName, std::to_string(bytes.size()) + " bytes; a palette is 768 (256 x red, green, blue)");
    }
    for (size_t i = 0; i < std::min<size_t>(bytes.size(), PaletteBytes); ++i) {
      // Without the cast, a byte above 127 would be negative where char is signed, and would pass.
      if (uint8_t(bytes[i]) > 63) {
        // Three bytes make an entry: byte 100 is entry 33, value G.
        Fault(std::string(PaletteFileName) + " entry " + std::to_string(i / 3) + ": " + "RGB"[i % 3] +
              std::string(" value ") + std::to_string(uint8_t(bytes[i])) + " is above 63");
      }
    }
  }

  void CheckIntro() {
    std::string bytes;
    if (!Load(std::string(IntroFileName), IntroBound.MaxBytes, IntroBound.What, bytes)) return;
    // Returns here because the header reads and the subtraction that finds the palette below need
    // at least this many bytes.
    if (bytes.size() < size_t(PcxHeaderSize + PcxPaletteTrailer)) {
      FileFault(IntroFileName, std::to_string(bytes.size()) + " bytes; a PCX picture with its palette needs at least 897");
      return;
    }
    LittleEndianReader pcx(bytes);
    const uint8_t version = pcx.ByteAt(PcxVersionOffset);
    if (version < PcxMinimumVersion) FileFault(IntroFileName, "PCX version " + std::to_string(version) + " is below 5");
    if (pcx.ByteAt(PcxBitsOffset) != 8 || pcx.ByteAt(PcxPlanesOffset) != 1) {
      FileFault(IntroFileName, "not one plane of 8 bits per pixel");
    }
    // The corners are inclusive, so left 0 and right 319 make a width of 320.
    const int width = pcx.WordAt(PcxRightOffset) - pcx.WordAt(PcxLeftOffset) + 1;
    const int height = pcx.WordAt(PcxBottomOffset) - pcx.WordAt(PcxTopOffset) + 1;
    const int lineBytes = pcx.WordAt(PcxLineBytesOffset);
    if (width != PcxWidth || height != PcxHeight || lineBytes != PcxWidth) {
      FileFault(IntroFileName, "the picture is " + std::to_string(width) + " x " + std::to_string(height) + " with " +
            std::to_string(lineBytes) + " bytes a line; the intro is 320 x 200 with 320");
    }
    const size_t dataEnd = bytes.size() - PcxPaletteTrailer;
    if (pcx.ByteAt(dataEnd) != PcxPaletteMarker) FileFault(IntroFileName, "the byte before the palette is not the 0Ch marker");
    // Leaves out the header and the palette, whose bytes would otherwise be counted as pixels.
    LittleEndianReader data(std::string_view(bytes).substr(PcxHeaderSize, dataEnd - PcxHeaderSize));
    size_t pixels = 0;
    while (data.Remaining() > 0) {
      const uint8_t code = data.Byte();
      if (code < PcxRunFlag) {
        ++pixels;
      } else if (code > PcxRunFlag) {  // a count and the byte it repeats
        // A code 5 above the flag takes one more byte and adds 5 pixels. If the data ends before
        // that byte, the run adds nothing. A code equal to the flag adds no pixels and takes no
        // byte after it.
        data.Byte();
        if (!data.Failed()) pixels += size_t(code - PcxRunFlag);
      }
    }
    if (pixels != size_t(PcxWidth * PcxHeight)) {
      FileFault(IntroFileName, "the pixel data decodes to " + std::to_string(pixels) + " pixels, not 64000");
    }
  }

  void CheckModule() {
    std::string bytes;
    if (!Load(std::string(ModuleFileName), ModuleBound.MaxBytes, ModuleBound.What, bytes)) return;
    ModulePlayer player;
    // The player's own loader is the test, so there are no separate format rules here to keep in
    // step with it.
    if (player.Load({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}) != ModulePlayer::Loaded) {
      FileFault(ModuleFileName, "not a module the music player can load");
    }
  }
};

}  // namespace

std::vector<std::string> CheckIssue(const std::string& directory, Links links) {
  Checker checker{directory, links, {}, {}};
  // A problem with the folder itself is returned alone, instead of a fault for each file in it.
  if (const std::string problem = FolderProblem(directory); !problem.empty()) return {directory + ": " + problem};
  checker.CheckContentArchive(std::string(ArticleFileName));
  checker.CheckContentArchive(std::string(AnsiFileName));
  checker.CheckPictures();
  checker.CheckIntro();
  checker.CheckPalette();
  checker.CheckModule();
  checker.CheckTitles();
  return checker.Faults;
}
