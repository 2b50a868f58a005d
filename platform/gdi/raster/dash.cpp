// Dash lists into arc-length intervals. Depends on dash.h.
#include "platform/gdi/raster/dash.h"

namespace platform::raster {

DashPattern::DashPattern(const Pen& pen, double closed_gap) {
  if ((pen.style & PS_STYLE_MASK) != PS_USERSTYLE || pen.dashes.empty()) return;
  std::vector<double> list(pen.dashes.begin(), pen.dashes.end());
  if (list.size() % 2 == 1) list.insert(list.end(), pen.dashes.begin(), pen.dashes.end());
  double pos = 0;
  bool holes = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i % 2 == 0) {
      dashes_.push_back(Interval{pos, pos + list[i]});
    } else if (list[i] > closed_gap) {
      holes = true;
    }
    pos += list[i];
  }
  period_ = pos;
  if (!holes || period_ <= 0) {
    dashes_.clear();
    period_ = 0;
  }
}

}  // namespace platform::raster
