/*
 * Checks that a shape set through SetCursorShape reaches the machine state unchanged, and which of
 * the shape constants count as a visible cursor.
 */
#include "screens/Cursor.h"

#include "support/MachineFixture.h"

namespace {

using CursorTest = MachineTest;

}  // namespace

TEST_F(CursorTest, SetCursorShapeHandsTheShapeToTheBiosAsItIs) {
  // The plain 0x1234 would show up a mask or filter on the value.
  for (uint16_t shape : {HiddenCursorShape, ViewerHiddenCursorShape, MonoTallCursorShape, uint16_t(0x1234)}) {
    SetCursorShape(shape);
    EXPECT_EQ(Machine().CursorShape, shape);
  }
}

TEST_F(CursorTest, OnlyTheHiddenShapesHideTheCursor) {
  EXPECT_FALSE(CursorVisible(HiddenCursorShape));
  EXPECT_FALSE(CursorVisible(ViewerHiddenCursorShape));
  for (uint16_t shape : {ColourNormalCursorShape, ColourTallCursorShape, MonoNormalCursorShape, MonoTallCursorShape}) {
    EXPECT_TRUE(CursorVisible(shape)) << std::hex << shape;
  }
}
