// A scratch folder for the issue tool's tests: a copy of the sample issue in "issue", and on
// request its sources as extract gives them and a small page for web.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "issuelib/IssueWeb.h"
#include "support/IssueTool.h"
#include "support/ScratchFolder.h"

class IssueScratch : public ScratchFolder {
 public:
  explicit IssueScratch(const std::string& label) : ScratchFolder(label) {
    std::filesystem::copy(ZARPH_SAMPLE_ISSUE, Path("issue"));
  }
  // The names in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Directory())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The sample issue's sources, as extract gives them, in "sources".
  std::string Sources() const {
    const ToolRun run = Tool({"extract", Path("issue"), Path("sources")});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    return Path("sources");
  }
  // A page for web of four small files, each its own name, in "page".
  std::string Page() const {
    const std::string page = Path("page");
    std::filesystem::create_directories(page);
    for (const char* name : PageFiles) std::ofstream(page + "/" + name) << name << "\n";
    return page;
  }
};
