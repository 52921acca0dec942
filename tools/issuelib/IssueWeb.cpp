#include "issuelib/IssueWeb.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <utility>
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
// The one file published under its own name: the address a reader opens, which names the rest.
constexpr std::string_view FixedName = "index.html";

// The page's code is a few hundred kilobytes; a file far larger is not the page's.
constexpr int64_t MaxPageFileBytes = int64_t{64} * 1024 * 1024;

// Every other file is published under a name that carries a hash of its bytes
// (zarph.0123456789ab.wasm), so that a browser's cache, whatever a server says of it, never
// gives an old file for a new issue: a file that changes is a new name. FNV-1a's 64 bits, of
// which the name keeps 48: an accidental match between two versions of a file is out of reach.
constexpr uint64_t HashBasis = 0xcbf29ce484222325ull, HashPrime = 0x100000001b3ull;
constexpr size_t HashDigits = 12;

std::string ContentHash(std::string_view bytes) {
  uint64_t hash = HashBasis;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * HashPrime;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(digits, HashDigits);
}

// `name` with `hash` before its extension: "zarph.js" to "zarph.HASH.js".
std::string ContentName(std::string_view name, const std::string& hash) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + "." + hash;
  return std::string(name.substr(0, dot)) + "." + hash + std::string(name.substr(dot));
}

// Whether `name` is `plain` published under a content name, in either case when told.
bool IsContentName(const std::string& name, std::string_view plain, bool anyCase = false) {
  if (name.size() != plain.size() + HashDigits + 1) return false;
  const size_t dot = plain.rfind('.') == std::string_view::npos || plain.rfind('.') == 0 ? plain.size() : plain.rfind('.');
  auto same = [&](std::string_view a, std::string_view b) {
    return anyCase ? a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0 : a == b;
  };
  const std::string_view n(name);
  if (!same(n.substr(0, dot), plain.substr(0, dot)) || n[dot] != '.' ||
      !same(n.substr(dot + 1 + HashDigits), plain.substr(dot))) {
    return false;
  }
  const std::string_view hash = n.substr(dot + 1, HashDigits);
  return std::all_of(hash.begin(), hash.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Whether `name` is a stem's piece: channel-N-P.HASH.ogg.
bool IsStemPiece(const std::string& name) {
  const size_t dash = name.rfind('-');
  if (dash == std::string::npos || name.size() < HashDigits + 1 + StemExtension.size()) return false;
  const std::string plain = name.substr(0, name.size() - HashDigits - 1 - StemExtension.size()) + std::string(StemExtension);
  const std::string stem = plain.substr(0, plain.rfind('-')) + std::string(StemExtension);
  const std::string piece = plain.substr(plain.rfind('-') + 1);
  return IsContentName(name, plain) && NumberedName(stem, StemPrefix, StemExtension) &&
         NumberedName(piece, "", StemExtension);
}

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

// A stem's piece before its hash is added: channel-1-1.ogg, both counted from 1.
std::string StemPieceName(size_t channel, size_t piece) {
  return std::string(StemPrefix) + std::to_string(channel + 1) + "-" + std::to_string(piece + 1) + std::string(StemExtension);
}

// The names web gives what it writes, by their content or (as an earlier web wrote them) as
// they are: an OUTDIR holding only these is an earlier web's.
bool WebWrites(const std::string& folder, const std::string& name, bool isFolder) {
  if (folder.empty() && isFolder) return name == IssueFolder || name == MusicFolder;
  if (folder.empty()) {
    if (name == ManifestName || name == TextEditionName || IsContentName(name, ManifestName)) return true;
    for (const char* page : PageFiles) {
      if (name == page || IsContentName(name, page)) return true;
    }
    return false;
  }
  if (folder == IssueFolder) {
    for (const IssueFile& file : IssueFiles) {
      if (strcasecmp(name.c_str(), file.Name) == 0 || IsContentName(name, file.Name, true)) return true;
    }
    return false;
  }
  return folder == MusicFolder && (NumberedName(name, StemPrefix, StemExtension) || IsStemPiece(name));
}

// Unlike IsFolder, this does not follow a symbolic link, so a link to nothing still exists here
// and its failure is left to Open to report.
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
  // to_chars ignores the locale, so the decimal point is a point as JSON requires. It writes no
  // terminating null, hence the string built up to `end`.
  const auto [end, failed] = std::to_chars(digits, digits + sizeof digits, value);
  return failed == std::errc{} ? std::string(digits, end) : "0";
}

// A file read and checked before anything is written, and its name where it is published.
struct Published {
  std::string Name;       // its own name: the page's file as the page names it, the issue's as found
  std::string Bytes;
  std::string Path = {};  // where it is written in OUTDIR, its name by its content
};

// The page's text files name one another by their plain names in quotes ('./zarph-audio.js',
// "zarph.wasm"): each such name of `renamed`, put as its published name.
std::string Renamed(std::string text, const std::vector<std::pair<std::string, std::string>>& renamed) {
  for (const auto& [plain, published] : renamed) {
    for (const char* quote : {"'", "\""}) {
      for (const char* folder : {"", "./"}) {
        const std::string from = quote + std::string(folder) + plain + quote, to = quote + std::string(folder) + published + quote;
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
      }
    }
  }
  return text;
}

// The page's files that name others: its document and its script's modules.
bool IsText(const std::string& name) {
  const std::string_view n(name);
  return n.ends_with(".js") || n.ends_with(".html");
}

bool Names(const std::string& text, const std::string& plain) {
  for (const char* quote : {"'", "\""}) {
    for (const char* folder : {"", "./"}) {
      if (text.find(quote + std::string(folder) + plain + quote) != std::string::npos) return true;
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
  std::vector<Published> Page;   // in PageFiles' order
  std::vector<Published> Issue;  // in IssueFiles' order, those found
  const Published* Module = nullptr;
  MusicStems Music;
  std::string TextEdition;  // text.html
  // Each stem's pieces as the manifest lists them: where each is published, and the gains of a mono one.
  std::vector<std::vector<std::string>> StemPieces;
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
      const std::string path = PageFolder + "/" + name;
      if (!Exists(path)) {
        Error = path + ": missing; " + PageAdvice;
        return false;
      }
      InputFile file;
      Published page{name, {}};
      if (!file.Open(path, MaxPageFileBytes, "a file of the page", Error) || !file.ReadRest(page.Bytes, Error)) return false;
      Page.push_back(std::move(page));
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
      InputFile input;
      Published issue{found.substr(found.rfind('/') + 1), {}};
      if (!input.Open(found, Options.IssueLinks, file.Bound.MaxBytes, file.Bound.What, Error) ||
          !input.ReadRest(issue.Bytes, Error)) {
        return false;
      }
      issue.Path = std::string(IssueFolder) + "/" + ContentName(issue.Name, ContentHash(issue.Bytes));
      Issue.push_back(std::move(issue));
    }
    for (const Published& file : Issue) {
      if (strcasecmp(file.Name.c_str(), ModuleFileName.data()) == 0) Module = &file;
    }
    return true;
  }

  std::span<const uint8_t> ModuleBytes() const {
    return {reinterpret_cast<const uint8_t*>(Module->Bytes.data()), Module->Bytes.size()};
  }

  // Where the song loops and how many stems it gets; the stems are rendered as they are written.
  bool MakeMusic() {
    PlanMusicStems(ModuleBytes(), MusicRate, Options.MaxMusicSeconds, Options.MaxMusicChannels, Music);
    if (!Music.Loaded) {
      Warnings.push_back(Module->Name + ": not a module the music player can load; the page has no music, and "
                         "its reader ends with \"Not a mod\" as the reader does elsewhere");
    }
    for (const std::string& warning : Music.Warnings) Warnings.push_back(Module->Name + ": " + warning);
    PlanWarnings = Music.Warnings.size();
    return true;
  }

  // Each stem's pieces, written as the encoder ends them.
  bool WriteStems(OutputFolder& out) {
    StemPieces.assign(size_t(Music.StemCount), {});
    std::string encodeError;
    const bool written = RenderMusicStems(ModuleBytes(), Music, [&](size_t stem, size_t piece, std::string_view file,
                                                                     const PieceSpread& spread) {
      const std::string path = std::string(MusicFolder) + "/" + ContentName(StemPieceName(stem, piece), ContentHash(file));
      StemPieces[stem].push_back("{\"path\": " + JsonString(path) +
                                 (spread.Mono ? ", \"gains\": [" + JsonNumber(spread.Left) + ", " + JsonNumber(spread.Right) + "]" : "") +
                                 "}");
      return out.Write(path, file, Error);
    }, encodeError);
    if (!encodeError.empty()) Error = Module->Name + ": the music could not be encoded: " + encodeError;
    for (size_t i = PlanWarnings; i < Music.Warnings.size(); ++i) Warnings.push_back(Module->Name + ": " + Music.Warnings[i]);
    return written;
  }

  std::string Manifest() const {
    std::string files;
    for (size_t i = 0; i < Issue.size(); ++i) {
      files += std::string(i == 0 ? "" : ",\n") + "    {\"name\": " + JsonString(Issue[i].Name) +
               ", \"path\": " + JsonString(Issue[i].Path) + ", \"bytes\": " + std::to_string(Issue[i].Bytes.size()) + "}";
    }
    std::string stems;
    for (size_t i = 0; i < StemPieces.size(); ++i) {
      stems += std::string(i == 0 ? "\n" : ",\n") + "      [";
      for (size_t p = 0; p < StemPieces[i].size(); ++p) stems += std::string(p == 0 ? "\n" : ",\n") + "        " + StemPieces[i][p];
      stems += "\n      ]";
    }
    if (!stems.empty()) stems += "\n    ";
    const double rate = double(MusicRate);
    const bool playing = Music.StemCount > 0;
    return "{\n"
           "  \"files\": [\n" + files + "\n  ],\n"
           "  \"music\": {\n"
           "    \"module\": " + JsonString(Module->Name) + ",\n"
           "    \"moduleBytes\": " + std::to_string(Module->Bytes.size()) + ",\n"
           "    \"loaded\": " + (Music.Loaded ? "true" : "false") + ",\n"
           "    \"rate\": " + std::to_string(MusicRate) + ",\n"
           "    \"pieceFrames\": " + std::to_string(playing ? Music.PieceFrames : 0) + ",\n"
           "    \"stems\": [" + stems + "],\n"
           "    \"loopStart\": " + JsonNumber(playing ? double(Music.Loop.StartFrame) / rate : 0.0) + ",\n"
           "    \"loopEnd\": " + JsonNumber(playing ? double(Music.Loop.EndFrame) / rate : 0.0) + "\n"
           "  }\n"
           "}\n";
  }

  // The page's files under their content names, each naming the others by theirs: a file is
  // named once those it names are, so that its hash covers theirs. index.html, last, keeps
  // its name.
  bool WritePage(OutputFolder& out, const std::string& manifest) {
    std::vector<std::pair<std::string, std::string>> renamed = {
        {ManifestName, ContentName(ManifestName, ContentHash(manifest))}};
    if (!out.Write(renamed.front().second, manifest, Error)) return false;
    std::vector<Published*> left;
    for (Published& page : Page) left.push_back(&page);
    while (!left.empty()) {
      const auto ready = std::find_if(left.begin(), left.end(), [&](const Published* page) {
        return std::none_of(left.begin(), left.end(), [&](const Published* other) {
          return other != page && other->Name != FixedName && IsText(page->Name) && Names(page->Bytes, other->Name);
        }) && (page->Name != FixedName || left.size() == 1);
      });
      if (ready == left.end()) {
        Error = PageFolder + ": the page's files name one another in a circle (" + left.front()->Name +
                "), and cannot be named by their content";
        return false;
      }
      Published& page = **ready;
      left.erase(ready);
      if (IsText(page.Name)) page.Bytes = Renamed(page.Bytes, renamed);
      page.Path = page.Name == FixedName ? page.Name : ContentName(page.Name, ContentHash(page.Bytes));
      renamed.emplace_back(page.Name, page.Path);
      if (!out.Write(page.Path, page.Bytes, Error)) return false;
    }
    return true;
  }

  bool Write(OutputFolder& out) {
    if (!out.MakeFolder(IssueFolder, Error) || !out.MakeFolder(MusicFolder, Error)) return false;
    for (const Published& file : Issue) {
      if (!out.Write(file.Path, file.Bytes, Error)) return false;
    }
    return WriteStems(out) && out.Write(TextEditionName, TextEdition, Error) && WritePage(out, Manifest());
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
