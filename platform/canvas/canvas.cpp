#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Far enough out for any product of two 32-bit values, near enough that the
// clipping arithmetic below stays inside 128 bits.
constexpr std::int64_t kCoordLimit = std::int64_t(1) << 62;

std::int64_t ClampCoord(std::int64_t v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

i128 Abs(i128 v) { return v < 0 ? -v : v; }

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
    i128 lo_k, hi_k;
    if (SA > 0) {
      lo_k = amin - A0;
      hi_k = amax - A0;
    } else {
      lo_k = A0 - amax;
      hi_k = A0 - amin;
    }
    k1 = std::max<i128>(lo_k, KFirst);
    k2 = std::min<i128>(hi_k, KLast);
    if (k1 > k2) return false;

    // The minor offset f(k) = floor((2kB + A) / 2A) runs from 0 to B and
    // never decreases, so the allowed offsets give one range of steps.
    i128 lo_f, hi_f;
    if (SB > 0) {
      lo_f = bmin - B0;
      hi_f = bmax - B0;
    } else {
      lo_f = B0 - bmax;
      hi_f = B0 - bmin;
    }
    lo_f = std::max<i128>(lo_f, 0);
    hi_f = std::min<i128>(hi_f, i128(B));
    if (lo_f > hi_f) return false;
    if (lo_f > 0) {
      // f(k) >= lo  <=>  2kB >= A(2lo - 1); here B >= lo > 0.
      const u128 n = u128(A) * u128(2 * lo_f - 1);
      const u128 d = 2 * u128(B);
      k1 = std::max<i128>(k1, i128((n + d - 1) / d));
    }
    if (hi_f < i128(B)) {
      // f(k) <= hi  <=>  2kB <= A(2hi + 1) - 1; here B > hi >= 0.
      const u128 n = u128(A) * u128(2 * hi_f + 1) - 1;
      const u128 d = 2 * u128(B);
      k2 = std::min<i128>(k2, i128(n / d));
    }
    return k1 <= k2;
  }
};

TCanvas::TCanvas() = default;
TCanvas::TCanvas(int width, int height) { SetSize(width, height); }

TCanvas::~TCanvas() = default;
TCanvas::TCanvas(const TCanvas& other) = default;
TCanvas& TCanvas::operator=(const TCanvas& other) = default;

void TCanvas::SetSize(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative canvas size");
  ops_.clear();
  lines_.clear();
  width_ = width;
  height_ = height;
  pixels_.assign(std::size_t(width) * std::size_t(height), clBlack);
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

  const i128 dx = i128(x1) - x0, dy = i128(y1) - y0;
  if (dx == 0 && dy == 0) return;  // the only pixel is the end pixel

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

  if (line.B == 0) {
    // Horizontal and vertical lines are plain rectangles one pixel wide.
    const std::int64_t m1 = line.A0 + line.SA * line.KFirst;
    const std::int64_t m2 = line.A0 + line.SA * line.KLast;
    const int lo = int(std::min(m1, m2)), hi = int(std::max(m1, m2)) + 1;
    const int b = int(line.B0);
    if (line.XMajor)
      PushRect(lo, b, hi, b + 1, Pen.Color);
    else
      PushRect(b, lo, b + 1, hi, Pen.Color);
    return;
  }

  // The rows the line touches, so that bands it misses skip it at once.
  int top, bottom;
  if (line.XMajor) {
    const std::int64_t ya = line.B0 + line.SB * std::int64_t((2 * u128(line.KFirst) * line.B + line.A) / (2 * u128(line.A)));
    const std::int64_t yb = line.B0 + line.SB * std::int64_t((2 * u128(line.KLast) * line.B + line.A) / (2 * u128(line.A)));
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
  const std::int64_t minor = line.B0 + line.SB * std::int64_t(n / two_a);
  const std::int64_t major = line.A0 + line.SA * std::int64_t(k1);
  const std::int64_t x = line.XMajor ? major : minor;
  const std::int64_t y = line.XMajor ? minor : major;
  const std::ptrdiff_t stride = width_;
  const std::ptrdiff_t major_step = line.XMajor ? line.SA : line.SA * stride;
  const std::ptrdiff_t minor_step = line.XMajor ? line.SB * stride : line.SB;
  std::uint32_t* p = pixels_.data() + y * stride + x;
  std::int64_t count = std::int64_t(k2 - k1) + 1;
  if (two_a <= u128(UINT64_MAX)) {
    // The error term of every line a window can show fits in 64 bits.
    std::uint64_t rem = std::uint64_t(n % two_a);
    const std::uint64_t a2 = std::uint64_t(two_a), b2 = std::uint64_t(two_b);
    // Branch-free: the minor step is taken about as often as not, which a
    // branch predictor cannot follow.
    for (; count > 0; --count) {
      *p = color;
      rem += b2;
      const std::uint64_t step = std::uint64_t(0) - std::uint64_t(rem >= a2);
      rem -= a2 & step;
      p += major_step + (minor_step & std::ptrdiff_t(step));
    }
    return;
  }
  u128 rem = n % two_a;
  for (; count > 0; --count) {
    *p = color;
    p += major_step;
    rem += two_b;
    if (rem >= two_a) {
      rem -= two_a;
      p += minor_step;
    }
  }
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

  // Lines at the end, as a figure over a grid, come after every rectangle in
  // every band: they are drawn once over the whole surface afterwards.
  std::size_t banded = op_count;
  while (banded > 0 && ops_[banded - 1].Line >= 0) --banded;

  std::vector<std::size_t>& row_cover = row_cover_;
  for (int band_top = 0; band_top < height_; band_top += band_rows) {
    const int band_bottom = std::min(height_, band_top + band_rows);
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
      // Rows that op `next` or a later one covers whole need nothing.
      for (int y = band_top + 1; y < band_bottom; ++y) {
        if (row_cover[std::size_t(y - band_top)] >= next && next < op_count) continue;
        std::uint32_t* row = bits + std::size_t(y) * stride;
        if (alike_ops == 0)
          std::fill(row, row + stride, first_row[0]);
        else
          std::copy(first_row, first_row + stride, row);
      }
      alike = false;
    };
    for (std::size_t i = first; i < banded; ++i) {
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
        DrawLineInBand(lines_[std::size_t(op.Line)], band_top, band_bottom, op.Color);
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
      while (end < banded && ops_[end].Line < 0 && ops_[end].Right - ops_[end].Left == 1 &&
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
  for (std::size_t i = banded; i < op_count; ++i)
    DrawLineInBand(lines_[std::size_t(ops_[i].Line)], 0, height_, ops_[i].Color);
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
