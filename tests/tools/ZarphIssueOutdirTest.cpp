// zarph-issue's OUTDIR while a command runs and after it ends: what is made there meanwhile,
// signals that end the command, what an interrupted run leaves beside OUTDIR, and names and
// paths as long as the system takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "issuelib/IssueWeb.h"
#include "support/IssueTool.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

class Scratch : public ScratchFolder {
 public:
  Scratch() : ScratchFolder("outdir-test") { fs::copy(ZARPH_SAMPLE_ISSUE, Path("issue")); }
  std::vector<std::string> Args(const std::string& command, const std::string& out) const {
    if (command == "build") return {command, Path("sources"), out};
    if (command == "extract") return {command, Path("issue"), out};
    const std::string page = Path("page");
    fs::create_directories(page);
    for (const char* name : PageFiles) std::ofstream(page + "/" + name) << name << "\n";
    return {command, Path("issue"), out, "--page", page};
  }
};

}  // namespace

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
