// What comes next on a key script's virtual clock: the script's next key, its end, or a time
// limit. The hosts that run a script step through a wait with this, so that all press the same
// keys at the same times and stop at the same moment: on the virtual clock (headless, and the
// web page with a script in its address) and on the real one (the window's automation).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "automation/KeyScript.h"

// The time limit of a run on the clock a script's keys come by: the headless host's --max-time
// and the page's max-time=, this unless given, at most a day. A run that reaches it is stopped
// with ExitTimeLimit (texttables/ExitStatus.h) and TimeLimitMessage.
inline constexpr int64_t DefaultTimeLimitMs = 600'000;
inline constexpr int64_t LongestTimeLimitMs = 86'400'000;
std::string TimeLimitMessage(int64_t limitMs);

class ScriptClock {
 public:
  enum class Due { Key, EndOfScript, TimeLimit };
  struct Event {
    Due What;
    int64_t AtNs;
  };

  // `limitNs`: the time at which the run is stopped whatever the script says.
  explicit ScriptClock(const KeyScript& script, int64_t limitNs = INT64_MAX);

  // The first event at or before `deadlineNs`, none when the wait ends first. The limit comes
  // before a key due at the same time; the script's end is due once every key is pressed.
  std::optional<Event> NextBy(int64_t deadlineNs) const;
  // The key that NextBy said is due; the clock moves past it.
  const ScriptKey& TakeKey();

 private:
  const KeyScript& script_;
  int64_t limitNs_;
  size_t nextKey_ = 0;
};
