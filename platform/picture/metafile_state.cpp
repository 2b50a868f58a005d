// The metafile player's mapping from logical units to device pixels, and
// its saved states. Depends on metafile_state.h.
#include "platform/picture/metafile_state.h"

#include <utility>

namespace platform::picture::detail {

// Enhanced files: logical units go to the reference device's pixels by the
// mapping mode (metric modes count up the page, so y turns over), then the
// frame maps onto the target. Classic files: the window maps onto the target.
DeviceMaps MapsFor(const Mapping& mapping, const Placement& placement) {
  auto nonzero = [](double v) { return std::fabs(v) < 1e-12 || !std::isfinite(v) ? 1.0 : v; };
  const double tw = static_cast<double>(placement.target.right - placement.target.left);
  const double th = static_cast<double>(placement.target.bottom - placement.target.top);
  Matrix page_to_device;
  DeviceMaps maps;
  const DPoint org = mapping.window_origin, ext = mapping.window_extent;
  if (placement.classic) {
    const double sx = tw / nonzero(ext.x), sy = th / nonzero(ext.y);
    page_to_device =
        Matrix{sx, 0, 0, sy, placement.target.left - org.x * sx, placement.target.top - org.y * sy};
  } else {
    double sx = 1, sy = 1;
    auto metric = [&](double mm) {
      sx = placement.px_per_mm_x * mm;
      sy = -placement.px_per_mm_y * mm;
    };
    switch (mapping.mode) {
      case kMmLoMetric:
        metric(0.1);
        break;
      case kMmHiMetric:
        metric(0.01);
        break;
      case kMmLoEnglish:
        metric(0.254);
        break;
      case kMmHiEnglish:
        metric(0.0254);
        break;
      case kMmTwips:
        metric(25.4 / 1440);
        break;
      case kMmIsotropic:
      case kMmAnisotropic:
        sx = mapping.viewport_extent.x / nonzero(ext.x);
        sy = mapping.viewport_extent.y / nonzero(ext.y);
        if (mapping.mode == kMmIsotropic) {
          const double m = std::min(std::fabs(sx), std::fabs(sy));
          sx = std::copysign(m, sx);
          sy = std::copysign(m, sy);
        }
        break;
      default:
        break;
    }
    const Matrix logical_to_ref{sx,
                                0,
                                0,
                                sy,
                                mapping.viewport_origin.x - org.x * sx,
                                mapping.viewport_origin.y - org.y * sy};
    const DBox& frame = placement.frame;
    const double bx = tw / nonzero(frame.right - frame.left);
    const double by = th / nonzero(frame.bottom - frame.top);
    const Matrix ref_to_device{bx,
                               0,
                               0,
                               by,
                               placement.target.left - frame.left * bx,
                               placement.target.top - frame.top * by};
    page_to_device = logical_to_ref.Then(ref_to_device);
    maps.reference_to_device = ref_to_device;
  }
  if (placement.classic) maps.reference_to_device = page_to_device;
  maps.logical_to_device = mapping.world.Then(page_to_device);
  if (!maps.logical_to_device.Finite()) maps.logical_to_device = Matrix{0, 0, 0, 0, 0, 0};
  return maps;
}

void SavedStates::Save(const DrawingState& state) {
  if (saved_.size() >= kMaxSaved) {
    ++phantom_saves_;
    return;
  }
  saved_.push_back(state);
}

bool SavedStates::Restore(long long relative, DrawingState* state) {
  const long long depth = static_cast<long long>(saved_.size()) + phantom_saves_;
  // Negative: that many levels back; positive: the instance of that number.
  const long long pops = relative < 0 ? -relative : depth - relative + 1;
  if (pops <= 0 || pops > depth) return false;
  for (long long i = 0; i < pops; ++i) {
    if (phantom_saves_ > 0) {
      --phantom_saves_;
      continue;
    }
    *state = std::move(saved_.back());
    saved_.pop_back();
  }
  return true;
}

}  // namespace platform::picture::detail
