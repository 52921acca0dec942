// The background music player: plays a 4-channel module from a data file while the program
// runs, after the user has chosen an output device. The program calls these five operations.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint16_t MusicNoSound = 255;  // the device number of "No sound"

// Statuses of MusicStart.
constexpr uint16_t MusicPlaying = 0;
constexpr uint16_t MusicNotLoaded = 1;
constexpr uint16_t MusicAlreadyPlaying = 2;
// The module plays, unheard: the chosen output did not open. The program goes on, as it does
// on every status but the three that end it.
constexpr uint16_t MusicNoOutput = 3;
constexpr uint16_t MusicOutOfMemory = 4;

void MusicInit();
void MusicChooseDevice(uint16_t& device);
void MusicSetVolumes(uint8_t channel1, uint8_t channel2, uint8_t channel3, uint8_t channel4);
void MusicStart(uint16_t& status, uint16_t device, uint16_t rate, uint8_t option1, uint8_t option2,
                std::string_view fileName);
void MusicStop();

// ---- For the hosts and the run, not the program ------------------------------------------

class AudioSystem;

// Which outputs the device table may offer: the system's audio outputs (window and terminal
// hosts hand theirs over) and the silent null output (headless host). "No sound" is always
// offered.
struct MusicOutputs {
  AudioSystem* System = nullptr;
  bool Null = false;
};
void MusicConfigure(MusicOutputs outputs);

// Stops whatever plays and closes the output without a trace event: the end of every run.
void MusicShutdown();

// The speaker tone is heard from here on, on the system's output whatever device the music
// was given (the music's own output while one is open, else one opened for the tone). Hosts
// with sound call it once before the run; without it the speaker stays silent.
void SpeakerOutputEnable();

// The speaker now sounds at `hertz`, 0 for off; ToneOn and ToneOff report here.
void SpeakerTone(uint16_t hertz);
