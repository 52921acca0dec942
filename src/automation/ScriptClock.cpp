/*
 * Finds the earliest of the next key, the script's end and the time limit. NextBy changes nothing,
 * so it reports the same key until TakeKey moves on.
 */
#include "automation/ScriptClock.h"

#include <algorithm>

namespace {

constexpr int64_t NsPerScriptMs = 1'000'000;

}  // namespace

ScriptClock::ScriptClock(const KeyScript& script, int64_t limitNs) : script_(script), limitNs_(limitNs) {}

std::optional<ScriptClock::Event> ScriptClock::NextBy(int64_t deadlineNs) const {
  const bool keyLeft = nextKey_ < script_.Keys.size();
  // ParseKeyScript's times stay within 2 × 10^12 ms, so the product fits in 64 bits.
  const int64_t keyNs = keyLeft ? script_.Keys[nextKey_].TimeMs * NsPerScriptMs : INT64_MAX;
  const int64_t endNs = keyLeft ? INT64_MAX : script_.EndMs * NsPerScriptMs;
  const int64_t eventNs = std::min({keyNs, endNs, limitNs_});
  if (eventNs > deadlineNs) return std::nullopt;
  // The limit also wins over a simultaneous end.
  if (eventNs == limitNs_ && eventNs <= keyNs) return Event{Due::TimeLimit, eventNs};
  return Event{keyLeft ? Due::Key : Due::EndOfScript, eventNs};
}

std::string TimeLimitMessage(int64_t limitMs) {
  return "headless: time limit of " + std::to_string(limitMs) + " ms reached";
}

const ScriptKey& ScriptClock::TakeKey() { return script_.Keys[nextKey_++]; }
