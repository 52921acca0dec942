// The program's strings: a length byte and a fixed capacity per variable. Assigning a longer
// text keeps its first `Capacity` characters, as the original strings did.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

template <int Capacity>
class ShortString {
  static_assert(Capacity >= 1 && Capacity <= 255, "a length byte holds at most 255");

 public:
  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: assignment is the point

  ShortString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }

  void Assign(std::string_view text) {
    length_ = static_cast<uint8_t>(std::min<size_t>(text.size(), Capacity));
    std::copy_n(text.data(), length_, chars_.begin());
  }

  int Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  std::string_view View() const { return {chars_.data(), length_}; }
  operator std::string_view() const { return View(); }  // NOLINT: used where text is expected

  // Characters counted from 1, as the program counts them.
  char& At(int position) { return chars_[position - 1]; }
  char At(int position) const { return chars_[position - 1]; }

  void Append(char c) {
    if (length_ < Capacity) chars_[length_++] = c;
  }
  void Append(std::string_view text) {
    for (char c : text) Append(c);
  }
  void Truncate(int length) {  // keeps the first `length` characters, none when below 0
    if (length < 0) length = 0;
    if (length < length_) length_ = static_cast<uint8_t>(length);
  }
  // Removes `count` characters from `position` (from 1) on, as many of them as there are: the
  // same as deleting at `position` `count` times.
  void Delete(int position, int count = 1) {
    if (position < 1 || position > length_ || count < 1) return;
    count = std::min(count, length_ - position + 1);
    std::copy(chars_.begin() + position - 1 + count, chars_.begin() + length_, chars_.begin() + position - 1);
    length_ = static_cast<uint8_t>(length_ - count);
  }
  void Insert(int position, char c) {  // before `position`; dropped when full
    if (length_ >= Capacity || position < 1 || position > length_ + 1) return;
    std::copy_backward(chars_.begin() + position - 1, chars_.begin() + length_,
                       chars_.begin() + length_ + 1);
    chars_[position - 1] = c;
    ++length_;
  }

  friend bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }

 private:
  uint8_t length_ = 0;
  std::array<char, Capacity> chars_{};
};
