// drawing.cpp: the drawing primitives: lines and outlines, pixels and the
// colour probe, circles, arcs and ellipses, filled shapes, flood fill and
// clearing. Each one locks the current window, draws on its active page in
// viewport coordinates, unlocks and asks for a refresh.
// Depends on winvek_internal.h, drawing_internal.h and the platform layer.
#include <cmath>
#include <vector>

#include "graphics/drawing_internal.h"

using namespace platform;

// Sections: 1 geometry  2 lines and outlines  3 pixels  4 curves
//           5 filled shapes  6 flood fill and clearing

// ===== 1. Geometry ===========================================================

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
// the right and bottom, in device coordinates.
RECT segment_box(const VEK__PageLock& lock, int x1, int y1, int x2, int y2) {
  return lock.device_box(min2(x1, x2), min2(y1, y2), VEK__Add(max2(x1, x2), 1),
                         VEK__Add(max2(y1, y2), 1));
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

void line(int x1, int y1, int x2, int y2) {
  WindowData* data = VEK__GetWindowDataPtr();
  RECT device;
  {
    VEK__PageLock lock(data);
    HDC dc = lock.dc();
    POINT old;
    MoveToEx(dc, x1, y1, &old);
    LineTo(dc, x2, y2);
    MoveToEx(dc, old.x, old.y, nullptr);
    device = segment_box(lock, x1, y1, x2, y2);
  }
  VEK__RefreshDeviceBox(data, device);
}

void lineto(int x, int y) {
  WindowData* data = VEK__GetWindowDataPtr();
  POINT c;
  RECT device;
  {
    VEK__PageLock lock(data);
    HDC dc = lock.dc();
    GetCurrentPositionEx(dc, &c);
    LineTo(dc, x, y);
    device = segment_box(lock, c.x, c.y, x, y);
  }
  VEK__RefreshDeviceBox(data, device);
}

void linerel(int dx, int dy) {
  WindowData* data = VEK__GetWindowDataPtr();
  POINT c;
  RECT device;
  {
    VEK__PageLock lock(data);
    HDC dc = lock.dc();
    GetCurrentPositionEx(dc, &c);
    const int x = VEK__Add(c.x, dx);
    const int y = VEK__Add(c.y, dy);
    LineTo(dc, x, y);
    device = segment_box(lock, c.x, c.y, x, y);
  }
  VEK__RefreshDeviceBox(data, device);
}

void rectangle(int left, int top, int right, int bottom) {
  WindowData* data = VEK__GetWindowDataPtr();
  const POINT corners[5] = {
      {left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  RECT device;
  {
    VEK__PageLock lock(data);
    Polyline(lock.dc(), corners, 5);
    device = lock.device_box(left, top, VEK__Add(right, 1), VEK__Add(bottom, 1));
  }
  VEK__RefreshDeviceBox(data, device);
}

void drawpoly(int n, const int* points) {
  WindowData* data = VEK__GetWindowDataPtr();
  const std::vector<POINT> list = to_points(n, points);
  {
    VEK__PageLock lock(data);
    if (list.size() >= 2) Polyline(lock.dc(), list.data(), static_cast<int>(list.size()));
    VEK__RefreshWhole(data);
  }
}

// ===== 3. Pixels =================================================================

void putpixel(int x, int y, int color) {
  WindowData* data = VEK__GetWindowDataPtr();
  const COLORREF rgb = VEK__ToRGB(color);
  RECT device;
  {
    VEK__PageLock lock(data);
    SetPixelV(lock.dc(), x, y, rgb);
    device = lock.device_box(x, y, VEK__Add(x, 1), VEK__Add(y, 1));
  }
  VEK__RefreshDeviceBox(data, device);
}

int getpixel(int x, int y) {
  HDC dc = VEK__GetWinvekDC();
  const COLORREF rgb = GetPixel(dc, x, y);
  VEK__ReleaseWinvekDC();
  if (rgb == CLR_INVALID) return -1;
  return VEK__PaletteMatch(rgb);
}

// Viewport pixel (0, 0) serves as the probe and is put back afterwards.
int getdisplaycolor(int color) {
  const int saved = getpixel(0, 0);
  putpixel(0, 0, color);
  const int result = getpixel(0, 0);
  putpixel(0, 0, saved);
  return result;
}

// ===== 4. Curves ==================================================================

// Equal start and end points make the platform draw the whole circle.
void circle(int x, int y, int radius) {
  WindowData* data = VEK__GetWindowDataPtr();
  int l, t, r, b;
  CenterToBox(x, y, radius, radius, &l, &t, &r, &b);
  RECT device;
  {
    VEK__PageLock lock(data);
    Arc(lock.dc(), l, t, r, b, r, y, r, y);
    device = lock.device_box(l, t, VEK__Add(r, 1), VEK__Add(b, 1));
  }
  VEK__RefreshDeviceBox(data, device);
}

void arc(int x, int y, int start, int end, int radius) {
  WindowData* data = VEK__GetWindowDataPtr();
  int l, t, r, b, xs, ys, xe, ye;
  CenterToBox(x, y, radius, radius, &l, &t, &r, &b);
  ArcEndPoints(x, y, radius, radius, start, end, &xs, &ys, &xe, &ye);
  RECT device;
  {
    VEK__PageLock lock(data);
    Arc(lock.dc(), l, t, r, b, xs, ys, xe, ye);
    device = lock.device_box(l, t, VEK__Add(r, 1), VEK__Add(b, 1));
  }
  VEK__RefreshDeviceBox(data, device);
  data->arcX = x;
  data->arcY = y;
  data->arcXStart = xs;
  data->arcYStart = ys;
  data->arcXEnd = xe;
  data->arcYEnd = ye;
}

void ellipse(int x, int y, int start, int end, int xradius, int yradius) {
  WindowData* data = VEK__GetWindowDataPtr();
  int l, t, r, b, xs, ys, xe, ye;
  CenterToBox(x, y, xradius, yradius, &l, &t, &r, &b);
  ArcEndPoints(x, y, xradius, yradius, start, end, &xs, &ys, &xe, &ye);
  RECT device;
  {
    VEK__PageLock lock(data);
    Arc(lock.dc(), l, t, r, b, xs, ys, xe, ye);
    device = lock.device_box(l, t, VEK__Add(r, 1), VEK__Add(b, 1));
  }
  VEK__RefreshDeviceBox(data, device);
}

// ===== 5. Filled shapes ===========================================================

namespace {

// A pattern brush takes its set bits from the page's text colour, so every
// filled shape paints with the text colour at the fill colour and puts the
// drawing colour back before it lets go of the lock.
class FillColourScope {
 public:
  FillColourScope(const WindowData* data, HDC dc) : data_(data), dc_(dc) {
    SetTextColor(dc_, VEK__ToRGB(data_->fillColor));
  }
  ~FillColourScope() { SetTextColor(dc_, VEK__ToRGB(data_->drawColor)); }
  FillColourScope(const FillColourScope&) = delete;
  FillColourScope& operator=(const FillColourScope&) = delete;

 private:
  const WindowData* data_;
  HDC dc_;
};

}  // namespace

// Columns left to right - 1 and rows top to bottom - 1; no outline, and the
// write mode plays no part.
void bar(int left, int top, int right, int bottom) {
  WindowData* data = VEK__GetWindowDataPtr();
  RECT device;
  {
    VEK__PageLock lock(data);
    HDC dc = lock.dc();
    FillColourScope fill(data, dc);
    const RECT rect{left, top, right, bottom};
    FillRect(dc, &rect, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
    device = lock.device_box(left, top, VEK__Add(right, 1), VEK__Add(bottom, 1));
  }
  VEK__RefreshDeviceBox(data, device);
}

// The side and the top are outlines only; d is the depth times tan 30 degrees,
// cut toward zero.
void bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
  WindowData* data = VEK__GetWindowDataPtr();
  const int d = static_cast<int>(std::trunc(depth * 0.5773502691896257));
  const int far_x = VEK__Add(right, depth);  // x of the right-hand side
  const int far_y = VEK__Sub(top, d);        // y of the top
  RECT device;
  {
    VEK__PageLock lock(data);
    HDC dc = lock.dc();
    {
      FillColourScope fill(data, dc);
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
    device = lock.device_box(left, far_y, VEK__Add(far_x, 1), VEK__Add(bottom, 1));
  }
  VEK__RefreshDeviceBox(data, device);
}

void fillellipse(int x, int y, int xradius, int yradius) {
  WindowData* data = VEK__GetWindowDataPtr();
  int l, t, r, b;
  CenterToBox(x, y, xradius, yradius, &l, &t, &r, &b);
  RECT device;
  {
    VEK__PageLock lock(data);
    FillColourScope fill(data, lock.dc());
    Ellipse(lock.dc(), l, t, r, b);
    device = lock.device_box(l, t, VEK__Add(r, 1), VEK__Add(b, 1));
  }
  VEK__RefreshDeviceBox(data, device);
}

void fillpoly(int n, const int* points) {
  WindowData* data = VEK__GetWindowDataPtr();
  const std::vector<POINT> list = to_points(n, points);
  {
    VEK__PageLock lock(data);
    if (list.size() >= 2) {
      FillColourScope fill(data, lock.dc());
      Polygon(lock.dc(), list.data(), static_cast<int>(list.size()));
    }
    VEK__RefreshWhole(data);
  }
}

void sector(int x, int y, int start, int end, int xradius, int yradius) {
  WindowData* data = VEK__GetWindowDataPtr();
  int l, t, r, b, xs, ys, xe, ye;
  CenterToBox(x, y, xradius, yradius, &l, &t, &r, &b);
  ArcEndPoints(x, y, xradius, yradius, start, end, &xs, &ys, &xe, &ye);
  RECT device;
  {
    VEK__PageLock lock(data);
    FillColourScope fill(data, lock.dc());
    Pie(lock.dc(), l, t, r, b, xs, ys, xe, ye);
    device = lock.device_box(l, t, VEK__Add(r, 1), VEK__Add(b, 1));
  }
  VEK__RefreshDeviceBox(data, device);
}

void pieslice(int x, int y, int start, int end, int radius) {
  sector(x, y, start, end, radius, radius);
}

// ===== 6. Flood fill and clearing ==================================================

// Fills with the page's brush up to the border colour, always in copy mode.
void floodfill(int x, int y, int border) {
  WindowData* data = VEK__GetWindowDataPtr();
  const COLORREF border_rgb = VEK__ToRGB(border);
  {
    VEK__PageLock lock(data);
    FillColourScope fill(data, lock.dc());
    FloodFill(lock.dc(), x, y, border_rgb);
  }
  VEK__RefreshWhole(data);
}

// Clears the viewport in the background colour with a brush of its own, so
// the page's brush stays as it is.
void clearviewport() {
  WindowData* data = VEK__GetWindowDataPtr();
  const COLORREF bk = VEK__ToRGB(data->bkColor);
  const RECT rect{0, 0, VEK__Sub(data->viewRight, data->viewLeft),
                  VEK__Sub(data->viewBottom, data->viewTop)};
  {
    VEK__PageLock lock(data);
    HBRUSH brush = CreateSolidBrush(bk);
    FillRect(lock.dc(), &rect, brush);
    DeleteObject(brush);
  }
  moveto(0, 0);
  VEK__RefreshWhole(data);
}

// Clears the whole page, lifting a viewport's clip for the time of the fill,
// and leaves the current position at the page's top-left corner (viewport
// coordinates (-viewLeft, -viewTop)), not at the viewport's origin.
void cleardevice() {
  WindowData* data = VEK__GetWindowDataPtr();
  const COLORREF bk = VEK__ToRGB(data->bkColor);
  {
    VEK__PageLock lock(data);
    HDC dc = lock.dc();
    // Page pixel (0, 0) in viewport coordinates.
    POINT corner{0, 0};
    DPtoLP(dc, &corner, 1);
    const RECT page{corner.x, corner.y, VEK__Add(corner.x, data->width),
                    VEK__Add(corner.y, data->height)};
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool clipped = GetClipRgn(dc, saved) == 1;
    if (clipped) SelectClipRgn(dc, nullptr);
    HBRUSH brush = CreateSolidBrush(bk);
    FillRect(dc, &page, brush);
    DeleteObject(brush);
    moveto(corner.x, corner.y);  // the lock is re-entrant
    if (clipped) SelectClipRgn(dc, saved);
    DeleteObject(saved);
  }
  VEK__RefreshWhole(data);
}
