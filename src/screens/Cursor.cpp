#include "screens/Cursor.h"

#include "pc/Platform.h"

namespace {

constexpr uint16_t SetCursorTypeFunction = 0x0100;  // int 10h AX: AH = 01h

}  // namespace

void SetCursorShape(uint16_t shape) {
  Registers registers;
  registers.AX = SetCursorTypeFunction;
  registers.CX = shape;
  CallInterrupt(VideoInterrupt, registers);
}
