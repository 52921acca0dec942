// The score's types: what the composer reads a score's text into (issue/music/SCORE.md) and
// what the synthesizer makes the instruments' samples from.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// A score as read, with every name resolved: what the module is written from.
struct Score {
  static constexpr int Channels = 4;
  // The periods of C-1 .. B-3 at finetune 0, the notes every player of the format knows.
  static constexpr std::array<int, 36> Periods = {
      856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
      428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
      214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  static constexpr double AmigaClock = 3546895.0;  // PAL: a period p plays a sample at clock / p Hz
  // A tonal wave repeats every 32 samples at octave 0, so C-2 sounds near middle C.
  static constexpr size_t TonalCycle = 32;
  static constexpr int StartSpeed = 6;    // ticks a row when a module starts playing
  static constexpr int StartTempo = 125;  // beats a minute when a module starts playing

  enum class Wave { Saw, Square, Triangle, Sine, Noise };
  // One wave with its envelope; an instrument's layers are mixed into its sample.
  struct Layer {
    Wave Shape = Wave::Sine;
    int Octave = 0;                              // a tonal wave sounds this far from the written note
    double StartHz = 0, EndHz = 0, SweepMs = 0;  // or a pitch of its own at the base note (drums)
    double Duty = 0.5;
    double AttackMs = 0, HoldMs = 0, DecayMs = 0;
    double Sustain = 1, Level = 1;  // fractions of full level
    bool Tonal() const { return Shape != Wave::Noise && StartHz == 0; }
    size_t Cycle() const { return Octave >= 0 ? TonalCycle >> Octave : TonalCycle << -Octave; }
  };
  struct Instrument {
    std::string Name;
    int Line = 0;
    int Volume = 64;
    int BaseNote = 12;  // C-2: the note at which the layers' times and pitches are exact
    double LowpassHz = 0, HighpassHz = 0;
    std::vector<Layer> Layers;
    double Rate() const { return AmigaClock / Periods[size_t(BaseNote)]; }  // samples a second at the base note
  };
  // One row of one channel. Notes count semitones from C-1 (0) to B-3 (35).
  struct Step {
    int Note = -1;       // -1 for none
    bool Fixed = false;  // a drum hit at its instrument's base note, which transposing leaves alone
    int Sample = 0;      // 1..31, 0 for none
    int Effect = -1;     // -1 for none
    int Param = 0;
  };
  struct Pattern {
    std::string Name;
    int Line = 0;
    std::array<std::vector<Step>, Channels> Tracks;  // equally long, or empty
  };

  std::string Title;
  int Tempo = StartTempo, Speed = StartSpeed;
  std::vector<Instrument> Instruments;  // sample 1 first
  std::vector<Pattern> Patterns;
  std::vector<int> Order;  // indices into Patterns
  int LoopOrder = 0;       // where the order starts again after its end
  int OrderLine = 0;
};

// A fault in a score, with the line it is on.
struct ScoreError {
  int Line;
  std::string What;
};
