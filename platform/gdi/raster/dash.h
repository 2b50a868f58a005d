// A pen's dash list as intervals of arc length. The list alternates dash,
// gap, dash ... and repeats; a list of odd length swaps the meaning of its
// entries on every second pass, so it is read twice over. Square caps grow
// every dash by half the pen's width at both ends: with a one-pixel pen a
// dash of n - 1 covers n pixels and a gap of n + 1 leaves n free.
// Depends on gdi.h.
#pragma once

#include <cmath>

#include "platform/gdi/gdi.h"

namespace platform::raster {

class DashPattern {
 public:
  // Solid when the pen has no user dash list, or when no gap of it would
  // leave a hole: a gap of at most `closed_gap` between two capped dashes.
  DashPattern(const Pen& pen, double closed_gap);
  DashPattern() = default;  // solid

  bool solid() const { return count_ == 0; }
  double period() const { return period_; }

  // Whether arc length t >= 0 lies in a dash grown by `cap` at both ends
  // (the right end open).
  bool covers(double t, double cap) const {
    const double u = std::fmod(t, period_);
    for (int i = 0; i < count_; ++i) {
      const Interval& d = dashes_[i];
      for (double v : {u, u + period_, u - period_}) {
        if (v >= d.a - cap && v < d.b + cap) return true;
      }
    }
    return false;
  }

  // The dashes (without caps) that reach into [t0, t1], in order:
  // visit(a, b) with a <= b in arc length from the start.
  template <typename Visit>
  void for_each_dash(double t0, double t1, Visit&& visit) const {
    double base = std::floor(std::max(0.0, t0) / period_) * period_;
    if (base > 0) base -= period_;
    for (; base <= t1; base += period_) {
      for (int i = 0; i < count_; ++i) {
        const double a = base + dashes_[i].a, b = base + dashes_[i].b;
        if (a > t1) return;
        if (b < t0) continue;
        visit(a, b);
      }
    }
  }

 private:
  struct Interval {
    double a, b;
  };
  // Within one period; at most 16 dashes (32 entries: 16 read twice).
  Interval dashes_[16];  // the first count_ are set
  int count_ = 0;
  double period_ = 0;
};

}  // namespace platform::raster
