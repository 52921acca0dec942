// The trace file's end: a trace the disk did not take is reported, not lost in silence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "pc/FileHandle.h"
#include "pc/Trace.h"

TEST(TraceFile, ClosingSaysWhetherTheWholeTraceWasWritten) {
  const std::string path = "/tmp/zarph-trace-file-test-" + std::to_string(getpid()) + ".txt";
  std::string error;
  ASSERT_TRUE(OpenTrace(path, error)) << error;
  TraceEvent("key %d", 1);
  EXPECT_TRUE(CloseTrace(error)) << error;
  EXPECT_TRUE(std::filesystem::file_size(path) > 0);
  std::remove(path.c_str());

  // The full device takes the open and the buffered writes and refuses them on the close.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_TRUE(OpenTrace("/dev/full", error)) << error;
  TraceEvent("key %d", 2);
  error.clear();
  EXPECT_FALSE(CloseTrace(error));
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  EXPECT_FALSE(Tracing()) << "the trace is closed all the same";
}

// A named pipe is taken when something reads it, and written as a file is; without a reader
// the open is refused at once instead of waiting for one.
TEST(TraceFile, ANamedPipeIsWrittenWhenSomethingReadsIt) {
  const std::string fifo = "/tmp/zarph-trace-fifo-test-" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  std::string error;
  EXPECT_FALSE(OpenTrace(fifo, error));
  EXPECT_NE(error.find("named pipe that nothing reads"), std::string::npos) << error;

  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  error.clear();
  ASSERT_TRUE(OpenTrace(fifo, error)) << error;
  TraceEvent("key %d", 3);
  EXPECT_TRUE(CloseTrace(error)) << error;
  char got[64] = {};
  const ssize_t n = read(reader, got, sizeof got - 1);
  EXPECT_GT(n, 0);
  EXPECT_NE(std::string(got).find("key 3"), std::string::npos) << got;
  close(reader);
  std::remove(fifo.c_str());
}

TEST(FileHandle, ClosingAWrittenFileReportsWhatDidNotReachIt) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FileHandle full(std::fopen("/dev/full", "w"));
  ASSERT_TRUE(full);
  std::fputs("more than nothing", full.get());
  EXPECT_FALSE(CloseWrittenFile(full));
  EXPECT_FALSE(full) << "closed either way";
  FileHandle none;
  EXPECT_FALSE(CloseWrittenFile(none)) << "a file that never opened was not written";
  FileHandle null(std::fopen("/dev/null", "w"));
  std::fputs("taken", null.get());
  EXPECT_TRUE(CloseWrittenFile(null));
}

// A disk that fills during the run: the trace stops at the first write it refuses instead of
// failing again at every event, and its close still reports why.
TEST(TraceFile, AWriteThatFailsDuringTheRunStopsTheTrace) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string error;
  ASSERT_TRUE(OpenTrace("/dev/full", error)) << error;
  // Enough events to fill the stream's buffer several times over, so that it is written.
  for (int i = 0; i < 10000 && Tracing(); ++i) TraceEvent("key %d", i);
  EXPECT_FALSE(Tracing()) << "tracing stopped at the failed write";
  TraceEvent("key %d", -1);  // nothing to write to, and no harm
  EXPECT_FALSE(CloseTrace(error));
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
  error.clear();
  EXPECT_TRUE(CloseTrace(error)) << "reported once: " << error;
}

// A run of DAC writes is written out ahead of the next event; when that is the write the
// full disk refuses, the event must not be written to the stream just closed.
TEST(TraceFile, AFailedWriteOfADacRunStopsTheTraceBeforeTheNextEvent) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string error;
  ASSERT_TRUE(OpenTrace("/dev/full", error)) << error;
  for (int i = 0; i < 10000 && Tracing(); ++i) {
    TraceDacEntryWritten(uint8_t(i));
    TraceEvent("key %d", i);
  }
  EXPECT_FALSE(Tracing());
  EXPECT_FALSE(CloseTrace(error));
  EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
}
