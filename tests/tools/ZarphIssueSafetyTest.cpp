// zarph-issue against hostile folders: inputs that are not the files they should be, output
// folders with links planted in them, catalogues that name files elsewhere, a disk that fills.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "issuelib/IssueLimits.h"
#include "issuelib/IssueWeb.h"
#include "issuelib/MusicStems.h"
#include "support/IssueScratch.h"
#include "support/IssueTool.h"
#include "support/PublishedSite.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"
#include "support/TrackerModules.h"

namespace fs = std::filesystem;

namespace {

// Runs `args` as RunProcess does, its output in `log`, and gives the peak memory of the program
// alone in `peakKilobytes`. A child forked from this test counts the test's own pages until it
// executes the program (and the test's process is large under the sanitizers), so a small
// process in between runs the program and reports what its child used.
int RunMeasuringPeak(const std::vector<std::string>& args, const std::string& log, long& peakKilobytes) {
  const std::string peakFile = log + ".peak";
  std::vector<std::string> measured = {
      "python3", "-c",
      "import resource, subprocess, sys\n"
      "code = subprocess.run(sys.argv[2:]).returncode\n"
      "open(sys.argv[1], 'w').write(str(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))\n"
      "sys.exit(code if code >= 0 else 128 - code)\n",
      peakFile};
  measured.insert(measured.end(), args.begin(), args.end());
  const int status = RunProcess(measured, {}, log, log);
  const std::string peak = ReadWholeFile(peakFile);
  peakKilobytes = peak.empty() ? -1 : std::stol(peak);
  return status;
}

// Larger than any archive, module or picture can be; sparse, so it costs no disk.
constexpr uintmax_t HugeFileBytes = uintmax_t{2} << 30;
// What check or extract may use on any input: the program and its largest record, with room.
constexpr long PeakMemoryLimitKilobytes = 64 * 1024;
// What web may use on a small module of any length and channels: a player and an encoder for
// each stem kept, with room (about 60 MB for 32 stems).
constexpr long WebPeakMemoryLimitKilobytes = 256 * 1024;
// The most a command may write into one file here: more than any output of a small module
// (a WAV of the longest music kept is 106 MB), far less than a song of hours would make.
constexpr long FileSizeLimitKilobytes = 256 * 1024;

class Scratch : public IssueScratch {
 public:
  Scratch() : IssueScratch("safety-test") {}
  // What a command reads: the sources for build, the issue for the others.
  std::string Input(const std::string& command) const { return command == "build" ? Sources() : Path("issue"); }
  // A command's arguments; web is given a small page of its own, made beside the issue.
  std::vector<std::string> Args(const std::string& command, const std::string& in, const std::string& out) const {
    if (command != "web") return {command, in, out};
    return {command, in, out, "--page", Page()};
  }
};

// The old file has to go first: mkfifo and create_symlink fail on a name that exists.
void Replace(const std::string& path, const std::function<void(const std::string&)>& make) {
  fs::remove(path);
  make(path);
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every file under a folder with its bytes, for comparing a folder before and after.
std::map<std::string, std::string> Contents(const std::string& folder) {
  // A path that is absent or a file gives the same empty map as an empty folder, so comparing maps
  // cannot tell these apart.
  std::map<std::string, std::string> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    files[fs::relative(e.path(), folder).string()] = e.is_regular_file() ? ReadWholeFile(e.path()) : "<folder>";
  }
  return files;
}

// Replaces the first `from` in the catalogue of `sources` with `to`; the number of its line.
int EditCatalogue(const std::string& sources, const std::string& from, const std::string& to) {
  std::string catalogue = ReadWholeFile(sources + "/catalogue.txt");
  const size_t at = catalogue.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return 0;
  catalogue.replace(at, from.size(), to);
  WriteText(sources + "/catalogue.txt", catalogue);
  return int(std::count(catalogue.begin(), catalogue.begin() + long(at), '\n')) + 1;
}

// Moves `path` to `elsewhere` and puts a link to it in its place.
void MoveAndLink(const std::string& path, const std::string& elsewhere, const std::string& target) {
  fs::create_directories(fs::path(elsewhere).parent_path());
  fs::rename(path, elsewhere);
  fs::create_symlink(target, path);
}

// Whether `text` is UTF-8 in which nothing but a line end is a control character (C0, DEL or
// C1); `why` says where it is not.
bool OnlyPrintable(const std::string& text, std::string& why) {
  for (size_t i = 0; i < text.size();) {
    const auto c = uint8_t(text[i]);
    const size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) valid = (uint8_t(text[i + k]) & 0xC0) == 0x80;
    const bool control = (c < 0x20 && c != '\n') || c == 0x7F || (c == 0xC2 && valid && uint8_t(text[i + 1]) < 0xA0);
    if (!valid || control) {
      why = "byte " + std::to_string(i) + " (" + std::to_string(c) + ") of: " + text;
      return false;
    }
    i += length;
  }
  return true;
}

// The bytes of a PNG file that is only a header: a picture of `width` x `height` grey pixels,
// with no pixel data after it.
std::string PngHeaderOnly(uint32_t width, uint32_t height) {
  auto bigEndian = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    uint32_t crc = 0xFFFFFFFF;  // CRC-32 of the type and the data, as PNG defines it
    for (const char byte : type + data) {
      crc ^= uint8_t(byte);
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320 : 0);
    }
    return bigEndian(uint32_t(data.size())) + type + data + bigEndian(~crc);
  };
  const std::string header = bigEndian(width) + bigEndian(height) + std::string{8, 0, 0, 0, 0};  // 8-bit grey
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", "") + chunk("IEND", "");
}

}  // namespace

TEST(ZarphIssueSafety, CheckExtractAndWebRefuseWhatIsNotARegularFileOfItsSize) {
  struct Hostile {
    const char* File;
    std::function<void(const std::string&)> Make;
    const char* Why;
  };
  const Hostile hostiles[] = {
      {"ZARPH.TDF", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "a FIFO"},
      {"ZARPH.003", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "a FIFO"},
      {"ZARPH.ADF", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, "a device"},
      {"ZARPH.002", [](const std::string& p) { fs::create_symlink("/dev/urandom", p); }, "a device"},
      {"ZARPH.001", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, "a device"},
      {"ZARPH.VDF", [](const std::string& p) { fs::create_directory(p); }, "a folder"},
      {"ZARPH.TDF", [](const std::string& p) { WriteText(p, ""); fs::resize_file(p, HugeFileBytes); }, "2147483648 bytes, more than"},
      {"ZARPH.VDF", [](const std::string& p) { WriteText(p, ""); fs::resize_file(p, HugeFileBytes); }, "2147483648 bytes, more than"},
      {"ZARPH.003", [](const std::string& p) { WriteText(p, ""); fs::resize_file(p, HugeFileBytes); }, "2147483648 bytes, more than"},
      {"ZARPH.001", [](const std::string& p) { WriteText(p, ""); fs::resize_file(p, HugeFileBytes); }, "2147483648 bytes, more than"},
      {"ZARPH.002", [](const std::string& p) { WriteText(p, ""); fs::resize_file(p, HugeFileBytes); }, "2147483648 bytes, more than"},
  };
  for (const Hostile& h : hostiles) {
    Scratch scratch;
    Replace(scratch.Path("issue/") + h.File, h.Make);
    // A link in the file's place is refused as a link; followed, what it leads to is refused.
    const bool link = fs::is_symlink(scratch.Path("issue/") + h.File);
    for (const char* command : {"check", "extract", "web"}) {
      for (const bool follow : link ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
        const std::string why = link && !follow ? "a symbolic link, which is not followed" : h.Why;
        const std::string what = std::string(command) + " with " + h.File + " " + h.Why + (follow ? ", followed" : "");
        const std::string issue = scratch.Path("issue");
        std::vector<std::string> args = std::string(command) == "check" ? std::vector<std::string>{command, issue}
                                                                          : scratch.Args(command, issue, scratch.Path("out"));
        if (follow) args.push_back("--follow-links");
        args.insert(args.begin(), ZARPH_ISSUE_TOOL);
        long peak = 0;
        const std::string log = scratch.Path("log");
        const int status = RunMeasuringPeak(args, log, peak);
        const std::string output = ReadWholeFile(log);
        EXPECT_EQ(status, 1) << what << ": " << output;
        EXPECT_NE(output.find(std::string(h.File) + ": " + why), std::string::npos) << what << ": " << output;
        EXPECT_GT(peak, 0) << what;
        EXPECT_LT(peak, PeakMemoryLimitKilobytes) << what;
        EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.Path("out")))) << what;
      }
    }
  }
}

// A palette as the reader reads it, given to build as a source, is held to the bound that
// check, extract and web hold ZARPH.002 to.
TEST(ZarphIssueSafety, BuildHoldsAPaletteSourceToThePalettesBound) {
  Scratch scratch;
  const std::string sources = scratch.Sources();
  std::string catalogue = ReadWholeFile(sources + "/catalogue.txt");
  const std::string text = "| palette.txt";
  ASSERT_NE(catalogue.find(text), std::string::npos);
  catalogue.replace(catalogue.find(text), text.size(), "| palette.pal");
  WriteText(sources + "/catalogue.txt", catalogue);
  for (const bool tooLong : {false, true}) {
    std::string palette = ReadWholeFile(scratch.Path("issue/ZARPH.002"));
    if (tooLong) palette.resize(2 << 20, '\0');
    WriteText(sources + "/palette.pal", palette);
    const ToolRun run = Tool({"build", sources, scratch.Path("out"), "--force"});
    EXPECT_EQ(run.ExitCode, tooLong ? 1 : 0) << run.Output;
    if (tooLong) {
      EXPECT_NE(run.Output.find("palette.pal: 2097152 bytes, more than the 1048576 of a palette"), std::string::npos) << run.Output;
    }
  }
}

// Without --force a planted link must stop the command and stay in place; with it the link must go
// and the command succeed. In neither case may the link's target change.
TEST(ZarphIssueSafety, OutputIsNeverWrittenThroughWhatIsPlantedInOutdir) {
  struct Plant {
    const char* Command;
    const char* Name;
    bool Folder;  // a link to a folder, else to a file
  };
  const Plant plants[] = {
      {"extract", "catalogue.txt", false}, {"extract", "articles", true}, {"extract", "music.wav", false},
      {"build", "ZARPH.TDF", false},       {"build", "ZARPH.003", false},      {"web", "issue.json", false},
      {"web", "music", true},
  };
  for (const Plant& p : plants) {
    for (const bool force : {false, true}) {
      Scratch scratch;
      const std::string in = scratch.Input(p.Command);
      const std::string out = scratch.Path("out"), victim = scratch.Path("victim");
      const std::string what = std::string(p.Command) + " " + p.Name + (force ? " --force" : "");
      fs::create_directory(out);
      if (p.Folder) {
        fs::create_directory(victim);
      } else {
        WriteText(victim, "not theirs\n");
      }
      fs::create_symlink(victim, out + "/" + p.Name);
      std::vector<std::string> args = scratch.Args(p.Command, in, out);
      if (force) args.push_back("--force");
      const ToolRun run = Tool(args);
      EXPECT_EQ(run.ExitCode, force ? 0 : 1) << what << ": " << run.Output;
      if (!force) {
        EXPECT_NE(run.Output.find("--force"), std::string::npos) << what << ": " << run.Output;
      }
      EXPECT_EQ(fs::is_symlink(out + "/" + p.Name), !force) << what;
      // For a victim that is a file this map is empty whatever it holds; the text comparison below
      // covers that case.
      EXPECT_EQ(Contents(victim), (std::map<std::string, std::string>{})) << what;
      if (!p.Folder) {
        EXPECT_EQ(ReadWholeFile(victim), "not theirs\n") << what;
      }
    }
  }
}

TEST(ZarphIssueSafety, AnOutdirOfOtherThingsIsLeftAloneAndAnEarlierOutputReplaced) {
  Scratch scratch;
  const std::string sources = scratch.Sources(), out = scratch.Path("out");
  ASSERT_EQ(Tool({"build", sources, out}).ExitCode, 0);
  const ToolRun again = Tool({"build", sources, out});
  EXPECT_EQ(again.ExitCode, 0) << again.Output;
  WriteText(out + "/notes.txt", "mine\n");
  const ToolRun foreign = Tool({"build", sources, out});
  EXPECT_EQ(foreign.ExitCode, 1);
  EXPECT_NE(foreign.Output.find(out + "/notes.txt (a file), which this command does not write"), std::string::npos)
      << foreign.Output;
  EXPECT_EQ(ReadWholeFile(out + "/notes.txt"), "mine\n");
  // An OUTDIR that holds what the command reads is not replaced, --force or not.
  const ToolRun own = Tool({"extract", scratch.Path("issue"), scratch.Path(""), "--force"});
  // Path("") is the scratch folder itself, the parent of issue, so replacing it would delete the
  // input.
  EXPECT_EQ(own.ExitCode, 1);
  EXPECT_TRUE(fs::is_regular_file(scratch.Path("issue/ZARPH.TDF")));
}

TEST(ZarphIssueSafety, CatalogueSourcesStayInsideTheirFolder) {
  struct Outside {
    const char* What;
    std::function<std::string(const Scratch&)> Source;  // makes the file and gives the catalogue's name of it
  };
  // From sources, articles/../../secret.txt goes down one folder and up two and ends beside
  // sources, which a look at the start of the name would miss.
  const Outside outsides[] = {
      {"an absolute path", [](const Scratch& s) { return s.Path("secret.txt"); }},
      {"a climb out", [](const Scratch&) { return std::string("../secret.txt"); }},
      {"a climb out and back", [](const Scratch&) { return std::string("articles/../../secret.txt"); }},
      {"a link out", [](const Scratch& s) {
         // The name stays within sources, so only following the link shows where it leads. Source
         // runs after Sources has made the articles folder, which the link needs.
         fs::create_symlink(s.Path("secret.txt"), s.Path("sources/articles/link.txt"));
         return std::string("articles/link.txt");
       }},
  };
  for (const Outside& o : outsides) {
    Scratch scratch;
    const std::string sources = scratch.Sources();
    WriteText(scratch.Path("secret.txt"), "a secret line\n");
    std::string catalogue = ReadWholeFile(sources + "/catalogue.txt");
    const std::string first = "| articles/tdf000.txt";
    const size_t at = catalogue.find(first);
    ASSERT_NE(at, std::string::npos);
    catalogue.replace(at, first.size(), "| " + o.Source(scratch));
    WriteText(sources + "/catalogue.txt", catalogue);
    const int line = int(std::count(catalogue.begin(), catalogue.begin() + long(at), '\n')) + 1;

    const ToolRun refused = Tool({"build", sources, scratch.Path("out")});
    EXPECT_EQ(refused.ExitCode, 1) << o.What;
    EXPECT_NE(refused.Output.find("catalogue line " + std::to_string(line) + " "), std::string::npos) << o.What << ": " << refused.Output;
    EXPECT_NE(refused.Output.find("--allow-outside-sources"), std::string::npos) << o.What << ": " << refused.Output;
    EXPECT_FALSE(fs::exists(scratch.Path("out"))) << o.What;

    const ToolRun allowed = Tool({"build", sources, scratch.Path("out"), "--allow-outside-sources"});
    EXPECT_EQ(allowed.ExitCode, 0) << o.What << ": " << allowed.Output;
    // The secret line in the archive shows that the name did lead to the outside file, so the
    // refusal was about where it lies and not about a missing file.
    EXPECT_NE(ReadWholeFile(scratch.Path("out/ZARPH.TDF")).find("a secret line"), std::string::npos) << o.What;
  }
}

// Takes one input away from each command, first with no OUTDIR and then over a good earlier
// output; the bytes in OUTDIR and the names beside it must both stay as they were.
TEST(ZarphIssueSafety, AFailureLeavesOutdirAsItWas) {
  struct Failure {
    const char* Command;
    std::function<void(const Scratch&)> Break;
  };
  const Failure failures[] = {
      {"build", [](const Scratch& s) { fs::remove(s.Path("sources/music.mod")); }},
      {"build", [](const Scratch& s) { fs::remove(s.Path("sources/pictures/vdf5.png")); }},
      {"extract", [](const Scratch& s) { fs::remove(s.Path("issue/ZARPH.003")); }},
      {"web", [](const Scratch& s) { fs::remove(s.Path("issue/ZARPH.003")); }},
      {"web", [](const Scratch& s) { fs::remove(s.Path("page/zarph.wasm")); }},
  };
  for (const Failure& f : failures) {
    for (const bool earlier : {false, true}) {
      Scratch scratch;
      const std::string in = scratch.Input(f.Command), out = scratch.Path("out");
      // Input and Args make sources and page, so both must run before the list of entries is
      // taken, or these would count as left behind.
      const std::vector<std::string> args = scratch.Args(f.Command, in, out);
      if (earlier) {
        ASSERT_EQ(Tool(args).ExitCode, 0);
      }
      // Without an earlier output this map is empty, and an empty OUTDIR left behind would match
      // it; the list of entries catches that, as out would be a new name.
      const auto before = Contents(out);
      const auto entries = scratch.Entries();
      f.Break(scratch);
      const ToolRun run = Tool(args);
      EXPECT_EQ(run.ExitCode, 1) << f.Command << ": " << run.Output;
      EXPECT_EQ(Contents(out), before) << f.Command << (earlier ? " over an earlier output" : "");
      EXPECT_EQ(scratch.Entries(), entries) << f.Command << ": nothing is left beside OUTDIR";
    }
  }
}

// A device that fills: a small tmpfs, where the system lets this process mount one.
TEST(ZarphIssueSafety, AFullDiskFailsNamingTheFileAndKeepsTheEarlierOutput) {
  Scratch scratch;
  const std::string device = scratch.Path("device");
  const SmallDisk disk(device, "64k");
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string sources = scratch.Sources(), out = device + "/out";
  fs::create_directory(out);
  WriteText(out + "/ZARPH.002", std::string(768, '\1'));  // an earlier build's palette
  for (const auto& [command, in] : {std::pair{"build", sources}, {"extract", scratch.Path("issue")}, {"web", scratch.Path("issue")}}) {
    const auto before = Contents(out);
    std::vector<std::string> args = scratch.Args(command, in, out);
    args.push_back("--force");
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.ExitCode, 1) << command << ": " << run.Output;
    EXPECT_NE(run.Output.find("cannot write " + out + "/"), std::string::npos) << command << ": " << run.Output;
    EXPECT_NE(run.Output.find("No space left on device"), std::string::npos) << command << ": " << run.Output;
    EXPECT_EQ(Contents(out), before) << command;
    EXPECT_EQ(std::distance(fs::directory_iterator(device), fs::directory_iterator()), 1) << command;
  }
}

// An issue's files linked to files elsewhere (a palette that is a link to a private file, a
// titles file that is one to /etc/passwd): no command reads them through the link, and check
// reports it; with --follow-links each command reads what they point to.
TEST(ZarphIssueSafety, IssueFilesThatAreLinksAreReadOnlyWhenLinksAreFollowed) {
  for (const char* file : {"ZARPH.002", "ZARPH.TTL", "ZARPH.TDF", "ZARPH.001"}) {
    Scratch scratch;
    const std::string issue = scratch.Path("issue"), out = scratch.Path("out"), moved = scratch.Path("elsewhere/") + file;
    MoveAndLink(issue + "/" + file, moved, moved);
    for (const char* command : {"check", "extract", "web"}) {
      for (const bool follow : {false, true}) {
        const std::string what = std::string(command) + " with " + file + " a link" + (follow ? ", followed" : "");
        std::vector<std::string> args =
            std::string(command) == "check" ? std::vector<std::string>{command, issue} : scratch.Args(command, issue, out);
        if (follow) args.push_back("--follow-links");
        const ToolRun run = Tool(args);
        if (follow) {
          EXPECT_EQ(run.ExitCode, 0) << what << ": " << run.Output;
          if (std::string(command) == "web") {
            EXPECT_EQ(ReadWholeFile(PublishedIssueFile(out, file)), ReadWholeFile(moved)) << what;
          }
        } else {
          EXPECT_EQ(run.ExitCode, 1) << what << ": " << run.Output;
          EXPECT_NE(run.Output.find(issue + "/" + file + ": a symbolic link, which is not followed"), std::string::npos)
              << what << ": " << run.Output;
          EXPECT_NE(run.Output.find("--follow-links"), std::string::npos) << what << ": " << run.Output;
          EXPECT_FALSE(fs::exists(fs::symlink_status(out))) << what;
        }
        fs::remove_all(out);
      }
    }
  }
}

// A folder swapped for a link while build runs leaves, at the moment a source is opened, a
// link on the source's way: the open resolves the whole way beneath the sources folder in one
// step, so every link on it is refused alike, one that leads out as one that stays inside.
// --follow-links takes those that stay inside.
TEST(ZarphIssueSafety, SourcesAreReadThroughNoLinkAndLinksFollowedStayInside) {
  struct Way {
    const char* What;
    std::function<void(const Scratch&)> Make;
    bool Inside;  // whether the link leads to a place inside the sources folder
  };
  const Way ways[] = {
      {"the source a link to a file beside it", [](const Scratch& s) {
         MoveAndLink(s.Path("sources/articles/tdf000.txt"), s.Path("sources/kept/tdf000.txt"), "../kept/tdf000.txt");
       }, true},
      {"a folder on the way a link to one inside", [](const Scratch& s) {
         MoveAndLink(s.Path("sources/articles"), s.Path("sources/texts"), "texts");
       }, true},
      {"a folder on the way swapped for a link out", [](const Scratch& s) {
         MoveAndLink(s.Path("sources/articles"), s.Path("outside/articles"), s.Path("outside/articles"));
       }, false},
      {"the catalogue a link to one inside", [](const Scratch& s) {
         MoveAndLink(s.Path("sources/catalogue.txt"), s.Path("sources/kept/catalogue.txt"), "kept/catalogue.txt");
       }, true},
  };
  for (const Way& w : ways) {
    Scratch scratch;
    const std::string sources = scratch.Sources(), out = scratch.Path("out");
    w.Make(scratch);
    const ToolRun refused = Tool({"build", sources, out});
    EXPECT_EQ(refused.ExitCode, 1) << w.What << ": " << refused.Output;
    EXPECT_NE(refused.Output.find("symbolic link"), std::string::npos) << w.What << ": " << refused.Output;
    EXPECT_NE(refused.Output.find("which is not followed"), std::string::npos) << w.What << ": " << refused.Output;
    EXPECT_NE(refused.Output.find("--follow-links"), std::string::npos) << w.What << ": " << refused.Output;
    EXPECT_FALSE(fs::exists(out)) << w.What;

    const ToolRun followed = Tool({"build", sources, out, "--follow-links"});
    EXPECT_EQ(followed.ExitCode, w.Inside ? 0 : 1) << w.What << ": " << followed.Output;
    if (!w.Inside) {
      EXPECT_NE(followed.Output.find("leads out of " + sources), std::string::npos) << w.What << ": " << followed.Output;
      EXPECT_FALSE(fs::exists(out)) << w.What;
    }
  }
}

// A source that is there but cannot be opened is named with what the system said, not as
// missing.
TEST(ZarphIssueSafety, ASourceThatCannotBeOpenedSaysWhyRatherThanMissing) {
  struct Unopenable {
    const char* What;
    std::string Source;
    const char* Option;
    const char* Why;
  };
  const std::string tooLong = "articles/" + std::string(300, 'a') + ".txt";
  const Unopenable cases[] = {
      {"a link loop, followed", "articles/loop.txt", "--follow-links", "links that lead round in a loop"},
      {"a link loop, outside allowed", "articles/loop.txt", "--allow-outside-sources", "links that lead round in a loop"},
      {"a name too long", tooLong, nullptr, "the path is longer than the system takes"},
      {"a name too long, outside allowed", tooLong, "--allow-outside-sources", "the path is longer than the system takes"},
      {"a file on the way", "articles/tdf001.txt/tdf000.txt", nullptr, "Not a directory"},
  };
  for (const Unopenable& c : cases) {
    Scratch scratch;
    const std::string sources = scratch.Sources();
    fs::create_symlink("loop.txt", sources + "/articles/loop.txt");
    const int line = EditCatalogue(sources, "| articles/tdf000.txt", "| " + c.Source);
    std::vector<std::string> args = {"build", sources, scratch.Path("out")};
    if (c.Option) args.push_back(c.Option);
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.ExitCode, 1) << c.What << ": " << run.Output;
    EXPECT_NE(run.Output.find("catalogue line " + std::to_string(line) + " "), std::string::npos) << c.What << ": " << run.Output;
    EXPECT_NE(run.Output.find(c.Why), std::string::npos) << c.What << ": " << run.Output;
    EXPECT_EQ(run.Output.find("missing"), std::string::npos) << c.What << ": " << run.Output;
  }
}

// Names and texts from outside reach the terminal escaped: a titles file that would set the
// clipboard (OSC 52), retitle the window (OSC 0) and clear the screen (CSI 2J); a catalogue's
// file and source with control characters, a C1 control and invalid UTF-8; a name in OUTDIR
// with a line end in it.
TEST(ZarphIssueSafety, OutsideTextInMessagesIsShownEscaped) {
  struct Hostile {
    const char* What;
    const char* Command;
    std::function<void(const Scratch&, const std::string& in)> Plant;
    const char* Shown;
  };
  const Hostile hostiles[] = {
      {"a titles file's line", "check", [](const Scratch&, const std::string& in) {
         WriteText(in + "/ZARPH.TTL", "ZARPH TITLES 1\r\n\x1b]52;c;aGk=\x07\x1b]0;owned\x07\x1b[2J 1 Title\r\n");
       }, "\\x1b]52;c;aGk=\\x07\\x1b]0;owned\\x07\\x1b[2J record 1 is in no menu"},
      {"a catalogue's file", "build", [](const Scratch&, const std::string& in) {
         EditCatalogue(in, "ZARPH.TDF 0 |", "\x1b]0;owned\x07 0 |");
       }, "unknown file \"\\x1b]0;owned\\x07\""},
      {"a catalogue's source", "build", [](const Scratch&, const std::string& in) {
         EditCatalogue(in, "| articles/tdf000.txt", "| articles/new\rline\xc2\x9b" "2J\xff\\.txt");
       }, "articles/new\\rline\\u009b2J\\xff\\\\.txt"},
      {"a name in OUTDIR", "build", [](const Scratch& s, const std::string&) {
         fs::create_directory(s.Path("out"));
         WriteText(s.Path("out/notes\x1b[2J\n\x7f.txt"), "mine\n");
       }, "notes\\x1b[2J\\n\\x7f.txt (a file)"},
  };
  for (const Hostile& h : hostiles) {
    Scratch scratch;
    const std::string in = scratch.Input(h.Command);
    h.Plant(scratch, in);
    const ToolRun run = Tool(std::string(h.Command) == "check" ? std::vector<std::string>{h.Command, in}
                                                              : scratch.Args(h.Command, in, scratch.Path("out")));
    EXPECT_EQ(run.ExitCode, 1) << h.What << ": " << run.Output;
    EXPECT_NE(run.Output.find(h.Shown), std::string::npos) << h.What << ": " << run.Output;
    std::string why;
    EXPECT_TRUE(OnlyPrintable(run.Output, why)) << h.What << ": " << why;
  }
}

// A PNG's header gives its sides: a picture of 16384 x 16384 in a file of a few bytes is
// refused from its header, before anything is allocated for its pixels, and where memory is
// limited the message names the source rather than the allocator's failure.
TEST(ZarphIssueSafety, AHugePictureIsRefusedFromItsHeaderBeforeAnythingIsAllocated) {
  // Far above what a build needs (some 11 MB), far below what the picture's pixels would take.
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;  // the sanitizer's shadow memory takes no address space limit
#else
  const std::string limit = "ulimit -v 262144; ";
#endif
  for (const char* source : {"| pictures/vdf0.png", "| intro.png"}) {
    Scratch scratch;
    const std::string sources = scratch.Sources();
    WriteText(sources + "/huge.png", PngHeaderOnly(16384, 16384));
    const int line = EditCatalogue(sources, source, "| huge.png");
    const std::vector<std::string> args = {"sh", "-c", limit + "exec \"$0\" \"$@\"", ZARPH_ISSUE_TOOL, "build", sources,
                                           scratch.Path("out")};
    long peak = 0;
    const std::string log = scratch.Path("log");
    const int status = RunMeasuringPeak(args, log, peak);
    const std::string output = ReadWholeFile(log);
    EXPECT_EQ(status, 1) << source << ": " << output;
    EXPECT_NE(output.find("catalogue line " + std::to_string(line) + " "), std::string::npos) << source << ": " << output;
    EXPECT_NE(output.find("huge.png): the picture is 16384 x 16384; pictures are 320 x 200"), std::string::npos)
        << source << ": " << output;
    EXPECT_EQ(output.find("alloc"), std::string::npos) << source << ": " << output;
    EXPECT_GT(peak, 0) << source;
    EXPECT_LT(peak, PeakMemoryLimitKilobytes) << source;
  }
}

// A disk that fills while web writes the stems, all open at once and written as they are
// encoded: the error names a stem and why, and nothing is left behind.
TEST(ZarphIssueSafety, ADiskThatFillsDuringTheStemsNamesTheStem) {
  Scratch scratch;
  const std::string device = scratch.Path("device");
  // Room for the sample issue's files (1 MB) but not for its stems besides (1.4 MB).
  const SmallDisk disk(device, "1536k");
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string out = device + "/out";
  const ToolRun run = Tool(scratch.Args("web", scratch.Path("issue"), out));
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_NE(run.Output.find("cannot write " + out + "/music/channel-"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find(".ogg: No space left on device"), std::string::npos) << run.Output;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(fs::is_empty(device)) << "nothing is left beside OUTDIR";
}

// Tiny modules that would make hours of music, or a stem for each of 99 channels: check warns
// of them, and extract and web write what a magazine's music needs, within bounded memory.
TEST(ZarphIssueSafety, ATinyModuleMakesNoMoreMusicThanAMagazineNeeds) {
  constexpr uintmax_t WavHeaderBytes = 44, WavFrameBytes = 4, WavRate = 44100;
  const struct {
    const char* What;
    std::string Module;
    std::map<std::string, std::string> Warnings;  // by command
  } modules[] = {
      {"a song of 88 hours in 4 KB", EndlessSong(),
       {{"check", "ZARPH.003: the song plays 5291 minutes before it starts again; extract's music.wav and web's stems "
                  "keep its first 10 minutes"},
        {"extract", "ZARPH.003: the song plays 5291 minutes before it starts again; music.wav keeps its first 10 minutes"},
        {"web", "ZARPH.003: the song plays longer than 600 seconds without starting again"}}},
      {"99 channels in 26 KB", WideSong(99),
       {{"check", "ZARPH.003: the module mixes 99 channels; web gives the first 31 a stem each and channels 32 to 99 one "
                  "stem together"},
        {"web", "ZARPH.003: the module mixes 99 channels; the page keeps at most 32 stems, and gives the first 31 a stem "
                "each and channels 32 to 99 one stem together"}}},
  };
  for (const auto& m : modules) {
    Scratch scratch;
    WriteText(scratch.Path("issue/ZARPH.003"), m.Module);
    for (const char* command : {"check", "extract", "web"}) {
      const std::string what = std::string(m.What) + ", " + command;
      const std::string issue = scratch.Path("issue"), out = scratch.Path(command);
      std::vector<std::string> args = std::string(command) == "check" ? std::vector<std::string>{command, issue}
                                                                        : scratch.Args(command, issue, out);
      args.insert(args.begin(), {"sh", "-c", "ulimit -f " + std::to_string(FileSizeLimitKilobytes) + " && exec \"$0\" \"$@\"",
                                 ZARPH_ISSUE_TOOL});
      long peak = 0;
      const std::string log = scratch.Path("log");
      const int status = RunMeasuringPeak(args, log, peak);
      const std::string output = ReadWholeFile(log);
      EXPECT_EQ(status, 0) << what << ": " << output;
      EXPECT_GT(peak, 0) << what;
      EXPECT_LT(peak, WebPeakMemoryLimitKilobytes) << what;
      if (const auto warning = m.Warnings.find(command); warning != m.Warnings.end()) {
        EXPECT_NE(output.find("warning: " + warning->second), std::string::npos) << what << ": " << output;
      } else {
        EXPECT_EQ(output.find("warning"), std::string::npos) << what << ": " << output;
      }
      std::error_code missing;
      if (std::string(command) == "extract") {
        EXPECT_LE(fs::file_size(out + "/music.wav", missing),
                  WavHeaderBytes + uintmax_t(KeptMusic.Seconds) * WavRate * WavFrameBytes)
            << what;
      }
      if (std::string(command) == "web") {
        // At most the stems kept, each in pieces of at most the seconds kept, and nothing else.
        const auto files = std::distance(fs::directory_iterator(out + "/music", missing), fs::directory_iterator());
        EXPECT_FALSE(missing) << what;
        const auto stems = PublishedStems(out);
        EXPECT_LE(stems.size(), size_t(KeptMusic.Channels)) << what;
        size_t pieces = 0;
        for (const auto& stem : stems) {
          EXPECT_LE(stem.size(), size_t((KeptMusic.Seconds + StemPieceSeconds - 1) / StemPieceSeconds)) << what;
          pieces += stem.size();
        }
        EXPECT_EQ(size_t(files), pieces) << what;
      }
    }
  }
}
