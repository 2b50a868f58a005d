// drawing.cpp: the drawing primitives: lines and outlines, pixels and the
// colour probe, circles, arcs and ellipses, filled shapes, flood fill and
// clearing. Each one is the frame of the hub (DrawBox, DrawWhole): lock the
// current window, draw on its active page in viewport coordinates, refresh.
// Depends on the hub and the platform layer.
#include <cmath>
#include <vector>

#include "graphics/drawing_internal.h"

using namespace platform;
using namespace vek;

// Sections: 1 geometry  2 lines and outlines  3 pixels  4 curves
//           5 filled shapes  6 flood fill and clearing

// ===== 1. Geometry ===========================================================

namespace vek {

void CenterToBox(int x, int y, int xradius, int yradius, int* left, int* top, int* right,
                 int* bottom) {
  *left = VEK__Sub(x, xradius);
  *top = VEK__Sub(y, yradius);
  *right = VEK__Add(x, xradius);
  *bottom = VEK__Add(y, yradius);
}

// The products are cut toward zero, not rounded: 30 degrees at radius 100
// gives (86, 49) from the centre, since the sine product is 49.99999999999999.
void ArcEndPoints(int x, int y, int xradius, int yradius, int start, int end, int* xstart,
                  int* ystart, int* xend, int* yend) {
  const double a = static_cast<double>(start) * 3.141592653589793 / 180.0;
  const double b = static_cast<double>(end) * 3.141592653589793 / 180.0;
  *xstart = VEK__Add(x, static_cast<int>(std::trunc(std::cos(a) * xradius)));
  *ystart = VEK__Sub(y, static_cast<int>(std::trunc(std::sin(a) * yradius)));
  *xend = VEK__Add(x, static_cast<int>(std::trunc(std::cos(b) * xradius)));
  *yend = VEK__Sub(y, static_cast<int>(std::trunc(std::sin(b) * yradius)));
}

namespace {

int min2(int a, int b) {
  return a < b ? a : b;
}
int max2(int a, int b) {
  return a < b ? b : a;
}

// Refresh box of the segment from (x1, y1) to (x2, y2), one pixel larger to
// the right and bottom.
RECT segment_box(int x1, int y1, int x2, int y2) {
  return RECT{min2(x1, x2), min2(y1, y2), VEK__Add(max2(x1, x2), 1), VEK__Add(max2(y1, y2), 1)};
}

// The box of a shape from (left, top) to (right, bottom) inclusive.
RECT shape_box(int left, int top, int right, int bottom) {
  return RECT{left, top, VEK__Add(right, 1), VEK__Add(bottom, 1)};
}

// The caller's point list as platform points; null or fewer than one point
// gives an empty list.
std::vector<POINT> to_points(int n, const int* points) {
  std::vector<POINT> out;
  if (points == nullptr || n <= 0) return out;
  out.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out[i] = POINT{points[2 * i], points[2 * i + 1]};
  return out;
}

}  // namespace

// ===== 2. Lines and outlines ==================================================

RECT DrawLine(PageLock& lock, int x1, int y1, int x2, int y2) {
  HDC dc = lock.dc();
  POINT old;
  MoveToEx(dc, x1, y1, &old);
  LineTo(dc, x2, y2);
  MoveToEx(dc, old.x, old.y, nullptr);
  return segment_box(x1, y1, x2, y2);
}

}  // namespace vek

void line(int x1, int y1, int x2, int y2) {
  DrawBox([&](WindowData&, PageLock& lock) { return DrawLine(lock, x1, y1, x2, y2); });
}

void lineto(int x, int y) {
  DrawBox([&](WindowData&, PageLock& lock) {
    POINT c;
    GetCurrentPositionEx(lock.dc(), &c);
    LineTo(lock.dc(), x, y);
    return segment_box(c.x, c.y, x, y);
  });
}

void linerel(int dx, int dy) {
  DrawBox([&](WindowData&, PageLock& lock) {
    POINT c;
    GetCurrentPositionEx(lock.dc(), &c);
    const int x = VEK__Add(c.x, dx);
    const int y = VEK__Add(c.y, dy);
    LineTo(lock.dc(), x, y);
    return segment_box(c.x, c.y, x, y);
  });
}

void rectangle(int left, int top, int right, int bottom) {
  const POINT corners[5] = {
      {left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  DrawBox([&](WindowData&, PageLock& lock) {
    Polyline(lock.dc(), corners, 5);
    return shape_box(left, top, right, bottom);
  });
}

void drawpoly(int n, const int* points) {
  const std::vector<POINT> list = to_points(n, points);
  DrawWhole([&](WindowData&, PageLock& lock) {
    if (list.size() >= 2) Polyline(lock.dc(), list.data(), static_cast<int>(list.size()));
  });
}

// ===== 3. Pixels =================================================================

namespace {

void put_pixel(PageLock& lock, int x, int y, int color) {
  SetPixelV(lock.dc(), x, y, VEK__ToRGB(color));
  lock.refresh_box(RECT{x, y, VEK__Add(x, 1), VEK__Add(y, 1)});
}

int get_pixel(PageLock& lock, int x, int y) {
  const COLORREF rgb = GetPixel(lock.dc(), x, y);
  if (rgb == CLR_INVALID) return -1;
  return VEK__PaletteMatch(rgb);
}

}  // namespace

void putpixel(int x, int y, int color) {
  WithPages([&](WindowData&, PageLock& lock) { put_pixel(lock, x, y, color); });
}

int getpixel(int x, int y) {
  return WithPages([&](WindowData&, PageLock& lock) { return get_pixel(lock, x, y); });
}

// Viewport pixel (0, 0) serves as the probe and is put back afterwards.
int getdisplaycolor(int color) {
  return WithPages([&](WindowData&, PageLock& lock) {
    const int saved = get_pixel(lock, 0, 0);
    put_pixel(lock, 0, 0, color);
    const int result = get_pixel(lock, 0, 0);
    put_pixel(lock, 0, 0, saved);
    return result;
  });
}

// ===== 4. Curves ==================================================================

// Equal start and end points make the platform draw the whole circle.
void circle(int x, int y, int radius) {
  int l, t, r, b;
  CenterToBox(x, y, radius, radius, &l, &t, &r, &b);
  DrawBox([&](WindowData&, PageLock& lock) {
    Arc(lock.dc(), l, t, r, b, r, y, r, y);
    return shape_box(l, t, r, b);
  });
}

void arc(int x, int y, int start, int end, int radius) {
  int l, t, r, b, xs, ys, xe, ye;
  CenterToBox(x, y, radius, radius, &l, &t, &r, &b);
  ArcEndPoints(x, y, radius, radius, start, end, &xs, &ys, &xe, &ye);
  DrawBox([&](WindowData& w, PageLock& lock) {
    Arc(lock.dc(), l, t, r, b, xs, ys, xe, ye);
    w.arcX = x;
    w.arcY = y;
    w.arcXStart = xs;
    w.arcYStart = ys;
    w.arcXEnd = xe;
    w.arcYEnd = ye;
    return shape_box(l, t, r, b);
  });
}

void ellipse(int x, int y, int start, int end, int xradius, int yradius) {
  int l, t, r, b, xs, ys, xe, ye;
  CenterToBox(x, y, xradius, yradius, &l, &t, &r, &b);
  ArcEndPoints(x, y, xradius, yradius, start, end, &xs, &ys, &xe, &ye);
  DrawBox([&](WindowData&, PageLock& lock) {
    Arc(lock.dc(), l, t, r, b, xs, ys, xe, ye);
    return shape_box(l, t, r, b);
  });
}

// ===== 5. Filled shapes ===========================================================

namespace {

// A pattern brush takes its set bits from the page's text colour, so every
// filled shape paints with the text colour at the fill colour and puts the
// drawing colour back before it lets go of the lock.
class FillColourScope {
 public:
  FillColourScope(const WindowData& w, HDC dc) : w_(w), dc_(dc) {
    SetTextColor(dc_, VEK__ToRGB(w_.fillColor));
  }
  ~FillColourScope() { SetTextColor(dc_, VEK__ToRGB(w_.drawColor)); }
  FillColourScope(const FillColourScope&) = delete;
  FillColourScope& operator=(const FillColourScope&) = delete;

 private:
  const WindowData& w_;
  HDC dc_;
};

void draw_sector(int x, int y, int start, int end, int xradius, int yradius) {
  int l, t, r, b, xs, ys, xe, ye;
  CenterToBox(x, y, xradius, yradius, &l, &t, &r, &b);
  ArcEndPoints(x, y, xradius, yradius, start, end, &xs, &ys, &xe, &ye);
  DrawBox([&](WindowData& w, PageLock& lock) {
    FillColourScope fill(w, lock.dc());
    Pie(lock.dc(), l, t, r, b, xs, ys, xe, ye);
    return shape_box(l, t, r, b);
  });
}

}  // namespace

// Columns left to right - 1 and rows top to bottom - 1; no outline, and the
// write mode plays no part.
RECT vek::DrawBar(WindowData& w, PageLock& lock, int left, int top, int right, int bottom) {
  HDC dc = lock.dc();
  FillColourScope fill(w, dc);
  const RECT rect{left, top, right, bottom};
  FillRect(dc, &rect, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
  return shape_box(left, top, right, bottom);
}

void bar(int left, int top, int right, int bottom) {
  DrawBox(
      [&](WindowData& w, PageLock& lock) { return DrawBar(w, lock, left, top, right, bottom); });
}

// The side and the top are outlines only; d is the depth times tan 30 degrees,
// cut toward zero.
void bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
  const int d = static_cast<int>(std::trunc(depth * 0.5773502691896257));
  const int far_x = VEK__Add(right, depth);  // x of the right-hand side
  const int far_y = VEK__Sub(top, d);        // y of the top
  DrawBox([&](WindowData& w, PageLock& lock) {
    HDC dc = lock.dc();
    {
      FillColourScope fill(w, dc);
      Rectangle(dc, left, top, right, bottom);
    }
    if (depth != 0) {
      const POINT side[4] = {
          {right, bottom}, {far_x, VEK__Sub(bottom, d)}, {far_x, far_y}, {right, top}};
      Polyline(dc, side, 4);
    }
    if (topflag != 0) {
      const POINT cover[3] = {{far_x, far_y}, {VEK__Add(left, depth), far_y}, {left, top}};
      Polyline(dc, cover, 3);
    }
    return shape_box(left, far_y, far_x, bottom);
  });
}

void fillellipse(int x, int y, int xradius, int yradius) {
  int l, t, r, b;
  CenterToBox(x, y, xradius, yradius, &l, &t, &r, &b);
  DrawBox([&](WindowData& w, PageLock& lock) {
    FillColourScope fill(w, lock.dc());
    Ellipse(lock.dc(), l, t, r, b);
    return shape_box(l, t, r, b);
  });
}

void fillpoly(int n, const int* points) {
  const std::vector<POINT> list = to_points(n, points);
  DrawWhole([&](WindowData& w, PageLock& lock) {
    if (list.size() < 2) return;
    FillColourScope fill(w, lock.dc());
    Polygon(lock.dc(), list.data(), static_cast<int>(list.size()));
  });
}

void sector(int x, int y, int start, int end, int xradius, int yradius) {
  draw_sector(x, y, start, end, xradius, yradius);
}

void pieslice(int x, int y, int start, int end, int radius) {
  draw_sector(x, y, start, end, radius, radius);
}

// ===== 6. Flood fill and clearing ==================================================

// Fills with the page's brush up to the border colour, always in copy mode.
void floodfill(int x, int y, int border) {
  const COLORREF border_rgb = VEK__ToRGB(border);
  DrawWhole([&](WindowData& w, PageLock& lock) {
    FillColourScope fill(w, lock.dc());
    FloodFill(lock.dc(), x, y, border_rgb);
  });
}

// Clears the viewport in the background colour with a brush of its own, so
// the page's brush stays as it is.
void clearviewport() {
  DrawWhole([](WindowData& w, PageLock& lock) {
    const RECT rect{0, 0, VEK__Sub(w.viewRight, w.viewLeft), VEK__Sub(w.viewBottom, w.viewTop)};
    HBRUSH brush = CreateSolidBrush(VEK__ToRGB(w.bkColor));
    FillRect(lock.dc(), &rect, brush);
    DeleteObject(brush);
    MoveToEx(lock.dc(), 0, 0, nullptr);
  });
}

// Clears the whole page, lifting a viewport's clip for the time of the fill,
// and leaves the current position at the page's top-left corner (viewport
// coordinates (-viewLeft, -viewTop)), not at the viewport's origin.
void vek::ClearDevice(WindowData& w, PageLock& lock) {
  HDC dc = lock.dc();
  // Page pixel (0, 0) in viewport coordinates.
  POINT corner{0, 0};
  DPtoLP(dc, &corner, 1);
  const RECT page{corner.x, corner.y, VEK__Add(corner.x, w.width), VEK__Add(corner.y, w.height)};
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  const bool clipped = GetClipRgn(dc, saved) == 1;
  if (clipped) SelectClipRgn(dc, nullptr);
  HBRUSH brush = CreateSolidBrush(VEK__ToRGB(w.bkColor));
  FillRect(dc, &page, brush);
  DeleteObject(brush);
  MoveToEx(dc, corner.x, corner.y, nullptr);
  if (clipped) SelectClipRgn(dc, saved);
  DeleteObject(saved);
  lock.refresh_whole();
}

void cleardevice() {
  WithPages([](WindowData& w, PageLock& lock) { ClearDevice(w, lock); });
}
