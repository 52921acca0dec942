#include "issuelib/AnsiEncoder.h"

#include <array>
#include <string_view>

#include "viewers/Records.h"

namespace {

// Plain colours, then the display cleared: whatever an earlier show left, and the show's
// loading line, go, and the cursor is at home.
constexpr std::string_view ScreenStart = "\x1b[0m\x1b[2J";
constexpr std::string_view CursorUp = "\x1b[A";
constexpr std::string_view EraseToLineEnd = "\x1b[K";
constexpr uint8_t BlinkBit = 0x80;
constexpr uint8_t IntensityBit = 0x08;
// The interpreter's colour numbers for each of the PC's eight: red-green-blue from bit 0.
constexpr std::array<int, 8> AnsiColourOf = {0, 4, 2, 6, 1, 5, 3, 7};
// Up to this many clear cells are cheaper written as blanks than stepped over (ESC[nC).
constexpr int BlanksOverStep = 2;
constexpr char Escape = 0x1B;
constexpr char FormFeed = 0x0C;

uint8_t CellChar(const TextScreen& screen, int x, int y) { return screen[size_t(((y - 1) * TextColumns + x - 1) * 2)]; }
uint8_t CellAttribute(const TextScreen& screen, int x, int y) {
  return screen[size_t(((y - 1) * TextColumns + x - 1) * 2 + 1)];
}
// A cell as the cleared display leaves it.
bool IsClear(const TextScreen& screen, int x, int y) {
  return CellChar(screen, x, y) == ' ' && CellAttribute(screen, x, y) == StartAttribute;
}

std::string Sequence(int n, char final) { return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final; }

class Encoder {
 public:
  explicit Encoder(const TextScreen& screen) : screen_(screen) {}

  std::vector<std::string> Lines() {
    slot_ = ScreenStart;
    for (int y = 1; y <= TextRows; ++y) {
      for (int x = 1; x <= TextColumns; ++x) {
        if (!IsClear(screen_, x, y)) Put(x, y);
      }
    }
    if (!slot_.empty()) CloseSlot();
    return std::move(lines_);
  }

 private:
  // The interpreter's colour state as the lines have left it. After the first reset the
  // intensity bit always follows the bold flag: a foreground colour clears it unless bold.
  struct Colours {
    uint8_t Attribute = StartAttribute;
    bool Bold = false;
  };

  // The rendition that takes `colours` to `target`. Bold is undone only by a reset; blink by
  // a reset or a background colour, which the interpreter sets without the blink bit.
  static std::string Rendition(Colours& colours, uint8_t target) {
    if (colours.Attribute == target) return {};
    std::string params;
    auto add = [&](int value) { params += (params.empty() ? "" : ";") + std::to_string(value); };
    const bool needBold = target & IntensityBit, needBlink = target & BlinkBit;
    if (colours.Bold && !needBold) {
      add(0);
      colours = Colours{};
    }
    bool blink = colours.Attribute & BlinkBit;
    if (needBold && !colours.Bold) add(1);
    if ((target & 0x07) != (colours.Attribute & 0x07)) add(30 + AnsiColourOf[target & 0x07]);
    if ((target & 0x70) != (colours.Attribute & 0x70) || (blink && !needBlink)) {
      add(40 + AnsiColourOf[(target >> 4) & 0x07]);
      blink = false;
    }
    if (needBlink && !blink) add(5);
    colours = Colours{target, needBold};
    return "\x1b[" + params + "m";
  }

  // Glyphs that would start a sequence or a form feed are written out of a broken one.
  static std::string Glyph(uint8_t c) {
    if (c == uint8_t(Escape) || c == uint8_t(FormFeed)) return std::string{Escape, char(c)};
    return std::string(1, char(c));
  }

  std::string Move(int x, int y) const {
    if (x == column_ && y == row_) return {};
    if (y == row_ && x > column_ && x - column_ <= BlanksOverStep && colours_.Attribute == StartAttribute) {
      bool clear = true;
      for (int c = column_; c < x; ++c) clear &= IsClear(screen_, c, y);
      if (clear) return std::string(size_t(x - column_), ' ');
    }
    std::string relative;
    if (y != row_) relative += Sequence(std::abs(y - row_), y > row_ ? 'B' : 'A');
    if (x != column_) relative += Sequence(std::abs(x - column_), x > column_ ? 'C' : 'D');
    const std::string absolute =
        "\x1b[" + (y == 1 && x == 1 ? std::string() : std::to_string(y) + (x == 1 ? "" : ";" + std::to_string(x))) + "H";
    return absolute.size() < relative.size() ? absolute : relative;
  }

  // The show's line end moves to the next row's start; on the last row it would scroll, so
  // a line that ends there first goes up a row.
  void CloseSlot() {
    if (row_ == TextRows) {
      slot_ += CursorUp;
      --row_;
    }
    lines_.push_back(std::move(slot_));
    slot_.clear();
    column_ = 1;
    ++row_;
  }

  void Put(int x, int y) {
    if (y > row_ && !slot_.empty()) CloseSlot();
    // The bottom right cell is reached by an erase: a character there would scroll.
    const bool corner = x == TextColumns && y == TextRows;
    for (;;) {
      Colours colours = colours_;
      const std::string step = Move(x, y) + Rendition(colours, CellAttribute(screen_, x, y)) +
                               (corner ? std::string(EraseToLineEnd) : Glyph(CellChar(screen_, x, y)));
      const bool wraps = x == TextColumns && !corner;
      const size_t reserve = y + int(wraps) == TextRows ? CursorUp.size() : 0;
      if (slot_.size() + step.size() + reserve <= size_t(LineCapacity)) {
        slot_ += step;
        colours_ = colours;
        column_ = wraps ? 1 : corner ? x : x + 1;
        row_ = y + int(wraps);
        return;
      }
      CloseSlot();
    }
  }

  const TextScreen& screen_;
  std::vector<std::string> lines_;
  std::string slot_;
  Colours colours_;
  int column_ = 1, row_ = 1;
};

}  // namespace

std::vector<std::string> EncodeScreen(const TextScreen& screen) { return Encoder(screen).Lines(); }
