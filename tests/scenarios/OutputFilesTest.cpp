// The files a headless run writes for the user, --dump, --png and dump:NAME's pair: what is
// not a regular file in their place is refused before the run and left alone, and a write
// that fails leaves the user's file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "support/RunZarph.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* UsersBytes = "the user's own file";
// A run that would hang is ended by this, so that the test fails instead of waiting.
constexpr const char* HangGuardSeconds = "60";

struct Output {
  const char* What;
  std::function<std::vector<std::string>(const std::string& folder)> Arguments;
  const char* File;  // in the folder
  const char* Named;  // as the message names what it writes
};

// Each run ends at the sample issue's menu, a screen whose dump and picture are some
// kilobytes.
constexpr const char* AtTheMenu = "j +5000 <Right> +100";

std::vector<std::string> AtTheEnd(const char* option, const std::string& folder) {
  return {"--keys", AtTheMenu, option, folder + "/it"};
}

std::vector<std::string> ByTheScript(const std::string& folder) {
  return {"--keys", std::string(AtTheMenu) + " dump:shot", "--dump-dir", folder};
}

const std::vector<Output>& Outputs() {
  static const std::vector<Output> outputs = {
      {"--dump", [](const std::string& folder) { return AtTheEnd("--dump", folder); }, "it", "the screen dump"},
      {"--png", [](const std::string& folder) { return AtTheEnd("--png", folder); }, "it", "the picture"},
      {"dump:NAME's dump", ByTheScript, "shot.txt", "the screen dump"},
      {"dump:NAME's picture", ByTheScript, "shot.png", "the picture"},
  };
  return outputs;
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

mode_t TypeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
  return info.st_mode & S_IFMT;
}

struct Outcome {
  int ExitCode = -1;
  std::string Stderr;
};

// zarph --headless on `issue` with `arguments`, through `shell` (a command that takes zarph's
// arguments after it; empty: none).
Outcome RunZarph(const ScratchIssue& issue, const std::vector<std::string>& shell,
                 const std::vector<std::string>& arguments) {
  for (const auto& file : fs::directory_iterator(ZARPH_SAMPLE_ISSUE)) {
    issue.CopyFrom(file.path().string(), file.path().filename().string());
  }
  std::vector<std::string> args = {"timeout", "-s", "KILL", HangGuardSeconds};
  args.insert(args.end(), shell.begin(), shell.end());
  args.insert(args.end(), {ZARPH_BINARY, "--headless", "--data", issue.Directory() + "/data"});
  args.insert(args.end(), arguments.begin(), arguments.end());
  const std::string err = issue.Directory() + "/stderr";
  Outcome run;
  run.ExitCode = RunProcess(std::move(args), {}, err, err);
  run.Stderr = ReadWholeFile(err);
  return run;
}

}  // namespace

// A named pipe that nothing reads would hold the write, and the run's end, for ever; a device
// (--png /dev/full, as root) or a link was removed by the picture's writer when the write
// failed, or written through.
TEST(OutputFiles, WhatIsNotARegularFileIsRefusedBeforeTheRunAndLeftAlone) {
  ScratchIssue issue;
  const std::string usersFile = issue.Directory() + "/users-file";
  std::ofstream(usersFile, std::ios::binary) << UsersBytes;
  struct Place {
    const char* What;
    std::function<bool(const std::string& path)> Make;  // false: cannot be made here
    const char* Kind;
    mode_t Type;
  };
  const std::vector<Place> places = {
      {"a named pipe that nothing reads", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
       "a named pipe", S_IFIFO},
      // A stand-in for /dev/full, where this process may make device nodes (as root).
      {"a device", [](const std::string& path) { return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; },
       "a device", S_IFCHR},
      {"a link to the user's file",
       [&](const std::string& path) { return symlink(usersFile.c_str(), path.c_str()) == 0; }, "a symbolic link",
       S_IFLNK},
      {"a directory", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }, "a directory", S_IFDIR},
  };
  for (const Output& output : Outputs()) {
    for (const Place& place : places) {
      SCOPED_TRACE(std::string(output.What) + " onto " + place.What);
      ScratchFolder folder("outputs");
      const std::string path = folder.Path(output.File), trace = folder.Path("trace.txt");
      if (!place.Make(path)) {
        EXPECT_EQ(errno, EPERM) << std::strerror(errno);
        continue;  // no device nodes without root
      }
      const std::set<std::string> before = Entries(folder.Directory());
      std::vector<std::string> args = output.Arguments(folder.Directory());
      args.insert(args.end(), {"--trace", trace});
      const Outcome run = RunZarph(issue, {}, args);
      EXPECT_EQ(run.ExitCode, 2) << run.Stderr;
      EXPECT_NE(run.Stderr.find(std::string("cannot write ") + output.Named + " " + path + ": it is " + place.Kind +
                                ", not a regular file"),
                std::string::npos)
          << run.Stderr;
      EXPECT_FALSE(fs::exists(trace)) << "nothing ran";
      EXPECT_EQ(TypeOf(path), place.Type);
      EXPECT_EQ(ReadWholeFile(usersFile), UsersBytes);
      EXPECT_EQ(Entries(folder.Directory()), before);
    }
  }
}

// As on a full disk, through a file size limit on zarph alone (its standard error goes
// through a pipe, which the limit leaves alone).
TEST(OutputFiles, AWriteThatFailsLeavesTheUsersFileAsItWas) {
  ScratchIssue issue;
  const std::vector<std::string> limited = {
      "bash", "-c", "( ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\" ) 2>&1 | cat; exit \"${PIPESTATUS[0]}\""};
  for (const Output& output : Outputs()) {
    SCOPED_TRACE(output.What);
    ScratchFolder folder("outputs");
    const std::string path = folder.Path(output.File);
    std::ofstream(path, std::ios::binary) << UsersBytes;
    const std::set<std::string> before = Entries(folder.Directory());
    const Outcome run = RunZarph(issue, limited, output.Arguments(folder.Directory()));
    EXPECT_EQ(run.ExitCode, 125) << "the run's own end: " << run.Stderr;
    EXPECT_NE(run.Stderr.find(std::string("cannot write ") + output.Named + " " + path + ": File too large"),
              std::string::npos)
        << run.Stderr;
    EXPECT_EQ(ReadWholeFile(path), UsersBytes);
    EXPECT_EQ(Entries(folder.Directory()), before) << "nothing is left beside it";
  }
}
