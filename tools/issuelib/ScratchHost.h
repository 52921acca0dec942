// The host of the machine the tools draw and decode on: a virtual clock that every wait moves
// on at once, so bells and delays in art take no real time. The tools' machine has no
// keyboard: a wait for a key would never end, so it is a fault of the tool, reported at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "pc/Machine.h"

class ScratchHost final : public Host {
 public:
  int64_t NowNs() override { return nowNs_; }
  void WaitUntil(int64_t deadlineNs, bool /*wakeOnKey*/) override { nowNs_ = std::max(nowNs_, deadlineNs); }
  void IdlePoll() override { throw std::logic_error("the machine the tools draw on waited for a key"); }

 private:
  int64_t nowNs_ = 0;
};
