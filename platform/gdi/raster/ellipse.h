// Ellipses on the pixel grid. The filled set of an inclusive box is the set
// of pixel centres inside the ellipse of radii (a' + 1/2, b' + 1/2) around
// the box's centre pixel, where a' and b' are half the box's width and
// height less one, rounded down; a box of even pixel count repeats its
// middle column (row), so the set always reaches the box's four sides. Its
// outline is the set's pixels with a 4-neighbour outside it: a closed,
// 8-connected curve, so a 4-connected flood fill stays inside.
// Also the angle tests of arcs and pies. Depends on target.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gdi/raster/target.h"
#include "platform/gdi/raster/thin_line.h"

namespace platform::raster {

// A run of pixels in one row, inclusive; empty when x0 > x1. 32-bit, so a
// run moves as one register: ends beyond +-2^30 are cut there, far outside
// any surface, which changes no pixel that can show.
struct Run {
  int x0 = 0, x1 = -1;
  bool empty() const { return x0 > x1; }
};
constexpr long long kFarEnd = 1LL << 30;
inline Run make_run(long long x0, long long x1) {
  return Run{static_cast<int>(std::clamp(x0, -kFarEnd, kFarEnd)),
             static_cast<int>(std::clamp(x1, -kFarEnd, kFarEnd))};
}

class DiscreteEllipse {
 public:
  // Box corners in device pixels, inclusive, in any order.
  DiscreteEllipse(long long l, long long t, long long r, long long b);

  long long left() const { return l_; }
  long long top() const { return t_; }
  long long right() const { return r_; }
  long long bottom() const { return b_; }
  // The centre pixel (of a repeated middle column or row, the first).
  long long centre_x() const { return cx_; }
  long long centre_y() const { return cy_; }

  // Row y of the filled set; empty outside the box. With `hw`, *hw is a
  // guess at the row's half width (negative: none) and receives it.
  Run row(long long y, long long* hw = nullptr) const;

  // Row y of the outline (up to two runs) and of the interior, computed from
  // the filled rows y - 1, y and y + 1.
  struct OutlineRow {
    Run left, right, inside;
  };
  OutlineRow outline_row(long long y) const;
  __attribute__((always_inline)) static OutlineRow outline_of(const Run& up, const Run& row,
                                                              const Run& down) {
    OutlineRow out;
    if (row.empty()) return out;
    Run in;
    if (!up.empty() && !down.empty()) {
      in.x0 = std::max({up.x0, down.x0, row.x0 + 1});
      in.x1 = std::min({up.x1, down.x1, row.x1 - 1});
    }
    if (in.empty()) {
      out.left = row;
      return out;
    }
    out.inside = in;
    out.left = Run{row.x0, in.x0 - 1};
    out.right = Run{in.x1 + 1, row.x1};
    return out;
  }

  // Every row of the box, for a shape drawn whole: visit(y, filled,
  // outline) once per row, in no particular order. The set is symmetric
  // about its middle row (or pair of rows), so each filled row of the upper
  // half is computed once and serves its mirror row below as well.
  template <typename Visit>
  void for_each_row(Visit&& visit) const;

  // Walks rows downward computing each filled row once, each from the one
  // above: the half width moves by a few pixels at a time.
  class Rows {
   public:
    Rows(const DiscreteEllipse& e, long long y)
        : e_(e), y_(y), up_(e.row(y - 1)), row_(e.row(y)), down_(e.row(y + 1, &hw_)) {}
    long long y() const { return y_; }
    const Run& filled() const { return row_; }
    OutlineRow outline() const { return outline_of(up_, row_, down_); }
    void next() {
      ++y_;
      up_ = row_;
      row_ = down_;
      down_ = e_.row(y_ + 1, &hw_);
    }

   private:
    const DiscreteEllipse& e_;
    long long y_;
    long long hw_ = -1;  // half width of down_, the guess for the next row
    Run up_, row_, down_;
  };

 private:
  long long l_, t_, r_, b_;
  long long ha_, hb_;  // a', b'
  int odd_a_, odd_b_;  // 1 when the middle column (row) is repeated
  long long cx_, cy_;  // centre pixel (the left/top one when repeated)
  double p_, q_;       // (2a'+1)^2, (2b'+1)^2 as doubles
};

// Directions seen on the screen (y up), in doubled pixel units around the
// exact box centre, and the counter-clockwise sweep between two of them.
struct Dir {
  long long x, y;
};
class Sweep {
 public:
  // From the direction `start` to `end`, counter-clockwise; equal
  // directions make the whole turn.
  Sweep(Dir start, Dir end);
  // The same with the turn from start to end given in radians (0 .. 2 pi),
  // for directions whose own angle cannot tell a small turn from a large one.
  Sweep(Dir start, Dir end, double turn);
  bool full() const { return full_; }
  bool contains(Dir p) const;

 private:
  Dir s_, e_;
  bool full_ = false;
  int kind_ = 0;  // 0: no turn, 1: under half a turn, 2: more, 3: exactly half
};

// Cumulative arc length of an ellipse of radii a, b as a function of the
// parametric angle, tabulated; angles counter-clockwise from 3 o'clock.
class ArcLength {
 public:
  ArcLength(double a, double b);
  double perimeter() const { return table_.back(); }
  // Length from angle 0 to angle th, th in [0, 2 pi).
  double at(double th) const;

 private:
  std::vector<double> table_;
};

// Largest u >= 0 with 4 u^2 Q + 4 v^2 P <= P Q, exactly, for P = (2a+1)^2,
// Q = (2b+1)^2; T is wide enough for the products.
template <typename T>
inline long long half_width_exact(long long ha, long long hb, long long v, double estimate) {
  const T p = static_cast<T>(2 * ha + 1) * (2 * ha + 1);
  const T q = static_cast<T>(2 * hb + 1) * (2 * hb + 1);
  const T rhs = p * (q - static_cast<T>(4) * v * v);
  auto fits = [&](long long u) { return static_cast<T>(4) * u * u * q <= rhs; };
  long long u = static_cast<long long>(estimate);
  u = std::clamp(u, 0LL, ha);
  while (u < ha && fits(u + 1)) ++u;
  while (u > 0 && !fits(u)) --u;
  return u;
}

inline Run DiscreteEllipse::row(long long y, long long* hw_io) const {
  if (y < t_ || y > b_) return Run{};
  long long v = y - cy_;
  if (odd_b_ && v > 0) --v;
  long long hw = 0;
  if (ha_ > 0) {
    const long long guess = hw_io != nullptr ? *hw_io : -1;
    auto estimate = [&] {
      const double vv = static_cast<double>(v);
      return (static_cast<double>(ha_) + 0.5) * std::sqrt(std::max(0.0, 1.0 - 4.0 * vv * vv / q_));
    };
    if (ha_ < (1 << 13) && hb_ < (1 << 13)) {
      hw = half_width_exact<long long>(ha_, hb_, v, guess >= 0 ? guess : estimate());
    } else if (ha_ < (1 << 28) && hb_ < (1 << 28)) {
      hw = half_width_exact<i128>(ha_, hb_, v, estimate());
    } else {
      hw = std::clamp(static_cast<long long>(estimate()), 0LL, ha_);
    }
  }
  if (hw_io != nullptr) *hw_io = hw;
  return make_run(cx_ - hw, cx_ + hw + odd_a_);
}

// The half widths of the rows from the top one (v = -b') down to the middle
// one (v = 0), exactly as half_width_exact gives them, each from the one
// above by additions only: both sides of 4 u^2 Q <= P (Q - 4 v^2) move by
// second differences, and u never shrinks on the way down. For a' and b'
// below 2^13, where the products fit in 64 bits.
class HalfWidthSteps {
 public:
  static constexpr long long kLimit = 1 << 13;
  HalfWidthSteps(long long ha, long long hb) : ha_(ha) {
    const long long p = (2 * ha + 1) * (2 * ha + 1), q = (2 * hb + 1) * (2 * hb + 1);
    lhs_ = 4 * q;  // at u + 1 = 1
    dlhs_ = 12 * q;
    ddlhs_ = 8 * q;
    rhs_ = p * (q - 4 * hb * hb);
    drhs_ = 4 * p * (2 * hb - 1);
    ddrhs_ = -8 * p;
  }
  // The half width of the current row.
  long long width() {
    while (u_ < ha_ && lhs_ <= rhs_) {
      ++u_;
      lhs_ += dlhs_;
      dlhs_ += ddlhs_;
    }
    return u_;
  }
  // On to the next row down (v + 1, up to 0).
  void next() {
    rhs_ += drhs_;
    drhs_ += ddrhs_;
  }

 private:
  long long ha_;
  long long u_ = 0;
  long long lhs_, dlhs_, ddlhs_;  // 4 (u + 1)^2 Q and its differences in u
  long long rhs_, drhs_, ddrhs_;  // P (Q - 4 v^2) and its differences in v
};

// Row t + b - y is row y, and its neighbours are those of row y the other
// way up, which the outline does not tell apart.
template <typename Visit>
void DiscreteEllipse::for_each_row(Visit&& visit) const {
  const bool stepped = ha_ < HalfWidthSteps::kLimit && hb_ < HalfWidthSteps::kLimit;
  HalfWidthSteps steps(stepped ? ha_ : 0, stepped ? hb_ : 0);
  long long hw = -1;
  Run up;
  const long long w0 = stepped ? steps.width() : 0;
  Run c = stepped ? make_run(cx_ - w0, cx_ + w0 + odd_a_) : row(t_, &hw);
  for (long long y = t_;; ++y) {
    const long long mirror = t_ + b_ - y;
    if (mirror < y) break;
    Run down;
    if (stepped && y < cy_) {
      steps.next();
      const long long w = steps.width();
      down = make_run(cx_ - w, cx_ + w + odd_a_);
    } else {
      down = row(y + 1, &hw);
    }
    const OutlineRow o = outline_of(up, c, down);
    visit(y, c, o);
    if (mirror != y) visit(mirror, c, o);
    up = c;
    c = down;
  }
}

}  // namespace platform::raster
