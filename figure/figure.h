// The figure: an open polyline whose vertices are kept in grid units, and its
// painting. The main window owns the one figure and calls these from its
// event handlers.
#pragma once

#include <cstdint>

#include "platform/canvas/canvas.h"

inline constexpr int MaxPoints = 100;

// Vertex slots counted from 1 to MaxPoints.
class TPointArray {
 public:
  std::int32_t& operator[](int i);
  std::int32_t operator[](int i) const;

 private:
  std::int32_t slots_[MaxPoints] = {};
};

struct TFigure {
  std::int32_t PointCount = 0;
  std::int32_t GridStep = 5;
  TPointArray PointX;
  TPointArray PointY;
};

// The window's outer size in pixels, frame and caption included: the grid is
// drawn out to it, beyond the client area, so it always reaches the edges.
struct TOuterSize {
  int Width = 0;
  int Height = 0;
};

// Empties the figure; the step stays.
void ResetFigure(TFigure& figure);

// Snaps the client pixel (x, y) to the grid and appends it as the next
// vertex. A figure that already holds MaxPoints vertices is left as it is and
// false is returned.
bool AddPoint(TFigure& figure, std::int32_t x, std::int32_t y);

// Replaces the grid step; the vertices keep their grid coordinates, so the
// figure rescales. A step of 0 is refused with an EConvertError and changes
// nothing.
void SetGridStep(TFigure& figure, std::int32_t value);

// Draws the whole client area: background (the canvas's brush), the red grid
// out to the outer size, then the black figure. Leaves the pen black.
void PaintFigure(TCanvas& canvas, const TFigure& figure, TOuterSize outer);
