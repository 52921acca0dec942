#include "issuelib/OutputFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "issuelib/Folders.h"
#include "issuelib/InputFile.h"
#include "pc/FileHandle.h"

namespace {

constexpr mode_t NewFileMode = 0666, NewFolderMode = 0777;  // less the umask, as any program's
constexpr const char* StagingTag = ".zarph-XXXXXX";         // mkdtemp fills the Xs

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::string Errno() { return std::strerror(errno); }

// A folder opened without following a link in its place, for reading its entries.
DirHandle OpenFolderAt(int parent, const std::string& name) {
  const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DirHandle dir(fdopendir(fd));
  if (!dir) close(fd);
  return dir;
}

// Removes `name` in `parent` and, when it is a folder, everything in it; a symbolic link is
// removed itself, never followed.
void RemoveTreeAt(int parent, const std::string& name) {
  if (unlinkat(parent, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
  if (DirHandle dir = OpenFolderAt(parent, name)) {
    while (const dirent* e = readdir(dir.get())) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) RemoveTreeAt(dirfd(dir.get()), e->d_name);
    }
  }
  unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

std::string Kind(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISREG(mode)) return "a file";
  return "a special file";
}

struct Survey {
  const std::string& Target;
  const OutputLayout& Layout;
  std::string Error;

  bool Refuse(const std::string& what) {
    Error = what + "; remove it, name another OUTDIR, or give --force to replace " + Target + " as a whole";
    return false;
  }

  // Whether every entry of the folder is one the command writes, of the kind it writes.
  bool OnlyOurs(int parentFd, const std::string& folder) {
    const DirHandle dir = OpenFolderAt(parentFd, folder.empty() ? Target : folder);
    if (!dir) return Refuse("cannot read " + Target + (folder.empty() ? "" : "/" + folder) + ": " + Errno());
    while (const dirent* e = readdir(dir.get())) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat info {};
      if (fstatat(dirfd(dir.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return Refuse("cannot read " + name);
      const std::string shown = Target + "/" + (folder.empty() ? "" : folder + "/") + name;
      const bool ourFolder = folder.empty() && Layout("", name, true);
      if (ourFolder && S_ISDIR(info.st_mode)) {
        if (!OnlyOurs(dirfd(dir.get()), name)) return false;
      } else if (ourFolder) {
        return Refuse("cannot make the output folder " + shown + ": " + Kind(info.st_mode) + " is in its place");
      } else if (!S_ISREG(info.st_mode) || !Layout(folder, name, false)) {
        return Refuse(Target + " holds " + shown + " (" + Kind(info.st_mode) + "), which this command does not write");
      }
    }
    return true;
  }
};

}  // namespace

bool NumberedName(const std::string& name, std::string_view prefix, std::string_view extension) {
  if (name.size() <= prefix.size() + extension.size() || name.rfind(prefix, 0) != 0) return false;
  if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0) return false;
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

OutputFolder::~OutputFolder() {
  if (stagingFd_ >= 0) close(stagingFd_);
  if (!staging_.empty()) RemoveTreeAt(AT_FDCWD, staging_);
}

bool OutputFolder::Begin(const std::string& target, const OutputLayout& layout, bool replace,
                         const std::vector<std::string>& inputs, std::string& error) {
  target_ = target;
  while (target_.size() > 1 && target_.back() == '/') target_.pop_back();
  const size_t slash = target_.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  const std::string cannot = "cannot make the output folder " + target_ + ": ";
  if (name.empty() || name == "." || name == ".." || target_ == "/") {
    error = cannot + "name the folder itself, not . or ..";
    return false;
  }
  struct stat info {};
  if (const int why = FolderErrno(parent); why != 0) {
    error = cannot + "the folder it goes in, " + parent +
            (why == ENOENT ? ", does not exist; make it first" : ": " + PathProblem(why));
    return false;
  }
  if (lstat(target_.c_str(), &info) == 0) {
    const std::string real = ResolvedPath(target_);
    for (const std::string& input : inputs) {
      if (PathWithin(ResolvedPath(input), real)) {
        error = target_ + " is or holds " + input + ", which this command reads; name another OUTDIR";
        return false;
      }
    }
    if (!replace) {
      Survey survey{target_, layout, {}};
      if (!S_ISDIR(info.st_mode)) {
        survey.Refuse(cannot + Kind(info.st_mode) + " is in its place");
        error = survey.Error;
        return false;
      }
      if (!survey.OnlyOurs(AT_FDCWD, "")) {
        error = survey.Error;
        return false;
      }
    }
  } else if (errno != ENOENT) {
    error = cannot + PathProblem(errno);
    return false;
  }
  std::string pattern = parent + "/." + name + StagingTag;
  if (!mkdtemp(pattern.data())) {
    error = cannot + "no folder can be made beside it, in " + parent + ": " + Errno();
    return false;
  }
  staging_ = pattern;
  stagingFd_ = open(staging_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (stagingFd_ < 0) {
    error = cannot + Errno();
    return false;
  }
  return true;
}

bool OutputFolder::MakeFolder(const std::string& relative, std::string& error) {
  if (mkdirat(stagingFd_, relative.c_str(), NewFolderMode) == 0) return true;
  error = "cannot make the output folder " + Shown(relative) + ": " + Errno();
  return false;
}

bool OutputFolder::Write(const std::string& relative, std::string_view bytes, std::string& error) {
  return WriteStreamed(relative, [&](const auto& put) { return put(bytes); }, error);
}

bool OutputFolder::WriteStreamed(const std::string& relative,
                                 const std::function<bool(const std::function<bool(std::string_view)>&)>& fill,
                                 std::string& error) {
  // Exclusive and not following a link: the file is new, in a folder this run made.
  const int fd = openat(stagingFd_, relative.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewFileMode);
  FileHandle file(fd >= 0 ? fdopen(fd, "wb") : nullptr);
  if (!file) {
    if (fd >= 0) close(fd);
    error = "cannot write " + Shown(relative) + ": " + Errno();
    return false;
  }
  int why = 0;  // the first failure's errno, before later calls change it
  const bool filled = fill([&](std::string_view bytes) {
    if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size()) return true;
    why = errno;
    return false;
  });
  errno = 0;
  const bool closed = CloseWrittenFile(file);
  if (filled && closed) return true;
  if (why == 0) why = errno;
  error = "cannot write " + Shown(relative) + ": " + (why != 0 ? std::strerror(why) : "the write failed");
  return false;
}

bool OutputFolder::Commit(std::string& error) {
  const mode_t mask = umask(0);
  umask(mask);
  const bool ready = fchmod(stagingFd_, NewFolderMode & ~mask) == 0;
  close(stagingFd_);
  stagingFd_ = -1;
  const std::string cannot = "cannot move the finished folder into " + target_ + "'s place: ";
  if (!ready) {
    error = cannot + Errno();
    return false;
  }
  // Where nothing is in the way the folder moves in as it is, and a folder made there in the
  // meantime is not replaced; otherwise the two swap in one step, and the old is removed.
  if (renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
    staging_.clear();
    return true;
  }
  if (errno != EEXIST) {
    error = cannot + Errno();
    return false;
  }
  if (renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    error = cannot + Errno();
    return false;
  }
  RemoveTreeAt(AT_FDCWD, staging_);  // now the old one
  staging_.clear();
  return true;
}
