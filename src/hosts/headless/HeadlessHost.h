// The headless host: presses the keys of a script at their times and shows nothing; dumps
// the screen where the script asks and when the program ends. Its clock is virtual unless
// asked for real time: a wait advances the clock at once, so a whole tour of an issue takes
// milliseconds and gives the same result every run.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "texttables/ExitStatus.h"
#include "hosts/HostWithMusic.h"
#include "pc/Machine.h"
#include "automation/KeyScript.h"
#include "automation/ScriptClock.h"

struct HeadlessOptions {
  KeyScript Script;
  bool Realtime = false;
  int64_t MaxTimeMs = DefaultTimeLimitMs;
  std::string DumpDirectory = ".";
};

class HeadlessHost final : public HostWithMusic {
 public:
  explicit HeadlessHost(HeadlessOptions options);
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  int64_t NowNs() override;
  void WaitUntil(int64_t deadlineNs, bool wakeOnKey) override;
  void IdlePoll() override;

  // Why the host ended the run, for standard error; empty when the program ended itself.
  const std::string& StopMessage() const { return stopMessage_; }

 private:
  void AdvanceTo(int64_t ns);
  void WriteDumps(const std::vector<std::string>& names);
  [[noreturn]] void Stop(int code, std::string message);

  HeadlessOptions options_;
  ScriptClock clock_;  // over options_.Script
  int64_t virtualNs_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::string stopMessage_;
};
