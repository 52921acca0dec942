// The picture gallery and the intro, in the 320 x 200 mode with 256 colours.
#pragma once

#include <cstdint>

#include "vga/Vga.h"

constexpr int16_t GalleryFadeSteps = 25;
constexpr int16_t IntroFadeSteps = 100;
constexpr uint16_t IntroHoldMs = 1500;
constexpr uint8_t PicturePages = 2;

extern Palette TargetPalette;

void ShowPicture(uint8_t recordNumber);
void LoadPictureToScreen(uint8_t recordNumber);
void PlayIntro();
