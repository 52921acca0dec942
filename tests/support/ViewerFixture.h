// A machine with a scratch data directory, set up as the menu bar hands over to a viewer:
// the whole screen as window, light grey on black, the cursor at column 1, row 20.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "texttables/IssueFileNames.h"
#include "support/MachineFixture.h"
#include "support/IssueFiles.h"

class ViewerTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    dir_ = "/tmp/zarph-viewer-" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
    SetDataDirectory(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    MachineTest::TearDown();
  }
  void Put(std::string_view name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + std::string(name), std::ios::binary) << bytes;
  }
  // Restarts the machine with `keys` and sets it up as the menu bar leaves it.
  void Begin(const std::string& keys) {
    Start(keys, FullHeapBytes, dir_);
    SetDataDirectory(dir_);
    TextAttribute = 0x07;
    MoveCursor(1, 20);
  }
  // The text rows of a dump that the key script wrote with dump:NAME.
  std::vector<std::string> DumpRows(const std::string& name) {
    std::ifstream in(dir_ + "/" + name + ".txt");
    std::vector<std::string> rows;
    bool text = false;
    for (std::string line; std::getline(in, line);) {
      if (line == "attributes") break;
      if (text) rows.push_back(line.erase(line.find_last_not_of(' ') + 1));
      if (line == "text") text = true;
    }
    return rows;
  }
  // Runs `body`, giving the exit code it ended the program with, or -1 when it returned.
  template <typename Body>
  static int ExitCodeOf(Body body) {
    try {
      body();
    } catch (const ProgramExit& exit) {
      return exit.Code;
    }
    return -1;
  }
  std::string dir_;
};
