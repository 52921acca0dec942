#include "issuelib/OutputFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "issuelib/Folders.h"
#include "issuelib/InputFile.h"
#include "issuelib/TreeRemoval.h"
#include "pc/FileHandle.h"

namespace {

constexpr mode_t NewFileMode = 0666, NewFolderMode = 0777;  // less the umask, as any program's
constexpr mode_t PrivateMode = 0700;                         // the private folder's, while it is written
// The private folder is "." OUTDIR StagingTag and random characters, OUTDIR's name cut so
// that the whole is one name the system takes.
constexpr std::string_view StagingTag = ".zarph-";
constexpr size_t StagingRandomChars = 6;
constexpr size_t StagingExtraBytes = 1 + StagingTag.size() + StagingRandomChars;
constexpr int StagingNameTries = 100;  // random names that another folder has taken already
constexpr std::string_view RandomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// In the private folder while it is written, and never moved into OUTDIR: the command and the
// OUTDIR it is for, so that a later run knows its own leftovers from anything else.
constexpr const char* MarkerName = ".zarph-staging";
// A finished folder that cannot take OUTDIR's place is kept as OUTDIR.COMMAND-N, the first N free.
constexpr int KeptNameTries = 1000;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::string Errno() { return std::strerror(errno); }

// A folder opened without following a link in its place, for reading its entries.
DirHandle OpenFolderAt(int parent, const std::string& name) {
  const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // From here closedir closes the descriptor too; only when fdopendir fails is it still ours to
  // close.
  DirHandle dir(fdopendir(fd));
  if (!dir) close(fd);
  return dir;
}

// Needs a mode read without following links, or the first case could never match.
std::string Kind(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISREG(mode)) return "a file";
  return "a special file";
}

std::string StagingPrefix(const std::string& name) {
  return "." + CutName(name, NAME_MAX - StagingExtraBytes) + std::string(StagingTag);
}

std::string MarkerText(const std::string& command, const std::string& name) {
  return "zarph-issue " + command + " into " + name + "\n";
}

std::string RandomChars(size_t count) {
  std::string bytes(count, '\0');
  if (getrandom(bytes.data(), count, 0) != ssize_t(count)) {
    // Without the kernel's random bytes a name still differs from run to run and try to try.
    static unsigned counter = 0;
    unsigned seed = unsigned(getpid()) * 2654435761u + ++counter * 40503u + unsigned(time(nullptr));
    for (char& c : bytes) {
      seed = seed * 1103515245u + 12345u;
      c = char(seed >> 16);
    }
  }
  std::string chars;
  for (const char byte : bytes) chars += RandomAlphabet[uint8_t(byte) % RandomAlphabet.size()];
  return chars;
}

// What is at a place the output is to take, looked at entry by entry.
struct Survey {
  const std::string& Target;  // as the messages show it
  const OutputLayout& Layout;
  std::string Reason;
  bool InPlace = false;  // the reason is what stands in OUTDIR's own place

  bool Refuse(const std::string& what) {
    Reason = what;
    return false;
  }

  // Whether `opened` in `parentFd` is a folder of nothing but what the command writes.
  bool Whole(int parentFd, const std::string& opened) {
    struct stat info {};
    if (fstatat(parentFd, opened.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return Refuse("cannot read " + Target + ": " + Errno());
    if (!S_ISDIR(info.st_mode)) {
      InPlace = true;
      return Refuse(Kind(info.st_mode) + " is in its place");
    }
    return OnlyOurs(parentFd, opened, "");
  }

  // Whether every entry of the folder is one the command writes, of the kind it writes.
  bool OnlyOurs(int parentFd, const std::string& opened, const std::string& folder) {
    const DirHandle dir = OpenFolderAt(parentFd, folder.empty() ? opened : folder);
    if (!dir) return Refuse("cannot read " + Target + (folder.empty() ? "" : "/" + folder) + ": " + Errno());
    while (const dirent* e = readdir(dir.get())) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat info {};
      if (fstatat(dirfd(dir.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return Refuse("cannot read " + name);
      const std::string shown = Target + "/" + (folder.empty() ? "" : folder + "/") + name;
      const bool ourFolder = folder.empty() && Layout("", name, true);
      if (ourFolder && S_ISDIR(info.st_mode)) {
        if (!OnlyOurs(dirfd(dir.get()), opened, name)) return false;
      } else if (ourFolder) {
        return Refuse("cannot make the output folder " + shown + ": " + Kind(info.st_mode) + " is in its place");
      } else if (!S_ISREG(info.st_mode) || !Layout(folder, name, false)) {
        return Refuse(Target + " holds " + shown + " (" + Kind(info.st_mode) + "), which this command does not write");
      }
    }
    return true;
  }
};

// Whether the open folder `fd` is one that a run of the command into OUTDIR made and left:
// it is this user's, carries the run's marker, and its lock is free, as the kernel frees it
// when the process that held it ends however it ends.
bool LeftByAnEndedRun(int fd, const std::string& marker) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_uid != geteuid()) return false;
  const int markerFd = openat(fd, MarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (markerFd < 0) return false;
  std::string text(marker.size(), '\0');
  const bool same = fstat(markerFd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == off_t(marker.size()) &&
                    read(markerFd, text.data(), text.size()) == ssize_t(text.size()) && text == marker;
  close(markerFd);
  return same && flock(fd, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

bool NumberedName(const std::string& name, std::string_view prefix, std::string_view extension) {
  // The `<=` demands at least one digit: "tdf.txt" with "tdf" and ".txt" is 7 against 7 and fails.
  // The digits are never converted, so leading zeros and long numbers pass.
  if (name.size() <= prefix.size() + extension.size() || name.rfind(prefix, 0) != 0) return false;
  if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0) return false;
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

std::string CutName(const std::string& name, size_t maxBytes) {
  if (name.size() <= maxBytes) return name;
  size_t cut = maxBytes;
  while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80) --cut;  // a UTF-8 continuation byte
  return name.substr(0, cut);
}

OutputFolder::~OutputFolder() {
  if (stagingFd_ >= 0) close(stagingFd_);
  if (!stagingName_.empty()) RemoveTreeAt(parentFd_, stagingName_.c_str());
  DisarmRemoval(slot_);
  if (parentFd_ >= 0) close(parentFd_);
}

bool OutputFolder::Begin(const std::string& target, const std::string& command, const OutputLayout& layout,
                         bool replace, const std::vector<std::string>& inputs, std::string& error) {
  target_ = target;
  while (target_.size() > 1 && target_.back() == '/') target_.pop_back();
  const size_t slash = target_.rfind('/');
  parent_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
  name_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  command_ = command;
  layout_ = layout;
  replace_ = replace;
  inputs_ = inputs;
  const std::string cannot = "cannot make the output folder " + target_ + ": ";
  if (name_.empty() || name_ == "." || name_ == ".." || target_ == "/") {
    error = cannot + "name the folder itself, not . or ..";
    return false;
  }
  parentFd_ = open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd_ < 0) {
    const int why = errno;
    error = cannot + "the folder it goes in, " + parent_ +
            (why == ENOENT ? ", does not exist; make it first" : ": " + PathProblem(why));
    return false;
  }
  struct stat info {};
  if (fstatat(parentFd_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    std::string reason;
    if (HoldsAnInput(reason)) {
      error = reason + "; name another OUTDIR";
      return false;
    }
    if (!replace_) {
      Survey survey{target_, layout_, {}};
      if (!survey.Whole(parentFd_, name_)) {
        error = (survey.InPlace ? cannot : "") + survey.Reason + "; remove it, name another OUTDIR, or give --force to replace " +
                target_ + " as a whole";
        return false;
      }
    }
  } else if (errno != ENOENT) {
    error = cannot + PathProblem(errno);
    return false;
  }
  RemoveStale();
  return MakeStaging(error);
}

std::string OutputFolder::InParent(const std::string& entry) const {
  if (target_.find('/') == std::string::npos) return entry;
  return (parent_ == "/" ? "" : parent_) + "/" + entry;
}

bool OutputFolder::HoldsAnInput(std::string& reason) const {
  const std::string real = ResolvedPath(target_);
  for (const std::string& input : inputs_) {
    if (PathWithin(ResolvedPath(input), real)) {
      reason = target_ + " is or holds " + input + ", which this command reads";
      return true;
    }
  }
  return false;
}

void OutputFolder::RemoveStale() {
  const std::string prefix = StagingPrefix(name_), marker = MarkerText(command_, name_);
  std::vector<std::string> candidates;
  if (const DirHandle dir = OpenFolderAt(parentFd_, ".")) {
    while (const dirent* e = readdir(dir.get())) {
      const std::string name = e->d_name;
      if (name.size() == prefix.size() + StagingRandomChars && name.compare(0, prefix.size(), prefix) == 0) {
        candidates.push_back(name);
      }
    }
  }
  for (const std::string& name : candidates) {
    const int fd = openat(parentFd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (LeftByAnEndedRun(fd, marker)) {
      RemoveTreeAt(parentFd_, name.c_str());
      std::fprintf(stderr, "zarph-issue: removed %s, which a %s into %s left when it was interrupted\n",
                   InParent(name).c_str(), command_.c_str(), target_.c_str());
    }
    close(fd);
  }
}

bool OutputFolder::MakeStaging(std::string& error) {
  const std::string cannot = "cannot make the output folder " + target_ + ": ";
  const std::string prefix = StagingPrefix(name_);
  {
    // Armed for removal before a signal can end the command with the folder made.
    CleanupSignalsHeld held;
    for (int attempt = 0; attempt < StagingNameTries && stagingName_.empty(); ++attempt) {
      const std::string name = prefix + RandomChars(StagingRandomChars);
      if (mkdirat(parentFd_, name.c_str(), PrivateMode) == 0) {
        stagingName_ = name;
        slot_ = ArmRemoval(parentFd_, name.c_str());
      } else if (errno != EEXIST) {
        error = cannot + "no folder can be made beside it, in " + parent_ + ": " + Errno();
        return false;
      }
    }
  }
  if (stagingName_.empty()) {
    error = cannot + "no folder can be made beside it, in " + parent_ + ": every name tried is taken";
    return false;
  }
  staging_ = InParent(stagingName_);
  stagingFd_ = openat(parentFd_, stagingName_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (stagingFd_ < 0) {
    error = cannot + Errno();
    return false;
  }
  // Held until this process ends: a later run that can take the lock knows the folder is
  // left over. Where the file system has no locks, later runs leave the folder alone.
  flock(stagingFd_, LOCK_EX | LOCK_NB);
  const std::string marker = MarkerText(command_, name_);
  const int fd = openat(stagingFd_, MarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const bool written = fd >= 0 && write(fd, marker.data(), marker.size()) == ssize_t(marker.size());
  if (fd >= 0 && close(fd) != 0) return (error = cannot + Errno(), false);
  if (!written) {
    error = cannot + "cannot write in the folder made beside it, " + staging_ + ": " + Errno();
    return false;
  }
  return true;
}

bool OutputFolder::MakeFolder(const std::string& relative, std::string& error) {
  // Makes one level only: a parent inside the staging folder has to be made before its children.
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
    // An empty piece counts as written, without a call to fwrite; a short count is a failure.
    if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size()) return true;
    why = errno;
    return false;
  });
  // Cleared so that an old errno is not blamed on the close, which runs even when `fill` failed.
  // Buffered bytes may meet a full disk only then.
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
  const bool ready = fchmod(stagingFd_, NewFolderMode & ~mask) == 0 && unlinkat(stagingFd_, MarkerName, 0) == 0;
  close(stagingFd_);
  stagingFd_ = -1;
  const std::string cannot = "cannot move the finished folder into " + target_ + "'s place: ";
  if (!ready) {
    error = cannot + Errno();
    return false;
  }
  // No signal comes between a rename and the removal it calls for, so that it can never take
  // what is at OUTDIR for the private folder.
  CleanupSignalsHeld held;
  if (renameat2(parentFd_, stagingName_.c_str(), parentFd_, name_.c_str(), RENAME_NOREPLACE) == 0) {
    Forget();
    return true;
  }
  if (errno != EEXIST) {
    error = cannot + Errno();
    return false;
  }
  // Something is at OUTDIR: what was there at the start, or what was made there since. It is
  // looked at as at the start, once the two have swapped places in one step, so that nothing
  // comes into it unseen; what may not be replaced goes back.
  std::string reason;
  if (HoldsAnInput(reason)) return Keep(reason, error);
  if (renameat2(parentFd_, stagingName_.c_str(), parentFd_, name_.c_str(), RENAME_EXCHANGE) != 0) {
    error = cannot + Errno();
    return false;
  }
  Survey survey{target_, layout_, {}};
  if (!replace_ && !survey.Whole(parentFd_, stagingName_)) {
    if (renameat2(parentFd_, stagingName_.c_str(), parentFd_, name_.c_str(), RENAME_EXCHANGE) != 0) {
      // Nothing is removed: what was at OUTDIR stays where it went, and the message says where.
      error = cannot + "what was made there while " + command_ + " ran cannot be put back (" + Errno() + "): " +
              survey.Reason + "; it is in " + staging_ + " now, and the output of " + command_ + " in " + target_;
      Forget();
      return false;
    }
    return Keep(survey.Reason, error);
  }
  held.Release();  // from here a signal only hurries the removal of what was at OUTDIR
  RemoveTreeAt(parentFd_, stagingName_.c_str());
  Forget();
  return true;
}

// The finished folder, which may not take OUTDIR's place, under a name of its own beside it.
bool OutputFolder::Keep(const std::string& reason, std::string& error) {
  std::string kept;
  for (int n = 1; n <= KeptNameTries && kept.empty(); ++n) {
    const std::string suffix = "." + command_ + "-" + std::to_string(n);
    const std::string name = CutName(name_, NAME_MAX - suffix.size()) + suffix;
    if (renameat2(parentFd_, stagingName_.c_str(), parentFd_, name.c_str(), RENAME_NOREPLACE) == 0) {
      kept = InParent(name);
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (kept.empty()) kept = staging_;  // left under its own name, which no later run removes
  error = target_ + " was made or changed while " + command_ + " ran, and is not replaced: " + reason +
          "; the output of " + command_ + " is kept in " + kept + " instead";
  Forget();
  return false;
}

void OutputFolder::Forget() {
  DisarmRemoval(slot_);
  slot_ = -1;
  staging_.clear();
  stagingName_.clear();
}
