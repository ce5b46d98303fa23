// Colours as the canvas stores them: 0xAARRGGBB, always opaque.
#pragma once

#include <cstdint>

using TColor = std::uint32_t;

constexpr TColor RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | (TColor(r) << 16) | (TColor(g) << 8) | TColor(b);
}

inline constexpr TColor clBlack = RGBColor(0, 0, 0);
inline constexpr TColor clRed = RGBColor(255, 0, 0);
inline constexpr TColor clWhite = RGBColor(255, 255, 255);

// The system's button-face colour, the window background. The window
// platform sets it from the desktop's palette at start; until then it is the
// classic light grey.
inline TColor clBtnFace = RGBColor(240, 240, 240);
