#include "issuelib/IssueWeb.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

#include <strings.h>

#include "issuelib/Folders.h"
#include "issuelib/InputFile.h"
#include "issuelib/IssueLimits.h"
#include "issuelib/OutputFolder.h"
#include "issuelib/TextEdition.h"
#include "texttables/IssueFileNames.h"
#include "shell/IssueTitles.h"
#include "shell/Shell.h"

namespace {

constexpr const char* ManifestName = "issue.json";
constexpr const char* IssueFolder = "issue";
constexpr const char* MusicFolder = "music";
constexpr std::string_view StemPrefix = "channel-", StemExtension = ".ogg";

// The page's code is a few hundred kilobytes; a file far larger is not the page's.
constexpr int64_t MaxPageFileBytes = int64_t{64} * 1024 * 1024;
constexpr size_t CopyPieceBytes = 64 * 1024;  // a large archive is copied a piece at a time

constexpr const char* PageAdvice =
    "the page was not built (the build makes it only where the WebAssembly toolchain is installed: "
    "scripts/install-deps web, then build again), or name its folder with --page DIR";

// The issue's files with the most each can hold, in the order the manifest lists them.
struct IssueFile {
  const char* Name;
  FileBound Bound;
  bool Optional;
};
const IssueFile IssueFiles[] = {
    {ArticleFileName.data(), ContentArchiveBound, false}, {AnsiFileName.data(), ContentArchiveBound, false},
    {PictureFileName.data(), PictureArchiveBound, false}, {IntroFileName.data(), IntroBound, false},
    {PaletteFileName.data(), PaletteBound, false},        {ModuleFileName.data(), ModuleBound, false},
    {TitlesFileName.data(), TitlesBound, true},
};

std::string StemName(size_t channel) {
  return std::string(StemPrefix) + std::to_string(channel + 1) + std::string(StemExtension);
}

// The names web gives what it writes: an OUTDIR holding only these is an earlier web's.
bool WebWrites(const std::string& folder, const std::string& name, bool isFolder) {
  if (folder.empty() && isFolder) return name == IssueFolder || name == MusicFolder;
  if (folder.empty()) {
    if (name == ManifestName || name == TextEditionName) return true;
    for (const char* page : PageFiles) {
      if (name == page) return true;
    }
    return false;
  }
  if (folder == IssueFolder) {
    for (const IssueFile& file : IssueFiles) {
      if (strcasecmp(name.c_str(), file.Name) == 0) return true;
    }
    return false;
  }
  return folder == MusicFolder && NumberedName(name, StemPrefix, StemExtension);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The shortest decimal that reads back as the same number: a frame count over the rate.
std::string JsonNumber(double value) {
  char digits[32];
  const auto [end, failed] = std::to_chars(digits, digits + sizeof digits, value);
  return failed == std::errc{} ? std::string(digits, end) : "0";
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ", ") + JsonString(items[i]);
  return out + "]";
}

// An input opened and checked before anything is written, copied as it is afterwards.
struct Input {
  std::string Published;  // its name in the output
  std::unique_ptr<InputFile> File = std::make_unique<InputFile>();
};

bool Copy(Input& input, OutputFolder& out, std::string& error) {
  std::string readError;
  const bool written = out.WriteStreamed(input.Published, [&](const auto& put) {
    std::string piece;
    for (int64_t left = input.File->Size(); left > 0;) {
      piece.resize(size_t(std::min<int64_t>(left, int64_t(CopyPieceBytes))));
      if (!input.File->Read(piece.data(), piece.size(), readError) || !put(piece)) return false;
      left -= int64_t(piece.size());
    }
    return true;
  }, error);
  if (!readError.empty()) error = readError;
  return written;
}

using FileWriter = std::function<bool(std::string_view)>;
using FillTogether = std::function<bool(const std::vector<const FileWriter*>& files, size_t& refused)>;

// Writes the files `names` at once, each opened inside the one before it, so that `fill` gets
// a writer for each and writes them in step. `fill` says which file refused a write, so that
// the error is that file's own, not one of the files closed after it.
bool WriteFilesTogether(OutputFolder& out, const std::vector<std::string>& names, const FillTogether& fill,
                        std::string& error) {
  std::vector<const FileWriter*> files;
  std::vector<std::string> errors(names.size());
  size_t refused = names.size();
  bool filled = true;
  std::function<bool(size_t)> open = [&](size_t next) {
    if (next == names.size()) return filled = fill(files, refused);
    return out.WriteStreamed(names[next], [&](const FileWriter& put) {
      files.push_back(&put);
      return open(next + 1);
    }, errors[next]);
  };
  if (open(0)) return true;
  // The file that refused a write, else the first that failed as it was closed; nothing when
  // `fill` failed of itself and said why.
  if (refused < names.size()) {
    error = errors[refused];
  } else if (filled) {
    for (const std::string& why : errors) {
      if (!why.empty()) {
        error = why;
        break;
      }
    }
  }
  return false;
}

struct Publisher {
  Publisher(const std::string& directory, const WebOptions& options, std::vector<std::string>& warnings)
      : Directory(directory), Options(options), Warnings(warnings) {}

  std::string Directory;
  const WebOptions& Options;
  std::vector<std::string>& Warnings;
  std::string Error;
  std::string PageFolder;
  std::vector<Input> Inputs;
  std::vector<std::string> IssueNames;  // as written under issue/
  std::string Module;                   // the module's bytes
  std::string ModulePublished;
  MusicStems Music;
  std::string TextEdition;  // text.html
  size_t PlanWarnings = 0;  // the music's warnings said before its stems were rendered

  bool FindPage() {
    for (const std::string& folder : Options.PageFolders) {
      const int why = FolderErrno(folder);
      if (why == 0) {
        PageFolder = folder;
        return true;
      }
      // A folder that may be there but cannot be reached is not reported as missing.
      if (why != ENOENT && why != ENOTDIR) {
        Error = folder + ", the page's folder: " + PathProblem(why);
        return false;
      }
    }
    std::string looked;
    for (size_t i = 0; i < Options.PageFolders.size(); ++i) {
      looked += (i == 0 ? "" : i + 1 == Options.PageFolders.size() ? " or " : ", ") + Options.PageFolders[i];
    }
    Error = "no folder of the page at " + looked + ": " + PageAdvice;
    return false;
  }

  bool OpenPage() {
    for (const char* name : PageFiles) {
      Input input{name};
      const std::string path = PageFolder + "/" + name;
      if (!Exists(path)) {
        Error = path + ": missing; " + PageAdvice;
        return false;
      }
      if (!input.File->Open(path, MaxPageFileBytes, "a file of the page", Error)) return false;
      Inputs.push_back(std::move(input));
    }
    return true;
  }

  bool OpenIssue() {
    for (const IssueFile& file : IssueFiles) {
      const std::string found = FindIssueFile(Directory, file.Name);
      if (found.empty()) {
        if (file.Optional) continue;
        Error = Directory + "/" + file.Name + ": missing; web needs the six files of an issue (zarph-issue check " +
                Directory + " names what is wrong)";
        return false;
      }
      const std::string name = found.substr(found.rfind('/') + 1);
      Input input{std::string(IssueFolder) + "/" + name};
      if (!input.File->Open(found, Options.IssueLinks, file.Bound.MaxBytes, file.Bound.What, Error)) return false;
      IssueNames.push_back(name);
      if (file.Name == ModuleFileName) {
        ModulePublished = name;
        if (!input.File->ReadRest(Module, Error)) return false;
        continue;  // written from the bytes read
      }
      Inputs.push_back(std::move(input));
    }
    return true;
  }

  // Where the song loops and how many stems it gets; the stems are rendered as they are written.
  bool MakeMusic() {
    const auto* bytes = reinterpret_cast<const uint8_t*>(Module.data());
    PlanMusicStems({bytes, Module.size()}, MusicRate, Options.MaxMusicSeconds, Options.MaxMusicChannels, Music);
    if (!Music.Loaded) {
      Warnings.push_back(ModulePublished + ": not a module the music player can load; the page has no music, and "
                         "its reader ends with \"Not a mod\" as the reader does elsewhere");
    }
    for (const std::string& warning : Music.Warnings) Warnings.push_back(ModulePublished + ": " + warning);
    PlanWarnings = Music.Warnings.size();
    return true;
  }

  // Every stem's file open at once, each written as the encoder makes it.
  bool WriteStems(OutputFolder& out) {
    std::vector<std::string> names;
    for (size_t i = 0; i < size_t(Music.StemCount); ++i) names.push_back(std::string(MusicFolder) + "/" + StemName(i));
    const auto* bytes = reinterpret_cast<const uint8_t*>(Module.data());
    std::string encodeError;
    const bool written = WriteFilesTogether(out, names, [&](const std::vector<const FileWriter*>& files, size_t& refused) {
      return RenderMusicStems({bytes, Module.size()}, Music, [&](size_t stem, std::string_view piece) {
        if ((*files[stem])(piece)) return true;
        refused = stem;
        return false;
      }, encodeError);
    }, Error);
    if (!encodeError.empty()) Error = ModulePublished + ": the music could not be encoded: " + encodeError;
    for (size_t i = PlanWarnings; i < Music.Warnings.size(); ++i) Warnings.push_back(ModulePublished + ": " + Music.Warnings[i]);
    return written;
  }

  std::string Manifest() const {
    std::vector<std::string> stems;
    for (size_t i = 0; i < size_t(Music.StemCount); ++i) stems.push_back(std::string(MusicFolder) + "/" + StemName(i));
    const double rate = double(MusicRate);
    const bool playing = Music.StemCount > 0;
    return "{\n"
           "  \"files\": " + JsonList(IssueNames) + ",\n"
           "  \"music\": {\n"
           "    \"module\": " + JsonString(ModulePublished) + ",\n"
           "    \"moduleBytes\": " + std::to_string(Module.size()) + ",\n"
           "    \"loaded\": " + (Music.Loaded ? "true" : "false") + ",\n"
           "    \"rate\": " + std::to_string(MusicRate) + ",\n"
           "    \"stems\": " + JsonList(stems) + ",\n"
           "    \"loopStart\": " + JsonNumber(playing ? double(Music.Loop.StartFrame) / rate : 0.0) + ",\n"
           "    \"loopEnd\": " + JsonNumber(playing ? double(Music.Loop.EndFrame) / rate : 0.0) + "\n"
           "  }\n"
           "}\n";
  }

  bool Write(OutputFolder& out) {
    if (!out.MakeFolder(IssueFolder, Error) || !out.MakeFolder(MusicFolder, Error)) return false;
    for (Input& input : Inputs) {
      if (!Copy(input, out, Error)) return false;
    }
    if (!out.Write(std::string(IssueFolder) + "/" + ModulePublished, Module, Error) || !WriteStems(out)) return false;
    return out.Write(TextEditionName, TextEdition, Error) && out.Write(ManifestName, Manifest(), Error);
  }
};

}  // namespace

bool PublishIssue(const std::string& directory, const std::string& output, const WebOptions& options,
                  std::vector<std::string>& warnings, std::string& error) {
  Publisher publisher(directory, options, warnings);
  if (const std::string problem = FolderProblem(directory); !problem.empty()) {
    error = directory + ": " + problem;
    return false;
  }
  // Every input is opened, and OUTDIR looked at, before the music takes its seconds to render.
  if (!publisher.FindPage() || !publisher.OpenPage() || !publisher.OpenIssue() ||
      !MakeTextEdition(directory, options.IssueLinks, publisher.TextEdition, warnings, publisher.Error)) {
    error = publisher.Error;
    return false;
  }
  OutputFolder out;
  if (!out.Begin(output, "web", WebWrites, options.Replace, {directory, publisher.PageFolder}, error)) return false;
  if (!publisher.MakeMusic() || !publisher.Write(out) || !out.Commit(publisher.Error)) {
    error = publisher.Error;
    return false;
  }
  return true;
}
