// Read-only files of the data directory, or of a folder held in memory in its place.
//
// Issues copied from DOS disks come with their names in either case, so a name that does
// not exist as written is looked up without regard to case. Only regular files open: a
// directory or a named pipe in a file's place is refused as DOS refuses a directory (code
// 5), and never blocks the program. System errors are reported with the DOS error codes the
// program's users know.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "pc/Machine.h"
#include "pc/Trace.h"

namespace {

const std::string& DataDirectory() { return Connections().DataDirectory; }

// Errors without a case of their own, a refused permission among them, come out as IoAccessDenied,
// so a system error never turns into IoOk.
int DosErrorCode(int error) {
  switch (error) {
    case ENOENT: return IoFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return IoPathNotFound;
    case EMFILE:
    case ENFILE: return IoTooManyFiles;
    case EIO: return IoReadError;
    default: return IoAccessDenied;
  }
}

// Only A to Z are folded; other bytes must match exactly. Both names must end together: "pic.lbm"
// against "PIC.LB" stops at i = 6, where `a` still has its "m", and is no match.
bool SameNameIgnoringCase(const char* a, std::string_view b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return a[i] == '\0' && i == b.size();
}

// The name of a directory entry that matches `name` without regard to case, or "".
std::string FindIgnoringCase(std::string_view name) {
  struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, DirCloser> dir(opendir(DataDirectory().c_str()));
  if (!dir) return {};
  // The entry belongs to the directory stream, so its name is copied into the returned string
  // before `dir` closes. If several entries differ only in case, the first one readdir gives wins,
  // in no sorted order.
  while (const dirent* entry = readdir(dir.get())) {
    if (SameNameIgnoringCase(entry->d_name, name)) return entry->d_name;
  }
  return {};
}

// The bytes of the file `name` in a folder in memory, found as in the directory: as
// written, else in either case.
const std::string* FindInMemory(const MemoryFolder& folder, std::string_view name) {
  // The exact name goes first, so a folder holding both "A" and "a" gives the one asked for. The
  // result points into the folder itself, not to a copy.
  if (const auto exact = folder.find(name); exact != folder.end()) return &exact->second;
  for (const auto& [other, bytes] : folder) {
    if (SameNameIgnoringCase(other.c_str(), name)) return &bytes;
  }
  return nullptr;
}

}  // namespace

void SetDataDirectory(const std::string& directory) {
  Connections().DataDirectory = directory;
  Connections().FilesInMemory = nullptr;
}
const std::string& GetDataDirectory() { return DataDirectory(); }
void SetMemoryFolder(const MemoryFolder* folder) { Connections().FilesInMemory = folder; }

DataFile::~DataFile() {
  if (IsOpen()) Close();
}

// Returns `status` so that a caller can record a failure and leave in one statement. A later
// success does not clear the two texts, so they mean something only after a status other than
// IoOk.
int DataFile::Fail(const char* step, int status, std::string reason) {
  failedStep_ = step;
  failureReason_ = std::move(reason);
  return status;
}

int DataFile::Open(std::string_view name, uint32_t recordSize) {
  if (IsOpen()) Close();
  name_ = name;
  // Size and Position divide by the record size, so 0 is taken as 1, which counts in bytes.
  recordSize_ = recordSize == 0 ? 1 : recordSize;
  // Names that could lead out of the data folder are refused. A zero byte would end the path early
  // at c_str(): "A\0B" would open "A".
  if (name.empty() || name == "." || name == ".." || name.find('/') != name.npos ||
      name.find('\0') != name.npos) {
    return Fail("open", IoPathNotFound, "not a plain file name");
  }
  if (const MemoryFolder* folder = Connections().FilesInMemory) {
    memory_ = FindInMemory(*folder, name);
    if (memory_ == nullptr) return Fail("open", IoFileNotFound, std::strerror(ENOENT));
    memoryAt_ = 0;
    TraceEvent("open %s", name_.c_str());
    return IoOk;
  }
  std::string path = DataDirectory() + "/" + name_;
  // Without O_NONBLOCK, opening a named pipe that has no writer would wait for one; with it the
  // open returns and the check of the file type below refuses the pipe.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    const std::string other = FindIgnoringCase(name);
    if (!other.empty()) {
      path = DataDirectory() + "/" + other;
      fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
  }
  if (fd < 0) {
    const int error = errno;
    return Fail("open", DosErrorCode(error), std::strerror(error));
  }
  struct stat info {};
  // The open descriptor is examined rather than the path, so the file checked is the one that will
  // be read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool directory = S_ISDIR(info.st_mode);
    close(fd);
    return Fail("open", IoAccessDenied, directory ? "it is a directory" : "it is not a regular file");
  }
  descriptor_ = fd;
  TraceEvent("open %s", name_.c_str());
  return IoOk;
}

int DataFile::Seek(uint32_t record) {
  if (!IsOpen()) return Fail("seek", IoFileNotOpen, "the file is not open");
  if (memory_ != nullptr) {
    // Widened before multiplying: record 70,000 of 65,536 bytes lies at 4,587,520,000, beyond 32
    // bits. A place past the end is accepted, and a read there gets 0 bytes.
    memoryAt_ = uint64_t(record) * recordSize_;
    return IoOk;
  }
  if (lseek(descriptor_, off_t(record) * recordSize_, SEEK_SET) < 0) {
    const int error = errno;
    return Fail("seek", DosErrorCode(error), std::strerror(error));
  }
  return IoOk;
}

// Reaching the end of the file is no error here: the status is IoOk and `got` tells how much came.
int DataFile::ReadSome(void* buffer, uint32_t bytes, uint32_t& got) {
  got = 0;
  if (!IsOpen()) return Fail("read", IoFileNotOpen, "the file is not open");
  auto* out = static_cast<uint8_t*>(buffer);
  if (memory_ != nullptr) {
    // Past the end the subtraction below would wrap round to a huge count.
    if (memoryAt_ < memory_->size()) {
      got = uint32_t(std::min<uint64_t>(bytes, memory_->size() - memoryAt_));
      std::memcpy(out, memory_->data() + memoryAt_, got);
      memoryAt_ += got;
    }
    return IoOk;
  }
  // One read may deliver less than was asked, so it goes on until the buffer is full or 0 marks
  // the end; a read interrupted by a signal is repeated.
  while (got < bytes) {
    const ssize_t n = read(descriptor_, out + got, bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      return Fail("read", error == EISDIR ? IoAccessDenied : IoReadError, std::strerror(error));
    }
    if (n == 0) break;
    got += uint32_t(n);
  }
  return IoOk;
}

int DataFile::Read(void* buffer, uint32_t records) {
  const uint32_t bytes = records * recordSize_;
  int64_t at = 0;
  // Taken before the read moves it, for the message: with 128-byte records, two asked for at
  // record 3 and 100 bytes left, it says 256 bytes at byte 384, 100 were there.
  Position(at);
  uint32_t got = 0;
  if (const int status = ReadSome(buffer, bytes, got); status != IoOk) return status;
  if (got < bytes) {
    return Fail("read", IoReadError,
                "the file ends too soon: " + std::to_string(bytes) + " bytes were asked for at byte " +
                    std::to_string(at * recordSize_) + ", " + std::to_string(got) + " were there");
  }
  return IoOk;
}

int DataFile::Size(int64_t& records) {
  records = 0;
  struct stat info {};
  if (!IsOpen()) return Fail("size", IoFileNotOpen, "the file is not open");
  if (memory_ != nullptr) {
    records = int64_t(memory_->size()) / recordSize_;
    return IoOk;
  }
  if (fstat(descriptor_, &info) != 0) {
    const int error = errno;
    return Fail("size", DosErrorCode(error), std::strerror(error));
  }
  // Only whole records count: 1,000 bytes in records of 128 are 7.
  records = int64_t(info.st_size) / recordSize_;
  return IoOk;
}

int DataFile::Position(int64_t& records) {
  records = 0;
  if (!IsOpen()) return Fail("seek", IoFileNotOpen, "the file is not open");
  if (memory_ != nullptr) {
    records = int64_t(memoryAt_) / recordSize_;
    return IoOk;
  }
  const off_t at = lseek(descriptor_, 0, SEEK_CUR);
  if (at < 0) {
    const int error = errno;
    return Fail("seek", DosErrorCode(error), std::strerror(error));
  }
  records = int64_t(at) / recordSize_;
  return IoOk;
}

// Compares whole records, so an incomplete last record counts as the end. A failure also gives
// true, which lets a loop that reads until the end stop.
bool DataFile::AtEnd() {
  int64_t size = 0, at = 0;
  if (Size(size) != IoOk || Position(at) != IoOk) return true;
  return at >= size;
}

int DataFile::Close() {
  if (!IsOpen()) return Fail("close", IoFileNotOpen, "the file is not open");
  if (memory_ != nullptr) {
    memory_ = nullptr;
    TraceEvent("close %s", name_.c_str());
    return IoOk;
  }
  const int result = close(descriptor_);
  // Forgotten even if the close failed: the number may soon belong to another file, and the
  // destructor must not close it again.
  descriptor_ = -1;
  TraceEvent("close %s", name_.c_str());
  if (result != 0 && errno != EINTR) {
    const int error = errno;
    return Fail("close", DosErrorCode(error), std::strerror(error));
  }
  return IoOk;
}

// The step and reason are the last ones `file` recorded, so this belongs right after the call that
// gave `status`.
void CheckIo(const DataFile& file, int status) {
  if (status == IoOk) return;
  RunError(status, file.FailedStep() + " " + file.Name(),
           file.Name() + ": " + file.FailedStep() + ": " + file.FailureReason() +
               " (data directory " + DataDirectory() + ")");
}
