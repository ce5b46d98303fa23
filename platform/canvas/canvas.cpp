#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Far enough out for any product of two 32-bit values, near enough that the
// clipping arithmetic below stays inside 128 bits.
constexpr std::int64_t kCoordLimit = std::int64_t(1) << 62;

std::int64_t ClampCoord(std::int64_t v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

i128 Abs(i128 v) { return v < 0 ? -v : v; }

// 128-bit division is a library call; the numbers of a window's lines fit in
// 64 bits, where it is a single instruction.
u128 Div(u128 n, u128 d) {
  if ((n >> 64) == 0 && (d >> 64) == 0) return std::uint64_t(n) / std::uint64_t(d);
  return n / d;
}

// Error terms below this leave room for four steps at once.
constexpr std::uint64_t kLaneLimit = std::uint64_t(1) << 60;

// Whether a line's walk fits 32-bit lanes: its error terms, and offsets a few
// steps past the surface.
bool FitsLanes(u128 two_a, int width, int height) {
  const std::uint64_t reach = std::uint64_t(width) * std::uint64_t(height) + 16 * (std::uint64_t(width) + 1);
  return two_a < (u128(1) << 30) && reach < (std::uint64_t(1) << 31);
}

}  // namespace

// A line in the form of the rule in the header: step k along the major axis
// gives major = A0 + SA * k and minor = B0 + SB * floor((2kB + A) / 2A).
struct TCanvas::TLineOp {
  bool XMajor;
  std::int64_t A0, B0;
  int SA, SB;
  std::uint64_t A, B;  // |d_major| >= 1, |d_minor| <= A
  std::int64_t KFirst, KLast;

  // The steps whose pixel lies in [amin, amax] on the major axis and
  // [bmin, bmax] on the minor one, within kfirst..klast. Returns false when
  // there are none.
  bool Clip(i128 amin, i128 amax, i128 bmin, i128 bmax, i128& k1, i128& k2) const {
    // Within a window's reach every product below fits in 64 bits, which
    // costs a fraction of the 128-bit arithmetic.
    constexpr std::int64_t kNear = std::int64_t(1) << 30;
    auto near = [](i128 v) { return v > -kNear && v < kNear; };
    if (near(A0) && near(B0) && A < std::uint64_t(kNear) && near(amin) && near(amax) && near(bmin) &&
        near(bmax) && near(KFirst) && near(KLast)) {
      std::int64_t n1, n2;
      const bool any = ClipAs<std::int64_t, std::uint64_t>(std::int64_t(amin), std::int64_t(amax),
                                                           std::int64_t(bmin), std::int64_t(bmax), n1, n2);
      k1 = n1;
      k2 = n2;
      return any;
    }
    return ClipAs<i128, u128>(amin, amax, bmin, bmax, k1, k2);
  }

  template <class I, class U>
  bool ClipAs(I amin, I amax, I bmin, I bmax, I& k1, I& k2) const {
    I lo_k, hi_k;
    if (SA > 0) {
      lo_k = amin - A0;
      hi_k = amax - A0;
    } else {
      lo_k = A0 - amax;
      hi_k = A0 - amin;
    }
    k1 = std::max<I>(lo_k, KFirst);
    k2 = std::min<I>(hi_k, KLast);
    if (k1 > k2) return false;

    // The minor offset f(k) = floor((2kB + A) / 2A) runs from 0 to B and
    // never decreases, so the allowed offsets give one range of steps.
    I lo_f, hi_f;
    if (SB > 0) {
      lo_f = bmin - B0;
      hi_f = bmax - B0;
    } else {
      lo_f = B0 - bmax;
      hi_f = B0 - bmin;
    }
    lo_f = std::max<I>(lo_f, 0);
    hi_f = std::min<I>(hi_f, I(B));
    if (lo_f > hi_f) return false;
    if (lo_f > 0) {
      // f(k) >= lo  <=>  2kB >= A(2lo - 1); here B >= lo > 0.
      const U n = U(A) * U(2 * lo_f - 1);
      const U d = 2 * U(B);
      k1 = std::max<I>(k1, I(Div(n + d - 1, d)));
    }
    if (hi_f < I(B)) {
      // f(k) <= hi  <=>  2kB <= A(2hi + 1) - 1; here B > hi >= 0.
      const U n = U(A) * U(2 * hi_f + 1) - 1;
      const U d = 2 * U(B);
      k2 = std::min<I>(k2, I(Div(n, d)));
    }
    return k1 <= k2;
  }
};

// A line's pixels still to draw, from bits[At] on: each step moves by Major,
// and by Minor as well when the error term Rem (kept below A2, grown by B2 a
// step) reaches A2. Needs A2 <= kLaneLimit and B2 <= A2.
struct TCanvas::TWalker {
  std::ptrdiff_t At;
  std::int64_t Count;
  std::uint64_t Rem, A2, B2;
  std::ptrdiff_t Major, Minor;
  TColor Color;
  int Line;  // a line too long for this walk, clipped to each band instead; else -1
  bool Narrow;  // error terms below 2^30 and offsets in 32 bits

  // Draws the pixels before offset `end`, stopping at the first one at or
  // after it. Either the walk runs in order of rows, or `end` is past the
  // whole surface.
  void Walk(std::uint32_t* bits, std::ptrdiff_t end) {
    // Copies in registers: the stores through `bits` could otherwise be
    // taken to change the walker itself.
    const TColor color = Color;
    const std::uint64_t a2 = A2, b2 = B2;
    const std::ptrdiff_t major = Major, minor = Minor;
    auto step = [&](std::ptrdiff_t& pos, std::uint64_t& r, std::uint64_t add, std::ptrdiff_t move) {
      r += add;
      const std::uint64_t carry = std::uint64_t(0) - std::uint64_t(r >= a2);
      r -= a2 & carry;
      pos += move + (minor & std::ptrdiff_t(carry));
    };
    std::ptrdiff_t p0 = At;
    std::uint64_t r0 = Rem;
    std::int64_t count = Count;
    if (count >= 8) {
      // One walk's next pixel waits on its error term, a chain of several
      // instructions a pixel. Four walks, each taking every fourth step,
      // keep four chains in flight; a line's pixels all have one colour, so
      // the order they are written in does not matter.
      std::ptrdiff_t p1 = p0, p2, p3;
      std::uint64_t r1 = r0, r2, r3;
      step(p1, r1, b2, major);
      p2 = p1, r2 = r1;
      step(p2, r2, b2, major);
      p3 = p2, r3 = r2;
      step(p3, r3, b2, major);
      // Four steps at once: 4 * b2 = q * a2 + r4, so the minor axis moves q
      // or q + 1 times.
      std::uint64_t r4 = 4 * b2;
      std::ptrdiff_t q = 0;
      while (r4 >= a2) r4 -= a2, ++q;
      const std::ptrdiff_t move = 4 * major + q * minor;
#ifdef __SSE2__
      if (Narrow) {
        // The four walks side by side in 32-bit lanes; their error terms
        // stay below 2^31, so the signed compare is exact.
        __m128i pos = _mm_set_epi32(int(p3), int(p2), int(p1), int(p0));
        __m128i rem = _mm_set_epi32(int(r3), int(r2), int(r1), int(r0));
        const __m128i a2v = _mm_set1_epi32(int(a2)), last = _mm_set1_epi32(int(a2 - 1));
        const __m128i r4v = _mm_set1_epi32(int(r4)), movev = _mm_set1_epi32(int(move));
        const __m128i minorv = _mm_set1_epi32(int(minor));
        for (; count >= 4; count -= 4) {
          alignas(16) std::uint32_t o[4];
          _mm_store_si128(reinterpret_cast<__m128i*>(o), pos);
          const std::uint32_t o0 = o[0], o1 = o[1], o2 = o[2], o3 = o[3];
          // Rows never decrease along the walk, so when the fourth pixel is
          // before `end` all four are.
          if (std::ptrdiff_t(o3) >= end) break;
          bits[o0] = color;
          bits[o1] = color;
          bits[o2] = color;
          bits[o3] = color;
          rem = _mm_add_epi32(rem, r4v);
          const __m128i carry = _mm_cmpgt_epi32(rem, last);
          rem = _mm_sub_epi32(rem, _mm_and_si128(a2v, carry));
          pos = _mm_add_epi32(pos, _mm_add_epi32(movev, _mm_and_si128(minorv, carry)));
        }
        p0 = _mm_cvtsi128_si32(pos);
        r0 = std::uint32_t(_mm_cvtsi128_si32(rem));
      } else
#endif
      {
        for (; count >= 4 && p3 < end; count -= 4) {
          bits[p0] = color;
          bits[p1] = color;
          bits[p2] = color;
          bits[p3] = color;
          step(p0, r0, r4, move);
          step(p1, r1, r4, move);
          step(p2, r2, r4, move);
          step(p3, r3, r4, move);
        }
      }
    }
    for (; count > 0 && p0 < end; --count) {
      bits[p0] = color;
      step(p0, r0, b2, major);
    }
    At = p0;
    Rem = r0;
    Count = count;
  }

  // Passes over the pixels before offset `begin` without drawing them.
  void Skip(std::ptrdiff_t begin) {
    for (; Count > 0 && At < begin; --Count) {
      Rem += B2;
      At += Major;
      if (Rem >= A2) {
        Rem -= A2;
        At += Minor;
      }
    }
  }
};

TCanvas::TCanvas() = default;
TCanvas::TCanvas(int width, int height) { SetSize(width, height); }

TCanvas::~TCanvas() = default;
TCanvas::TCanvas(const TCanvas& other) = default;
TCanvas& TCanvas::operator=(const TCanvas& other) = default;

void TCanvas::SetSize(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative canvas size");
  // The pixels first: should there be no memory for them, the canvas keeps
  // its old size and stays whole.
  std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), clBlack);
  ops_.clear();
  lines_.clear();
  pixels_.swap(pixels);
  width_ = width;
  height_ = height;
}

void TCanvas::PushRect(int left, int top, int right, int bottom, TColor color) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (left >= right || top >= bottom) return;
  if (left == 0 && top == 0 && right == width_ && bottom == height_) {
    // Nothing drawn before shows through a fill of the whole surface.
    ops_.clear();
    lines_.clear();
  } else if (!ops_.empty()) {
    // Neighbouring runs of one colour (a grid at step 1, say) become one
    // rectangle: the pixels are the same and the flush writes them in rows.
    TOp& last = ops_.back();
    if (last.Line < 0 && last.Color == color) {
      if (last.Top == top && last.Bottom == bottom && left <= last.Right && right >= last.Left) {
        last.Left = std::min(last.Left, left);
        last.Right = std::max(last.Right, right);
        return;
      }
      if (last.Left == left && last.Right == right && top <= last.Bottom && bottom >= last.Top) {
        last.Top = std::min(last.Top, top);
        last.Bottom = std::max(last.Bottom, bottom);
        return;
      }
    }
  }
  ops_.push_back({left, top, right, bottom, color, -1});
  if (ops_.size() >= kMaxPendingOps) Flush();
}

void TCanvas::FillRect(const TRect& rect) {
  PushRect(rect.Left, rect.Top, rect.Right, rect.Bottom, Brush.Color);
}

void TCanvas::MoveTo(std::int64_t x, std::int64_t y) { pen_pos_ = {x, y}; }

void TCanvas::LineTo(std::int64_t x, std::int64_t y) {
  const std::int64_t x0 = ClampCoord(pen_pos_.X), y0 = ClampCoord(pen_pos_.Y);
  const std::int64_t x1 = ClampCoord(x), y1 = ClampCoord(y);
  pen_pos_ = {x, y};
  if (width_ == 0 || height_ == 0) return;

  if (x0 == x1 && y0 == y1) return;  // the only pixel is the end pixel
  if (x0 == x1 || y0 == y1) {
    // A grid is all horizontal and vertical lines: each is the rectangle one
    // pixel wide from the start up to the end pixel, and clips as one.
    const bool horizontal = y0 == y1;
    const std::int64_t at = horizontal ? y0 : x0, from = horizontal ? x0 : y0, to = horizontal ? x1 : y1;
    const std::int64_t across = horizontal ? height_ : width_, along = horizontal ? width_ : height_;
    if (at < 0 || at >= across) return;
    const std::int64_t lo = std::max<std::int64_t>(to > from ? from : to + 1, 0);
    const std::int64_t hi = std::min<std::int64_t>(to > from ? to : from + 1, along);
    if (lo >= hi) return;
    if (horizontal)
      PushRect(int(lo), int(at), int(hi), int(at) + 1, Pen.Color);
    else
      PushRect(int(at), int(lo), int(at) + 1, int(hi), Pen.Color);
    return;
  }

  const i128 dx = i128(x1) - x0, dy = i128(y1) - y0;
  TLineOp line;
  line.XMajor = Abs(dx) >= Abs(dy);
  const i128 dmajor = line.XMajor ? dx : dy;
  const i128 dminor = line.XMajor ? dy : dx;
  line.A0 = line.XMajor ? x0 : y0;
  line.B0 = line.XMajor ? y0 : x0;
  line.SA = dmajor > 0 ? 1 : -1;
  line.SB = dminor >= 0 ? 1 : -1;
  line.A = std::uint64_t(Abs(dmajor));
  line.B = std::uint64_t(Abs(dminor));
  line.KFirst = 0;
  line.KLast = std::int64_t(line.A - 1);

  const int na = line.XMajor ? width_ : height_;
  const int nb = line.XMajor ? height_ : width_;
  i128 k1, k2;
  if (!line.Clip(0, na - 1, 0, nb - 1, k1, k2)) return;
  line.KFirst = std::int64_t(k1);
  line.KLast = std::int64_t(k2);

  // The rows the line touches, so that bands it misses skip it at once.
  int top, bottom;
  if (line.XMajor) {
    const u128 two_a = 2 * u128(line.A);
    const std::int64_t ya = line.B0 + line.SB * std::int64_t(Div(2 * u128(line.KFirst) * line.B + line.A, two_a));
    const std::int64_t yb = line.B0 + line.SB * std::int64_t(Div(2 * u128(line.KLast) * line.B + line.A, two_a));
    top = int(std::min(ya, yb));
    bottom = int(std::max(ya, yb)) + 1;
  } else {
    const std::int64_t ya = line.A0 + line.SA * line.KFirst;
    const std::int64_t yb = line.A0 + line.SA * line.KLast;
    top = int(std::min(ya, yb));
    bottom = int(std::max(ya, yb)) + 1;
  }
  lines_.push_back(line);
  ops_.push_back({0, top, width_, bottom, Pen.Color, int(lines_.size() - 1)});
  if (ops_.size() >= kMaxPendingOps) Flush();
}

void TCanvas::DrawLineInBand(const TLineOp& line, int band_top, int band_bottom, TColor color) const {
  i128 k1, k2;
  const bool ok = line.XMajor ? line.Clip(0, width_ - 1, band_top, band_bottom - 1, k1, k2)
                              : line.Clip(band_top, band_bottom - 1, 0, width_ - 1, k1, k2);
  if (!ok) return;

  const u128 two_a = 2 * u128(line.A), two_b = 2 * u128(line.B);
  const u128 n = u128(k1) * two_b + line.A;
  const u128 quotient = Div(n, two_a);
  const std::int64_t minor = line.B0 + line.SB * std::int64_t(quotient);
  const std::int64_t major = line.A0 + line.SA * std::int64_t(k1);
  const std::int64_t x = line.XMajor ? major : minor;
  const std::int64_t y = line.XMajor ? minor : major;
  const std::ptrdiff_t stride = width_;
  const std::ptrdiff_t major_step = line.XMajor ? line.SA : line.SA * stride;
  const std::ptrdiff_t minor_step = line.XMajor ? line.SB * stride : line.SB;
  std::uint32_t* const bits = pixels_.data();
  std::ptrdiff_t at = std::ptrdiff_t(y) * stride + std::ptrdiff_t(x);
  std::int64_t count = std::int64_t(k2 - k1) + 1;
  // Only lines whose error term is too large for the walkers come here.
  u128 rem = n - quotient * two_a;
  for (; count > 0; --count) {
    bits[at] = color;
    at += major_step;
    rem += two_b;
    if (rem >= two_a) {
      rem -= two_a;
      at += minor_step;
    }
  }
}

TCanvas::TWalker TCanvas::TopDownWalker(const TLineOp& line, TColor color) const {
  const u128 two_a = 2 * u128(line.A), two_b = 2 * u128(line.B);
  if (two_a > u128(kLaneLimit)) return TWalker{0, 0, 0, 0, 0, 0, 0, color, int(&line - lines_.data()), false};
  // Start at the end with the top row; a line drawn upwards is walked from
  // its last pixel back to its first, which is the same walk with the error
  // term mirrored (r = 2A - 1 - rem) and both steps reversed.
  const bool down = line.XMajor ? line.SB > 0 : line.SA > 0;
  const std::int64_t k = down ? line.KFirst : line.KLast;
  const u128 n = u128(k) * two_b + line.A;
  const u128 quotient = Div(n, two_a);
  const std::int64_t minor = line.B0 + line.SB * std::int64_t(quotient);
  const std::int64_t major = line.A0 + line.SA * k;
  const std::int64_t x = line.XMajor ? major : minor;
  const std::int64_t y = line.XMajor ? minor : major;
  const std::ptrdiff_t stride = width_;
  std::ptrdiff_t major_step = line.XMajor ? line.SA : line.SA * stride;
  std::ptrdiff_t minor_step = line.XMajor ? line.SB * stride : line.SB;
  std::uint64_t rem = std::uint64_t(n - quotient * two_a);
  if (!down) {
    rem = std::uint64_t(two_a) - 1 - rem;
    major_step = -major_step;
    minor_step = -minor_step;
  }
  return TWalker{std::ptrdiff_t(y) * stride + std::ptrdiff_t(x), line.KLast - line.KFirst + 1, rem,
                 std::uint64_t(two_a), std::uint64_t(two_b), major_step, minor_step, color, -1,
                 FitsLanes(two_a, width_, height_)};
}

void TCanvas::Flush() const {
  if (ops_.empty()) return;
  // Everything drawn since the last read is replayed band by band, in the
  // order it was drawn, so that each band stays in the cache while every
  // operation touches it and memory is walked in order once.
  const int band_rows = std::max(8, int(kBandBytes / (std::size_t(std::max(width_, 1)) * sizeof(std::uint32_t))));
  std::uint32_t* bits = pixels_.data();
  const std::size_t stride = std::size_t(width_);
  const std::size_t op_count = ops_.size();

  // Rectangles as wide as the surface hide all that came before them in the
  // rows they cover.
  std::vector<std::size_t>& covers = covers_;
  covers.clear();
  for (std::size_t i = 0; i < op_count; ++i)
    if (ops_[i].Line < 0 && ops_[i].Left == 0 && ops_[i].Right == width_) covers.push_back(i);

  // Every line is walked once, top row first, a band's worth in each band it
  // crosses, so that its pixels land while the band is in the cache and no
  // band has to find where the line enters it.
  std::vector<TWalker>& walkers = walkers_;
  walkers.clear();
  for (std::size_t i = 0; i < op_count; ++i)
    if (ops_[i].Line >= 0) walkers.push_back(TopDownWalker(lines_[std::size_t(ops_[i].Line)], ops_[i].Color));

  std::vector<std::size_t>& row_cover = row_cover_;
  for (int band_top = 0; band_top < height_; band_top += band_rows) {
    const int band_bottom = std::min(height_, band_top + band_rows);
    const std::ptrdiff_t band_begin = std::ptrdiff_t(band_top) * std::ptrdiff_t(stride);
    const std::ptrdiff_t band_end = std::ptrdiff_t(band_bottom) * std::ptrdiff_t(stride);
    // For each row of the band, the last such rectangle over it: whatever
    // comes before that in the row is never seen and is not drawn there.
    row_cover.assign(std::size_t(band_bottom - band_top), 0);
    for (std::size_t c : covers) {
      const TOp& op = ops_[c];
      for (int y = std::max(op.Top, band_top); y < std::min(op.Bottom, band_bottom); ++y)
        row_cover[std::size_t(y - band_top)] = c;
    }
    std::size_t first = *std::min_element(row_cover.begin(), row_cover.end());
    auto hidden = [&](int y, std::size_t i) { return i < row_cover[std::size_t(y - band_top)]; };

    // While every row of the band is alike (after a cover, and through
    // rectangles as tall as the band, like a grid's vertical lines), only
    // the band's first row is drawn; it is copied down once that ends.
    bool alike = false;
    std::size_t alike_ops = 0;  // tall rectangles drawn on the first row after the cover
    std::uint32_t* const first_row = bits + std::size_t(band_top) * stride;
    auto spread = [&](std::size_t next) {
      // Rows that op `next` or a later one covers whole need nothing; the
      // others are written in runs, a plain colour in one go.
      auto needed = [&](int y) { return next >= op_count || row_cover[std::size_t(y - band_top)] < next; };
      for (int y = band_top + 1; y < band_bottom;) {
        if (!needed(y)) {
          ++y;
          continue;
        }
        int end = y + 1;
        while (end < band_bottom && needed(end)) ++end;
        if (alike_ops == 0) {
          std::fill(bits + std::size_t(y) * stride, bits + std::size_t(end) * stride, first_row[0]);
        } else {
          for (int r = y; r < end; ++r) std::copy(first_row, first_row + stride, bits + std::size_t(r) * stride);
        }
        y = end;
      }
      alike = false;
    };
    for (std::size_t i = first; i < op_count; ++i) {
      const TOp& op = ops_[i];
      if (op.Bottom <= band_top || op.Top >= band_bottom) continue;
      if (op.Line < 0 && op.Top <= band_top && op.Bottom >= band_bottom) {
        if (i == first && op.Left == 0 && op.Right == width_) {
          alike = true;
          alike_ops = 0;
        } else if (alike) {
          ++alike_ops;
        }
        if (alike) {
          std::fill(first_row + op.Left, first_row + op.Right, op.Color);
          continue;
        }
      }
      if (alike) spread(i);
      if (op.Line >= 0) {
        TWalker& walker = walkers[std::size_t(op.Line)];
        if (walker.Line >= 0) {
          DrawLineInBand(lines_[std::size_t(op.Line)], band_top, band_bottom, op.Color);
        } else {
          // A band where all of it was hidden was passed over.
          walker.Skip(band_begin);
          walker.Walk(bits, band_end);
        }
        continue;
      }
      const int top = std::max(op.Top, band_top), bottom = std::min(op.Bottom, band_bottom);
      if (op.Right - op.Left > 1) {
        for (int y = top; y < bottom; ++y) {
          if (hidden(y, i)) continue;
          std::uint32_t* row = bits + std::size_t(y) * stride;
          std::fill(row + op.Left, row + op.Right, op.Color);
        }
        continue;
      }
      // A run of vertical lines of one colour over the same rows, as a grid
      // draws them, is written row by row rather than column by column.
      std::size_t end = i + 1;
      while (end < op_count && ops_[end].Line < 0 && ops_[end].Right - ops_[end].Left == 1 &&
             ops_[end].Top == op.Top && ops_[end].Bottom == op.Bottom && ops_[end].Color == op.Color)
        ++end;
      for (int y = top; y < bottom; ++y) {
        if (hidden(y, end - 1)) continue;
        std::uint32_t* row = bits + std::size_t(y) * stride;
        for (std::size_t j = i; j < end; ++j) row[ops_[j].Left] = op.Color;
      }
      i = end - 1;
    }
    if (alike) spread(op_count);
  }
  ops_.clear();
  lines_.clear();
}

const std::uint32_t* TCanvas::Bits() const {
  Flush();
  return pixels_.data();
}

std::uint32_t* TCanvas::Bits() {
  Flush();
  return pixels_.data();
}

TColor TCanvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the canvas");
  Flush();
  return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
}
