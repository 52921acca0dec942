// zarph-issue run as a user runs it, for the tests of the tool.
#pragma once

#include <string>
#include <vector>

#include "support/Process.h"

struct ToolRun {
  int ExitCode = -1;
  std::string Output;  // standard output and error together
};

inline ToolRun Tool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ZARPH_ISSUE_TOOL);
  ToolRun run;
  run.Output = ProcessOutput(std::move(arguments), run.ExitCode, true);
  return run;
}
