// One-pixel lines between integer device points, both ends included: one
// pixel per column when the line is flat (per row when steep), the minor
// coordinate rounded to the nearest pixel centre, ties to the top (flat
// lines) or to the left (steep lines). Every pixel is a closed-form function
// of its step number k, so a clipped walk visits exactly the pixels of the
// unclipped line that lie inside the clip, in any direction of drawing.
// Depends on target.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/gdi/raster/target.h"

namespace platform::raster {

using i128 = __int128;

// Quotients rounded down or up (b > 0), saturated to +-2^62.
inline long long saturate(i128 q) {
  constexpr long long kBig = 1LL << 62;
  return q > kBig ? kBig : q < -kBig ? -kBig : static_cast<long long>(q);
}
inline long long floor_div(i128 a, i128 b) {
  i128 q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return saturate(q);
}
inline long long ceil_div(i128 a, i128 b) {
  i128 q = a / b;
  if ((a % b != 0) && (a > 0)) ++q;
  return saturate(q);
}

inline long long floor_div64(long long a, long long b) {  // b > 0
  long long q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}
inline long long ceil_div64(long long a, long long b) {  // b > 0
  long long q = a / b;
  if ((a % b != 0) && (a > 0)) ++q;
  return q;
}

// Below this, step and offset products fit in 64 bits.
constexpr long long kSmall = 1LL << 30;

// The line's geometry: steps k = 0 .. major along the major axis.
struct ThinLine {
  long long x0, y0;
  bool steep;       // y is the major axis
  int major_step;   // +1 or -1 along the major axis
  int minor_step;   // +1 or -1 along the minor axis
  long long major;  // number of steps (|dx| or |dy|)
  long long minor;  // |dy| or |dx|

  ThinLine(long long ax, long long ay, long long bx, long long by) : x0(ax), y0(ay) {
    const long long dx = bx - ax, dy = by - ay;
    steep = std::llabs(dy) > std::llabs(dx);
    const long long dmaj = steep ? dy : dx, dmin = steep ? dx : dy;
    major = std::llabs(dmaj);
    minor = std::llabs(dmin);
    major_step = dmaj < 0 ? -1 : 1;
    minor_step = dmin < 0 ? -1 : 1;
  }

  // Minor offset (in minor_step units) of step k. Rounding half toward the
  // smaller coordinate: half down when moving to larger coordinates, half up
  // in magnitude when moving to smaller ones.
  long long offset(long long k) const {
    if (major == 0) return 0;
    if (major < kSmall && k < kSmall && k > -kSmall) {  // no 128-bit division needed
      const long long m2 = 2 * major, n = 2 * k * minor;
      if (minor_step > 0) return ceil_div64(n - major, m2);
      return floor_div64(n + major, m2);
    }
    const i128 m2 = static_cast<i128>(2) * major;
    if (minor_step > 0) return ceil_div(static_cast<i128>(2) * k * minor - major, m2);
    return floor_div(static_cast<i128>(2) * k * minor + major, m2);
  }
  // The last pixel is the end point itself.
  long long x_end() const { return steep ? x0 + minor_step * minor : x0 + major_step * major; }
  long long y_end() const { return steep ? y0 + major_step * major : y0 + minor_step * minor; }
  long long x_at(long long k) const {
    return steep ? x0 + minor_step * offset(k) : x0 + major_step * k;
  }
  long long y_at(long long k) const {
    return steep ? y0 + major_step * k : y0 + minor_step * offset(k);
  }

  // The first step whose offset is at least o (exact; minor > 0).
  long long first_step_at(long long o) const {
    if (major < kSmall && o < kSmall && o > -kSmall) {
      if (minor_step > 0) return floor_div64(2 * major * (o - 1) + major, 2 * minor) + 1;
      return ceil_div64(2 * major * o - major, 2 * minor);
    }
    const i128 m = major, n = minor;
    if (minor_step > 0) return floor_div(2 * m * (o - 1) + m, 2 * n) + 1;
    return ceil_div(2 * m * o - m, 2 * n);
  }

  // Steps whose pixel lies inside `box`, as [*k0, *k1]; false when none.
  bool clip(const Box& box, long long* k0, long long* k1) const {
    if (box.empty()) return false;
    // Both ends inside: every step is (the usual case, and no divisions).
    const long long x1 = x_end(), y1 = y_end();
    if (x0 >= box.x0 && x0 < box.x1 && y0 >= box.y0 && y0 < box.y1 && x1 >= box.x0 && x1 < box.x1 &&
        y1 >= box.y0 && y1 < box.y1) {
      *k0 = 0;
      *k1 = major;
      return true;
    }
    const long long maj0 = steep ? y0 : x0, min0 = steep ? x0 : y0;
    const long long maj_lo = steep ? box.y0 : box.x0, maj_hi = (steep ? box.y1 : box.x1) - 1;
    const long long min_lo = steep ? box.x0 : box.y0, min_hi = (steep ? box.x1 : box.y1) - 1;
    long long a = 0, b = major;
    // Major axis: linear in k.
    if (major_step > 0) {
      a = std::max(a, maj_lo - maj0);
      b = std::min(b, maj_hi - maj0);
    } else {
      a = std::max(a, maj0 - maj_hi);
      b = std::min(b, maj0 - maj_lo);
    }
    if (a > b) return false;
    // Minor axis: the offset never decreases with k; find the steps whose
    // offset lies in [olo, ohi].
    const long long olo = minor_step > 0 ? min_lo - min0 : min0 - min_hi;
    const long long ohi = minor_step > 0 ? min_hi - min0 : min0 - min_lo;
    if (olo > ohi) return false;
    if (minor == 0) {
      if (0 < olo || 0 > ohi) return false;
    } else {
      a = std::max(a, first_step_at(olo));
      b = std::min(b, first_step_at(ohi + 1) - 1);
      if (a > b) return false;
    }
    *k0 = a;
    *k1 = b;
    return true;
  }
};

// Where an incremental walk stands at step k0: the minor offset, and the
// remainder of the rounding, kept in (-2M, 0] (or [-2M, 0)); the offset
// steps when the remainder reaches the threshold. Exact: from the closed form.
struct WalkStart {
  long long off;
  long long r;
  long long threshold;
};
inline WalkStart walk_start(const ThinLine& line, long long k0) {
  const long long off = k0 == 0 ? 0 : line.offset(k0);
  const long long m2 = 2 * line.major;
  if (k0 == 0) {
    // Both roundings start half a step back.
    return {off, -line.major, line.major == 0 || line.minor_step > 0 ? 1 : 0};
  }
  if (line.major == 0) return {off, -1, 1};
  if (line.minor_step > 0) {
    return {off,
            static_cast<long long>(static_cast<i128>(2) * k0 * line.minor - line.major -
                                   static_cast<i128>(off) * m2),
            1};
  }
  return {off,
          static_cast<long long>(static_cast<i128>(2) * k0 * line.minor + line.major -
                                 static_cast<i128>(off) * m2) -
              m2,
          0};
}

// Walks the steps k0..k1 of a clipped line, calling visit(x, y, k) with
// int device coordinates. Incremental, exact: starts from the closed form.
template <typename Visit>
void walk_thin_line(const ThinLine& line, long long k0, long long k1, Visit&& visit) {
  const WalkStart start = walk_start(line, k0);
  const long long off = start.off;
  const long long m2 = 2 * line.major;
  const long long step = 2 * line.minor;
  long long r = start.r;
  const long long threshold = start.threshold;
  long long maj = (line.steep ? line.y0 : line.x0) + line.major_step * k0;
  long long mnr = (line.steep ? line.x0 : line.y0) + line.minor_step * off;
  // The remainder less the threshold: the minor step is due when it turns
  // non-negative. Both next values come from it at once and one is chosen
  // without a branch (for most slopes the step pattern defeats prediction).
  long long e = r - threshold;
  const long long stepped = step - m2;
  for (long long k = k0; k <= k1; ++k) {
    if (line.steep) {
      visit(static_cast<int>(mnr), static_cast<int>(maj), k);
    } else {
      visit(static_cast<int>(maj), static_cast<int>(mnr), k);
    }
    maj += line.major_step;
    const long long plain = e + step;
    const bool over = plain >= 0;
    e = over ? e + stepped : plain;
    mnr += over ? line.minor_step : 0;
  }
}

}  // namespace platform::raster
