// Ellipse rows on the pixel grid, arc sweeps and arc lengths.
// Depends on ellipse.h and thin_line.h (128-bit helpers).
#include "platform/gdi/raster/ellipse.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gdi/raster/thin_line.h"

namespace platform::raster {
namespace {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

// For columns 2 to 7, ha_ is 2, odd_a_ is 1 and cx_ is 4, so the widest row runs from 4 - 2 to 4 +
// 2 + 1 = 7.
DiscreteEllipse::DiscreteEllipse(long long l, long long t, long long r, long long b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  l_ = l;
  t_ = t;
  r_ = r;
  b_ = b;
  ha_ = (r - l) / 2;
  hb_ = (b - t) / 2;
  odd_a_ = static_cast<int>((r - l) & 1);
  odd_b_ = static_cast<int>((b - t) & 1);
  cx_ = l + ha_;
  cy_ = t + hb_;
  // Converted before multiplying, so a huge box loses precision instead of overflowing.
  p_ = static_cast<double>(2 * ha_ + 1) * static_cast<double>(2 * ha_ + 1);
  q_ = static_cast<double>(2 * hb_ + 1) * static_cast<double>(2 * hb_ + 1);
}

DiscreteEllipse::OutlineRow DiscreteEllipse::outline_row(long long y) const {
  return outline_of(row(y - 1), row(y), row(y + 1));
}

namespace {

// Positive when b lies less than half a turn counter-clockwise from a; 128 bits hold the products
// of 64-bit coordinates.
i128 cross(Dir a, Dir b) {
  return static_cast<i128>(a.x) * b.y - static_cast<i128>(a.y) * b.x;
}
i128 dot(Dir a, Dir b) {
  return static_cast<i128>(a.x) * b.x + static_cast<i128>(a.y) * b.y;
}

}  // namespace

Sweep::Sweep(Dir start, Dir end) {
  // A zero vector has a zero cross product with everything, so 3 o'clock stands in for it.
  if (start.x == 0 && start.y == 0) start = Dir{1, 0};
  if (end.x == 0 && end.y == 0) end = Dir{1, 0};
  s_ = start;
  e_ = end;
  const i128 c = cross(start, end);
  if (c == 0 && dot(start, end) > 0) {
    full_ = true;
  } else {
    // From (1, 0), an end of (0, 1) gives 1, (0, -1) gives 2 and (-1, 0) gives 3.
    kind_ = c > 0 ? 1 : c < 0 ? 2 : 3;
  }
}

Sweep::Sweep(Dir start, Dir end, double turn) : Sweep(start, end) {
  // Same directions: the turn tells nothing from everything.
  if (full_ && turn < kTwoPi / 2) {
    full_ = false;
    kind_ = 0;
  }
}

// Both bounding rays count as inside, and so does p = (0, 0), whose products are all zero.
bool Sweep::contains(Dir p) const {
  if (full_) return true;
  const i128 cs = cross(s_, p), ce = cross(p, e_);
  switch (kind_) {
    case 0:
      return cs == 0 && dot(s_, p) >= 0;
    case 1:
      return cs >= 0 && ce >= 0;
    case 2:
      // Past half a turn, only directions on the wrong side of both rays are outside.
      return cs >= 0 || ce >= 0;
    default:
      return cs >= 0;
  }
}

// Sums 512 chords, so lengths fall slightly short of the true curve.
ArcLength::ArcLength(double a, double b) {
  constexpr int kSteps = 512;
  table_.resize(kSteps + 1);
  table_[0] = 0;
  double px = a, py = 0;
  for (int i = 1; i <= kSteps; ++i) {
    const double th = kTwoPi * i / kSteps;
    const double x = a * std::cos(th), y = b * std::sin(th);
    table_[i] = table_[i - 1] + std::hypot(x - px, y - py);
    px = x;
    py = y;
  }
}

double ArcLength::at(double th) const {
  const int n = static_cast<int>(table_.size()) - 1;
  double f = th / kTwoPi * n;
  f = std::clamp(f, 0.0, static_cast<double>(n));
  // Stops at n - 1 so that entry i + 1 exists even when f reaches n.
  const int i = std::min(static_cast<int>(f), n - 1);
  return table_[i] + (table_[i + 1] - table_[i]) * (f - i);
}

}  // namespace platform::raster
