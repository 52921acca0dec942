// The base of the hosts that run the program: what the machine asks of the sound side goes
// to the music room — the speaker's tone to its output, the stop before a runtime error's
// report to the player.
#pragma once

#include <cstdint>

#include "pc/Machine.h"

class HostWithMusic : public Host {
 public:
  void SpeakerTone(uint16_t hertz) override;
  void StopMusic() override;
};
