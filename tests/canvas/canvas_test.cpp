#include "platform/canvas/canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr TColor kGrey = RGBColor(200, 200, 200);
constexpr TColor kBlue = RGBColor(0, 0, 255);

// A plain surface that draws each pixel at once, by the rule in canvas.h,
// stepping every pixel of the whole segment.
struct TReference {
  int W, H;
  std::vector<TColor> Px;
  TReference(int w, int h, TColor c) : W(w), H(h), Px(std::size_t(w) * std::size_t(h), c) {}

  void Plot(std::int64_t x, std::int64_t y, TColor c) {
    if (x >= 0 && y >= 0 && x < W && y < H) Px[std::size_t(y) * std::size_t(W) + std::size_t(x)] = c;
  }
  void Fill(TRect r, TColor c) {
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) Plot(x, y, c);
  }
  void Line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, TColor c) {
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool x_major = adx >= ady;
    const std::int64_t a = x_major ? adx : ady, b = x_major ? ady : adx;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    for (std::int64_t k = 0; k < a; ++k) {
      const std::int64_t minor = (2 * k * b + a) / (2 * a);
      if (x_major)
        Plot(x0 + sx * k, y0 + sy * minor, c);
      else
        Plot(x0 + sx * minor, y0 + sy * k, c);
    }
  }
};

std::string Diff(const TCanvas& canvas, const TReference& ref) {
  for (int y = 0; y < ref.H; ++y)
    for (int x = 0; x < ref.W; ++x)
      if (canvas.Pixel(x, y) != ref.Px[std::size_t(y) * std::size_t(ref.W) + std::size_t(x)])
        return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "";
}

TCanvas Filled(int w, int h, TColor c) {
  TCanvas canvas(w, h);
  canvas.Brush.Color = c;
  canvas.FillRect({0, 0, w, h});
  return canvas;
}

}  // namespace

TEST(Canvas, FillRectLeavesOutRightAndBottomEdgesAndClips) {
  TCanvas canvas = Filled(6, 5, kGrey);
  canvas.Brush.Color = kBlue;
  canvas.FillRect({1, 1, 3, 4});
  canvas.FillRect({4, -10, 100, 1});  // clipped to the top-right corner
  canvas.FillRect({3, 3, 2, 2});      // inverted: nothing
  TReference ref(6, 5, kGrey);
  ref.Fill({1, 1, 3, 4}, kBlue);
  ref.Fill({4, 0, 6, 1}, kBlue);
  EXPECT_EQ(Diff(canvas, ref), "");
}

TEST(Canvas, LineLeavesOutItsEndPixelAndMovesThePen) {
  TCanvas canvas = Filled(10, 10, kGrey);
  canvas.Pen.Color = clBlack;
  canvas.MoveTo(1, 2);
  canvas.LineTo(5, 2);
  EXPECT_EQ(canvas.PenPos().X, 5);
  EXPECT_EQ(canvas.PenPos().Y, 2);
  canvas.LineTo(5, 2);  // a point: only its end pixel, which is left out
  canvas.LineTo(5, 6);
  TReference ref(10, 10, kGrey);
  for (int x = 1; x <= 4; ++x) ref.Plot(x, 2, clBlack);
  for (int y = 2; y <= 5; ++y) ref.Plot(5, y, clBlack);
  EXPECT_EQ(Diff(canvas, ref), "");
  EXPECT_EQ(canvas.Pixel(5, 6), kGrey);
}

TEST(Canvas, DiagonalTiesFollowTheDocumentedRule) {
  // Slope 1/2: at k = 1 the exact minor offset is 0.5, which rounds away
  // from the start.
  TCanvas canvas = Filled(8, 4, kGrey);
  canvas.MoveTo(0, 0);
  canvas.LineTo(4, 2);
  EXPECT_EQ(canvas.Pixel(0, 0), clBlack);
  EXPECT_EQ(canvas.Pixel(1, 1), clBlack);
  EXPECT_EQ(canvas.Pixel(2, 1), clBlack);
  EXPECT_EQ(canvas.Pixel(3, 2), clBlack);
  EXPECT_EQ(canvas.Pixel(1, 0), kGrey);
  EXPECT_EQ(canvas.Pixel(4, 2), kGrey);
}

TEST(Canvas, EmptySurfacesAcceptEveryOperation) {
  for (auto [w, h] : {std::pair{0, 0}, {0, 7}, {7, 0}}) {
    TCanvas canvas(w, h);
    canvas.FillRect({-5, -5, 5, 5});
    canvas.MoveTo(-3, -3);
    canvas.LineTo(3, 3);
    EXPECT_EQ(canvas.Width(), w);
    EXPECT_EQ(canvas.Height(), h);
    canvas.Bits();
  }
}

TEST(Canvas, LinesFromFarOutsideDrawOnlyTheirVisiblePixels) {
  // Ends near the 64-bit range must neither hang nor wrap: the visible part
  // of each of these lines is computed without walking the rest.
  struct Case {
    std::int64_t x0, y0, x1, y1;
  };
  const std::int64_t big = std::int64_t(1) << 62;
  const Case cases[] = {
      {-big, 3, big, 3},          {4, -big, 4, big},         {-big, -big, big, big},
      {INT64_MIN, 0, INT64_MAX, 9}, {big, big, -big, -big + 7}, {0, 0, 6000000000, 3000000000},
  };
  for (const Case& c : cases) {
    TCanvas canvas = Filled(40, 30, kGrey);
    canvas.MoveTo(c.x0, c.y0);
    canvas.LineTo(c.x1, c.y1);
    int black = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) black += canvas.Pixel(x, y) == clBlack;
    EXPECT_LE(black, 40) << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
  }
  // The last one is the slope 1/2 from the origin: its visible pixels are
  // those of the same slope drawn small.
  TCanvas far = Filled(40, 30, kGrey);
  far.MoveTo(0, 0);
  far.LineTo(6000000000, 3000000000);
  TReference ref(40, 30, kGrey);
  ref.Line(0, 0, 200, 100, clBlack);
  EXPECT_EQ(Diff(far, ref), "");
}

// Random drawing on small and wide surfaces, with segments that start and
// end far outside, compared pixel for pixel with the reference. The wide
// surfaces are drawn in several bands, so band edges are covered too.
TEST(Canvas, RandomDrawingMatchesTheReferencePixelForPixel) {
  struct Surface {
    int w, h;
  };
  // The last two are several bands tall whatever the band size up to a few
  // megabytes, so lines are walked across band edges in both directions.
  const Surface surfaces[] = {{1, 1}, {2, 3}, {37, 23}, {23, 37}, {2000, 30}, {64, 300}, {1203, 700}, {13, 40000}};
  std::mt19937_64 rng(20261222);
  const TColor colours[] = {clBlack, clRed, kBlue, kGrey};
  for (const Surface s : surfaces) {
    for (int round = 0; round < 40; ++round) {
      TCanvas canvas = Filled(s.w, s.h, clWhite);
      TReference ref(s.w, s.h, clWhite);
      auto coord = [&](int extent) -> std::int64_t {
        switch (rng() % 4) {
          case 0: return std::int64_t(rng() % 4001) - 2000;  // far outside
          default: return std::int64_t(rng() % std::uint64_t(extent + 20)) - 10;
        }
      };
      std::int64_t px = coord(s.w), py = coord(s.h);
      canvas.MoveTo(px, py);
      for (int op = 0; op < 30; ++op) {
        const TColor c = colours[rng() % 4];
        if (rng() % 8 == 0) {
          const TRect r{int(coord(s.w)), int(coord(s.h)), int(coord(s.w)), int(coord(s.h))};
          canvas.Brush.Color = c;
          canvas.FillRect(r);
          ref.Fill({std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, s.w), std::min(r.Bottom, s.h)}, c);
          continue;
        }
        std::int64_t x = coord(s.w), y = coord(s.h);
        if (rng() % 4 == 0) x = px;  // vertical
        if (rng() % 4 == 0) y = py;  // horizontal
        canvas.Pen.Color = c;
        canvas.LineTo(x, y);
        ref.Line(px, py, x, y, c);
        px = x;
        py = y;
        if (rng() % 10 == 0) {  // a read in the middle of drawing
          ASSERT_EQ(Diff(canvas, ref), "") << s.w << "x" << s.h << " round " << round;
        }
      }
      ASSERT_EQ(Diff(canvas, ref), "") << s.w << "x" << s.h << " round " << round;
    }
  }
}

// Whatever the clip, a segment shows the same pixels: drawn on a large
// surface and on a window into it, the window's pixels agree.
TEST(Canvas, ClippingDoesNotMoveAnyPixel) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 300; ++round) {
    const std::int64_t x0 = std::int64_t(rng() % 601) - 300, y0 = std::int64_t(rng() % 601) - 300;
    const std::int64_t x1 = std::int64_t(rng() % 601) - 300, y1 = std::int64_t(rng() % 601) - 300;
    const int ox = int(rng() % 200) - 100, oy = int(rng() % 200) - 100;
    TCanvas whole = Filled(600, 600, clWhite);
    whole.MoveTo(x0 + 300, y0 + 300);
    whole.LineTo(x1 + 300, y1 + 300);
    TCanvas window = Filled(50, 40, clWhite);
    window.MoveTo(x0 - ox, y0 - oy);
    window.LineTo(x1 - ox, y1 - oy);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 50; ++x)
        ASSERT_EQ(window.Pixel(x, y), whole.Pixel(x + ox + 300, y + oy + 300)) << "round " << round;
  }
}

// What a paint does, over and over on one canvas: a fill, a grid of
// vertical then horizontal lines past the edges, a polyline, sometimes a read
// in between. Drawing is replayed in bands of rows, with shortcuts for rows
// that are alike or hidden; the result must still be the reference's.
TEST(Canvas, RepeatedGridPaintsMatchTheReference) {
  struct Surface {
    int w, h;
  };
  const Surface surfaces[] = {{2000, 40}, {300, 100}, {64, 300}, {9, 9}, {1201, 1100}};
  std::mt19937_64 rng(42);
  for (const Surface s : surfaces) {
    TCanvas canvas(s.w, s.h);
    TReference ref(s.w, s.h, clBlack);
    for (int round = 0; round < 12; ++round) {
      const int step = 1 + int(rng() % 7);
      const int ow = s.w + int(rng() % 20) - 5, oh = s.h + int(rng() % 20) - 5;
      const TColor grid = round % 3 == 0 ? kBlue : clRed;
      canvas.Brush.Color = kGrey;
      canvas.FillRect({0, 0, s.w, s.h});
      ref.Fill({0, 0, s.w, s.h}, kGrey);
      if (rng() % 3 == 0) {  // a partial fill first, sometimes
        const int top = int(rng() % std::uint64_t(s.h));
        canvas.FillRect({0, top, s.w, top + 3});
        ref.Fill({0, top, s.w, std::min(top + 3, s.h)}, kGrey);
      }
      canvas.Pen.Color = grid;
      for (int i = 1; i <= ow; ++i)
        if (i % step == 0) {
          canvas.MoveTo(i, 0);
          canvas.LineTo(i, oh);
          ref.Line(i, 0, i, oh, grid);
        }
      for (int i = 1; i <= oh; ++i)
        if (i % step == 0) {
          canvas.MoveTo(0, i);
          canvas.LineTo(ow, i);
          ref.Line(0, i, ow, i, grid);
        }
      canvas.Pen.Color = clBlack;
      std::int64_t px = std::int64_t(rng() % 100), py = std::int64_t(rng() % 100);
      canvas.MoveTo(px, py);
      for (int v = 0; v < 8; ++v) {
        const std::int64_t x = std::int64_t(rng() % std::uint64_t(s.w + 40)) - 20;
        const std::int64_t y = std::int64_t(rng() % std::uint64_t(s.h + 40)) - 20;
        canvas.LineTo(x, y);
        ref.Line(px, py, x, y, clBlack);
        px = x;
        py = y;
      }
      if (rng() % 2 == 0) {  // more drawing after the lines, before a read
        canvas.Pen.Color = kBlue;
        canvas.MoveTo(3, 0);
        canvas.LineTo(3, s.h);
        ref.Line(3, 0, 3, s.h, kBlue);
      }
      ASSERT_EQ(Diff(canvas, ref), "") << s.w << "x" << s.h << " round " << round << " step " << step;
    }
  }
}

// Lines far longer than the surface, at the scales where the walk's error
// term needs 64 or 128 bits, crossing a surface many bands tall: every pixel
// is checked against the rule in canvas.h evaluated for each column or row.
TEST(Canvas, LongLinesAcrossBandsFollowTheRule) {
  constexpr int kW = 700, kH = 2000;
  std::mt19937_64 rng(99);
  // Ends stay inside +-2^62, where coordinates are taken as they are.
  for (const std::int64_t scale : {std::int64_t(1) << 28, std::int64_t(3) << 31, std::int64_t(1) << 45,
                                   std::int64_t(1) << 57, std::int64_t(1) << 59}) {
    for (int round = 0; round < 6; ++round) {
      TCanvas canvas = Filled(kW, kH, clWhite);
      TReference ref(kW, kH, clWhite);
      for (const TColor colour : {clBlack, clRed}) {
        // Through a point of the surface, steep or shallow, either way.
        const std::int64_t px = std::int64_t(rng() % kW), py = std::int64_t(rng() % kH);
        const std::int64_t ux = std::int64_t(rng() % 9) - 4, uy = std::int64_t(rng() % 9) - 4;
        if (ux == 0 && uy == 0) continue;
        const std::int64_t x0 = px - ux * scale, y0 = py - uy * scale;
        const std::int64_t x1 = px + ux * (scale / 3), y1 = py + uy * (scale / 3);
        canvas.Pen.Color = colour;
        canvas.MoveTo(x0, y0);
        canvas.LineTo(x1, y1);

        const __int128 dx = __int128(x1) - x0, dy = __int128(y1) - y0;
        const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
        const __int128 a = x_major ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
        const __int128 b = x_major ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
        const int sa = (x_major ? dx : dy) > 0 ? 1 : -1;
        const int sb = (x_major ? dy : dx) >= 0 ? 1 : -1;
        const std::int64_t a0 = x_major ? x0 : y0, b0 = x_major ? y0 : x0;
        for (int m = 0; m < (x_major ? kW : kH); ++m) {
          const __int128 k = sa > 0 ? __int128(m) - a0 : __int128(a0) - m;
          if (k < 0 || k >= a) continue;
          const __int128 minor = b0 + sb * ((2 * k * b + a) / (2 * a));
          if (x_major)
            ref.Plot(m, std::int64_t(minor), colour);
          else
            ref.Plot(std::int64_t(minor), m, colour);
        }
      }
      ASSERT_EQ(Diff(canvas, ref), "") << "scale " << scale << " round " << round;
    }
  }
}

// A line whose pixel lands on the first column of a row is at the very start
// of that row's band, wherever the bands begin: lines meeting the left edge at
// every row, short and long, catch a walk that stops one pixel late or early
// at a band's edge.
TEST(Canvas, LinesMeetingTheLeftEdgeAtEveryRowMatchTheReference) {
  constexpr int kW = 40, kH = 12000;
  const std::int64_t far = (std::int64_t(1) << 30) + 7;
  for (const bool long_lines : {false, true}) {
    TCanvas canvas = Filled(kW, kH, clWhite);
    TReference ref(kW, kH, clWhite);
    for (int y = 0; y < kH; ++y) {
      if (long_lines) {
        const TColor colour = y % 2 ? clRed : kBlue;
        canvas.Pen.Color = colour;
        // From far away, at slope 1: the visible pixels are those with
        // x + row = y.
        canvas.MoveTo(far, y - far);
        canvas.LineTo(-far, y + far);
        for (int x = 0; x < kW; ++x) ref.Plot(x, y - x, colour);
        continue;
      }
      // Reaching the edge after k pixels, each k in its own colour, as all
      // four meet there.
      const TColor colours[] = {kBlue, clRed, kGrey, clBlack};
      for (int k = 8; k < 12; ++k) {
        canvas.Pen.Color = colours[k - 8];
        canvas.MoveTo(k, y - k);
        canvas.LineTo(-3, y + 3);
        ref.Line(k, y - k, -3, y + 3, colours[k - 8]);
      }
    }
    EXPECT_EQ(Diff(canvas, ref), "") << (long_lines ? "long lines" : "short lines");
  }
}

TEST(Canvas, ASizeThatCannotBeHeldLeavesTheCanvasWhole) {
  TCanvas canvas = Filled(4, 3, kBlue);
  EXPECT_ANY_THROW(canvas.SetSize(INT32_MAX, INT32_MAX));
  EXPECT_EQ(canvas.Width(), 4);
  EXPECT_EQ(canvas.Height(), 3);
  canvas.MoveTo(0, 1);
  canvas.LineTo(4, 1);
  EXPECT_EQ(canvas.Pixel(3, 1), clBlack);
  EXPECT_EQ(canvas.Pixel(3, 2), kBlue);
}
