// zarph-issue's OUTDIR while a command runs and after it ends: what is made there meanwhile,
// signals that end the command, what an interrupted run leaves beside OUTDIR, and names and
// paths as long as the system takes; and the same bytes written by every run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "issuelib/IssueWeb.h"
#include "issuelib/OutputFolder.h"
#include "support/IssueScratch.h"
#include "support/IssueTool.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// How long a held command may take to reach its first warning, under the sanitizers too.
constexpr int HeldStartTimeoutMs = 60000;
// The pipe a held command writes its warnings into holds no more than this; the warnings of
// the long-lined articles below are many times more.
constexpr int HeldPipeBytes = 4096;
constexpr int ArticleWarningLines = 300;  // lines of 78 characters, each warned about

class Scratch : public IssueScratch {
 public:
  Scratch() : IssueScratch("outdir-test") {}
  // The sample issue's sources with an article of lines so wide that build warns about each
  // of them while it writes.
  std::string Sources() const {
    const std::string sources = IssueScratch::Sources();
    std::ofstream article(sources + "/articles/tdf004.txt");
    for (int i = 0; i < ArticleWarningLines; ++i) article << std::string(78, 'x') << "\n";
    return sources;
  }
  std::vector<std::string> Args(const std::string& command, const std::string& out) const {
    if (command == "build") return {command, Path("sources"), out};
    if (command == "extract") return {command, Path("issue"), out};
    return {command, Path("issue"), out, "--page", Page()};
  }
};

// zarph-issue build held in the middle of its run: its standard error is a small pipe read no
// further than the first byte of its first warning, so that it has made its private folder
// and cannot end before Finish reads the rest. (Where it finds an earlier run's folder to
// remove, the first byte is of its saying so, before its own folder is made.)
class HeldBuild {
 public:
  explicit HeldBuild(std::vector<std::string> args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    fcntl(fds[1], F_SETPIPE_SZ, HeldPipeBytes);
    read_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    args.insert(args.begin(), {ZARPH_ISSUE_TOOL, "build"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
  }
  ~HeldBuild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (read_ >= 0) close(read_);
  }

  // Waits for the first byte of its warnings; false when none came in time.
  bool Started() {
    pollfd ready{read_, POLLIN, 0};
    char first = 0;
    return pid_ > 0 && poll(&ready, 1, HeldStartTimeoutMs) == 1 && read(read_, &first, 1) == 1;
  }
  void Signal(int signal) const { kill(pid_, signal); }
  // Reads what it writes until it ends; its exit status, or 128 + the signal that ended it.
  int Finish(std::string* output = nullptr) {
    char buffer[4096];
    for (ssize_t got; (got = read(read_, buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      if (output != nullptr) output->append(buffer, size_t(got));
    }
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, 0);
    pid_ = -1;
    if (ended < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int read_ = -1;
};

// The lines of zarph-issue's output that are not warnings.
std::string NotWarnings(const std::string& output) {
  std::string kept, line;
  std::istringstream lines(output);
  while (std::getline(lines, line)) {
    if (line.find("warning:") == std::string::npos) kept += line + "\n";
  }
  return kept;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Holds(const std::string& folder, const std::string& name) { return fs::exists(fs::symlink_status(folder + "/" + name)); }

// Every file and folder under `folder`, by its path there: a file's bytes, a folder's "/".
std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    contents[name] = entry.is_directory() ? "/" : ReadWholeFile(entry.path().string());
  }
  return contents;
}

}  // namespace

TEST(ZarphIssueOutdir, WhatIsMadeAtOutdirWhileACommandRunsIsLookedAtAsAtTheStart) {
  struct Meanwhile {
    const char* What;
    bool OutdirBefore;  // an empty OUTDIR there at the start
    std::function<void(const Scratch&, const std::string& out)> Make;
    bool Replaced;
    const char* Says;  // what the refusal names
    bool Force = false;
  };
  const Meanwhile cases[] = {
      {"an empty folder", false, [](const Scratch&, const std::string& out) { fs::create_directory(out); }, true, ""},
      {"an earlier build", false, [](const Scratch& s, const std::string& out) { fs::copy(s.Path("issue"), out); }, true, ""},
      {"a file of the user's", false,
       [](const Scratch&, const std::string& out) { fs::create_directory(out), WriteText(out + "/mine.txt", "mine\n"); }, false,
       "/mine.txt (a file), which this command does not write"},
      {"a file of the user's in an OUTDIR empty at the start", true,
       [](const Scratch&, const std::string& out) { WriteText(out + "/mine.txt", "mine\n"); }, false,
       "/mine.txt (a file), which this command does not write"},
      {"a file in OUTDIR's place", false, [](const Scratch&, const std::string& out) { WriteText(out, "mine\n"); }, false,
       "a file is in its place"},
      {"a link in OUTDIR's place", false,
       [](const Scratch& s, const std::string& out) { fs::create_directory(s.Path("elsewhere")), fs::create_directory_symlink(s.Path("elsewhere"), out); },
       false, "a symbolic link is in its place"},
      {"another command's output", false,
       [](const Scratch& s, const std::string& out) { ASSERT_EQ(Tool({"extract", s.Path("issue"), out}).ExitCode, 0); }, false,
       "), which this command does not write"},
      {"a file of the user's, with --force", false,
       [](const Scratch&, const std::string& out) { fs::create_directory(out), WriteText(out + "/mine.txt", "mine\n"); }, true, "",
       true},
  };
  for (const Meanwhile& c : cases) {
    Scratch scratch;
    const std::string sources = scratch.Sources(), out = scratch.Path("out");
    if (c.OutdirBefore) fs::create_directory(out);
    std::vector<std::string> args = {sources, out};
    if (c.Force) args.push_back("--force");
    HeldBuild build(args);
    ASSERT_TRUE(build.Started()) << c.What;
    c.Make(scratch, out);
    auto before = scratch.Entries();
    std::erase_if(before, [](const std::string& name) { return name.rfind(".out.zarph-", 0) == 0; });
    std::string output;
    const int status = build.Finish(&output);
    const std::string said = NotWarnings(output);
    if (c.Replaced) {
      EXPECT_EQ(status, 0) << c.What << ": " << said;
      EXPECT_TRUE(fs::is_regular_file(out + "/ZARPH.TDF")) << c.What;
      EXPECT_FALSE(Holds(out, "mine.txt")) << c.What;
      EXPECT_EQ(scratch.Entries(), before) << c.What << ": nothing is left beside OUTDIR";
      continue;
    }
    EXPECT_EQ(status, 1) << c.What << ": " << said;
    EXPECT_NE(said.find(out + " was made or changed while build ran"), std::string::npos) << c.What << ": " << said;
    EXPECT_NE(said.find(c.Says), std::string::npos) << c.What << ": " << said;
    // What was made meanwhile is as it was made, and the output is kept beside it, named.
    const std::string kept = out + ".build-1";
    EXPECT_NE(said.find("the output of build is kept in " + kept + " instead"), std::string::npos) << c.What << ": " << said;
    EXPECT_TRUE(fs::is_regular_file(kept + "/ZARPH.TDF")) << c.What;
    EXPECT_FALSE(Holds(kept, ".zarph-staging")) << c.What;
    if (fs::is_directory(fs::symlink_status(out)) && Holds(out, "mine.txt")) {
      EXPECT_EQ(ReadWholeFile(out + "/mine.txt"), "mine\n") << c.What;
    }
    auto expected = before;
    expected.push_back("out.build-1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(scratch.Entries(), expected) << c.What;
  }
}

TEST(ZarphIssueOutdir, ASignalThatEndsACommandRemovesItsPrivateFolder) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    Scratch scratch;
    const std::string sources = scratch.Sources();
    const auto before = scratch.Entries();
    HeldBuild build({sources, scratch.Path("out")});
    ASSERT_TRUE(build.Started()) << signal;
    EXPECT_NE(scratch.Entries(), before) << "the private folder is made by now";
    build.Signal(signal);
    EXPECT_EQ(build.Finish(), 128 + signal);
    EXPECT_EQ(scratch.Entries(), before) << signal;
  }
  // A SIGHUP ignored, as under nohup, ends nothing, and the command writes its output.
  Scratch scratch;
  const std::string sources = scratch.Sources();
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &previous);
  HeldBuild build({sources, scratch.Path("out")});
  sigaction(SIGHUP, &previous, nullptr);
  ASSERT_TRUE(build.Started());
  build.Signal(SIGHUP);
  EXPECT_EQ(build.Finish(), 0);
  EXPECT_TRUE(fs::is_regular_file(scratch.Path("out/ZARPH.TDF")));
}

namespace {

// A private folder as OutputFolder makes it for `command` into `out`, left by a process that
// ended without removing it, as a killed one does.
void LeaveBehind(const std::string& out, const std::string& command) {
  const pid_t child = fork();
  if (child == 0) {
    auto* folder = new OutputFolder;  // never destroyed: the process ends as if killed
    std::string error;
    _exit(folder->Begin(out, command, [](const auto&, const auto&, bool) { return true; }, false, {}, error) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " into " << out;
}

// The private folders beside `out`.
std::vector<std::string> PrivateFolders(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(ZarphIssueOutdir, ALaterRunRemovesOnlyWhatItsOwnInterruptedRunsLeft) {
  Scratch scratch;
  const std::string sources = scratch.Sources(), out = scratch.Path("out");
  HeldBuild running({sources, out});  // a build into OUTDIR that is not over
  ASSERT_TRUE(running.Started());
  const std::vector<std::string> runnings = PrivateFolders(scratch.Directory(), ".out.zarph-");
  // Left by a build into OUTDIR that was killed: the later build's own to remove.
  {
    HeldBuild killed({sources, out});
    ASSERT_TRUE(killed.Started());
    killed.Signal(SIGKILL);
    EXPECT_EQ(killed.Finish(), 128 + SIGKILL);
  }
  std::vector<std::string> own = PrivateFolders(scratch.Directory(), ".out.zarph-");
  for (const std::string& name : runnings) std::erase(own, name);
  ASSERT_EQ(own.size(), 1u);
  // Not its own: another command's, a build's into another OUTDIR, one it did not make, a
  // link to one of its own elsewhere, and the running build's.
  LeaveBehind(out, "extract");
  const std::string longName = std::string(250, 'n'), otherLongName = std::string(249, 'n') + "m";
  LeaveBehind(scratch.Path(otherLongName), "build");  // the same private name's start as longName's
  fs::create_directory(scratch.Path(".out.zarph-USERS1"));
  fs::create_directory(scratch.Path("elsewhere"));
  LeaveBehind(scratch.Path("elsewhere/out"), "build");
  const std::vector<std::string> elsewhere = PrivateFolders(scratch.Path("elsewhere"), ".out.zarph-");
  ASSERT_EQ(elsewhere.size(), 1u);
  fs::create_directory_symlink(scratch.Path("elsewhere/" + elsewhere[0]), scratch.Path(".out.zarph-LINKED"));

  std::vector<std::string> expected = PrivateFolders(scratch.Directory(), ".out.zarph-");
  expected.erase(std::find(expected.begin(), expected.end(), own[0]));
  const auto otherLong = PrivateFolders(scratch.Directory(), "." + std::string(241, 'n'));
  ASSERT_EQ(otherLong.size(), 1u);

  const ToolRun later = Tool({"build", sources, out});
  EXPECT_EQ(later.ExitCode, 0) << NotWarnings(later.Output);
  EXPECT_NE(later.Output.find("removed " + scratch.Path(own[0]) + ", which a build into " + out +
                              " left when it was interrupted"),
            std::string::npos)
      << NotWarnings(later.Output);
  EXPECT_EQ(PrivateFolders(scratch.Directory(), ".out.zarph-"), expected);
  const ToolRun longBuild = Tool({"build", sources, scratch.Path(longName)});
  EXPECT_EQ(longBuild.ExitCode, 0) << NotWarnings(longBuild.Output);
  EXPECT_EQ(PrivateFolders(scratch.Directory(), "." + std::string(241, 'n')), otherLong);
  EXPECT_EQ(PrivateFolders(scratch.Path("elsewhere"), ".out.zarph-"), elsewhere);
  EXPECT_EQ(running.Finish(), 0);
}

TEST(ZarphIssueOutdir, OutdirNamesAsLongAsTheSystemTakesAreWritten) {
  // 242 bytes and more left no room for the private folder's 14 further bytes; the last is
  // 254 bytes of two-byte characters and one more, which the private name cuts between two.
  std::string accented;
  while (accented.size() < 254) accented += "\xc3\xa9";
  const std::string names[] = {std::string(241, 'n'), std::string(242, 'n'), std::string(255, 'n'), accented + "x"};
  for (const char* command : {"build", "extract", "web"}) {
    for (const std::string& name : names) {
      Scratch scratch;
      if (std::string(command) == "build") scratch.Sources();
      const std::vector<std::string> args = scratch.Args(command, scratch.Path(name));
      const auto before = scratch.Entries();
      const ToolRun run = Tool(args);
      EXPECT_EQ(run.ExitCode, 0) << command << " " << name.size() << ": " << NotWarnings(run.Output);
      EXPECT_TRUE(fs::is_directory(scratch.Path(name))) << command << " " << name.size();
      auto expected = before;
      expected.push_back(name);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(scratch.Entries(), expected) << command << " " << name.size();
    }
  }
}

TEST(ZarphIssueOutdir, CutNamesEndBetweenCharacters) {
  const struct {
    std::string Name;
    size_t Bytes;
    std::string Cut;
  } cases[] = {
      {"outdir", 10, "outdir"},
      {"outdir", 3, "out"},
      {"a\xc3\xa9z", 2, "a"},
      {"a\xc3\xa9z", 3, "a\xc3\xa9"},
      {"\xe2\x82\xac\xe2\x82\xac", 5, "\xe2\x82\xac"},
      {"\xf0\x9f\x98\x80", 3, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CutName(c.Name, c.Bytes), c.Cut) << c.Name << " " << c.Bytes;
}

namespace {

// A folder whose path is longer than PATH_MAX, made one name at a time from `base`; its path.
std::string MakeDeepFolder(const std::string& base, size_t atLeast) {
  std::string path = base;
  mkdir(base.c_str(), 0700);
  int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY);
  const std::string name(200, 'd');
  while (path.size() < atLeast && fd >= 0) {
    mkdirat(fd, name.c_str(), 0700);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    path += "/" + name;
  }
  if (fd >= 0) close(fd);
  return path;
}

}  // namespace

TEST(ZarphIssueOutdir, PathsLongerThanTheSystemTakesAreSaidToBeSo) {
  Scratch scratch;
  const std::string deep = MakeDeepFolder(scratch.Directory(), PATH_MAX + 1);
  const std::string tooLong = "the path is longer than the system takes";
  const std::string issue = scratch.Path("issue"), out = scratch.Path("out");
  const std::vector<std::string> page = scratch.Args("web", out);
  const struct {
    std::vector<std::string> Args;
    std::string Says;
  } cases[] = {
      {{"check", deep}, deep + ": " + tooLong},
      {{"extract", issue, deep + "/out"}, "the folder it goes in, " + deep + ": " + tooLong},
      {{"web", issue, deep + "/out", "--page", page[4]}, "the folder it goes in, " + deep + ": " + tooLong},
      {{"web", deep, out, "--page", page[4]}, deep + ": " + tooLong},
      {{"web", issue, out, "--page", deep}, deep + ", the page's folder: " + tooLong},
      {{"extract", issue, scratch.Path(std::string(NAME_MAX + 1, 'n'))}, ": " + tooLong},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.Args);
    EXPECT_EQ(run.ExitCode, 1) << c.Args[0] << ": " << run.Output;
    EXPECT_NE(run.Output.find(c.Says), std::string::npos) << c.Args[0] << ": " << run.Output.substr(0, 400) << " ... "
                                                         << run.Output.substr(run.Output.size() > 400 ? run.Output.size() - 400 : 0);
  }
  // A folder whose path the system takes, and in which a file's path is too long: 5 bytes
  // short of PATH_MAX, so that "/ZARPH.TDF" does not fit.
  constexpr size_t LastPathBytes = PATH_MAX - 5;
  const std::string shallow = MakeDeepFolder(scratch.Path("shallow"), LastPathBytes - NAME_MAX - 1);
  const std::string last = shallow + "/" + std::string(LastPathBytes - shallow.size() - 1, 'x');
  ASSERT_EQ(mkdir(last.c_str(), 0700), 0) << last.size();
  const ToolRun run = Tool({"check", last});
  EXPECT_NE(run.Output.find("ZARPH.TDF: " + tooLong), std::string::npos) << run.Output.substr(run.Output.size() - 400);
}

// Two runs on the same input write the same bytes: nothing of a run's own (the music's dither,
// the streams' serial numbers, a time, a private folder's name) reaches what a command writes.
TEST(ZarphIssueOutdir, EachCommandWritesTheSameBytesEveryRun) {
  Scratch scratch;
  scratch.Sources();
  for (const std::string command : {"build", "extract", "web"}) {
    SCOPED_TRACE(command);
    std::map<std::string, std::string> runs[2];
    for (int run = 0; run < 2; ++run) {
      const std::string out = scratch.Path(command + "-" + std::to_string(run));
      const ToolRun done = Tool(scratch.Args(command, out));
      ASSERT_EQ(done.ExitCode, 0) << NotWarnings(done.Output);
      runs[run] = FolderContents(out);
    }
    ASSERT_FALSE(runs[0].empty());
    for (const auto& [name, bytes] : runs[0]) {
      const auto other = runs[1].find(name);
      ASSERT_NE(other, runs[1].end()) << name << " is missing from the second run";
      EXPECT_TRUE(other->second == bytes) << name << " differs";
    }
    EXPECT_EQ(runs[0].size(), runs[1].size()) << "the second run wrote more";
  }
}
