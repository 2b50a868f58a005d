// Dash lists into arc-length intervals. Depends on dash.h.
#include "platform/gdi/raster/dash.h"

namespace platform::raster {

DashPattern::DashPattern(const Pen& pen, double closed_gap) {
  const std::size_t n = pen.dashes.size();
  if ((pen.style & PS_STYLE_MASK) != PS_USERSTYLE || pen.gapless || n == 0 || n > 16) return;
  // An odd list is read twice so that dashes and gaps alternate.
  const std::size_t total = n % 2 == 1 ? 2 * n : n;
  double pos = 0;
  bool holes = false;
  // The entry index runs on beside i and wraps by hand: every line asks
  // for its pen's pattern, and a division per entry is dear.
  for (std::size_t i = 0, j = 0; i < total; ++i, j = j + 1 == n ? 0 : j + 1) {
    const double len = pen.dashes[j];
    if (i % 2 == 0) {
      dashes_[count_++] = Interval{pos, pos + len};
    } else if (len > closed_gap) {
      holes = true;
    }
    pos += len;
  }
  period_ = pos;
  if (!holes || period_ <= 0) {
    count_ = 0;
    period_ = 0;
  }
}

}  // namespace platform::raster
