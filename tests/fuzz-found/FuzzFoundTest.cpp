// Inputs that fuzzing showed a fault with, kept as regression tests: every file under
// tests/fuzz-found/TARGET/ goes through the harness of the fuzz target TARGET (fuzz/TARGET.h),
// the code the fuzzer ran when it found it. See tests/fuzz-found/README.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "fuzz/AnsiFuzz.h"
#include "fuzz/CrunchFuzz.h"
#include "fuzz/EditFieldFuzz.h"
#include "fuzz/IssueToolFuzz.h"
#include "fuzz/KeyScriptFuzz.h"
#include "fuzz/PictureFuzz.h"
#include "fuzz/ProgramFuzz.h"
#include "ansi/Ansi.h"
#include "pc/Machine.h"
#include "support/IssueFiles.h"
#include "support/ScratchMachine.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

struct FuzzTarget {
  const char* Name;  // the fuzz target's, its harness's namespace and its folder's here
  void (*RunInput)(const uint8_t* data, size_t size);
};

const FuzzTarget FuzzTargets[] = {
    {"AnsiFuzz", AnsiFuzz::RunInput},           {"CrunchFuzz", CrunchFuzz::RunInput},
    {"EditFieldFuzz", EditFieldFuzz::RunInput}, {"IssueToolFuzz", IssueToolFuzz::RunInput},
    {"KeyScriptFuzz", KeyScriptFuzz::RunInput},
    {"PictureFuzz", PictureFuzz::RunInput},     {"ProgramFuzz", ProgramFuzz::RunInput},
};

void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.Name; }

const fs::path FoundDirectory = fs::path(ZARPH_SOURCE_DIR) / "tests" / "fuzz-found";

// The kept inputs of a target, in name order; dot files such as .gitkeep are none.
std::vector<fs::path> FoundInputs(const FuzzTarget& target) {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(FoundDirectory / target.Name)) {
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// A crash or a sanitizer's report ends the test binary, so the input's name goes out first.
void Feed(const FuzzTarget& target, const fs::path& input) {
  SCOPED_TRACE(input.string());
  std::cerr << "feeding " << target.Name << " " << input.filename().string() << "\n";
  const std::string bytes = ReadWholeFile(input);
  try {
    target.RunInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  } catch (const ProgramExit& exit) {
    ADD_FAILURE() << "the program ended with status " << exit.Code << ", out of the fuzz target's reach";
  }
}

// For a test named after the fault its input showed.
[[maybe_unused]] void FeedFound(const std::string& targetName, const std::string& fileName) {
  const auto target = std::find_if(std::begin(FuzzTargets), std::end(FuzzTargets),
                                   [&](const FuzzTarget& t) { return t.Name == targetName; });
  ASSERT_NE(target, std::end(FuzzTargets)) << "no fuzz target " << targetName;
  const fs::path input = FoundDirectory / targetName / fileName;
  ASSERT_TRUE(fs::is_regular_file(input)) << input << " is missing";
  Feed(*target, input);
}

}  // namespace

class FuzzFoundTest : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzFoundTest, EveryKeptInputRunsCleanly) {
  const std::vector<fs::path> inputs = FoundInputs(GetParam());
  if (inputs.empty()) GTEST_SKIP() << "no input kept for " << GetParam().Name;
  for (const fs::path& input : inputs) Feed(GetParam(), input);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzFoundTest, ::testing::ValuesIn(FuzzTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.Name); });

// A fuzz target left out of the table, or a folder named after none, would keep its inputs
// from ever running.
TEST(FuzzFound, EveryFuzzTargetHasItsFolderAndEveryFolderItsTarget) {
  std::set<std::string> sources, table, folders;
  for (const auto& entry : fs::directory_iterator(fs::path(ZARPH_SOURCE_DIR) / "fuzz")) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() == ".cpp" && name.ends_with("Fuzz")) sources.insert(name);
  }
  for (const FuzzTarget& target : FuzzTargets) table.insert(target.Name);
  for (const auto& entry : fs::directory_iterator(FoundDirectory)) {
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  }
  EXPECT_EQ(table, sources) << "FuzzTargets against fuzz/*Fuzz.cpp";
  EXPECT_EQ(folders, sources) << "tests/fuzz-found/*/ against fuzz/*Fuzz.cpp";
}

// The fuzz targets' machine is reset by copying back only where a run can have written its
// memory: after runs of every target that uses it, on the sample issue and on inputs that
// reach far, it must be the machine a power-on gives, byte for byte.
namespace {

std::string LittleEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 0xFF);
  return out;
}

std::string SampleFile(const std::string& name) {
  return ReadWholeFile(fs::path(ZARPH_SAMPLE_ISSUE) / name);
}

void FeedBytes(const FuzzTarget& target, const std::string& bytes) {
  try {
    target.RunInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  } catch (const ProgramExit&) {
  }
}

const FuzzTarget& TargetNamed(const std::string& name) {
  return *std::find_if(std::begin(FuzzTargets), std::end(FuzzTargets),
                       [&](const FuzzTarget& t) { return t.Name == name; });
}

}  // namespace

TEST(FuzzFound, ScratchMachineResetGivesThePowerOnState) {
  const std::string palette = SampleFile("ZARPH.002"), picture = SampleFile("ZARPH.001");
  ASSERT_FALSE(palette.empty());
  const std::string program = ProgramFuzz::MakeInput(
      {SampleFile("ZARPH.TDF"), SampleFile("ZARPH.ADF"), SampleFile("ZARPH.VDF"), picture, palette});
  // The tour's ANSI screen leaving bold and reverse on and a position saved, which the
  // interpreter keeps for the rest of a run.
  TestRecord screen;
  screen.Lines = {"\x1b[1;7m\x1b[5;10H\x1b[s bold, reverse, saved"};
  const std::string lingering = ProgramFuzz::MakeInput(
      {SampleFile("ZARPH.TDF"), ContentArchive({screen}), SampleFile("ZARPH.VDF"), picture, palette});
  // Runs of the greatest length, so that the output goes round the whole video window.
  std::string longRuns = std::string(128, char(5));
  for (int i = 0; i < 2000; ++i) longRuns += "\xFF\x7F";
  longRuns += '\x0C' + std::string(768, char(0x3F));
  const std::pair<const char*, std::string> inputs[] = {
      {"ProgramFuzz", program},
      {"ProgramFuzz", lingering},
      {"PictureFuzz", LittleEndian(uint32_t(palette.size()) | 256u << 16, 4) + palette + picture},
      {"PictureFuzz", LittleEndian(0, 4) + longRuns},
      {"AnsiFuzz", "\x10\x1b[2J\x1b[44;1;5mtext\x1b[25;80H\x1b[s\x1b[10B\x1b[u\x07" + std::string(3000, 'x')},
      {"EditFieldFuzz", std::string("\x07\x05\x30\x05\x04" "abc\x60\x61\x62\xF0\x53\xD3", 13)},
  };
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    FeedBytes(TargetNamed(name), bytes);
    ScratchMachine::Get().Reset();
    // The program's own state too (ProgramStateTest has all of it), as the next input starts.
    EXPECT_FALSE(BoldOn);
    EXPECT_FALSE(ReverseOn);
    EXPECT_EQ(SavedColumn * 100 + SavedRow, 101);
    const auto restored = std::make_unique<MachineState>(Machine());
    ResetMachine();
    const MachineState& powered = Machine();
    const auto differing = std::mismatch(restored->Memory.begin(), restored->Memory.end(), powered.Memory.begin());
    EXPECT_EQ(differing.first, restored->Memory.end())
        << "memory differs at " << std::hex << (differing.first - restored->Memory.begin());
    EXPECT_EQ(restored->Heap.FreeRuns.size(), powered.Heap.FreeRuns.size());
    EXPECT_EQ(restored->Heap.NextDataParagraph, powered.Heap.NextDataParagraph);
    EXPECT_EQ(restored->Mode, powered.Mode);
    EXPECT_EQ(restored->KeyCount, powered.KeyCount);
  }
}

// A target that starts from a prepared state (the picture target's mode 13h) gets that state
// back after each input, after another target's inputs too: as powering on and preparing anew
// would give it.
TEST(FuzzFound, ScratchMachinePreparedResetGivesThePreparedState) {
  const std::string palette = SampleFile("ZARPH.002"), picture = SampleFile("ZARPH.001");
  ASSERT_FALSE(picture.empty());
  const std::string inputs[] = {
      LittleEndian(uint32_t(palette.size()) | 256u << 16, 4) + palette + picture,
      LittleEndian(0, 4) + std::string(128, char(5)) + std::string(4000, '\xFF'),
      LittleEndian(0, 4) + "\x05\x00",  // too short to hold a palette: a runtime error
  };
  ResetMachine();
  PictureFuzz::EnterPictureMode();
  const auto prepared = std::make_unique<MachineState>(Machine());
  for (const std::string& input : inputs) {
    for (const char* before : {"PictureFuzz", "EditFieldFuzz"}) {
      SCOPED_TRACE(before);
      FeedBytes(TargetNamed(before), std::string("\x07\x05\x30\x05\x04" "abc", 8));
      FeedBytes(TargetNamed("PictureFuzz"), input);
      ScratchMachine::Get().ResetPrepared(PictureFuzz::EnterPictureMode);
      const MachineState& restored = Machine();
      const auto differing = std::mismatch(restored.Memory.begin(), restored.Memory.end(), prepared->Memory.begin());
      EXPECT_EQ(differing.first, restored.Memory.end())
          << "memory differs at " << std::hex << (differing.first - restored.Memory.begin());
      EXPECT_EQ(restored.Mode, GraphicsMode320x200);
      EXPECT_EQ(restored.Heap.FreeRuns.size(), prepared->Heap.FreeRuns.size());
      EXPECT_EQ(restored.Dac.size(), prepared->Dac.size());
      EXPECT_TRUE(std::equal(restored.Dac.begin(), restored.Dac.end(), prepared->Dac.begin(),
                             [](const auto& a, const auto& b) { return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue; }));
    }
  }
}

// The whole-program target's archives are written short: whatever a file holds, written
// short it comes back as it was; and a part the fuzzer made reads as the rules say, cut at the
// target's limit.
TEST(FuzzFound, ProgramFilesWrittenShortComeBackAsTheyWere) {
  const std::string files[] = {"",
                               "abc",
                               std::string(1, '\0'),
                               "a" + std::string(256, '\0') + "b",
                               std::string(257, '\0') + "z",
                               "x" + std::string(1000, '\0'),
                               std::string("\0\x01\0\xff\0", 5)};
  for (const std::string& file : files) {
    std::string back;
    ProgramFuzz::Expand(ProgramFuzz::Shorten(file), back);
    EXPECT_EQ(back, file) << file.size() << " bytes";
  }
  struct Case {
    std::string Part;
    size_t Bytes;  // what it stands for
  };
  std::string runs;  // more zeros than a file holds
  for (size_t zeros = 0; zeros <= ProgramFuzz::MaxFileBytes; zeros += 256) runs += std::string("\0\xff", 2);
  const Case parts[] = {{std::string("\0\x04", 2), 5},
                        {std::string("a\0", 2), 2},
                        {std::string("\0\xff\0\xff", 4), 512},
                        {std::string(6, '\0'), 3},
                        {runs, ProgramFuzz::MaxFileBytes}};
  for (const Case& c : parts) {
    std::string file;
    ProgramFuzz::Expand(c.Part, file);
    EXPECT_EQ(file.size(), c.Bytes) << c.Part.size() << " bytes written short";
  }
}

// One test per kept input, named after the fault it showed:
//   TEST(FuzzFound, WhatWentWrong) { FeedFound("TARGET", "what-went-wrong"); }
