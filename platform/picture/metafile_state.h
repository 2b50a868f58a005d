// The metafile player's drawing state and its mapping onto the device: the
// geometry types shared by the player's files, the state that saving and
// restoring carry (mapping, objects in use, colours, modes, position, clip),
// the stack of saved states and the matrices from logical units to device
// pixels. Depends on platform/gdi only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace platform::picture::detail {

struct DPoint {
  double x = 0, y = 0;
};
// Logical rectangle as a record gives it (not normalised).
struct DBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};
// Figures of device points: polygons, polylines, a path's figures.
using Rings = std::vector<std::vector<DPoint>>;

// Row-vector affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  DPoint Apply(DPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // This map followed by `next`.
  Matrix Then(const Matrix& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,       c * n.a + d * n.c,
            c * n.b + d * n.d, e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
  }
  double Det() const { return a * d - b * c; }
  bool AxisAligned() const { return b == 0 && c == 0; }
  bool Finite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(e) && std::isfinite(f);
  }
};

// Device rectangle, half-open, in whole pixels.
struct IBox {
  long long left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

// Device coordinates are held well inside int so that the drawing layer's
// sums cannot overflow, whatever a file's mapping makes of them.
constexpr double kCoordLimit = 1 << 24;

inline long long ToPixel(double v) {
  if (!std::isfinite(v)) return 0;
  return std::llround(std::clamp(v, -kCoordLimit, kCoordLimit));
}
inline POINT ToPoint(DPoint p) {
  return POINT{static_cast<LONG>(ToPixel(p.x)), static_cast<LONG>(ToPixel(p.y))};
}
inline IBox Intersect(const IBox& a, const IBox& b) {
  return IBox{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}
// A pixel box's corners from two device points.
inline IBox BoxOf(DPoint p, DPoint q) {
  return IBox{ToPixel(std::min(p.x, q.x)), ToPixel(std::min(p.y, q.y)), ToPixel(std::max(p.x, q.x)),
              ToPixel(std::max(p.y, q.y))};
}

// Mapping modes and other record values shared by both formats.
constexpr int kMmText = 1, kMmLoMetric = 2, kMmHiMetric = 3, kMmLoEnglish = 4, kMmHiEnglish = 5,
              kMmTwips = 6, kMmIsotropic = 7, kMmAnisotropic = 8;
constexpr int kAlternate = 1, kWinding = 2;
constexpr std::uint32_t kEtoOpaque = 0x2, kEtoClipped = 0x4;

struct PenDesc {
  DWORD style = PS_SOLID;  // style word: kind, caps, joins, geometric
  double width = 0;        // logical units; 0 draws one pixel wide
  bool cosmetic = true;    // one device pixel whatever the mapping
  COLORREF color = 0;
  std::vector<DWORD> dashes;  // PS_USERSTYLE
};

struct BrushDesc {
  UINT style = BS_SOLID;
  COLORREF color = RGB(255, 255, 255);
  int hatch = 0;
  std::uint8_t pattern[8] = {};  // BS_PATTERN rows, set bit = `back`
  // A pattern made from a colour bitmap carries its own two colours; a
  // monochrome brush takes the text and background colours when drawn.
  bool own_colors = false;
  COLORREF fore = 0, back = RGB(255, 255, 255);
};

// The file's window and viewport (origin and extent in their own units),
// its mapping mode and its world transform.
struct Mapping {
  int mode = kMmText;
  DPoint window_origin{0, 0}, window_extent{1, 1};
  DPoint viewport_origin{0, 0}, viewport_extent{1, 1};
  Matrix world;
};

// Where the picture lands: the target rectangle on the device and, for
// enhanced files, the frame (in reference-device pixels) that maps onto it.
struct Placement {
  IBox target;
  bool classic = false;  // classic files map their window straight onto the target
  DBox frame{0, 0, 1, 1};
  double px_per_mm_x = 96 / 25.4, px_per_mm_y = 96 / 25.4;  // the reference device's
};

struct DeviceMaps {
  Matrix logical_to_device;
  // Reference-device pixels (enhanced) or logical units (classic) to device:
  // regions and clip records are given in these.
  Matrix reference_to_device;
};
// The maps of a mapping on a placement; a map that is not finite becomes
// all zeros, which draws nothing visible.
DeviceMaps MapsFor(const Mapping& mapping, const Placement& placement);

// What saving a state keeps and restoring brings back.
struct DrawingState {
  Mapping mapping;
  PenDesc pen;
  BrushDesc brush;
  LOGFONTA font{};
  COLORREF text_color = 0, bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE, rop2 = R2_COPYPEN, poly_fill = kAlternate;
  UINT text_align = 0;
  bool arc_clockwise = false;
  DPoint position;        // current position, logical
  bool has_clip = false;  // clip in device pixels, within the target
  IBox clip;
};

// Saved states, at most kMaxSaved; saves beyond the cap are counted as
// "phantom saves" so that every restore still pairs with its save.
class SavedStates {
 public:
  static constexpr std::size_t kMaxSaved = 4096;
  void Save(const DrawingState& state);
  // Goes back `relative` levels (negative) or to the save of that number
  // (positive); false, and `state` untouched, when there is no such level.
  bool Restore(long long relative, DrawingState* state);

 private:
  std::vector<DrawingState> saved_;
  long long phantom_saves_ = 0;
};

}  // namespace platform::picture::detail
