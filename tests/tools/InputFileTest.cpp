// Opening a file beneath a folder: the kernel's one-step resolution and the walk a component
// at a time that stands in for it take the same paths and refuse the same ways out.
#include "issuelib/InputFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>

#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

// Both openers are held to one table of errno values instead of to each other, so a case fails
// even where the two agree on a wrong answer. Each path is opened four times: links refused and
// followed, by the kernel and by the walk.
TEST(InputFile, OpenBeneathByKernelAndByWalkRefuseTheSameWaysOut) {
  ScratchFolder scratch("input-file-test");
  const std::string base = scratch.Path("base");
  fs::create_directories(base + "/sub");
  std::ofstream(base + "/file.txt") << "file";
  std::ofstream(base + "/sub/inner.txt") << "inner";
  std::ofstream(scratch.Path("outside.txt")) << "outside";
  fs::create_symlink("file.txt", base + "/link-file");
  fs::create_symlink("sub", base + "/link-sub");
  fs::create_symlink("../outside.txt", base + "/link-out");
  // The target lies inside the folder, yet an absolute one starts again from the root, so
  // following it gives EXDEV as link-out does.
  fs::create_symlink(base + "/file.txt", base + "/link-absolute");
  fs::create_symlink("loop", base + "/loop");
  // A relative target is read from the folder that holds the link: sub/up climbs from sub to base
  // and stays beneath it.
  fs::create_symlink("../file.txt", base + "/sub/up");

  struct Case {
    const char* Path;
    int Refused, Followed;  // the error with links refused and followed, 0 for an open
    const char* Bytes;      // what an open reads
  };
  const Case cases[] = {
      {"file.txt", 0, 0, "file"},
      {"sub/inner.txt", 0, 0, "inner"},
      {"sub/../file.txt", 0, 0, "file"},
      {"./sub//inner.txt", 0, 0, "inner"},
      {"../outside.txt", EXDEV, EXDEV, ""},
      {"sub/../../outside.txt", EXDEV, EXDEV, ""},
      {"/etc/passwd", EXDEV, EXDEV, ""},
      {"link-file", ELOOP, 0, "file"},
      {"link-sub/inner.txt", ELOOP, 0, "inner"},
      {"sub/up", ELOOP, 0, "file"},
      {"link-out", ELOOP, EXDEV, ""},
      {"link-absolute", ELOOP, EXDEV, ""},
      {"loop", ELOOP, ELOOP, ""},
      {"missing.txt", ENOENT, ENOENT, ""},
      {"file.txt/inner.txt", ENOTDIR, ENOTDIR, ""},
      {"", ENOENT, ENOENT, ""},
  };
  // O_PATH gives a descriptor to resolve names from, not one to read the folder with.
  const int folder = open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  for (const Case& c : cases) {
    for (const Links links : {Links::Refuse, Links::Follow}) {
      const int expected = links == Links::Refuse ? c.Refused : c.Followed;
      for (const bool walk : {false, true}) {
        const std::string what = std::string(c.Path) + (links == Links::Refuse ? ", links refused" : ", links followed") +
                                 (walk ? ", by the walk" : ", by the kernel");
        errno = 0;
        const int fd = walk ? OpenBeneathByWalk(folder, c.Path, links) : OpenBeneath(folder, c.Path, links);
        // Taken at once, before building a message or closing a file can change errno.
        const int error = fd < 0 ? errno : 0;
        EXPECT_EQ(error, expected) << what << ": " << std::strerror(error);
        if (fd < 0) continue;
        // The longest content is "inner", five bytes, so zeros remain after it to end the string
        // for EXPECT_STREQ.
        char bytes[16] = {};
        EXPECT_EQ(read(fd, bytes, sizeof bytes), ssize_t(std::strlen(c.Bytes))) << what;
        EXPECT_STREQ(bytes, c.Bytes) << what;
        close(fd);
      }
    }
  }
  close(folder);
}
