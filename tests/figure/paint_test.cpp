#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "figure/figure.h"

namespace {

constexpr TColor kFace = RGBColor(240, 240, 240);

// A client area of the default window (696 x 480 outside) unless told.
struct Painted {
  TCanvas Canvas;
  explicit Painted(const TFigure& figure, int cw = 680, int ch = 441, TOuterSize outer = {696, 480})
      : Canvas(cw, ch) {
    Canvas.Brush.Color = kFace;
    Canvas.Pen.Color = RGBColor(1, 2, 3);
    PaintFigure(Canvas, figure, outer);
  }
  TColor At(int x, int y) const { return Canvas.Pixel(x, y); }
};

// The grid a step gives: red at every positive multiple of its size.
bool OnGrid(int v, std::int64_t step) {
  const std::int64_t s = step < 0 ? -step : step;
  return v > 0 && v % s == 0;
}

std::string CheckGrid(const TCanvas& canvas, std::int64_t step,
                      const std::function<bool(int, int)>& black = nullptr) {
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) {
      TColor want = OnGrid(x, step) || OnGrid(y, step) ? clRed : kFace;
      if (black && black(x, y)) want = clBlack;
      if (canvas.Pixel(x, y) != want)
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is wrong";
    }
  return "";
}

TFigure WithStep(std::int32_t step) {
  TFigure figure;
  figure.GridStep = step;
  return figure;
}

}  // namespace

TEST(PaintFigure, GridFollowsTheStepsSizeAndNeverStandsAtZero) {
  for (std::int32_t step : {5, -5, 1, 7, 441, 680}) {
    const Painted p(WithStep(step));
    EXPECT_EQ(CheckGrid(p.Canvas, step), "") << "step " << step;
  }
}

TEST(PaintFigure, StepOneTurnsAllRedButTheOrigin) {
  const Painted p(WithStep(1));
  EXPECT_EQ(p.At(0, 0), kFace);
  EXPECT_EQ(p.At(1, 0), clRed);
  EXPECT_EQ(p.At(0, 1), clRed);
  EXPECT_EQ(p.At(679, 440), clRed);
}

TEST(PaintFigure, GridRunsToTheOuterSizeNotTheClientSize) {
  // Outer 696 x 480: the last lines at 695 and 480 are drawn (and clipped on
  // a client of that size), and a client larger than the outer size is
  // left without lines beyond it.
  const Painted full(WithStep(5), 696, 481);
  EXPECT_EQ(full.At(695, 10), clRed);
  EXPECT_EQ(full.At(12, 480), clRed);
  EXPECT_EQ(full.At(0, 480), clRed);
  const Painted wide(WithStep(5), 720, 500);
  EXPECT_EQ(wide.At(700, 3), kFace);
  EXPECT_EQ(wide.At(3, 485), kFace);
  EXPECT_EQ(wide.At(695, 3), clRed);
}

TEST(PaintFigure, StepLargerThanTheWindowDrawsNoGrid) {
  for (std::int32_t step : {697, -100000, INT_MAX, INT_MIN}) {
    const Painted p(WithStep(step));
    EXPECT_EQ(CheckGrid(p.Canvas, 1000000), "") << "step " << step;
  }
}

TEST(PaintFigure, NoBlackWithFewerThanTwoVertices) {
  TFigure figure;
  EXPECT_EQ(CheckGrid(Painted(figure).Canvas, 5), "");
  figure.PointX[1] = 10;  // slot 1 is used for the start even when empty
  figure.PointY[1] = 10;
  EXPECT_EQ(CheckGrid(Painted(figure).Canvas, 5), "");
  AddPoint(figure, 23, 41);
  EXPECT_EQ(CheckGrid(Painted(figure).Canvas, 5), "");
}

TEST(PaintFigure, FigureIsBlackOverTheGridWithoutItsEndPixel) {
  TFigure figure;
  AddPoint(figure, 23, 41);  // (4, 8), drawn at (20, 40)
  AddPoint(figure, 52, 44);  // (10, 8), drawn at (50, 40)
  AddPoint(figure, 50, 60);  // (10, 12), drawn at (50, 60)
  const Painted p(figure);
  EXPECT_EQ(CheckGrid(p.Canvas, 5,
                      [](int x, int y) { return (y == 40 && x >= 20 && x <= 50) || (x == 50 && y >= 40 && y < 60); }),
            "");
  EXPECT_EQ(p.At(50, 60), clRed);  // the last end pixel stays the grid's
}

TEST(PaintFigure, StepChangeRescalesAboutTheOrigin) {
  TFigure figure;
  AddPoint(figure, 20, 40);
  AddPoint(figure, 30, 40);
  SetGridStep(figure, 10);
  const Painted p(figure);
  EXPECT_EQ(CheckGrid(p.Canvas, 10, [](int x, int y) { return y == 80 && x >= 40 && x < 60; }), "");
}

TEST(PaintFigure, NegativeStepDrawsTheSameAsPositive) {
  TFigure figure;
  SetGridStep(figure, -5);
  AddPoint(figure, 23, 41);
  AddPoint(figure, 103, 41);
  const Painted p(figure);
  EXPECT_EQ(CheckGrid(p.Canvas, 5, [](int x, int y) { return y == 40 && x >= 20 && x < 100; }), "");
}

TEST(PaintFigure, HugeStepsDrawTheTrueSegmentClipped) {
  // 600 x 10000000 leaves 32 bits; wrapped, this segment would head up and
  // out of the window instead of down at slope 1/2.
  TFigure figure;
  SetGridStep(figure, 1);
  AddPoint(figure, 0, 0);
  AddPoint(figure, 600, 300);
  SetGridStep(figure, 10000000);
  const Painted p(figure);
  EXPECT_EQ(CheckGrid(p.Canvas, 10000000, [](int x, int y) { return y == (x + 1) / 2; }), "");

  // Extreme vertices and steps: no overflow, no endless walk.
  TFigure extreme;
  extreme.PointCount = 3;
  extreme.PointX[1] = INT_MIN;
  extreme.PointY[1] = INT_MIN;
  extreme.PointX[2] = INT_MAX;
  extreme.PointY[2] = INT_MAX;
  extreme.PointX[3] = INT_MIN;
  extreme.PointY[3] = INT_MAX;
  for (std::int32_t step : {INT_MIN, INT_MAX, -1, 1}) {
    extreme.GridStep = step;
    Painted big(extreme);
    EXPECT_EQ(big.Canvas.Pen.Color, clBlack);
  }
}

TEST(PaintFigure, EachPaintStartsAfreshAndLeavesThePenBlack) {
  TFigure figure;
  AddPoint(figure, 0, 0);
  AddPoint(figure, 100, 100);
  Painted p(figure);
  EXPECT_EQ(p.Canvas.Pen.Color, clBlack);
  ResetFigure(figure);
  SetGridStep(figure, 8);
  PaintFigure(p.Canvas, figure, {696, 480});
  EXPECT_EQ(CheckGrid(p.Canvas, 8), "");
  EXPECT_EQ(p.Canvas.Pen.Color, clBlack);
}

TEST(PaintFigure, StepZeroNeverDivides) {
  TFigure figure;
  AddPoint(figure, 50, 50);
  AddPoint(figure, 100, 50);
  figure.GridStep = 0;
  const Painted p(figure);
  EXPECT_EQ(CheckGrid(p.Canvas, 1000000), "");
}
