/*
 * Collects warnings, as plain sentences, about what an issue's article texts, screens and module
 * will do when read or played. Records come from an archive one at a time, are turned into lines
 * of code page 437 and go through the width and control character checks; the module goes through
 * the length and channel checks. The inner functions number lines from 1 and know nothing of
 * files, and the outermost one puts the file name and record number in front. Input that cannot be
 * opened, read or loaded adds no warning here, and its error text is dropped.
 */
#include "issuelib/IssueWarnings.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ansi/Ansi.h"
#include "issuelib/AnsiImport.h"
#include "issuelib/InputFile.h"
#include "issuelib/IssueLimits.h"
#include "music/ModulePlayer.h"
#include "pc/Platform.h"
#include "shell/Shell.h"
#include "texttables/Cp437.h"


namespace {

// Each whole record of the archive, found as the reader finds it (as written, else in any
// case) and read one at a time, as check reads it. Nothing when it is not a regular file of an
// archive's size: check reports that as a fault of its own.
template <typename Each>
void ForEachRecord(const std::string& directory, Links links, const std::string& name, Each each) {
  const std::string path = FindIssueFile(directory, name);
  InputFile file;
  std::string error;
  // The size limit is given to Open, so the loop below relies on it for its bound.
  if (path.empty() || !file.Open(path, links, ContentArchiveBound.MaxBytes, ContentArchiveBound.What, error)) return;
  std::vector<uint8_t> bytes(ContentRecordSize);
  // The division drops a partial record at the end, so an archive of two and a half records gives
  // records 0 and 1.
  for (size_t r = 0; r < size_t(file.Size()) / ContentRecordSize; ++r) {
    // A failed read ends the walk quietly; the records already handed to the callback keep their
    // warnings.
    if (!file.Read(bytes.data(), bytes.size(), error)) return;
    ContentRecord record;
    DecodeContentRecord(std::span<const uint8_t, ContentRecordSize>(bytes.data(), ContentRecordSize), record);
    // The record lives only for this turn of the loop, so a callback must copy what it wants to
    // keep.
    each(r, record);
  }
}

// What each character the reader acts on does instead of showing.
struct ActedOn {
  char Code;
  const char* Name;
  // Follows the position in the sentence, so it begins with a verb and has no full stop.
  const char* Does;
  bool ScreenOnly;  // the ANSI interpreter's, not the console's
};
// The order here is the order of the clauses in a note, wherever the characters stand in the text.
constexpr ActedOn ActedOnCharacters[] = {
    {BellCharacter, "a bell", "sounds the speaker, and the reader takes no key until it ends", false},
    {BackspaceCharacter, "a backspace", "moves the cursor back a column", false},
    {LineFeedCharacter, "a line feed", "moves the cursor down a row", false},
    {AnsiFormFeedCharacter, "a form feed", "clears the screen but its last two rows", true},
    {CarriageReturnCharacter, "a carriage return", "moves the cursor to the start of the row", false},
};
// The bell's one row serves both articles and screens, which holds only while both use the same
// code.
static_assert(AnsiBellCharacter == BellCharacter);

}  // namespace

std::vector<std::string> ArticleWidthWarnings(const std::vector<std::string>& lines) {
  std::vector<std::string> warnings;
  for (size_t i = 0; i < lines.size(); ++i) {
    // One byte is one character in code page 437, so size() counts columns; UTF-8 lines would be
    // counted too long. 72 characters pass and 73 give a warning.
    if (lines[i].size() > size_t(LongestArticleLine)) {
      warnings.push_back("line " + std::to_string(i + 1) + " has " + std::to_string(lines[i].size()) +
                         " characters; the article reader's window is " + std::to_string(ArticleTextWidth) +
                         " columns wide, and a line that fills it makes the console wrap: the line takes two "
                         "rows, pushing the lines below it down (a full view loses its top line); keep lines to " +
                         std::to_string(LongestArticleLine));
    }
  }
  return warnings;
}

// Makes one clause for each kind of character found, giving its first position and, when it occurs
// more than once, the total. A bell as the second and fifth characters gives "at character 2, 2 in
// all, sounds the speaker".
std::string ControlCharacterNote(std::string_view text, bool screen) {
  std::string note;
  for (const ActedOn& acted : ActedOnCharacters) {
    if (acted.ScreenOnly && !screen) continue;
    const size_t first = text.find(acted.Code);
    if (first == text.npos) continue;
    const auto count = std::count(text.begin(), text.end(), acted.Code);
    char code[8];
    // Going through uint8_t keeps the code to two digits even where char is signed and the value
    // is 80h or more.
    std::snprintf(code, sizeof code, "%02Xh", unsigned(uint8_t(acted.Code)));
    std::string glyph;
    AppendCp437AsUtf8(glyph, uint8_t(acted.Code));
    note += (note.empty() ? "" : "; ") + glyph + " (" + code + ", " + acted.Name + ") at character " +
            std::to_string(first + 1) + (count > 1 ? ", " + std::to_string(count) + " in all," : "") + " " + acted.Does;
  }
  // Callers take an empty note to mean nothing was found, so the closing words are added only
  // after this test.
  if (note.empty()) return note;
  return note + ": the " + (screen ? "ANSI show" : "reader") + " acts on these instead of showing their glyphs";
}

std::vector<std::string> ControlCharacterWarnings(const std::vector<std::string>& lines, bool screen) {
  std::vector<std::string> warnings;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (std::string note = ControlCharacterNote(lines[i], screen); !note.empty()) {
      warnings.push_back("line " + std::to_string(i + 1) + ": " + note);
    }
  }
  return warnings;
}

std::vector<std::string> RecordControlCharacterWarnings(const ContentRecord& record, bool screen) {
  std::vector<std::string> warnings;
  // Only the article reader's title and author are looked at; for a screen the lines alone count.
  if (!screen) {
    for (const auto& [what, text] : {std::pair{"the title", record.Title.View()}, {"the author", record.Author.View()}}) {
      if (std::string note = ControlCharacterNote(text, false); !note.empty()) warnings.push_back(std::string(what) + ": " + note);
    }
  }
  std::vector<std::string> lines;
  for (int i = 0; i < UsedLines(record); ++i) lines.emplace_back(record.Lines[size_t(i)].View());
  const std::vector<std::string> more = ControlCharacterWarnings(lines, screen);
  warnings.insert(warnings.end(), more.begin(), more.end());
  return warnings;
}

// Minutes are rounded to the nearest, so 754 seconds reads as 13 minutes. Infinity and NaN are
// sorted out first, since lround has no meaningful result for them.
std::string KeptMusicNote(double seconds, const std::string& kept) {
  const std::string minutes = std::to_string(KeptMusic.Seconds / 60);
  const std::string plays = std::isfinite(seconds) ? "the song plays " + std::to_string(std::lround(seconds / 60)) +
                                                         " minutes before it starts again"
                                                   : "the song's first pass never ends";
  // The verb follows the wording of `kept`: a name containing " and " takes "keep", any other
  // "keeps".
  return plays + "; " + kept + " keep" + (kept.find(" and ") == std::string::npos ? "s" : "") + " its first " + minutes +
         " minutes, as much as the music of a magazine needs";
}

std::vector<std::string> MusicWarnings(std::span<const uint8_t> module) {
  ModulePlayer player;
  if (player.Load(module) != ModulePlayer::Loaded) return {};
  std::vector<std::string> warnings;
  // Written as a negated comparison so that NaN warns as well as infinity; `seconds > limit` would
  // be false for NaN. Exactly 600 seconds gives no warning.
  if (const double seconds = player.DurationSeconds(); !(seconds <= KeptMusic.Seconds)) {
    warnings.push_back(KeptMusicNote(seconds, "extract's music.wav and web's stems"));
  }
  // With 40 channels, the first 31 get a stem each and channels 32 to 40 share the last; 32
  // channels give no warning.
  if (const int channels = player.ChannelCount(); channels > KeptMusic.Channels) {
    warnings.push_back("the module mixes " + std::to_string(channels) + " channels; web gives the first " +
                       std::to_string(KeptMusic.Channels - 1) + " a stem each and channels " +
                       std::to_string(KeptMusic.Channels) + " to " + std::to_string(channels) +
                       " one stem together, as the music of a magazine needs at most " +
                       std::to_string(KeptMusic.Channels));
  }
  return warnings;
}

std::vector<std::string> IssueWarnings(const std::string& directory, Links links) {
  std::vector<std::string> warnings;
  ForEachRecord(directory, links, std::string(ArticleFileName), [&](size_t r, const ContentRecord& record) {
    std::vector<std::string> lines;
    for (int i = 0; i < UsedLines(record); ++i) lines.emplace_back(record.Lines[size_t(i)].View());
    std::vector<std::string> found = ArticleWidthWarnings(lines);
    // Width warnings come first within a record, then those on control characters.
    for (const std::string& w : RecordControlCharacterWarnings(record, false)) found.push_back(w);
    for (const std::string& w : found) {
      warnings.push_back(std::string(ArticleFileName) + " record " + std::to_string(r) + ": " + w);
    }
  });
  ForEachRecord(directory, links, std::string(AnsiFileName), [&](size_t r, const ContentRecord& record) {
    std::vector<std::string> found = ScreenRecordNotes(record);
    for (const std::string& w : RecordControlCharacterWarnings(record, true)) found.push_back(w);
    for (const std::string& w : found) {
      warnings.push_back(std::string(AnsiFileName) + " record " + std::to_string(r) + ": " + w);
    }
  });
  // The music as check reads it; one it cannot read is a fault of check's own.
  std::string module, error;
  InputFile file;
  if (const std::string path = FindIssueFile(directory, std::string(ModuleFileName));
      !path.empty() && file.Open(path, links, ModuleBound.MaxBytes, ModuleBound.What, error) &&
      file.ReadRest(module, error)) {
    // The span only points into `module`, which must stay unchanged until the call returns.
    for (const std::string& w : MusicWarnings({reinterpret_cast<const uint8_t*>(module.data()), module.size()})) {
      warnings.push_back(std::string(ModuleFileName) + ": " + w);
    }
  }
  return warnings;
}
