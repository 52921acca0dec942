/*
 * Turns the text of a score into the bytes of a 4-channel module. ReadSong walks the lines: an
 * unindented one closes the open block and starts another through StartBlock, an indented one goes
 * to the reader of the block it stands under, and Reading carries the state between them. Names
 * must be defined before use, so instruments precede the phrases that name them, phrases the
 * patterns, and patterns the order. BuildModule then numbers the patterns that play, synthesizes
 * the samples and lays out header, patterns and sample data. Errors are thrown by Fail and become
 * a message and a false result in Reporting.
 */
#include "issuelib/Composer.h"
#include "issuelib/Synthesis.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <sstream>
#include <string_view>

namespace {

using Wave = Score::Wave;
using Layer = Score::Layer;
using Instrument = Score::Instrument;
using Step = Score::Step;
using Pattern = Score::Pattern;

// The layout of a 4-channel "M.K." module.
constexpr size_t SongNameSize = 20;       // the song's name opens the file, zero-padded
constexpr size_t SampleSlots = 31;        // sample headers follow the name
constexpr size_t SampleHeaderSize = 30;   // name 22, length 2, finetune 1, volume 1, loop 2 + 2
constexpr size_t SampleNameSize = 22;
// The fields before it fill 20 + 31 * 30 = 950 bytes.
constexpr size_t SongLengthOffset = 950;  // how many orders play; the restart order follows
constexpr size_t RestartOffset = 951;
constexpr size_t OrderTableOffset = 952;  // the pattern numbers in playing order
constexpr size_t OrderSlots = 128;
constexpr size_t TagOffset = 1080;        // "M.K.": four channels, at most 64 patterns
// The order table ends at 952 + 128 = 1080, and the four bytes of the tag bring it to 1084.
constexpr size_t HeaderSize = 1084;       // the patterns start here, the sample data after them
constexpr size_t PatternRows = 64;
constexpr size_t CellSize = 4;            // sample number, period, effect and its parameter
// With four channels this is 64 * 4 * 4 = 1024 bytes.
constexpr size_t PatternSize = PatternRows * Score::Channels * CellSize;
constexpr size_t MaxPatterns = 64;
constexpr int MaxVolume = 64;
constexpr auto& Periods = Score::Periods;
constexpr int SetVolume = 0xC, PatternBreak = 0xD, SetSpeed = 0xF;  // effects written here

// Being noreturn, it lets callers go on as if the condition held. ScoreError must not leave the
// public functions, which run their work inside Reporting.
[[noreturn]] void Fail(int line, const std::string& what) { throw ScoreError{line, what}; }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// InstrumentLine casts an index in this list straight to Wave, so the two orders must stay the
// same.
constexpr std::string_view WaveNames[] = {"saw", "square", "triangle", "sine", "noise"};  // as Wave counts them

// A prefix alone is no count, so `v` and `x` remain usable as names, while `v64` and `x2` do not.
bool IsCounted(const std::string& word, char prefix) {
  return word.size() > 1 && word[0] == prefix &&
         std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One line's words, read from the left.
class Words {
 public:
  Words(const std::string& text, int line) : line_(line) {
    std::istringstream in(text);
    for (std::string word; in >> word;) words_.push_back(word);
  }
  int Line() const { return line_; }
  bool Done() const { return next_ >= words_.size(); }
  // Needs a word to be left: callers test Done first.
  const std::string& Peek() const { return words_[next_]; }
  std::string Take(const std::string& what) {
    if (Done()) Fail(line_, "expected " + what + " at the end of the line");
    // Callers that have just tested Done pass an empty `what`, since this message cannot arise for
    // them.
    return words_[next_++];
  }
  // The increment is reached only on a match, and its result is above zero, so it moves on and
  // yields true at once.
  bool Accept(std::string_view word) { return !Done() && Peek() == word && ++next_; }
  void Finish() const { if (!Done()) Fail(line_, "unexpected " + Quoted(Peek())); }
  // A repeat count "xN" after a phrase or pattern, or 1 without one.
  int Repeat(int most) {
    if (Done() || !IsCounted(Peek(), 'x')) return 1;
    // The digits after the x are read as a line of their own, which gives `x0` or too high a count
    // the usual range message.
    return Words(Take("").substr(1), line_).Whole("a repeat count", 1, most);
  }
  // The cast loses nothing, as Number has already refused fractions and values outside the range.
  int Whole(const std::string& what, int low, int high) { return int(Number(what, "", low, high, true)); }
  // A number with its unit after it, joined ("60ms") or apart ("60 ms").
  double Quantity(const std::string& what, const std::string& unit, double low, double high) {
    return Number(what, unit, low, high, false);
  }

 private:
  // strtod leaves `end` at the first character it did not take. For `60ms` that is `ms`, which
  // must equal the unit; for `60` the unit may follow as the next word, or be missing altogether.
  double Number(const std::string& what, const std::string& unit, double low, double high, bool whole) {
    const std::string word = Take(what);
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (*end == '\0' && !unit.empty()) Accept(unit);
    const bool unitOk = *end == '\0' || (end == unit && !unit.empty());
    // Written as a negated range test so that a NaN, which strtod can read and which fails every
    // comparison, is refused too.
    if (end == word.c_str() || !unitOk || !(value >= low && value <= high) || (whole && value != std::floor(value))) {
      std::ostringstream range;
      range << what << " is " << (whole ? "a whole number from " : "") << low << " to " << high
            << (unit.empty() ? "" : " " + unit) << ", not " << Quoted(word);
      Fail(line_, range.str());
    }
    return value;
  }

  std::vector<std::string> words_;
  size_t next_ = 0;
  int line_;
};

// A note's semitones from C-1, or -1 for a word not shaped like a note (C-2, F#3, Bb1).
int NoteIndex(const std::string& word, int line) {
  static constexpr int Semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (word.size() != 3 || word[0] < 'A' || word[0] > 'G' || word[2] < '0' || word[2] > '9' ||
      std::string_view("-#b").find(word[1]) == std::string_view::npos) {
    // Only a word of another shape gives -1. One shaped like a note but out of range, such as C-9,
    // ends the reading, and that holds for callers that are merely testing a name.
    return -1;
  }
  // F#3 gives 2 * 12 + 5 + 1 = 30, and Bb1 gives 0 * 12 + 11 - 1 = 10.
  const int note = (word[2] - '1') * 12 + Semitones[word[0] - 'A'] + (word[1] == '#') - (word[1] == 'b');
  if (note < 0 || note >= int(Periods.size())) {
    Fail(line, word + " is outside C-1 to B-3, the notes a 4-channel module plays");
  }
  return note;
}

// How a named effect becomes the format's effect number and parameter.
struct EffectForm {
  std::string_view Word;
  // ParseStep uses Fixed and Shift only for effects with one number.
  int Effect, Fixed;         // the effect number and the parameter bits it always sets
  int Arguments, Low, High;  // one number, or two packed as the parameter's two hex digits
  int Shift;                 // where a single number goes in the parameter
  std::string_view Meaning;
};
// `cut 4` becomes 0xC0 | 4 = 0xC4, `swell 3` becomes 3 << 4 = 0x30 and `fade 3` stays 0x03. Speed
// and tempo share one effect number, which the parameter tells apart, so their ranges meet at 31
// and 32 and must not overlap.
constexpr EffectForm EffectForms[] = {
    {"arp", 0x0, 0x00, 2, 0, 15, 0, "an arpeggio step"},
    {"up", 0x1, 0x00, 1, 1, 255, 0, "the slide speed"},
    {"down", 0x2, 0x00, 1, 1, 255, 0, "the slide speed"},
    {"glide", 0x3, 0x00, 1, 1, 255, 0, "the glide speed"},
    {"vib", 0x4, 0x00, 2, 1, 15, 0, "the vibrato's speed or depth"},
    {"offset", 0x9, 0x00, 1, 0, 255, 0, "the start in 256-byte steps"},
    {"swell", 0xA, 0x00, 1, 1, 15, 4, "the volume slide speed"},
    {"fade", 0xA, 0x00, 1, 1, 15, 0, "the volume slide speed"},
    {"retrig", 0xE, 0x90, 1, 1, 15, 0, "the ticks between strikes"},
    {"cut", 0xE, 0xC0, 1, 0, 15, 0, "the ticks before the cut"},
    {"delay", 0xE, 0xD0, 1, 1, 15, 0, "the ticks of delay"},
    {"speed", SetSpeed, 0x00, 1, 1, 31, 0, "the ticks a row"},
    {"tempo", SetSpeed, 0x00, 1, 32, 255, 0, "the beats a minute"},
};

const EffectForm* FindEffect(const std::string& word) {
  const auto form = std::find_if(std::begin(EffectForms), std::end(EffectForms), [&](auto& f) { return f.Word == word; });
  return form == std::end(EffectForms) ? nullptr : form;
}

// Names are words of letters, digits, - and _ that a step cannot mistake for anything else.
std::string TakeName(Words& words, const std::string& what) {
  const std::string name = words.Take(what);
  const bool shaped = std::isalpha(static_cast<unsigned char>(name[0])) &&
                      name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") ==
                          std::string::npos;
  // Refusing these words here is what lets ParseStep tell by its look alone what each word of a
  // step is, whatever order they come in.
  if (!shaped || NoteIndex(name, words.Line()) >= 0 || FindEffect(name) || name == "off" || IsCounted(name, 'v') ||
      IsCounted(name, 'x')) {
    Fail(words.Line(), Quoted(name) + " cannot name " + what + ": a name is letters, digits, - and _, "
                                                               "and no note, effect or count");
  }
  return name;
}

// Reads the rest of a wave's line. Settings may come in any order, and a repeated one replaces the
// earlier, so checks that compare settings wait until the line is used up.
Layer ParseLayer(Words& words, Wave shape) {
  Layer layer;
  layer.Shape = shape;
  // The default sustain depends on the decay, which may come later in the line, so it is only
  // noted here whether one was given.
  bool sustainGiven = false;
  const int line = words.Line();
  while (!words.Done()) {
    // No setting starts with a digit, so a word that does is a pitch.
    if (std::isdigit(static_cast<unsigned char>(words.Peek()[0]))) {
      layer.StartHz = words.Quantity("a pitch", "Hz", 10, 20000);
      // The arrow has to be a word by itself, as in `400 Hz -> 50 Hz over 60 ms`. Without it the
      // pitch stays steady and the next setting is read.
      if (!words.Accept("->")) continue;
      layer.EndHz = words.Quantity("the pitch swept to", "Hz", 10, 20000);
      if (!words.Accept("over")) Fail(line, "a pitch sweep is FROM Hz -> TO Hz over TIME ms");
      layer.SweepMs = words.Quantity("the sweep's time", "ms", 1, 5000);
      continue;
    }
    const std::string key = words.Take("");
    if (key == "octave") layer.Octave = words.Whole("the octave", -2, 2);
    else if (key == "duty") layer.Duty = words.Quantity("the duty", "%", 1, 99) / 100;
    else if (key == "attack") layer.AttackMs = words.Quantity("the attack", "ms", 0, 5000);
    else if (key == "hold") layer.HoldMs = words.Quantity("the hold", "ms", 0, 5000);
    else if (key == "decay") layer.DecayMs = words.Quantity("the decay", "ms", 0, 5000);
    else if (key == "sustain") layer.Sustain = words.Quantity("the sustain", "%", 0, 100) / 100, sustainGiven = true;
    else if (key == "level") layer.Level = words.Quantity("the level", "%", 0, 100) / 100;
    else Fail(line, "unknown " + Quoted(key) + " in a layer (a pitch in Hz, octave, duty, attack, hold, decay, "
                    "sustain, level)");
  }
  if (layer.Octave != 0 && !layer.Tonal()) Fail(line, "octave is for tonal waves, not noise or a pitch in Hz");
  // A duty of 50% equals the value tested, so it passes on other waves as well.
  if (layer.Duty != 0.5 && shape != Wave::Square) Fail(line, "duty is for square waves");
  // Unless told, a tone without a decay holds, and anything that decays dies away.
  if (!sustainGiven) layer.Sustain = layer.Tonal() && layer.DecayMs == 0 ? 1.0 : 0.0;
  if (!layer.Tonal() && layer.Sustain > 0) Fail(line, "only a tonal wave loops: noise and a pitch in Hz cannot sustain");
  // With no sustain and all three times zero the envelope would have no length.
  if (layer.Sustain == 0 && layer.AttackMs + layer.HoldMs + layer.DecayMs <= 0) {
    Fail(line, "a layer without sustain needs an attack, hold or decay to sound at all");
  }
  return layer;
}

struct Phrase {
  // One more than the instrument's index, as the module numbers samples from 1; 0 means none.
  int Sample = 0;  // the instrument of the notes that name none
  int Line = 0;
  std::vector<Step> Steps;
};

// What reading a score has gathered so far.
struct Reading {
  enum class Block { None, Instrument, Phrase, Pattern, Order };
  Score Song;
  std::map<std::string, Phrase> Phrases;
  Block Within = Block::None;
  // Points into Phrases. A std::map does not move its elements, so the pointer stays good while
  // other phrases are added.
  Phrase* Current = nullptr;
  // Kept apart from LoopOrder, because a mark before the first pattern gives position 0.
  bool LoopMarked = false;
  int Line = 0;
};

template <class Named>
int Find(const std::vector<Named>& all, const std::string& name) {  // -1 for none
  const auto found = std::find_if(all.begin(), all.end(), [&](const Named& n) { return n.Name == name; });
  return found == all.end() ? -1 : int(found - all.begin());
}

// One row of a phrase: a rest, note, instrument, volume and effect in any order, and a repeat count last.
Step ParseStep(Reading& reading, const std::string& text, int& repeat) {
  // Reads the words of a step in a loop and refuses a second one of each kind. `repeat` is written
  // only when a count is given, so the caller sets it to 1 beforehand.
  const int line = reading.Line;
  Words words(text, line);
  if (words.Done()) Fail(line, "an empty step between two |; write --- for a row that plays nothing");
  const std::string& first = words.Peek();
  // Only the first word may be a row of dashes or dots. Others may follow it, so `--- v20` changes
  // the volume without striking a note.
  if (first.find_first_not_of('-') == std::string::npos || first.find_first_not_of('.') == std::string::npos) {
    words.Take("");  // a rest
  }
  Step step;
  // Volume, `off` and the named effects all pass through here because a cell holds a single
  // effect. A negative Effect means none yet, as 0 is the arpeggio.
  auto setEffect = [&](int effect, int param) {
    if (step.Effect >= 0) Fail(line, "a step has room for one effect (a volume is one too)");
    step.Effect = effect;
    step.Param = param;
  };
  while (!words.Done()) {
    const std::string word = words.Take("");
    if (const int note = NoteIndex(word, line); note >= 0) {
      if (step.Note >= 0) Fail(line, "a step plays one note; " + word + " is a second");
      step.Note = note;
    } else if (const int sample = Find(reading.Song.Instruments, word) + 1; sample > 0) {
      if (step.Sample != 0) Fail(line, "a step plays one instrument; " + word + " is a second");
      step.Sample = sample;
    } else if (word == "off") {
      // A note is silenced by setting its volume to 0.
      setEffect(SetVolume, 0);
    } else if (IsCounted(word, 'v')) {
      setEffect(SetVolume, Words(word.substr(1), line).Whole("a volume", 0, MaxVolume));
    } else if (IsCounted(word, 'x')) {
      if (!words.Done()) Fail(line, "the repeat count " + word + " ends its step");
      repeat = Words(word.substr(1), line).Whole("a repeat count", 1, int(PatternRows));
    } else if (const EffectForm* form = FindEffect(word)) {
      const std::string meaning(form->Meaning);
      // This number must be taken before the second one is read below: `vib 4 6` packs them as 4
      // << 4 | 6 = 0x46.
      const int value = words.Whole(meaning, form->Low, form->High);
      setEffect(form->Effect, form->Arguments == 2 ? value << 4 | words.Whole(meaning, form->Low, form->High)
                                                   : form->Fixed | value << form->Shift);
    } else {
      Fail(line, Quoted(word) + " is no note, instrument, volume, effect or repeat count");
    }
  }
  // An instrument named in the step wins over the phrase's. If neither names one, the sample
  // number stays 0.
  if (step.Note >= 0 && step.Sample == 0) step.Sample = reading.Current->Sample;
  if (step.Note < 0 && step.Sample != 0) {
    // An instrument without a note, such as `kick`, sounds at its base note. Fixed then keeps
    // PatternLine from transposing it.
    step.Note = reading.Song.Instruments[size_t(step.Sample - 1)].BaseNote;  // a drum hit names no note
    step.Fixed = true;
  }
  return step;
}

void PhraseLine(Reading& reading, const std::string& text) {
  // Bars at the ends of a line frame it; only those between steps separate.
  std::string line = text.substr(0, text.find_last_not_of(" \t\r") + 1);
  // ReadSong passes on only lines that hold a word, so something is left after trimming and
  // front() is valid.
  line.erase(0, line.find_first_not_of(" \t"));
  if (line.front() == '|') line.erase(0, 1);
  if (!line.empty() && line.back() == '|') line.pop_back();
  // getline gives no piece after a final bar, so one is added. `C-2 ||` loses its framing bar and
  // still yields an empty second step, which ParseStep refuses.
  std::istringstream in(line + '|');
  for (std::string piece; std::getline(in, piece, '|');) {
    int repeat = 1;
    const Step step = ParseStep(reading, piece, repeat);
    // A repeated step is stored as that many rows, so the number of steps is the phrase's length
    // in rows.
    reading.Current->Steps.insert(reading.Current->Steps.end(), size_t(repeat), step);
  }
}

void InstrumentLine(Reading& reading, Words& words) {
  // The open block belongs to the instrument added last.
  Instrument& instrument = reading.Song.Instruments.back();
  const std::string key = words.Take("a setting");
  const auto wave = std::find(std::begin(WaveNames), std::end(WaveNames), key);
  if (wave != std::end(WaveNames)) {
    instrument.Layers.push_back(ParseLayer(words, Wave(wave - std::begin(WaveNames))));
  } else if (key == "volume") {
    instrument.Volume = words.Whole("the volume", 0, MaxVolume);
  } else if (key == "base") {
    // The highest cutoff below is worked out from the base note's rate, so changing the base later
    // would leave a limit that no longer fits.
    if (!instrument.Layers.empty() || instrument.LowpassHz > 0 || instrument.HighpassHz > 0) {
      Fail(reading.Line, "the base note comes first: it times the layers and bounds the filters");
    }
    instrument.BaseNote = NoteIndex(words.Take("the base note"), reading.Line);
    if (instrument.BaseNote < 0) Fail(reading.Line, "the base is a note from C-1 to B-3");
  } else if (key == "lowpass" || key == "highpass") {
    // A sample holds frequencies up to half the rate its base note plays it at.
    double& cutoff = key == "lowpass" ? instrument.LowpassHz : instrument.HighpassHz;
    // A cutoff that is given is at least 10, which is why a test for more than 0 tells whether
    // there is one.
    cutoff = words.Quantity("the " + key + " cutoff", "Hz", 10, std::floor(instrument.Rate() / 2));
  } else {
    Fail(reading.Line, "unknown " + Quoted(key) + " in an instrument (volume, base, lowpass, highpass, or a layer: "
                       "saw, square, triangle, sine, noise)");
  }
  // Words left over are an error, so a mistyped setting does not pass unnoticed.
  words.Finish();
}

void PatternLine(Reading& reading, Words& words) {
  const int line = reading.Line, channel = words.Whole("the channel", 1, Score::Channels);
  std::vector<Step>& track = reading.Song.Patterns.back().Tracks[size_t(channel - 1)];
  // An empty track stands for a channel not given yet. The loop below runs until the track has
  // steps, so a channel line cannot leave it empty.
  if (!track.empty()) Fail(line, "channel " + std::to_string(channel) + " is given twice");
  // Testing the track too sends a line with only a channel number into Take, which reports the
  // missing phrase.
  while (!words.Done() || track.empty()) {
    const std::string name = words.Take("the phrases the channel plays");
    const auto found = reading.Phrases.find(name);
    if (found == reading.Phrases.end()) {
      Fail(line, "unknown phrase " + Quoted(name) + " (phrases come before the patterns that play them)");
    }
    int transpose = 0;
    // The sign is required, as a bare number would be taken for the next phrase's name. The
    // transposition comes before the count: `riff +12 x2`.
    if (!words.Done() && (words.Peek()[0] == '+' || words.Peek()[0] == '-')) {
      transpose = words.Whole("a transposition in semitones", -35, 35);
    }
    for (int time = words.Repeat(int(PatternRows)); time > 0; --time) {
      // Each step is copied, so the phrase keeps its own notes and can be played elsewhere at
      // another pitch.
      for (Step step : found->second.Steps) {
        // Rests have no note to move, and drum hits keep theirs.
        if (step.Note >= 0 && !step.Fixed) {
          step.Note += transpose;
          if (step.Note < 0 || step.Note >= int(Periods.size())) {
            Fail(line, "moving " + Quoted(name) + " so far leaves C-1 to B-3");
          }
        }
        track.push_back(step);
      }
    }
  }
}

// Serves the `order` line and the indented lines that continue it, each adding to the end of the
// same list.
void OrderWords(Reading& reading, Words& words) {
  Score& song = reading.Song;
  while (!words.Done()) {
    const std::string word = words.Take("");
    if (word == "|:") {
      if (reading.LoopMarked) Fail(reading.Line, "the order has one |:, where it starts again");
      reading.LoopMarked = true;
      // The size so far is the position of the pattern that comes next: in `intro |: verse` it is
      // 1.
      song.LoopOrder = int(song.Order.size());
      continue;
    }
    const int pattern = Find(song.Patterns, word);
    if (pattern < 0) Fail(reading.Line, "unknown pattern " + Quoted(word) + " in the order");
    // `verse x2` puts the same index in the list twice.
    song.Order.insert(song.Order.end(), size_t(words.Repeat(int(OrderSlots))), pattern);
    if (song.Order.size() > OrderSlots) Fail(reading.Line, "the order has room for 128 patterns");
  }
}

// Title, tempo and speed take one line and leave Within at None, so an indented line under them is
// refused. The other keys open a block.
void StartBlock(Reading& reading, Words& words) {
  Score& song = reading.Song;
  const int line = reading.Line;
  const std::string key = words.Take("");
  if (key == "title") {
    // The words are joined again with one blank each, so wider gaps in the score shrink.
    std::string title;
    while (!words.Done()) title += (title.empty() ? "" : " ") + words.Take("");
    if (title.size() > SongNameSize) Fail(line, "the title has room for 20 characters");
    // Bytes above 7Eh are caught whether char is signed or not: they are either negative or
    // greater than `~`.
    if (std::any_of(title.begin(), title.end(), [](char c) { return c < ' ' || c > '~'; })) {
      Fail(line, "the title is plain ASCII");
    }
    song.Title = title;
  } else if (key == "tempo") {
    song.Tempo = words.Whole("the tempo", 32, 255);
  } else if (key == "speed") {
    song.Speed = words.Whole("the speed", 1, 31);
  } else if (key == "instrument") {
    if (song.Instruments.size() == SampleSlots) Fail(line, "a module has room for 31 instruments");
    const std::string name = TakeName(words, "an instrument");
    if (Find(song.Instruments, name) >= 0) Fail(line, Quoted(name) + " is defined twice");
    if (name.size() > SampleNameSize) Fail(line, "an instrument's name has room for 22 characters");
    // Adding an instrument may move the others, so phrases and steps refer to them by number and
    // not by pointer.
    song.Instruments.emplace_back().Name = name;
    song.Instruments.back().Line = line;
    reading.Within = Reading::Block::Instrument;
  } else if (key == "phrase") {
    const std::string name = TakeName(words, "a phrase");
    if (reading.Phrases.count(name)) Fail(line, Quoted(name) + " is defined twice");
    reading.Current = &reading.Phrases[name];
    reading.Current->Line = line;
    reading.Within = Reading::Block::Phrase;
    if (!words.Done()) {
      const std::string instrument = words.Take("");
      // Find gives -1 for an unknown name, which the + 1 turns into 0, the mark for none.
      reading.Current->Sample = Find(song.Instruments, instrument) + 1;
      if (reading.Current->Sample == 0) Fail(line, Quoted(instrument) + " is no instrument for the phrase to play");
    }
  } else if (key == "pattern") {
    const std::string name = TakeName(words, "a pattern");
    if (Find(song.Patterns, name) >= 0) Fail(line, Quoted(name) + " is defined twice");
    song.Patterns.emplace_back().Name = name;
    song.Patterns.back().Line = line;
    reading.Within = Reading::Block::Pattern;
  } else if (key == "order") {
    // Lines count from 1, so a nonzero OrderLine also shows that an order has been given.
    if (song.OrderLine) Fail(line, "the order is given twice; continue it on indented lines");
    song.OrderLine = line;
    reading.Within = Reading::Block::Order;
    OrderWords(reading, words);
  } else {
    Fail(line, "unknown " + Quoted(key) + " (title, tempo, speed, instrument, phrase, pattern and order start a "
               "line; the lines under them are indented)");
  }
  words.Finish();
}

// Makes the checks that need a whole block. ReadSong calls it before each unindented line and once
// after the last line, so every block passes through here.
void CloseBlock(Reading& reading) {
  const Score& song = reading.Song;
  if (reading.Within == Reading::Block::Instrument && song.Instruments.back().Layers.empty()) {
    Fail(song.Instruments.back().Line, "instrument " + Quoted(song.Instruments.back().Name) + " has no wave");
  }
  if (reading.Within == Reading::Block::Phrase && reading.Current->Steps.empty()) {
    Fail(reading.Current->Line, "the phrase has no steps");
  }
  if (reading.Within == Reading::Block::Pattern) {
    const Pattern& pattern = song.Patterns.back();
    size_t rows = 0;
    for (size_t c = 0; c < pattern.Tracks.size(); ++c) {
      const size_t length = pattern.Tracks[c].size();
      // Channels that were not given have length 0 and are passed over; they stay silent.
      if (rows != 0 && length != 0 && length != rows) {
        Fail(pattern.Line, "channel " + std::to_string(c + 1) + " runs " + std::to_string(length) + " rows, the one "
                           "before it " + std::to_string(rows) + "; all channels of a pattern run as long");
      }
      rows = std::max(rows, length);
    }
    if (rows == 0) Fail(pattern.Line, "the pattern plays no channel");
    // Longer patterns are refused, while shorter ones are ended early by an effect that
    // PlayedPatterns adds.
    if (rows > PatternRows) Fail(pattern.Line, "the pattern runs " + std::to_string(rows) + " rows of the 64 it holds");
  }
  reading.Within = Reading::Block::None;
}

Score ReadSong(const std::string& text) {
  Reading reading;
  std::istringstream in(text);
  for (std::string raw; std::getline(in, raw);) {
    // Everything from a semicolon on is a comment. Without one, find gives npos and substr keeps
    // the whole line.
    const std::string content = raw.substr(0, raw.find(';'));
    // The count goes up for blank and comment lines as well, so messages name the line as an
    // editor shows it.
    Words words(content, ++reading.Line);
    // Skipping here leaves the open block open, so blank lines may stand inside one. It also means
    // content[0] exists below.
    if (words.Done()) continue;
    using Block = Reading::Block;
    if (content[0] != ' ' && content[0] != '\t') {
      CloseBlock(reading);
      StartBlock(reading, words);
    } else if (reading.Within == Block::Instrument) {
      InstrumentLine(reading, words);
    } else if (reading.Within == Block::Phrase) {
      PhraseLine(reading, content);
    } else if (reading.Within == Block::Pattern) {
      PatternLine(reading, words);
    } else if (reading.Within == Block::Order) {
      OrderWords(reading, words);
    } else {
      Fail(reading.Line, "an indented line belongs under an instrument, phrase, pattern or order");
    }
  }
  // The last block has no unindented line after it to close it.
  CloseBlock(reading);
  Score& song = reading.Song;
  if (song.Order.empty()) Fail(reading.Line, "the score has no order: name the patterns to play");
  // A mark at the very end would restart the song past its last order.
  if (song.LoopOrder == int(song.Order.size())) Fail(song.OrderLine, "|: comes before a pattern");
  // `song` is a reference to a member, so without the move the return would copy the whole score.
  return std::move(song);
}

// Puts an effect on a row in the first channel, from the last, that has none there.
void PlaceEffect(Pattern& pattern, size_t row, int effect, int param, const std::string& what) {
  // The index is tested before it is lowered, so the loop ends after channel 0 without wrapping
  // round.
  for (size_t c = pattern.Tracks.size(); c-- > 0;) {
    std::vector<Step>& track = pattern.Tracks[c];
    // A silent or shorter channel is filled up with rests, which makes room for the effect.
    if (track.size() <= row) track.resize(row + 1);
    if (track[row].Effect < 0) {
      track[row].Effect = effect;
      track[row].Param = param;
      return;
    }
  }
  Fail(pattern.Line, "pattern " + Quoted(pattern.Name) + " has an effect in every channel on " + what);
}

void PutText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text, size_t size) {
  // Longer text is cut at `size`. The rest of a shorter field keeps the zeros the buffer was made
  // with.
  std::copy_n(text.begin(), std::min(text.size(), size), bytes.begin() + std::ptrdiff_t(offset));
}

void PutWord(std::vector<uint8_t>& bytes, size_t offset, size_t value) {  // big-endian
  bytes[offset] = uint8_t(value >> 8);
  bytes[offset + 1] = uint8_t(value & 0xFF);
}

// The sample number is split over two bytes. Sample 12h with period 1ACh, effect Ch and parameter
// 20h gives 11 AC 2C 20. A missing note or effect is written as zeros.
void PutCell(uint8_t* cell, const Step& step) {
  const int period = step.Note >= 0 ? Periods[size_t(step.Note)] : 0;
  cell[0] = uint8_t((step.Sample & 0xF0) | (period >> 8));
  cell[1] = uint8_t(period & 0xFF);
  cell[2] = uint8_t((step.Sample & 0x0F) << 4 | (step.Effect >= 0 ? step.Effect : 0));
  cell[3] = uint8_t(step.Effect >= 0 ? step.Param : 0);
}

// The patterns as the order first plays them, with the effects the module needs added: an early
// end for a short pattern, and the song's speed and tempo where it starts.
std::vector<Pattern> PlayedPatterns(const Score& score, std::vector<int>& numbers) {
  // WriteModule can be handed a score that did not come from ReadSong, and played[0] below needs
  // at least one pattern.
  if (score.Order.empty()) Fail(score.OrderLine, "the order plays no pattern");
  std::vector<Pattern> played;
  // Maps a pattern's index in the score to its number in the module, with -1 for one not met yet.
  // An order of 2, 0, 2 gives pattern 2 the number 0 and pattern 0 the number 1.
  numbers.assign(score.Patterns.size(), -1);
  for (int p : score.Order) {
    if (numbers[size_t(p)] >= 0) continue;
    numbers[size_t(p)] = int(played.size());
    // A copy, so the effects added below do not get into the caller's score.
    played.push_back(score.Patterns[size_t(p)]);
    size_t rows = 0;
    for (const auto& track : played.back().Tracks) rows = std::max(rows, track.size());
    // A pattern of 16 rows gets the break on row 15, counted from 0. It needs a channel without an
    // effect on that row.
    if (rows < PatternRows) PlaceEffect(played.back(), rows - 1, PatternBreak, 0, "its last row, where it ends early");
  }
  if (played.size() > MaxPatterns) Fail(score.OrderLine, "the order plays more than 64 patterns");
  // Speed and tempo each take an effect of their own, so a song that changes both needs two free
  // channels on the first row. Values equal to the starting ones need none.
  if (score.Speed != Score::StartSpeed) PlaceEffect(played[0], 0, SetSpeed, score.Speed, "its first row, the speed's");
  if (score.Tempo != Score::StartTempo) PlaceEffect(played[0], 0, SetSpeed, score.Tempo, "its first row, the tempo's");
  return played;
}

std::vector<uint8_t> BuildModule(const Score& score) {
  std::vector<int> numbers;
  const std::vector<Pattern> played = PlayedPatterns(score, numbers);
  // Starts as zeros, which is what unused names, order slots and cells are meant to hold.
  std::vector<uint8_t> bytes(HeaderSize + played.size() * PatternSize, 0);
  PutText(bytes, 0, score.Title, SongNameSize);
  std::vector<SampleData> samples;
  // All 31 headers are written, since the format has a fixed number of them; those without an
  // instrument get length 0 and volume 0.
  for (size_t slot = 0; slot < SampleSlots; ++slot) {
    // For slot 0 this is 20 + 22 = 42, so the name lies in the 22 bytes before it.
    const size_t at = SongNameSize + slot * SampleHeaderSize + SampleNameSize;  // after the sample's name
    const Instrument* instrument = slot < score.Instruments.size() ? &score.Instruments[slot] : nullptr;
    // The reference is good only until the next emplace_back, which may move the samples. The
    // second argument differs from slot to slot and depends on nothing else.
    const SampleData& sample =
        samples.emplace_back(instrument ? Synthesize(*instrument, 0x2545F491u * uint32_t(slot + 1)) : SampleData{});
    if (instrument) PutText(bytes, at - SampleNameSize, instrument->Name, SampleNameSize);
    // Lengths and loop positions are counted in words of two bytes, hence the halving. The
    // finetune at `at + 2` stays 0.
    PutWord(bytes, at, sample.Bytes.size() / 2);
    bytes[at + 3] = uint8_t(instrument ? instrument->Volume : 0);
    PutWord(bytes, at + 4, sample.LoopStart / 2);
    PutWord(bytes, at + 6, std::max<size_t>(sample.LoopLength / 2, 1));  // a loop of one word means none
  }
  // OrderWords allows at most 128 entries, so the count fits a byte.
  bytes[SongLengthOffset] = uint8_t(score.Order.size());
  bytes[RestartOffset] = uint8_t(score.LoopOrder);
  // The order holds indices of the score's patterns, which must be changed to the numbers they
  // have in the module.
  for (size_t i = 0; i < score.Order.size(); ++i) bytes[OrderTableOffset + i] = uint8_t(numbers[size_t(score.Order[i])]);
  PutText(bytes, TagOffset, "M.K.", 4);
  for (size_t p = 0; p < played.size(); ++p) {
    for (size_t c = 0; c < played[p].Tracks.size(); ++c) {
      const std::vector<Step>& track = played[p].Tracks[c];
      for (size_t row = 0; row < track.size(); ++row) {
        // Cells run across the channels before going down a row: row 1 of the third channel in the
        // first pattern is at 1084 + (1 * 4 + 2) * 4 = 1108.
        PutCell(&bytes[HeaderSize + p * PatternSize + (row * Score::Channels + c) * CellSize], track[row]);
      }
    }
  }
  // The headers hold no offsets, so the data must follow in slot order for a player to find each
  // sample by adding up the lengths.
  for (const SampleData& sample : samples) bytes.insert(bytes.end(), sample.Bytes.begin(), sample.Bytes.end());
  return bytes;
}

// Runs `work` and turns a ScoreError into `error` and false. Other exceptions, such as running out
// of memory, pass through.
template <class Work>
bool Reporting(std::string& error, Work work) {
  try {
    work();
    return true;
  } catch (const ScoreError& failure) {
    error = "line " + std::to_string(failure.Line) + ": " + failure.What;
    return false;
  }
}

}  // namespace

// The score is assigned only once ReadSong has returned, so a failed reading leaves the caller's
// as it was.
bool ReadScore(const std::string& text, Score& score, std::string& error) {
  return Reporting(error, [&] { score = ReadSong(text); });
}

// As with ReadScore, `module` keeps its old bytes on failure.
bool WriteModule(const Score& score, std::vector<uint8_t>& module, std::string& error) {
  return Reporting(error, [&] { module = BuildModule(score); });
}

// A score that cannot be read stops here, and `error` keeps the message from the reading.
bool ComposeModule(const std::string& scoreText, std::vector<uint8_t>& module, std::string& error) {
  Score score;
  return ReadScore(scoreText, score, error) && WriteModule(score, module, error);
}
