// What the libraries say is kept line by line, made safe for a terminal, and traced once.
#include "pc/Diagnostics.h"

#include <algorithm>

#include "support/MachineFixture.h"

using DiagnosticsTest = MachineTest;

TEST_F(DiagnosticsTest, LinesAreKeptSafeAndTracedOnce) {
  TakeUntracedDiagnostics();  // what earlier tests left
  BeginTrace();
  ReportDiagnostic("first line\nsecond\x1b]0;title\x07 line\r\n\n");
  ReportDiagnostic("caf\xc3\xa9\tend");
  TraceEvent("delay 0");
  TraceEvent("delay 1");
  const std::vector<std::string> events = Events(EndTrace());
  const std::vector<std::string> expected = {
      "diagnostic first line",
      "diagnostic second\\x1B]0;title\\x07 line",
      "diagnostic caf\\xC3\\xA9 end",
      "delay 0",
      "delay 1",
  };
  EXPECT_EQ(events, expected);
  const std::vector<std::string> kept = KeptDiagnostics();
  ASSERT_GE(kept.size(), 3u);
  EXPECT_EQ(kept.back(), "caf\\xC3\\xA9 end");
}
