// Inputs that fuzzing showed a fault with, kept as regression tests: every file under
// tests/fuzz-found/TARGET/ goes through the harness of the fuzz target TARGET (fuzz/TARGET.h),
// the code the fuzzer ran when it found it. See tests/fuzz-found/README.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "../../fuzz/AnsiFuzz.h"
#include "../../fuzz/CrunchFuzz.h"
#include "../../fuzz/EditFieldFuzz.h"
#include "../../fuzz/KeyScriptFuzz.h"
#include "../../fuzz/PictureFuzz.h"
#include "../../fuzz/ProgramFuzz.h"
#include "pc/Machine.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

struct FuzzTarget {
  const char* Name;  // the fuzz target's, its harness's namespace and its folder's here
  void (*RunInput)(const uint8_t* data, size_t size);
};

const FuzzTarget FuzzTargets[] = {
    {"AnsiFuzz", AnsiFuzz::RunInput},           {"CrunchFuzz", CrunchFuzz::RunInput},
    {"EditFieldFuzz", EditFieldFuzz::RunInput}, {"KeyScriptFuzz", KeyScriptFuzz::RunInput},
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

// One test per kept input, named after the fault it showed:
//   TEST(FuzzFound, WhatWentWrong) { FeedFound("TARGET", "what-went-wrong"); }
