/*
 * Plays a key script into the program by way of its waits. WaitUntil takes each event due by the
 * deadline from the script clock, moves time to it and acts: a key is pushed to the machine, while
 * the time limit or the script's end throws ProgramExit, which RunProgram turns into the exit
 * status. IdlePoll is a short wait of the same kind.
 */
#include "hosts/headless/HeadlessHost.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "display/Png.h"
#include "display/ScreenDump.h"

namespace {

// A keyboard poll that finds nothing lets this much time pass, so that polling loops reach
// the next scripted key without spinning.
constexpr int64_t PollStepNs = NsPerMs;

}  // namespace

// The clock is built from options_, not from the parameter, which has been moved from by then;
// options_ must stay declared first.
HeadlessHost::HeadlessHost(HeadlessOptions options)
    : options_(std::move(options)),
      clock_(options_.Script, options_.MaxTimeMs * NsPerMs),
      start_(std::chrono::steady_clock::now()) {}

int64_t HeadlessHost::NowNs() {
  if (!options_.Realtime) return virtualNs_;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_)
      .count();
}

void HeadlessHost::AdvanceTo(int64_t ns) {
  if (!options_.Realtime) {
    // An event or deadline already past must not turn the clock back.
    virtualNs_ = std::max(virtualNs_, ns);
    return;
  }
  std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(ns));
}

void HeadlessHost::WaitUntil(int64_t deadlineNs, bool wakeOnKey) {
  while (const auto event = clock_.NextBy(deadlineNs)) {
    AdvanceTo(event->AtNs);
    if (event->What == ScriptClock::Due::TimeLimit) {
      Stop(ExitTimeLimit, TimeLimitMessage(options_.MaxTimeMs));
    }
    if (event->What == ScriptClock::Due::EndOfScript) {
      WriteDumps(options_.Script.DumpsAtEnd);
      Stop(ExitEndOfScript, "headless: end of key script");
    }
    const ScriptKey& key = clock_.TakeKey();
    // Dumped before the push, so the files show the screen the key has not yet affected.
    WriteDumps(key.DumpsBefore);
    PushKey(key.Character, key.ScanCode);
    if (wakeOnKey) return;
  }
  AdvanceTo(deadlineNs);
}

void HeadlessHost::IdlePoll() { WaitUntil(NowNs() + PollStepNs, true); }

void HeadlessHost::WriteDumps(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string base = options_.DumpDirectory + "/" + name;
    std::string error;
    // A failed dump is reported and the run goes on.
    if (!WriteScreenDump(base + ".txt", error)) std::fprintf(stderr, "zarph: %s\n", error.c_str());
    if (!WriteDisplayPng(base + ".png", NowNs(), error)) std::fprintf(stderr, "zarph: %s\n", error.c_str());
  }
}

void HeadlessHost::Stop(int code, std::string message) {
  stopMessage_ = std::move(message);
  throw ProgramExit{code};
}
