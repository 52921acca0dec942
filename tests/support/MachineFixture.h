// A fresh emulated PC on the headless host's virtual clock, for unit tests of the platform.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/Machine.h"
#include "pc/Trace.h"
#include "hosts/headless/HeadlessHost.h"

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(""); }
  void TearDown() override {
    CloseTrace();
    if (!tracePath_.empty()) std::remove(tracePath_.c_str());
    AttachHost(nullptr);
  }

  // Records the event trace from here on; EndTrace gives its lines, "<ms> <event>".
  void BeginTrace() {
    tracePath_ = "/tmp/zarph-test-trace-" + std::to_string(getpid()) + ".txt";
    std::string error;
    ASSERT_TRUE(OpenTrace(tracePath_, error)) << error;
  }
  std::vector<std::string> EndTrace() {
    CloseTrace();
    std::vector<std::string> lines;
    std::ifstream in(tracePath_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The events of trace lines without their times.
  static std::vector<std::string> Events(const std::vector<std::string>& lines) {
    std::vector<std::string> events;
    for (const std::string& line : lines) events.push_back(line.substr(line.find(' ') + 1));
    return events;
  }

  // Restarts the machine with keys pressed by `script` (the headless key script).
  void Start(const std::string& script, uint32_t heapBytes = FullHeapBytes, const std::string& dumpDirectory = "/tmp") {
    HeadlessOptions options;
    options.DumpDirectory = dumpDirectory;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(script, 1000, options.Script, error)) << error;
    options.Script.EndMs = 1'000'000'000;  // tests end the run themselves
    host_ = std::make_unique<HeadlessHost>(std::move(options));
    AttachHost(host_.get());
    ResetMachine(heapBytes);
  }

  static uint8_t CharAt(int column, int row) { return Mem(TextSegment, CellOffset(column, row)); }
  static uint8_t AttributeAt(int column, int row) { return Mem(TextSegment, CellOffset(column, row) + 1); }
  // Characters of one screen row, columns `from` to `to`.
  static std::string RowText(int row, int from = 1, int to = TextColumns) {
    std::string text;
    for (int c = from; c <= to; ++c) text += char(CharAt(c, row));
    return text;
  }

 private:
  static uint16_t CellOffset(int column, int row) { return uint16_t(((row - 1) * TextColumns + column - 1) * 2); }
  std::unique_ptr<HeadlessHost> host_;
  std::string tracePath_;
};
