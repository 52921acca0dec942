// The single files written for the user (a picture, a screen dump, the issue tools' pictures):
// only a regular file is replaced, nothing that stands in the file's place is written through
// or removed, and a write that fails leaves what was there as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "display/Png.h"
#include "display/ScreenDump.h"
#include "issuelib/PngFiles.h"
#include "support/MachineFixture.h"
#include "support/ScratchFolder.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* UsersBytes = "the user's own file";
constexpr int PipeRoomBytes = 1 << 20;  // the most an unprivileged process may give a pipe

struct Writer {
  const char* What;
  std::function<bool(const std::string& path, std::string& error)> Write;
};

// A frame of many colours, so that its PNG is some kilobytes.
Frame Noise() {
  Frame frame{320, 200, std::vector<uint32_t>(320 * 200)};
  uint32_t state = 12345;
  for (uint32_t& pixel : frame.Pixels) {
    state = state * 1103515245 + 12345;
    pixel = OpaqueAlpha | (state >> 8 & 0xFFFFFF);
  }
  return frame;
}

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"a frame's picture",
       [](const std::string& path, std::string& error) { return WriteFramePng(path, Noise(), error); }},
      {"a screen dump", [](const std::string& path, std::string& error) { return WriteScreenDump(path, error); }},
      {"an issue tool's picture",
       [](const std::string& path, std::string& error) {
         std::vector<uint8_t> pixels(320 * 200);
         for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 2654435761u >> 24);
         Palette palette{};
         for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i % 64);
         return WriteIndexedPng(path, 320, 200, pixels, palette, error);
       }},
  };
  return writers;
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

struct stat LinkStatus(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
  return info;
}

// What a test put in the file's place, and what it must find there afterwards.
struct Place {
  const char* What;
  std::string Path;
  const char* Kind;  // as the message names it
  std::function<void()> CheckAfter;
};

}  // namespace

using OutputFileTest = MachineTest;

TEST_F(OutputFileTest, NothingButARegularFileIsReplacedAndNothingInThePlaceIsRemoved) {
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.What);
    ScratchFolder scratch("output-file");
    const std::string folder = scratch.Path("out"), elsewhere = scratch.Path("users-file");
    fs::create_directory(folder);
    std::ofstream(elsewhere, std::ios::binary) << UsersBytes;

    // A stand-in for /dev/full where this process may make device nodes, as root may;
    // otherwise /dev/full itself, which no one but root could remove.
    std::string device = folder + "/full";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) device = "/dev/full";
    const std::string link = folder + "/link", dangling = folder + "/dangling", fifo = folder + "/fifo",
                      directory = folder + "/directory";
    fs::create_symlink(elsewhere, link);
    fs::create_symlink(scratch.Path("nothing-here"), dangling);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // A reader that reads nothing, so that an open of the pipe for writing does not wait, and
    // room in the pipe for any of the files, so that a write into it does not wait either.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, PipeRoomBytes), PipeRoomBytes) << std::strerror(errno);
    fs::create_directory(directory);

    const std::vector<Place> places = {
        {"a device", device, "a device", [&] { EXPECT_TRUE(S_ISCHR(LinkStatus(device).st_mode)); }},
        {"a link to the user's file", link, "a symbolic link",
         [&] {
           EXPECT_TRUE(S_ISLNK(LinkStatus(link).st_mode));
           EXPECT_EQ(ReadWholeFile(elsewhere), UsersBytes) << "written through the link";
         }},
        {"a link to nothing", dangling, "a symbolic link",
         [&] {
           EXPECT_TRUE(S_ISLNK(LinkStatus(dangling).st_mode));
           EXPECT_FALSE(fs::exists(scratch.Path("nothing-here"))) << "made through the link";
         }},
        {"a named pipe", fifo, "a named pipe",
         [&] {
           EXPECT_TRUE(S_ISFIFO(LinkStatus(fifo).st_mode));
           char byte = 0;
           EXPECT_LE(read(reader, &byte, 1), 0) << "written into the pipe";
         }},
        {"a directory", directory, "a directory", [&] { EXPECT_TRUE(S_ISDIR(LinkStatus(directory).st_mode)); }},
    };
    for (const Place& place : places) {
      SCOPED_TRACE(place.What);
      const std::set<std::string> before = Entries(folder);
      std::string error;
      EXPECT_FALSE(writer.Write(place.Path, error));
      EXPECT_NE(error.find(place.Path + ": it is " + place.Kind + ", not a regular file"), std::string::npos) << error;
      place.CheckAfter();
      EXPECT_EQ(Entries(folder), before) << "nothing is left beside it";
    }
    close(reader);
  }
}

// A write that fails part of the way, as on a full disk: through a file size limit, which any
// process may set itself, and on a small tmpfs that is full, where this process may mount one.
TEST_F(OutputFileTest, AWriteThatFailsLeavesTheUsersFileAsItWas) {
  ScratchFolder scratch("output-file");
  const std::string full = scratch.Path("full");
  const SmallDisk disk(full, "64k");
  const bool mounted = disk.Mounted();
  if (mounted) {
    std::ofstream(full + "/taken", std::ios::binary) << UsersBytes;
    std::ofstream filler(full + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), std::streamsize(block.size()))) {
    }
  }
  struct Limit {
    const char* What;
    std::string Folder;
    rlim_t FileSizeBytes;
    const char* Why;
  };
  std::vector<Limit> limits = {{"a file size limit", scratch.Directory(), 512, "File too large"}};
  if (mounted) limits.push_back({"a full disk", full, RLIM_INFINITY, "No space left on device"});

  for (const Writer& writer : Writers()) {
    for (const Limit& limit : limits) {
      SCOPED_TRACE(std::string(writer.What) + ", " + limit.What);
      const std::string path = limit.Folder + "/taken";
      std::ofstream(path, std::ios::binary) << UsersBytes;
      const std::set<std::string> before = Entries(limit.Folder);
      rlimit old {};
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
      rlimit lower = old;
      lower.rlim_cur = limit.FileSizeBytes;
      const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
      std::string error;
      const bool written = writer.Write(path, error);
      setrlimit(RLIMIT_FSIZE, &old);
      signal(SIGXFSZ, oldHandler);
      EXPECT_FALSE(written);
      EXPECT_NE(error.find(path + ": " + limit.Why), std::string::npos) << error;
      EXPECT_EQ(ReadWholeFile(path), UsersBytes);
      EXPECT_EQ(Entries(limit.Folder), before) << "nothing is left beside it";
    }
  }
  if (!mounted) GTEST_SKIP() << "the file size limit was tried; no tmpfs can be mounted here for a full disk";
}

TEST_F(OutputFileTest, ARegularFileIsReplacedWholeAndKeepsItsPermissions) {
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.What);
    ScratchFolder scratch("output-file");
    const std::string path = scratch.Path("taken"), fresh = scratch.Path("fresh");
    std::ofstream(path, std::ios::binary) << std::string(1 << 20, 'u');  // longer than what replaces it
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(writer.Write(path, error)) << error;
    ASSERT_TRUE(writer.Write(fresh, error)) << error;
    EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(fresh)) << "the old file's bytes are gone, none of them kept";
    EXPECT_EQ(LinkStatus(path).st_mode & 0777, 0640u);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(LinkStatus(fresh).st_mode & 0777, 0666u & ~mask);
    EXPECT_EQ(Entries(scratch.Directory()), (std::set<std::string>{"taken", "fresh"}));
  }
}
