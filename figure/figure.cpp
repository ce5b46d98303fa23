#include "figure/figure.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/runtime/exceptions.h"

std::int32_t& TPointArray::operator[](int i) {
  if (i < 1 || i > MaxPoints) throw std::out_of_range("vertex slot out of range");
  return slots_[i - 1];
}

std::int32_t TPointArray::operator[](int i) const {
  if (i < 1 || i > MaxPoints) throw std::out_of_range("vertex slot out of range");
  return slots_[i - 1];
}

void ResetFigure(TFigure& figure) { figure.PointCount = 0; }

namespace {

// Truncating division, as the grid snaps toward zero. Only INT_MIN / -1 does
// not fit; a press can never be there, but it saturates rather than wraps.
std::int32_t Snap(std::int32_t pixel, std::int32_t step) {
  const std::int64_t q = std::int64_t(pixel) / step;
  return std::int32_t(std::clamp<std::int64_t>(q, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

bool AddPoint(TFigure& figure, std::int32_t x, std::int32_t y) {
  if (figure.PointCount < 0 || figure.PointCount >= MaxPoints || figure.GridStep == 0) return false;
  const int slot = figure.PointCount + 1;
  figure.PointX[slot] = Snap(x, figure.GridStep);
  figure.PointY[slot] = Snap(y, figure.GridStep);
  figure.PointCount = slot;
  return true;
}

void SetGridStep(TFigure& figure, std::int32_t value) {
  // Every snap and every grid line divides by the step.
  if (value == 0) throw EConvertError("'0' is not a valid grid step");
  figure.GridStep = value;
}

void PaintFigure(TCanvas& canvas, const TFigure& figure, TOuterSize outer) {
  const int w = outer.Width;
  const int h = outer.Height;
  const std::int32_t step = figure.GridStep;

  canvas.FillRect({0, 0, canvas.Width(), canvas.Height()});

  // Lines at every positive multiple of the step's size, never at 0. They
  // run out to the outer size, so they always reach the client area's edges.
  canvas.Pen.Color = clRed;
  if (step != 0) {
    for (int i = 1; i <= w; ++i) {
      if (i % step == 0) {
        canvas.MoveTo(i, 0);
        canvas.LineTo(i, h);
      }
    }
    for (int i = 1; i <= h; ++i) {
      if (i % step == 0) {
        canvas.MoveTo(0, i);
        canvas.LineTo(w, i);
      }
    }
  }

  // Pixel positions are 64-bit: a vertex times a step may leave 32 bits.
  canvas.Pen.Color = clBlack;
  canvas.MoveTo(std::int64_t(figure.PointX[1]) * step, std::int64_t(figure.PointY[1]) * step);
  const int count = std::clamp(figure.PointCount, 0, MaxPoints);
  for (int i = 2; i <= count; ++i)
    canvas.LineTo(std::int64_t(figure.PointX[i]) * step, std::int64_t(figure.PointY[i]) * step);
}
