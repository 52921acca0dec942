#include "shell/SettingsDialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "lineedit/LineEdit.h"
#include "music/Music.h"
#include "pc/Platform.h"
#include "screens/Colours.h"
#include "screens/Screens.h"
#include "screens/Settings.h"

namespace {

constexpr uint8_t BoxTop = 11, BoxLeft = 25, BoxWidth = 33, BoxHeight = 5;
constexpr int HintColumn = 27, HintRow = 12, LabelColumn = 27, LabelRow = 13;
constexpr uint8_t SpeedFieldWidth = 3, ColourFieldWidth = 2;
constexpr uint8_t Silent = 0, FullVolume = 255;

constexpr int MaxNumberLength = 5;
constexpr int MaxNumber = 32767;

// Only the line editor writes these.
uint8_t fieldCursor = 0;
ShortString<2> lastKey;

// Whether `text` is one decimal number: -? (digits (. digits*)? | after the minus also
// . digits) ([Ee] [+-]? digits)?
bool IsDecimalNumber(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    if (mantissa == 0 && !negative) return false;
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// The settings hold 8 bits: a number outside 0 to 255 is brought to the nearer end.
uint8_t ToSetting(int16_t value) { return uint8_t(std::clamp<int>(value, 0, 255)); }

void DrawValueDialog(std::string_view hint, std::string_view label) {
  SetForeground(DarkGrey);
  DrawDialogBox(BoxTop, BoxLeft, BoxWidth, BoxHeight);
  MoveCursor(HintColumn, HintRow);
  SetForeground(LightGrey);
  WriteText(hint);
  WriteLineEnd();
  MoveCursor(LabelColumn, LabelRow);
  SetForeground(Blue);
  WriteText(label);
  SetForeground(White);
}

void EditValue(ShortString<255>& text, uint8_t width) {
  EditField(text, fieldCursor, uint8_t(CursorColumn()), uint8_t(CursorRow()), width, lastKey);
}

}  // namespace

void ResetDialogFields() {
  fieldCursor = 0;
  lastKey = ShortString<2>();
}

int16_t ParseNumber(std::string_view text) {
  if (text.empty()) return 0;
  if (text[0] != '-' && !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
  if (text.size() > size_t(MaxNumberLength)) return 0;
  if (!IsDecimalNumber(text)) return 0;
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  if (value < -MaxNumber || value > MaxNumber) return 0;
  return int16_t(std::round(value));  // an exact half goes away from zero
}

void ToggleSound() {
  if (Settings.SoundOn != 0) {
    MusicSetVolumes(Silent, Silent, Silent, Silent);
    Settings.SoundOn = 0;
  } else {
    MusicSetVolumes(FullVolume, FullVolume, FullVolume, FullVolume);
    Settings.SoundOn = 1;
  }
}

void EditDisplaySpeed() {
  ShortString<255> text(std::to_string(Settings.DisplaySpeed));
  DrawValueDialog("0=Fastest, 255=Slowest        ", "ANSi Display Speed: ");
  EditValue(text, SpeedFieldWidth);
  // Text that is no number gives 0, the fastest speed; the dialog does not ask again.
  Settings.DisplaySpeed = ToSetting(ParseNumber(text));
  HideCursor();
}

void EditArticleTextColor() {
  ShortString<255> text(std::to_string(Settings.ArticleTextColor));
  do {
    DrawValueDialog(std::string(30, ' '), "Article Text Color: ");
    EditValue(text, ColourFieldWidth);
    // Colour 0 is not taken: the dialog comes back with the refused text in its field.
    Settings.ArticleTextColor = ToSetting(ParseNumber(text));
  } while (Settings.ArticleTextColor == 0);
  HideCursor();
}
