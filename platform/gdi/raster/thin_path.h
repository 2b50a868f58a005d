// One-pixel pens along straight segments: one segment is painted directly
// (its pixels are distinct), a polyline goes to a sink (see sink.h). Dashes
// run in arc length: step k of a segment of length len and m steps sits at
// len * k / m. Depends on dash.h, paint.h and thin_line.h.
#pragma once

#include <cmath>
#include <cstddef>

#include "platform/gdi/raster/dash.h"
#include "platform/gdi/raster/paint.h"
#include "platform/gdi/raster/thin_line.h"

namespace platform::raster {

struct IPt {
  long long x, y;
};

// Half the width of a one-pixel pen: the square cap of every dash.
constexpr double kThinCap = 0.5;

// `v` as a value the compiler cannot see through, so that arithmetic on a
// mask stays arithmetic instead of becoming a branch.
inline long long hide(long long v) {
  asm("" : "+r"(v));
  return v;
}

// v < 0 ? if_negative : otherwise, without a branch: one conditional move
// where there is one.
inline long long pick_by_sign(long long v, long long if_negative, long long otherwise) {
#if defined(__x86_64__)
  asm("testq %[v], %[v]\n\tcmovsq %[n], %[o]"
      : [o] "+r"(otherwise)
      : [v] "r"(v), [n] "r"(if_negative)
      : "cc");
  return otherwise;
#else
  const long long mask = hide(v >> 63);
  return otherwise ^ ((otherwise ^ if_negative) & mask);
#endif
}

// Steps k0..k1 of a clipped line in one solid colour, copied or
// exclusive-ored, with a pixel pointer.
template <bool kXor, bool kPrefetch>
inline void solid_walk_as(const Target& s, const ThinLine& line, long long k0, long long k1,
                          std::uint32_t c) {
  const WalkStart start = walk_start(line, k0);
  const long long off = start.off;
  const long long m2 = 2 * line.major, step = 2 * line.minor;
  long long r = start.r;
  const long long threshold = start.threshold;
  const long long x = line.steep ? line.x0 + line.minor_step * off : line.x0 + line.major_step * k0;
  const long long y = line.steep ? line.y0 + line.major_step * k0 : line.y0 + line.minor_step * off;
  std::uint32_t* p = s.row(static_cast<int>(y)) + x;
  const std::ptrdiff_t major_delta =
      line.steep ? line.major_step * s.pitch : static_cast<std::ptrdiff_t>(line.major_step);
  const std::ptrdiff_t minor_delta =
      line.steep ? static_cast<std::ptrdiff_t>(line.minor_step) : line.minor_step * s.pitch;
  // Where the walk will be some steps on: on surfaces larger than the cache
  // each new row is a miss, and asking early overlaps them.
  constexpr int kAhead = 16;
  const std::ptrdiff_t ahead =
      4 *
      (kAhead * major_delta +
       (line.major > 0 ? (kAhead * line.minor + line.major / 2) / line.major : 0) * minor_delta);
  // The remainder less the threshold: the minor step is due when it turns
  // non-negative. Both next values are formed from it at once and one is
  // selected, so the chain from one step to the next is an add and a select,
  // and the pointer moves by one add. The compiler makes the select a
  // branch; a forced conditional move measured slower here (the stores, a
  // new row at every pixel of a steep line, bound the loop, not the chain).
  long long e = r - threshold;
  const long long stepped = step - m2;
  const std::ptrdiff_t diagonal = major_delta + minor_delta;
  for (long long n = k1 - k0 + 1; n > 0; --n) {
    if (kPrefetch) {
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + ahead),
                         1);
    }
    if (kXor) {
      *p ^= c;
    } else {
      *p = c;
    }
    const long long plain = e + step;
    const bool over = plain >= 0;
    e = over ? e + stepped : plain;
    p += over ? diagonal : major_delta;
  }
}

// Steps k0..k1 of a flat clipped line in one solid colour, copied, run by
// run: the pixels between two minor steps are a piece of one row, found once
// and filled as a span instead of a remainder step per pixel. After the
// first run every run is q or q + 1 pixels long (q = 2M / 2m rounded down):
// the q pixels are filled by the same code path for every run, so its
// branches predict, and the one further pixel goes either to its place or to
// a scratch word, chosen without a branch. kRight: the line runs to larger x.
template <bool kRight>
inline void solid_flat_runs(const Target& s, const ThinLine& line, long long k0, long long k1,
                            std::uint32_t c) {
  const WalkStart start = walk_start(line, k0);
  const long long x = line.x0 + line.major_step * k0;
  const long long y = line.y0 + line.minor_step * start.off;
  std::uint32_t* p = s.row(static_cast<int>(y)) + x;
  constexpr std::ptrdiff_t major_delta = kRight ? 1 : -1;
  const std::ptrdiff_t minor_delta = line.minor_step * s.pitch;
  // len pixels from p on along the line.
  auto run = [c](std::uint32_t* from, long long len) {
    fill_pixels(kRight ? from : from - (len - 1), static_cast<int>(len), c);
  };
  long long n = k1 - k0 + 1;
  if (line.minor == 0) {
    run(p, n);
    return;
  }
  const long long m2 = 2 * line.major, step = 2 * line.minor;
  // The remainder less the threshold, as in the pixel walk: the minor step
  // follows the first pixel at which it plus `step` turns non-negative. It
  // is negative here, so the first run is ceil(-e / step) pixels long.
  const long long e = start.r - start.threshold;
  const long long first = (-e - 1) / step + 1;
  if (n <= first) {
    run(p, n);
    return;
  }
  run(p, first);
  p += first * major_delta + minor_delta;
  n -= first;
  // f: the remainder after a minor step, plus 2M, in [0, step). The next
  // run is q pixels when f >= 2M - q * step, else q + 1, and f moves on by
  // q * step - 2M (plus step for the longer run).
  const long long q = m2 / step, short_by = m2 - q * step, long_by = step - short_by;
  long long f = e + first * step;
  const std::ptrdiff_t q_delta = q * major_delta;
  // Which run comes next follows no pattern a predictor learns, so the
  // choice is made by a mask: all ones for the longer run.
  std::uint32_t scratch = 0;
  const std::uintptr_t spare = reinterpret_cast<std::uintptr_t>(&scratch);
  while (n > q) {  // the longer run fits
    const long long shorter = f - short_by;
    const long long mask = hide(shorter >> 63);
    f = pick_by_sign(shorter, f + long_by, shorter);
    run(p, q);
    std::uint32_t* const last = p + q_delta;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(last);
    *reinterpret_cast<std::uint32_t*>(spare ^ ((at ^ spare) & static_cast<std::uintptr_t>(mask))) =
        c;
    p = last + (major_delta & mask) + minor_delta;
    n -= q - mask;
  }
  // Fewer pixels than the shorter run are left: all in the run at p.
  if (n > 0) run(p, n);
}

// Surfaces larger than this miss the cache on every new row.
constexpr std::ptrdiff_t kCachedSurface = 4 << 20;

template <bool kXor>
inline void solid_walk(const Target& s, const ThinLine& line, long long k0, long long k1,
                       std::uint32_t c) {
  if (s.pitch * s.height * 4 > kCachedSurface) {
    solid_walk_as<kXor, true>(s, line, k0, k1, c);
  } else if (kXor || line.steep || 3 * line.minor > line.major) {
    // Steep lines store to a new row at every pixel whatever the walk, and
    // runs shorter than three pixels gain nothing from being found as runs.
    solid_walk_as<kXor, false>(s, line, k0, k1, c);
  } else if (line.major_step > 0) {
    solid_flat_runs<true>(s, line, k0, k1, c);
  } else {
    solid_flat_runs<false>(s, line, k0, k1, c);
  }
}

// One segment, both ends included, painted straight onto the surface.
void paint_thin_segment(const Target& s, IPt a, IPt b, const Ink& ink, const DashPattern& dashes);

// The pixels of a polyline (closed: back to its first point) into
// sink.pen_pixel, inside sink.area(); `phase` is the arc length already run
// before the first point. Returns the arc length at the end (dashed pens;
// a solid pen does not measure).
template <typename Sink>
double thin_path(Sink& sink, const IPt* pts, std::size_t n, bool closed, const DashPattern& dashes,
                 double phase = 0) {
  if (n == 0) return phase;
  const Box& area = sink.area();
  if (n == 1) {
    if ((dashes.solid() || dashes.covers(phase, kThinCap)) && pts[0].x >= area.x0 &&
        pts[0].x < area.x1 && pts[0].y >= area.y0 && pts[0].y < area.y1) {
      sink.pen_pixel(static_cast<int>(pts[0].x), static_cast<int>(pts[0].y));
    }
    return phase;
  }
  const std::size_t segs = closed ? n : n - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    const IPt a = pts[i], b = pts[(i + 1) % n];
    const ThinLine line(a.x, a.y, b.x, b.y);
    const double len =
        dashes.solid() ? 0.0
                       : std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
    long long k0 = 0, k1 = 0;
    if (line.clip(area, &k0, &k1)) {
      if (dashes.solid()) {
        if constexpr (Sink::kDirect) {
          if (sink.solid_segment(line, k0, k1)) {
            phase += len;
            continue;
          }
        }
        walk_thin_line(line, k0, k1, [&](int x, int y, long long) { sink.pen_pixel(x, y); });
      } else {
        const double per_step = line.major > 0 ? len / static_cast<double>(line.major) : 0;
        walk_thin_line(line, k0, k1, [&](int x, int y, long long k) {
          if (dashes.covers(phase + per_step * static_cast<double>(k), kThinCap)) {
            sink.pen_pixel(x, y);
          }
        });
      }
    }
    phase += len;
  }
  return phase;
}

}  // namespace platform::raster
