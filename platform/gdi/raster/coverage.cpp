// Coverage masks and their painting by runs of set bits.
// Depends on coverage.h.
#include "platform/gdi/raster/coverage.h"

#include <algorithm>
#include <new>

namespace platform::raster {
namespace {

// Calls paint(x0, x1) for each run of set bits of a row of `words` words.
template <typename Paint>
void for_each_run(const std::uint64_t* row, int words, int nbits, Paint&& paint) {
  // Bit 0 of word 0 is the first pixel. Bits 1 to 3 and 5 to 6 set give paint(1, 4) and paint(5,
  // 7); a run over a word boundary comes out as one call.
  int i = 0;
  std::uint64_t w = words > 0 ? row[0] : 0;
  while (true) {
    while (w == 0) {
      if (++i >= words) return;
      w = row[i];
    }
    const int start = i * 64 + __builtin_ctzll(w);
    // Find the first clear bit at or after start.
    std::uint64_t inv = ~w & (~std::uint64_t{0} << (start & 63));
    while (inv == 0) {
      if (++i >= words) {
        paint(start, std::min(nbits, words * 64));
        return;
      }
      inv = ~row[i];
    }
    const int end = i * 64 + __builtin_ctzll(inv);
    paint(start, std::min(end, nbits));
    if (end >= nbits) return;
    // Drops the bits already painted, so the next search starts at end.
    w = row[i] & (~std::uint64_t{0} << (end & 63));
  }
}

}  // namespace

bool Coverage::reset(const Box& area) {
  area_ = area;
  if (area.empty()) {
    words_ = 0;
    return true;
  }
  words_ = (area.x1 - area.x0 + 63) / 64;
  const std::size_t n = static_cast<std::size_t>(words_) * (area.y1 - area.y0);
  try {
    if (pen_.size() < n) {
      pen_.resize(n);
      brush_.resize(n);
    }
  } catch (const std::bad_alloc&) {
    // An empty area makes set_span and paint do nothing, so a failed reset cannot bring out stale
    // masks.
    area_ = Box{};
    words_ = 0;
    return false;
  }
  // Only the first n words are cleared; what a larger earlier call left behind them is not read.
  std::fill_n(pen_.begin(), n, 0);
  std::fill_n(brush_.begin(), n, 0);
  return true;
}

void Coverage::set_span(std::vector<std::uint64_t>& mask, int y, int x0, int x1) {
  if (y < area_.y0 || y >= area_.y1) return;
  x0 = std::max(x0, area_.x0) - area_.x0;
  x1 = std::min(x1, area_.x1) - area_.x0;
  if (x0 >= x1) return;
  std::uint64_t* row = mask.data() + index(y);
  // With x0 = 60 and x1 = 70, w0 is 0 and w1 is 1: first covers bits 60 to 63 and last covers bits
  // 0 to 5 of the next word.
  const int w0 = x0 >> 6, w1 = (x1 - 1) >> 6;
  const std::uint64_t first = ~std::uint64_t{0} << (x0 & 63);
  const std::uint64_t last = ~std::uint64_t{0} >> (63 - ((x1 - 1) & 63));
  if (w0 == w1) {
    row[w0] |= first & last;
    return;
  }
  row[w0] |= first;
  for (int i = w0 + 1; i < w1; ++i) row[i] = ~std::uint64_t{0};
  row[w1] |= last;
}

void Coverage::paint(const Target& s, const Ink* pen, const Ink* brush) {
  if (area_.empty()) return;
  const int nbits = area_.x1 - area_.x0;
  if (rest_.size() < static_cast<std::size_t>(words_)) rest_.resize(words_);
  std::uint64_t* rest = rest_.data();
  for (int y = area_.y0; y < area_.y1; ++y) {
    const std::uint64_t* p = pen_.data() + index(y);
    if (brush != nullptr) {
      const std::uint64_t* b = brush_.data() + index(y);
      bool any = false;
      for (int i = 0; i < words_; ++i) {
        // The pen's pixels are taken out even when pen is null, so they then stay unpainted.
        rest[i] = b[i] & ~p[i];
        any |= rest[i] != 0;
      }
      if (any) {
        for_each_run(rest, words_, nbits,
                     [&](int a, int e) { paint_span(s, y, area_.x0 + a, area_.x0 + e, *brush); });
      }
    }
    if (pen != nullptr) {
      for_each_run(p, words_, nbits,
                   [&](int a, int e) { paint_span(s, y, area_.x0 + a, area_.x0 + e, *pen); });
    }
  }
}

// Serves one drawing at a time per thread: a nested reset would wipe the masks of the outer one.
Coverage& scratch_coverage() {
  thread_local Coverage coverage;
  return coverage;
}

}  // namespace platform::raster
