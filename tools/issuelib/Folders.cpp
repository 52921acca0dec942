/*
 * Looks a path up with one stat call and words the resulting errno, an empty text meaning a
 * folder.
 */
#include "issuelib/Folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

int FolderErrno(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno;
  // stat succeeds on a file and sets no errno, so ENOTDIR is supplied here.
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

std::string PathProblem(int why) {
  switch (why) {
    case 0: return {};
    case ENOENT: return "does not exist";
    case ENOTDIR: return "not a directory";
    // The kernel takes paths of fewer than PATH_MAX bytes and names of up to NAME_MAX.
    case ENAMETOOLONG:
      // PATH_MAX counts the terminating null and NAME_MAX does not, so only the first loses one.
      return "the path is longer than the system takes (" + std::to_string(PATH_MAX - 1) + " bytes, " +
             std::to_string(NAME_MAX) + " for one name); name it by a shorter path, from a folder nearer to it";
    case ELOOP: return "the path has more symbolic links than the system follows, or links that lead round in a loop";
    default: return std::strerror(why);
  }
}

std::string FolderProblem(const std::string& path) { return PathProblem(FolderErrno(path)); }
