#include "issuelib/IssueBuild.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <span>

#include "display/DacLevels.h"
#include "issuelib/AnsiImport.h"
#include "issuelib/Catalogue.h"
#include "issuelib/Composer.h"
#include "issuelib/InputFile.h"
#include "issuelib/IssueCheck.h"
#include "issuelib/IssueFormats.h"
#include "issuelib/IssueLimits.h"
#include "issuelib/IssueWarnings.h"
#include "issuelib/OutputFolder.h"
#include "issuelib/PngFiles.h"
#include "issuelib/ShownText.h"
#include "issuelib/TitlesFile.h"
#include "texttables/IssueFileNames.h"

namespace fs = std::filesystem;

namespace {

constexpr int PictureWidth = 320, PictureHeight = 200;

struct Builder {
  std::vector<std::string> SourceDirectories;  // the catalogue's folder first
  bool AllowOutside = false;
  Links FollowLinks = Links::Refuse;
  std::string Error;

  Builder() = default;
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;
  ~Builder() {
    for (const int fd : folders_) {
      if (fd >= 0) close(fd);
    }
  }

  // Holds each source folder open from the start, so that every source is opened beneath
  // the folder the build began with; one that is not there holds no source.
  void OpenFolders() {
    for (const std::string& dir : SourceDirectories) {
      folders_.push_back(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
  }

  // "catalogue line N (FILE RECORD, SOURCE): ", which begins every fault and warning of one entry.
  static std::string Where(const CatalogueEntry& entry) {
    return "catalogue line " + std::to_string(entry.Line) + " (" + entry.File + " " + std::to_string(entry.Record) +
           ", " + entry.Source + "): ";
  }

  // Returns false in every case, so a method can record the fault and leave in one statement.
  bool Fail(const CatalogueEntry& entry, const std::string& what) {
    Error = Where(entry) + what;
    return false;
  }

  // The source, opened where it is found: relative to the catalogue's folder, else to a
  // further source folder, and inside the folder it is found in. The path is resolved and
  // opened in one step beneath the folder, so that no folder swapped for a link meanwhile can
  // lead the open out of it: a link on the way is refused as any link is.
  bool Open(const CatalogueEntry& entry, int64_t maxBytes, const std::string& what, InputFile& file) {
    const fs::path source(entry.Source);
    std::string why;
    if (source.is_absolute()) {
      if (!AllowOutside) {
        return Fail(entry, "an absolute path; name a source relative to the catalogue's folder, or give "
                           "--allow-outside-sources");
      }
      return file.Open(entry.Source, maxBytes, what, why) || Fail(entry, why);
    }
    for (size_t i = 0; i < SourceDirectories.size(); ++i) {
      const std::string& dir = SourceDirectories[i];
      const std::string shown = (fs::path(dir) / source).string();
      const bool opened = AllowOutside ? file.Open(shown, maxBytes, what, why)
                                       : folders_[i] >= 0 && file.OpenBeneath(folders_[i], entry.Source, shown,
                                                                              FollowLinks, maxBytes, what, why);
      if (opened) return true;
      if ((!AllowOutside && folders_[i] < 0) || file.Failure() == OpenFailure::Missing) continue;
      if (file.Failure() == OpenFailure::LeadsOut) {
        return Fail(entry, "the source leads out of " + dir +
                               "; keep sources inside their folder, or give --allow-outside-sources");
      }
      if (file.Failure() == OpenFailure::Link) {
        return Fail(entry, why + " (for a link that stays inside " + dir + "), or --allow-outside-sources");
      }
      return Fail(entry, why);
    }
    return Fail(entry, NotFound());
  }

  // Where a missing source was looked for, and how to say where else to look.
  std::string NotFound() const {
    std::string where;
    for (const std::string& dir : SourceDirectories) where += (where.empty() ? "" : ", ") + dir;
    return "the source file is missing (looked in " + where + "); put it there, or name its folder with --sources DIR";
  }

  bool Read(const CatalogueEntry& entry, std::string& bytes, int64_t maxBytes = MaxTextSourceBytes,
            const std::string& what = "any source of its kind") {
    InputFile file;
    std::string why;
    if (!Open(entry, maxBytes, what, file)) return false;
    if (!file.ReadRest(bytes, why)) return Fail(entry, why);
    return true;
  }

  bool Picture(const CatalogueEntry& entry, const Palette& palette, std::vector<uint8_t>& pixels) {
    // No size bound on the file: libpng reads it as a stream, and its header's sides are
    // checked before anything is decoded.
    InputFile file;
    if (!Open(entry, INT64_MAX, "a picture", file)) return false;
    PngPicture png;
    std::string why;
    try {
      if (!ReadPng(file, PictureWidth, PictureHeight, png, why)) return Fail(entry, why);
    } catch (const std::bad_alloc&) {
      return Fail(entry, "not enough memory to decode the picture");
    }
    // A picture drawn in the issue's own palette keeps its indexes, even where two entries
    // share a colour; any other is mapped to the nearest colours.
    bool samePalette = png.Indexed && png.PaletteRgb.size() == size_t(PaletteEntries);
    for (int i = 0; samePalette && i < PaletteEntries; ++i) {
      for (int k = 0; k < 3; ++k) samePalette &= EightBitsToDacLevel(png.PaletteRgb[size_t(i)][size_t(k)]) == palette[size_t(i * 3 + k)];
    }
    pixels = samePalette ? png.Indexes : MapToPalette(png.Rgb, palette);
    return true;
  }

  bool ContentLines(const CatalogueEntry& entry, std::vector<std::string>& lines) {
    std::string bytes, why;
    if (!Read(entry, bytes)) return false;
    const bool ansi = fs::path(entry.Source).extension() == ".ans" || fs::path(entry.Source).extension() == ".ANS";
    std::vector<std::string> warnings;
    if (!(ansi ? ImportAnsi(bytes, lines, warnings, why) : ImportArticleText(bytes, lines, why))) return Fail(entry, why);
    if (!ansi) warnings = ArticleWidthWarnings(lines);
    if (!ansi) {
      for (const auto& [what, text] : {std::pair{"the title", &entry.Title}, {"the author", &entry.Author}}) {
        if (const std::string note = ControlCharacterNote(*text, false); !note.empty()) warnings.push_back(what + (": " + note));
      }
    }
    for (const std::string& w : ControlCharacterWarnings(lines, ansi)) warnings.push_back(w);
    for (const std::string& w : warnings) PrintMessage(stderr, "zarph-issue: warning: ", Where(entry) + w);
    return true;
  }

  bool PaletteFile(const CatalogueEntry& entry, Palette& palette) {
    std::string bytes, why;
    // A palette as the reader takes it is held to the bound every command puts on ZARPH.002.
    const bool text = fs::path(entry.Source).extension() == ".txt";
    if (!(text ? Read(entry, bytes) : Read(entry, bytes, PaletteBound.MaxBytes, PaletteBound.What))) return false;
    if (text) {
      if (!ParsePaletteText(bytes, palette, why)) return Fail(entry, why);
      return true;
    }
    if (bytes.size() < size_t(PaletteBytes)) return Fail(entry, "a palette file holds 768 bytes");
    for (int i = 0; i < PaletteBytes; ++i) {
      if (uint8_t(bytes[size_t(i)]) > 63) return Fail(entry, "value " + std::to_string(uint8_t(bytes[size_t(i)])) + " is above 63");
      palette[size_t(i)] = uint8_t(bytes[size_t(i)]);
    }
    return true;
  }

 private:
  std::vector<int> folders_;  // SourceDirectories' descriptors, -1 where one is not there
};

bool WriteFile(OutputFolder& out, const std::string& name, const std::vector<uint8_t>& bytes, std::string& error) {
  return out.Write(name, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, error);
}

// Everything build writes; an OUTDIR that holds only these is an earlier build's.
bool BuildWrites(const std::string& folder, const std::string& name, bool isFolder) {
  const bool issueFile = std::find(IssueFileNames.begin(), IssueFileNames.end(), name) != IssueFileNames.end();
  return folder.empty() && !isFolder && (issueFile || name == TitlesFileName);
}

// The entries of one archive in record order; the records must run from 0 without a gap.
bool ArchiveEntries(const Catalogue& catalogue, const std::string& file, std::vector<const CatalogueEntry*>& entries,
                    std::string& error) {
  // The map puts the records in order however the catalogue lists them; if a record came twice,
  // the later entry would replace the earlier. The pointers lead into catalogue.Entries, so the
  // catalogue must outlive them unchanged.
  std::map<int, const CatalogueEntry*> byRecord;
  for (const CatalogueEntry& e : catalogue.Entries) {
    if (e.File == file) byRecord[e.Record] = &e;
  }
  entries.clear();
  for (const auto& [record, entry] : byRecord) {
    // The count so far is the record due next. With 0, 1 and 3 listed, two are stored when 3 comes
    // up, so the error names record 2.
    if (record != int(entries.size())) {
      error = "the catalogue has no " + file + " record " + std::to_string(entries.size()) +
              "; an archive's records run from 0 without a gap";
      return false;
    }
    entries.push_back(entry);
  }
  if (entries.empty()) {
    error = "the catalogue lists no record of " + file + "; add its records, numbered from 0";
    return false;
  }
  return true;
}

// The entries of the three archives, each in record order.
struct ArchiveList {
  const char* File;
  std::vector<const CatalogueEntry*> Entries;
};

// A menu item reads its record only when it is picked, and a record past the end of its
// archive ends the reader with runtime error 100; no titles file can stand in for it. So the
// catalogue lists every record the menus show, or nothing is built.
bool EveryMenuItemHasItsRecord(const std::vector<ArchiveList>& archives, std::string& error) {
  std::string missing;
  for (const ArchiveList& archive : archives) {
    const int listed = int(archive.Entries.size()), needed = RecordsTheMenusShow(archive.File);
    if (listed >= needed) continue;
    missing += (missing.empty() ? "" : ", ") + std::string(archive.File) + " " + std::to_string(listed) +
               (needed - listed > 1 ? " to " + std::to_string(needed - 1) : "");
  }
  if (missing.empty()) return true;
  error = "the menus show records that the catalogue does not list: " + missing +
          "; add them (picking a menu item whose record is missing ends the reader with runtime error 100)";
  return false;
}

}  // namespace

bool BuildIssue(const std::string& sources, const std::string& output, const BuildOptions& options,
                std::string& error) {
  Catalogue catalogue;
  const fs::path cataloguePath = fs::path(sources) / "catalogue.txt";
  if (!ReadCatalogue(cataloguePath.string(), options.FollowLinks ? Links::Follow : Links::Refuse, catalogue, error)) {
    return false;
  }
  Builder builder;
  builder.SourceDirectories.push_back(sources);
  builder.SourceDirectories.insert(builder.SourceDirectories.end(), options.MoreSources.begin(), options.MoreSources.end());
  builder.AllowOutside = options.AllowOutsideSources;
  builder.FollowLinks = options.FollowLinks ? Links::Follow : Links::Refuse;
  builder.OpenFolders();

  auto single = [&](const char* file) -> const CatalogueEntry* {
    const CatalogueEntry* e = catalogue.Find(file, 0);
    if (!e) error = "the catalogue lists no " + std::string(file) + "; add a line \"" + file + " 0 | TITLE | AUTHOR | SOURCE\"";
    return e;
  };
  const CatalogueEntry* paletteEntry = single(PaletteFileName.data());
  const CatalogueEntry* introEntry = paletteEntry ? single(IntroFileName.data()) : nullptr;
  const CatalogueEntry* musicEntry = introEntry ? single(ModuleFileName.data()) : nullptr;
  if (!musicEntry) return false;
  std::vector<ArchiveList> archives = {
      {ArticleFileName.data(), {}}, {AnsiFileName.data(), {}}, {PictureFileName.data(), {}}};
  for (ArchiveList& archive : archives) {
    if (!ArchiveEntries(catalogue, archive.File, archive.Entries, error)) return false;
  }
  if (!EveryMenuItemHasItsRecord(archives, error)) return false;

  OutputFolder out;
  if (!out.Begin(output, "build", BuildWrites, options.Replace, builder.SourceDirectories, error)) return false;
  auto fail = [&] {
    error = builder.Error;
    return false;
  };

  Palette palette{};
  if (!builder.PaletteFile(*paletteEntry, palette)) return fail();
  const std::vector<uint8_t> paletteBytes(palette.begin(), palette.end());
  if (!WriteFile(out, std::string(PaletteFileName), paletteBytes, error)) return false;

  for (const ArchiveList& content : std::span(archives).first(2)) {  // the articles and the screens
    std::vector<uint8_t> archive;
    for (const CatalogueEntry* e : content.Entries) {
      std::vector<std::string> lines;
      if (!builder.ContentLines(*e, lines)) return fail();
      const std::vector<uint8_t> record = EncodeContentRecord(e->Title, e->Author, lines);
      archive.insert(archive.end(), record.begin(), record.end());
    }
    if (!WriteFile(out, content.File, archive, error)) return false;
  }

  std::vector<uint8_t> frames;
  for (const CatalogueEntry* e : archives[2].Entries) {
    std::vector<uint8_t> pixels;
    if (!builder.Picture(*e, palette, pixels)) return fail();
    frames.insert(frames.end(), pixels.begin(), pixels.end());
  }
  if (!WriteFile(out, std::string(PictureFileName), frames, error)) return false;

  std::vector<uint8_t> intro;
  if (fs::path(introEntry->Source).extension() == ".pcx") {
    std::string bytes;
    if (!builder.Read(*introEntry, bytes, IntroBound.MaxBytes, IntroBound.What)) return fail();
    intro.assign(bytes.begin(), bytes.end());
  } else {
    IndexedPicture picture{PictureWidth, PictureHeight, {}};
    if (!builder.Picture(*introEntry, palette, picture.Pixels)) return fail();
    intro = EncodePcx(picture, palette);
  }
  if (!WriteFile(out, std::string(IntroFileName), intro, error)) return false;

  std::string musicBytes;
  const bool score = fs::path(musicEntry->Source).extension() == ".score";
  if (!builder.Read(*musicEntry, musicBytes, score ? MaxTextSourceBytes : MaxModuleBytes,
                    score ? "any score" : ModuleBound.What)) {
    return fail();
  }
  std::vector<uint8_t> module;
  if (score) {
    std::string why;
    if (!ComposeModule(musicBytes, module, why)) {
      builder.Fail(*musicEntry, why);
      return fail();
    }
  } else {
    module.assign(musicBytes.begin(), musicBytes.end());
  }
  for (const std::string& w : MusicWarnings(module)) {
    std::fprintf(stderr, "zarph-issue: warning: %s\n", (Builder::Where(*musicEntry) + w).c_str());
  }
  if (!WriteFile(out, std::string(ModuleFileName), module, error) || !WriteTitlesFile(catalogue, out, error)) return false;
  // A ready intro or module is taken as it is, so the issue is checked before it goes into
  // OUTDIR: every issue that build writes passes check.
  if (const std::vector<std::string> faults = CheckIssue(out.Written()); !faults.empty()) {
    error = "the issue made from " + sources + " would not pass check, so " + output + " is left as it was: ";
    for (size_t i = 0; i < faults.size(); ++i) error += (i > 0 ? "; " : "") + faults[i];
    return false;
  }
  return out.Commit(error);
}
