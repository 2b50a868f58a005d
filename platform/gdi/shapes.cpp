// Pen and brush shapes: LineTo, Polyline, Polygon, Rectangle, Ellipse, Arc,
// Pie, and flood fill. Each builds the coverage of the whole call first and
// paints it once.
// Depends on gdi.h and raster/.
#include "platform/gdi/gdi.h"

namespace platform {

// Surface core only so far: the shapes report failure until the rasterizer
// lands.
BOOL LineTo(HDC dc, int x, int y) {
  if (dc == nullptr) return FALSE;
  dc->pos = POINT{x, y};
  return FALSE;
}
BOOL Polyline(HDC, const POINT*, int) {
  return FALSE;
}
BOOL Polygon(HDC, const POINT*, int) {
  return FALSE;
}
BOOL Rectangle(HDC, int, int, int, int) {
  return FALSE;
}
BOOL Ellipse(HDC, int, int, int, int) {
  return FALSE;
}
BOOL Arc(HDC, int, int, int, int, int, int, int, int) {
  return FALSE;
}
BOOL Pie(HDC, int, int, int, int, int, int, int, int) {
  return FALSE;
}
BOOL FloodFill(HDC, int, int, COLORREF) {
  return FALSE;
}
BOOL ExtFloodFill(HDC, int, int, COLORREF, UINT) {
  return FALSE;
}

}  // namespace platform
