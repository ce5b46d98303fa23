// The drawing surface of a window: a software canvas over 32-bit pixels.
//
// Every pixel is decided here, not by a graphics library, so a picture can be
// checked pixel for pixel without a display.
//
// Rasterisation rules:
//  - FillRect fills [Left, Right) x [Top, Bottom) with the brush colour.
//  - LineTo draws a 1-pixel solid line from the pen position to (x, y),
//    leaving out the end pixel, then moves the pen position there.
//    The line steps one pixel at a time along its major axis (the axis with
//    the larger extent; x when the extents are equal). At step k, counted
//    from 0 at the start point, the pixel is
//        major = start + k * sign(d_major)
//        minor = start + sign(d_minor) * floor((2 * k * |d_minor| + |d_major|) / (2 * |d_major|))
//    for k = 0 .. |d_major| - 1. This is Bresenham's line with its ties
//    rounded away from the start point.
//  - Coordinates are 64-bit and may lie far outside the surface; a line is
//    clipped to the surface analytically before it is walked, so it costs
//    only the pixels it draws, and the pixels inside are exactly those of the
//    unclipped line. Line ends are first clamped to +-2^62, which every
//    product of two 32-bit values fits in; beyond that the line drawn is the
//    one to the clamped end (and the pen still moves to the true one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/canvas/color.h"

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

struct TPoint64 {
  std::int64_t X = 0;
  std::int64_t Y = 0;
};

struct TPen {
  TColor Color = clBlack;
};

struct TBrush {
  TColor Color = clWhite;
};

class TCanvas {
 public:
  TCanvas();
  TCanvas(int width, int height);
  ~TCanvas();
  TCanvas(const TCanvas& other);
  TCanvas& operator=(const TCanvas& other);

  // Resizes the surface; its pixels are black until drawn.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  TPen Pen;
  TBrush Brush;

  void FillRect(const TRect& rect);
  void MoveTo(std::int64_t x, std::int64_t y);
  void LineTo(std::int64_t x, std::int64_t y);
  TPoint64 PenPos() const { return pen_pos_; }

  // The pixels, row by row, Width() per row, as 0xAARRGGBB.
  const std::uint32_t* Bits() const;
  std::uint32_t* Bits();
  TColor Pixel(int x, int y) const;

 private:
  // Drawing is recorded and carried out when the pixels are next read, band
  // of rows by band of rows, with the same result as drawing at once.
  struct TLineOp;
  struct TWalker;
  struct TOp {
    int Left, Top, Right, Bottom;  // a rectangle, or the rows a line touches
    TColor Color;
    int Line;  // index into lines_, or -1 for a rectangle
  };
  static constexpr std::size_t kMaxPendingOps = 1 << 16;
  static constexpr std::size_t kBandBytes = 1 << 19;

  void PushRect(int left, int top, int right, int bottom, TColor color);
  void DrawLineInBand(const TLineOp& line, int band_top, int band_bottom, TColor color) const;
  TWalker TopDownWalker(const TLineOp& line, TColor color) const;
  void Flush() const;

  int width_ = 0;
  int height_ = 0;
  TPoint64 pen_pos_;
  mutable std::vector<std::uint32_t> pixels_;
  mutable std::vector<TOp> ops_;
  mutable std::vector<TLineOp> lines_;
  mutable std::vector<TWalker> walkers_;
  mutable std::vector<std::size_t> covers_;
  mutable std::vector<std::size_t> row_cover_;
};
