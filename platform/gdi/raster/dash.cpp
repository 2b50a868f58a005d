// Dash lists into arc-length intervals. Depends on dash.h.
#include "platform/gdi/raster/dash.h"

namespace platform::raster {

DashPattern::DashPattern(const Pen& pen, double closed_gap) {
  const std::size_t n = pen.dashes.size();
  if ((pen.style & PS_STYLE_MASK) != PS_USERSTYLE || n == 0 || n > 16) return;
  // An odd list is read twice so that dashes and gaps alternate.
  const std::size_t total = n % 2 == 1 ? 2 * n : n;
  double pos = 0;
  bool holes = false;
  for (std::size_t i = 0; i < total; ++i) {
    const double len = pen.dashes[i % n];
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
