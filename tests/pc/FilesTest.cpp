/*
 * Checks how data files are found, opened and read, and how a failure ends the program. Put stores
 * a file in the scratch directory or the folder in memory, whichever the fixture has chosen;
 * DataFile then opens it by name and answers with status codes. A failure in CheckIo or HeapBlock
 * ends in a ProgramExit, which ExitCodeOf catches to return the code, while LastRunError keeps the
 * report.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pc/Platform.h"

#include "support/MachineFixture.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    SetDataDirectory(dir_);
  }
  // The scratch folder is a member and so outlives TearDown; the data directory is set back before
  // the folder goes.
  void TearDown() override {
    SetDataDirectory(".");
    MachineTest::TearDown();
  }
  void Put(const std::string& name, const std::string& bytes) {
    if (inMemory_) {
      memory_[name] = bytes;
    } else {
      // The temporary stream is closed at the end of the statement, so the bytes are in the file
      // before a test opens it.
      std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    }
  }
  ScratchFolder folder_{"files"};
  // Refers into folder_, which must stay declared above it, as members are built in order of
  // declaration.
  const std::string& dir_ = folder_.Directory();
  bool inMemory_ = false;
  MemoryFolder memory_;
};

// The data folder as a directory and as a folder in memory: the program reads both alike.
class DataFolderTest : public FilesTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    inMemory_ = GetParam();
    // Given by address while still empty: files that Put adds later are found too.
    if (inMemory_) SetMemoryFolder(&memory_);
  }
};

INSTANTIATE_TEST_SUITE_P(Folders, DataFolderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InMemory" : "Directory"; });

// The program's code on the error path: runs `body` and gives the exit code it ended with.
template <typename Body>
int ExitCodeOf(Body body) {
  try {
    body();
  } catch (const ProgramExit& exit) {
    return exit.Code;
  }
  return -1;
}

}  // namespace

TEST_P(DataFolderTest, NamesAreMatchedWithoutRegardToCaseWhenTheExactOneIsMissing) {
  Put("zarph.tdf", "lower");
  Put("Zarph.Adf", "mixed");
  Put("ZARPH.VDF", "exact");
  Put("zarph.vdf", "other");
  struct Case {
    const char* Name;
    const char* Contents;
  };
  for (Case c : {Case{"ZARPH.TDF", "lower"}, {"ZARPH.ADF", "mixed"}, {"ZARPH.VDF", "exact"}}) {
    DataFile file;
    ASSERT_EQ(file.Open(c.Name), IoOk) << c.Name;
    char buffer[5];
    ASSERT_EQ(file.Read(buffer, 5), IoOk);
    EXPECT_EQ(std::string(buffer, 5), c.Contents);
  }
  DataFile missing;
  EXPECT_EQ(missing.Open("ZARPH.003"), IoFileNotFound);
  EXPECT_FALSE(missing.IsOpen());
}

TEST_F(FilesTest, OpenFailuresGiveDosCodesWithoutBlocking) {
  fs::create_directory(dir_ + "/ZARPH.001");
  // Opening a named pipe to read would normally wait for a writer, so it has to be refused
  // instead.
  ASSERT_EQ(mkfifo((dir_ + "/ZARPH.002").c_str(), 0600), 0);
  struct Case {
    const char* Name;
    int Status;
  };
  for (Case c : {Case{"ZARPH.003", IoFileNotFound}, {"ZARPH.001", IoAccessDenied},
                 {"ZARPH.002", IoAccessDenied}, {"../etc", IoPathNotFound}, {"", IoPathNotFound}}) {
    DataFile file;
    EXPECT_EQ(file.Open(c.Name), c.Status) << c.Name;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.FailureReason().empty());
  }
}

TEST_P(DataFolderTest, RecordsArePositionedPastTheEndFreelyAndAShortReadIsCode100) {
  // With records of 10 bytes these 23 bytes are two whole records, numbered 0 and 1, and three
  // bytes that Size leaves out.
  Put("DATA", std::string(10, 'a') + std::string(10, 'b') + "ccc");
  DataFile file;
  ASSERT_EQ(file.Open("DATA", 10), IoOk);
  int64_t records = 0;
  ASSERT_EQ(file.Size(records), IoOk);
  EXPECT_EQ(records, 2);
  char record[10];
  ASSERT_EQ(file.Seek(1), IoOk);
  ASSERT_EQ(file.Read(record, 1), IoOk);
  EXPECT_EQ(record[9], 'b');
  EXPECT_EQ(file.Read(record, 1), IoReadError) << "a cut-off last record";
  EXPECT_EQ(file.Seek(200), IoOk);
  EXPECT_EQ(file.Read(record, 1), IoReadError);
  EXPECT_EQ(file.FailedStep(), "read");
  // Record 2 starts at byte 20, so only 3 of the 10 bytes asked for are left; ReadSome counts them
  // and does not fail.
  uint32_t got = 99;
  ASSERT_EQ(file.Seek(2), IoOk);
  EXPECT_EQ(file.ReadSome(record, 10, got), IoOk);
  EXPECT_EQ(got, 3u);
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.Close(), IoOk);
  EXPECT_EQ(file.Close(), IoFileNotOpen);
}

TEST_F(FilesTest, RuntimeErrorReportsOnTheConsoleAndEndsWithItsCode) {
  MoveCursor(1, 20);
  DataFile file;
  const int code = ExitCodeOf([&] { CheckIo(file, file.Open("ZARPH.TDF", 24356)); });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(RowText(20, 1, 34), "Runtime error 2 at open ZARPH.TDF.");
  EXPECT_EQ(CursorRow(), 21);
  EXPECT_EQ(LastRunError().Code, 2);
  EXPECT_NE(LastRunError().Reason.find("ZARPH.TDF"), std::string::npos);
  EXPECT_NE(LastRunError().Reason.find(dir_), std::string::npos) << "says where it looked";

  Put("ZARPH.TDF", "short");
  const int shortRead = ExitCodeOf([&] {
    DataFile tdf;
    CheckIo(tdf, tdf.Open("ZARPH.TDF", 24356));
    // Seeking to byte 97,424 of a five-byte file succeeds, so the error first shows at the read.
    CheckIo(tdf, tdf.Seek(4));
    char buffer[24356];
    CheckIo(tdf, tdf.Read(buffer, 1));
  });
  EXPECT_EQ(shortRead, 100);
  EXPECT_EQ(LastRunError().Report, "Runtime error 100 at read ZARPH.TDF.");
}

TEST_F(FilesTest, HeapBlocksAreGivenBackAndAnExhaustedHeapIsError203) {
  Start("", 200'000);
  {
    // These take 160,767 of the 200,000 bytes, which leaves too little for another 64,000.
    HeapBlock page(64000), frame(64000), buffer(32767);
    EXPECT_EQ(page.Address().Offset, 0);
    EXPECT_NE(page.Address().Segment, frame.Address().Segment);
    page.Data()[63999] = 1;
    EXPECT_EQ(ExitCodeOf([] { HeapBlock more(64000); }), RuntimeOutOfMemory);
    EXPECT_EQ(LastRunError().Report, "Runtime error 203 at alloc 64000.");
  }
  EXPECT_EQ(HeapFreeBytes(), 200'000u / 16 * 16) << "freed blocks join up again";
  // Larger than any one of the three blocks given back, so it fits only where they have joined.
  HeapBlock whole(190'000);
  EXPECT_TRUE(whole.Held());
}
