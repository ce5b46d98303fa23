// The canvas against a plain model of its pixels. Each input is a surface
// size and a run of fills, pen moves, lines, reads, resizes and copies, with
// coordinates from a few pixels around the surface out to the ends of the
// 64-bit range. The sanitizers catch any write outside the surface; after
// every read the model and the canvas must agree on every pixel.
//
// The model draws a line by the rule in canvas.h and nothing cleverer: a
// short line steps through every one of its pixels and keeps those on the
// surface; a long one is walked along the surface's own columns (or rows)
// and asks, for each, which pixel of the unclipped line falls in it. Neither
// clips anything analytically, which is what the canvas does.
//
// The canvas pins coordinates to +-2^62 before it draws (as far as a 32-bit
// vertex times a 32-bit step can reach), so a line with an end beyond that
// is not the exact line of its ends. For such a line the model only knows
// that each pixel either kept its colour or took the pen's.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/canvas/canvas.h"

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// The surfaces stay small so that an input runs in well under a millisecond,
// but one shape is wide and shallow, which spreads even a short surface over
// several of the canvas's bands of rows.
constexpr int kMaxSide = 48;
constexpr int kMaxWide = 2048;
constexpr int kMaxShallow = 24;
// Longest line the model steps through pixel by pixel.
constexpr i128 kMaxStepped = 1 << 14;

// GRIDSNAP_FUZZ_TRACE=1 prints every operation, for reading a crash input.
bool Tracing() {
  static const bool on = std::getenv("GRIDSNAP_FUZZ_TRACE") != nullptr;
  return on;
}

void Trace(const char* op, long long a, long long b, long long c = 0, long long d = 0) {
  if (Tracing()) std::fprintf(stderr, "%s %lld %lld %lld %lld\n", op, a, b, c, d);
}

[[noreturn]] void Fail(const char* what, long long a = 0, long long b = 0) {
  std::fprintf(stderr, "canvas: %s (%lld, %lld)\n", what, a, b);
  std::abort();
}

constexpr std::int64_t kExactLimit = std::int64_t(1) << 62;

bool Exact(std::int64_t v) { return v >= -kExactLimit && v <= kExactLimit; }

// The model's own branches are no news to the fuzzer, and instrumenting its
// per-pixel loops would cost most of the run.
#define GRIDSNAP_NO_COVERAGE __attribute__((no_sanitize("coverage")))

class TModel {
 public:
  GRIDSNAP_NO_COVERAGE void SetSize(int w, int h) {
    w_ = w;
    h_ = h;
    px_.assign(std::size_t(w) * std::size_t(h), TPixel{});
  }

  // Every pixel may now also be the pen colour.
  GRIDSNAP_NO_COVERAGE void MaybeLine(TColor c) {
    for (TPixel& p : px_) {
      if (p.Any || p.Value == c || (p.HasAlt && p.Alt == c)) continue;
      if (p.HasAlt) {
        p.Any = true;
      } else {
        p.HasAlt = true;
        p.Alt = c;
      }
    }
  }

  GRIDSNAP_NO_COVERAGE void Fill(const TRect& r, TColor c) {
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, h_); ++y)
      for (int x = std::max(r.Left, 0); x < std::min(r.Right, w_); ++x) Plot(x, y, c);
  }

  GRIDSNAP_NO_COVERAGE void Line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, TColor c) {
    const i128 dx = i128(x1) - x0, dy = i128(y1) - y0;
    if (dx == 0 && dy == 0) return;
    const bool xmajor = Abs(dx) >= Abs(dy);
    const i128 dmaj = xmajor ? dx : dy, dmin = xmajor ? dy : dx;
    const i128 a0 = xmajor ? x0 : y0, b0 = xmajor ? y0 : x0;
    const i128 sa = dmaj > 0 ? 1 : -1, sb = dmin >= 0 ? 1 : -1;
    const u128 A = u128(Abs(dmaj)), B = u128(Abs(dmin));

    auto plot = [&](i128 major, i128 minor) {
      const i128 x = xmajor ? major : minor, y = xmajor ? minor : major;
      if (x >= 0 && y >= 0 && x < w_ && y < h_) Plot(int(x), int(y), c);
    };

    if (A <= u128(kMaxStepped)) {
      for (u128 k = 0; k < A; ++k) plot(a0 + sa * i128(k), b0 + sb * i128((2 * k * B + A) / (2 * A)));
      return;
    }
    // floor((2kB + A) / 2A) without forming 2kB, which may pass 2^128 here:
    // with kB = qA + r it is q, plus one when 2r >= A.
    const int na = xmajor ? w_ : h_;
    for (int m = 0; m < na; ++m) {
      const i128 k = (i128(m) - a0) * sa;
      if (k < 0 || u128(k) >= A) continue;
      const u128 kb = u128(k) * B;
      const u128 f = kb / A + (2 * (kb % A) >= A ? 1 : 0);
      plot(m, b0 + sb * i128(f));
    }
  }

  GRIDSNAP_NO_COVERAGE void Compare(const TCanvas& canvas) const {
    if (canvas.Width() != w_ || canvas.Height() != h_) Fail("size differs", canvas.Width(), canvas.Height());
    const std::uint32_t* bits = canvas.Bits();
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (!Allows(x, y, bits[std::size_t(y) * std::size_t(w_) + std::size_t(x)])) Fail("pixel differs", x, y);
  }

  GRIDSNAP_NO_COVERAGE bool Allows(int x, int y, TColor c) const {
    const TPixel& p = px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)];
    return p.Any || p.Value == c || (p.HasAlt && p.Alt == c);
  }

 private:
  struct TPixel {
    TColor Value = clBlack;
    TColor Alt = 0;
    bool HasAlt = false;
    bool Any = false;
  };

  static i128 Abs(i128 v) { return v < 0 ? -v : v; }
  void Plot(int x, int y, TColor c) { px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)] = TPixel{c}; }

  int w_ = 0, h_ = 0;
  std::vector<TPixel> px_;
};

void DrawModel(TModel& model, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, TColor c) {
  if (Exact(x0) && Exact(y0) && Exact(x1) && Exact(y1))
    model.Line(x0, y0, x1, y1, c);
  else
    model.MaybeLine(c);
}

void PickSize(FuzzedDataProvider& in, int& w, int& h) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
    case 1:  // the degenerate ones: 0 x 0, 1 x 1, and a side of 0
      w = in.ConsumeIntegralInRange(0, 1);
      h = in.ConsumeIntegralInRange(0, 1);
      break;
    case 2:
      w = in.ConsumeIntegralInRange(kMaxWide / 2, kMaxWide);
      h = in.ConsumeIntegralInRange(0, kMaxShallow);
      break;
    default:
      w = in.ConsumeIntegralInRange(0, kMaxSide);
      h = in.ConsumeIntegralInRange(0, kMaxSide);
      break;
  }
}

// Most coordinates fall near the surface, where the pixels are easy to get
// wrong; the rest reach out to where the arithmetic can overflow.
std::int64_t PickCoord(FuzzedDataProvider& in, int side) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return in.ConsumeIntegralInRange<std::int64_t>(-(1ll << 31), 1ll << 31);
    case 1:  // as far as a 32-bit vertex times a 32-bit step reaches
      return in.ConsumeIntegralInRange<std::int64_t>(-(1ll << 62), 1ll << 62);
    case 2:
      return in.ConsumeIntegral<std::int64_t>();
    case 3: {
      constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
      constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
      constexpr std::int64_t kEnds[] = {kMin, kMin + 1, kMax, kMax - 1, -(std::int64_t(1) << 62),
                                        std::int64_t(1) << 62};
      return in.PickValueInArray(kEnds);
    }
    default:
      return in.ConsumeIntegralInRange<std::int64_t>(-8, side + 8);
  }
}

int PickEdge(FuzzedDataProvider& in, int side) {
  if (in.ConsumeBool()) return in.ConsumeIntegral<int>();
  return in.ConsumeIntegralInRange(-4, side + 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  int w, h;
  PickSize(in, w, h);
  Trace("size", w, h);
  TCanvas canvas(w, h);
  TModel model;
  model.SetSize(w, h);
  std::int64_t penX = 0, penY = 0;
  bool burstAllowed = in.ConsumeIntegralInRange(0, 15) == 0;
  int comparesLeft = 4;
  bool copied = false;

  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 11)) {
      case 0:
      case 1: {
        const TRect r{PickEdge(in, canvas.Width()), PickEdge(in, canvas.Height()), PickEdge(in, canvas.Width()),
                      PickEdge(in, canvas.Height())};
        Trace("fill", r.Left, r.Top, r.Right, r.Bottom);
        canvas.FillRect(r);
        model.Fill(r, canvas.Brush.Color);
        break;
      }
      case 2:
        canvas.Brush.Color = in.ConsumeIntegral<TColor>();
        break;
      case 3:
        canvas.Pen.Color = in.ConsumeIntegral<TColor>();
        break;
      case 4:
        penX = PickCoord(in, canvas.Width());
        penY = PickCoord(in, canvas.Height());
        Trace("move", penX, penY);
        canvas.MoveTo(penX, penY);
        break;
      case 5:
      case 6:
      case 7: {
        const std::int64_t x = PickCoord(in, canvas.Width()), y = PickCoord(in, canvas.Height());
        Trace("line", x, y, canvas.Pen.Color);
        canvas.LineTo(x, y);
        DrawModel(model, penX, penY, x, y, canvas.Pen.Color);
        penX = x;
        penY = y;
        break;
      }
      case 8: {
        // A read carries out the pending drawing; a few full comparisons
        // along the way catch a band replayed wrongly, more only cost time.
        if (comparesLeft > 0) {
          --comparesLeft;
          model.Compare(canvas);
        } else {
          (void)canvas.Bits();
        }
        if (w > 0 && h > 0) {
          const int x = in.ConsumeIntegralInRange(0, w - 1), y = in.ConsumeIntegralInRange(0, h - 1);
          if (!model.Allows(x, y, canvas.Pixel(x, y))) Fail("Pixel() differs", x, y);
        }
        const int x = in.ConsumeBool() ? -1 : w, y = in.ConsumeIntegralInRange(-1, h);
        try {
          (void)canvas.Pixel(x, y);
          Fail("Pixel() outside the surface returned", x, y);
        } catch (const std::out_of_range&) {
        }
        break;
      }
      case 9:
        if (in.ConsumeBool()) {
          try {
            canvas.SetSize(-1 - in.ConsumeIntegralInRange(0, 5), in.ConsumeIntegralInRange(0, 4));
            Fail("a negative size was taken");
          } catch (const std::invalid_argument&) {
          }
        } else {
          PickSize(in, w, h);
          Trace("size", w, h);
          canvas.SetSize(w, h);
          model.SetSize(w, h);
        }
        break;
      case 10: {
        // A copy takes the drawing still pending with it, and both go on
        // independently from there. Once an input: copying the pending
        // drawing is dear.
        if (copied) break;
        copied = true;
        TCanvas copy(canvas);
        TCanvas other;
        other = canvas;
        if (comparesLeft > 0) {
          --comparesLeft;
          model.Compare(copy);
          model.Compare(other);
        }
        break;
      }
      case 11: {
        // Enough small lines in one go that the canvas has to carry out its
        // pending drawing before the pixels are read. Only in one input of
        // sixteen, once: it is the slowest thing here.
        if (!burstAllowed) break;
        burstAllowed = false;
        const int n = in.ConsumeIntegralInRange(32760, 32780);
        penX = in.ConsumeIntegralInRange(-2, w + 2);
        penY = in.ConsumeIntegralInRange(-2, h + 2);
        const std::int64_t x = penX + in.ConsumeIntegralInRange(-4, 4), y = penY + in.ConsumeIntegralInRange(-4, 4);
        Trace("lines", n, penX, penY, x);
        canvas.MoveTo(penX, penY);
        for (int i = 0; i < n; ++i) {
          canvas.LineTo(x, y);
          canvas.LineTo(penX, penY);
        }
        DrawModel(model, penX, penY, x, y, canvas.Pen.Color);
        DrawModel(model, x, y, penX, penY, canvas.Pen.Color);
        break;
      }
    }
    if (canvas.PenPos().X != penX || canvas.PenPos().Y != penY) Fail("pen position", canvas.PenPos().X, penX);
  }
  model.Compare(canvas);
  return 0;
}
