// style.cpp: the drawing state of a window: colour values, line styles and
// pens, fill styles and brushes, the write mode, the viewport, the current
// position and the size queries.
// Depends on the hub and the platform layer.
//
// Sections: 1 colours  2 line styles and pens  3 fill styles and brushes
//           4 viewport and position  5 size and arc queries
#include <cstring>

#include "graphics/drawing_internal.h"

using namespace platform;
using namespace vek;

// ===== 1. Colours ============================================================

namespace vek {

void ApplyColor(WindowData& w, PageLock& lock, int color) {
  w.drawColor = color;
  const COLORREF rgb = VEK__ToRGB(color);
  for (HDC dc : w.pageDC) SetTextColor(dc, rgb);
  CreateNewPen(w, lock);
}

void ApplyBkColor(WindowData& w, PageLock& lock, int color) {
  w.bkColor = color;
  const COLORREF rgb = VEK__ToRGB(color);
  for (HDC dc : w.pageDC) SetBkColor(dc, rgb);
}

}  // namespace vek

int converttorgb(int color) {
  return static_cast<int>(VEK__ToRGB(color));
}

int COLOR(int red, int green, int blue) {
  return VEK__PaletteMatch(RGB(red, green, blue));
}

int getmaxcolor() {
  return 15;
}

void setcolor(int color) {
  WithPages([&](WindowData& w, PageLock& lock) { ApplyColor(w, lock, color); });
}

int getcolor() {
  return VEK__GetWindowDataPtr()->drawColor;
}

void setbkcolor(int color) {
  WithPages([&](WindowData& w, PageLock& lock) { ApplyBkColor(w, lock, color); });
}

int getbkcolor() {
  return VEK__GetWindowDataPtr()->bkColor;
}

// ===== 2. Line styles and pens ================================================

namespace vek {
namespace {

constexpr DashList SOLID{2, {16, 0}};
constexpr DashList DOTTED{2, {3, 4}};
constexpr DashList CENTER{4, {3, 4, 7, 4}};
constexpr DashList DASHED{2, {7, 4}};

// Geometric pen, bevel joins, square caps, user dash list.
constexpr DWORD kPenStyle = PS_GEOMETRIC | PS_JOIN_BEVEL | PS_ENDCAP_SQUARE | PS_USERSTYLE;
static_assert(kPenStyle == 0x11107);

void append(DashList& list, int length) {
  if (list.count < 16) list.lengths[list.count++] = length;
}

}  // namespace

// A square cap adds half the pen width at each end of a dash, so a run of n
// set bits becomes a dash of n - 1 and a run of n clear bits a gap of n + 1.
// The list must start with a dash: clear bits below the lowest set bit are
// moved to the end of the cycle and merged with the clear bits above the
// highest one.
DashList CreateUserStyle(const WindowData& w) {
  unsigned p = w.linePattern & 0xFFFFu;
  DashList list{0, {}};
  if (p == 0) {
    append(list, 0);
    append(list, 16);
    return list;
  }
  int z = 0;
  while ((p & 1u) == 0) {
    p >>= 1;
    ++z;
  }
  int total = z;
  for (;;) {
    int n = 0;
    while (p & 1u) {
      p >>= 1;
      ++n;
    }
    total += n;
    append(list, n - 1);
    if (p == 0) break;
    int m = 0;
    while ((p & 1u) == 0) {
      p >>= 1;
      ++m;
    }
    total += m;
    append(list, m + 1);
  }
  if (total != 16) append(list, 17 - total);
  if (z != 0) {
    if (list.count % 2 == 1) {
      append(list, z);
    } else {
      list.lengths[list.count - 1] += z;
    }
  } else if (list.count % 2 == 1) {
    append(list, 0);
  }
  return list;
}

void CreateNewPen(WindowData& w, PageLock& lock) {
  const COLORREF rgb = VEK__ToRGB(w.drawColor);
  DashList dashes;
  switch (w.lineStyle) {
    case 1:
      dashes = DOTTED;
      break;
    case 2:
      dashes = CENTER;
      break;
    case 3:
      dashes = DASHED;
      break;
    case 4:
      dashes = CreateUserStyle(w);
      break;
    default:
      dashes = SOLID;
      break;  // also styles no table exists for
  }
  DWORD lengths[16];
  for (int i = 0; i < dashes.count; ++i) lengths[i] = static_cast<DWORD>(dashes.lengths[i]);
  // A thickness of 0 or less has no pen of its own: draw the thinnest line.
  const DWORD width = w.lineThickness > 0 ? static_cast<DWORD>(w.lineThickness) : 1;
  for (HDC dc : w.pageDC) {
    HPEN pen = ExtCreatePen(kPenStyle, width, rgb, static_cast<DWORD>(dashes.count), lengths);
    platform::DeleteObject(SelectObject(dc, pen));
  }
}

}  // namespace vek

void setlinestyle(int style, unsigned pattern, int thickness) {
  WithPages([&](WindowData& w, PageLock& lock) {
    w.lineStyle = style;
    w.linePattern = pattern;
    w.lineThickness = thickness;
    CreateNewPen(w, lock);
  });
}

void getlinesettings(LineSettings* settings) {
  const WindowData* data = VEK__GetWindowDataPtr();
  if (settings == nullptr) return;
  settings->style = data->lineStyle;
  settings->pattern = data->linePattern;
  settings->thickness = data->lineThickness;
}

void setwritemode(int mode) {
  WithPages([&](WindowData&, PageLock& lock) {
    if (mode == 0) {
      SetROP2(lock.dc(), R2_COPYPEN);
    } else if (mode == 1) {
      SetROP2(lock.dc(), R2_XORPEN);
    }
  });
}

// ===== 3. Fill styles and brushes ===============================================

namespace {

// Pattern bytes of the patterned styles, top row first, set bit = fill colour.
constexpr std::uint8_t kPatterns[12][8] = {
    {},
    {},
    {},
    {},
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // 4: thick rising lines
    {0x07, 0x83, 0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E},  // 5: thick falling lines
    {},
    {},
    {},
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // 9: interleaved pairs
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // 10: wide dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // 11: close dots
};

// A pattern brush paints clear bits in the page's text colour, which the
// filled shapes set to the fill colour: so the rows are stored inverted.
// Rows are 16 bits wide; the second byte carries no pixels.
HBITMAP make_pattern_bitmap(const std::uint8_t* pattern) {
  std::uint8_t rows[16];
  for (int i = 0; i < 8; ++i) {
    rows[2 * i] = static_cast<std::uint8_t>(~pattern[i]);
    rows[2 * i + 1] = 0;
  }
  return CreateBitmap(8, 8, 1, 1, rows);
}

HBRUSH make_fill_brush(const WindowData* data, int style, COLORREF rgb) {
  switch (style) {
    case 0:
      return CreateSolidBrush(VEK__ToRGB(data->bkColor));
    case 1:
      return CreateSolidBrush(rgb);
    case 2:
      return CreateHatchBrush(HS_HORIZONTAL, rgb);
    case 3:
      return CreateHatchBrush(HS_BDIAGONAL, rgb);
    case 6:
      return CreateHatchBrush(HS_FDIAGONAL, rgb);
    case 7:
      return CreateHatchBrush(HS_CROSS, rgb);
    case 8:
      return CreateHatchBrush(HS_DIAGCROSS, rgb);
    default: {
      HBITMAP bitmap = make_pattern_bitmap(kPatterns[style]);
      HBRUSH brush = CreatePatternBrush(bitmap);
      platform::DeleteObject(bitmap);
      return brush;
    }
  }
}

}  // namespace

namespace vek {

void ApplyFillStyle(WindowData& w, PageLock& lock, int style, int color) {
  if (static_cast<unsigned>(style) > 12) {
    w.errorCode = grError;
    return;
  }
  if (style == 12) return;  // the user pattern is made by setfillpattern alone
  HBRUSH brush = make_fill_brush(&w, style, VEK__ToRGB(color));
  w.fillStyle = style;
  w.fillColor = color;
  platform::DeleteObject(SelectObject(lock.dc(), brush));
}

}  // namespace vek

void setfillstyle(int style, int color) {
  WithPages([&](WindowData& w, PageLock& lock) { ApplyFillStyle(w, lock, style, color); });
}

void setfillpattern(const char* pattern, int color) {
  WithPages([&](WindowData& w, PageLock&) {
    if (pattern != nullptr) std::memcpy(w.fillPattern, pattern, 8);
    w.fillColor = color;
    w.fillStyle = 12;
    HBITMAP bitmap = make_pattern_bitmap(w.fillPattern);
    for (HDC dc : w.pageDC) platform::DeleteObject(SelectObject(dc, CreatePatternBrush(bitmap)));
    platform::DeleteObject(bitmap);
  });
}

void getfillsettings(FillSettings* settings) {
  const WindowData* data = VEK__GetWindowDataPtr();
  if (settings == nullptr) return;
  settings->style = data->fillStyle;
  settings->color = data->fillColor;
}

void getfillpattern(char* pattern) {
  const WindowData* data = VEK__GetWindowDataPtr();
  if (pattern != nullptr) std::memcpy(pattern, data->fillPattern, 8);
}

// ===== 4. Viewport and position ==================================================

namespace vek {

void ApplyViewport(WindowData& w, PageLock& lock, int left, int top, int right, int bottom,
                   int clip) {
  w.viewLeft = left;
  w.viewTop = top;
  w.viewRight = right;
  w.viewBottom = bottom;
  w.viewClip = clip;
  HRGN region = clip != 0 ? CreateRectRgn(left, top, right, bottom) : nullptr;
  for (HDC dc : w.pageDC) {
    SelectClipRgn(dc, region);  // the page keeps a copy
    SetViewportOrgEx(dc, left, top, nullptr);
    MoveToEx(dc, 0, 0, nullptr);
  }
  if (region != nullptr) platform::DeleteObject(region);
}

}  // namespace vek

void setviewport(int left, int top, int right, int bottom, int clip) {
  WithPages([&](WindowData& w, PageLock& lock) {
    ApplyViewport(w, lock, left, top, right, bottom, clip);
  });
}

void getviewsettings(ViewportSettings* settings) {
  const WindowData* data = VEK__GetWindowDataPtr();
  if (settings == nullptr) return;
  settings->left = data->viewLeft;
  settings->top = data->viewTop;
  settings->right = data->viewRight;
  settings->bottom = data->viewBottom;
  settings->clip = data->viewClip;
}

void moveto(int x, int y) {
  WithPages([&](WindowData&, PageLock& lock) { MoveToEx(lock.dc(), x, y, nullptr); });
}

void moverel(int dx, int dy) {
  WithPages([&](WindowData&, PageLock& lock) {
    POINT p;
    GetCurrentPositionEx(lock.dc(), &p);
    MoveToEx(lock.dc(), VEK__Add(p.x, dx), VEK__Add(p.y, dy), nullptr);
  });
}

namespace {
POINT current_position() {
  return WithPages([](WindowData&, PageLock& lock) {
    POINT p;
    GetCurrentPositionEx(lock.dc(), &p);
    return p;
  });
}
}  // namespace

int getx() {
  return current_position().x;
}
int gety() {
  return current_position().y;
}

// ===== 5. Size and arc queries ================================================

int getmaxx() {
  return VEK__GetWindowDataPtr()->width - 1;
}
int getmaxy() {
  return VEK__GetWindowDataPtr()->height - 1;
}

int getwindowwidth() {
  return VEK__GetWindowDataPtr()->width + 2 * GetSystemMetrics(SM_CXDLGFRAME);
}

// The caption is counted also for a window opened without a title.
int getwindowheight() {
  return VEK__GetWindowDataPtr()->height + 2 * GetSystemMetrics(SM_CYDLGFRAME) +
         GetSystemMetrics(SM_CYCAPTION);
}

int getmaxwidth() {
  return GetSystemMetrics(SM_CXSCREEN) - 2 * GetSystemMetrics(SM_CXDLGFRAME);
}

int getmaxheight() {
  return GetSystemMetrics(SM_CYSCREEN) - 2 * GetSystemMetrics(SM_CYDLGFRAME) -
         GetSystemMetrics(SM_CYCAPTION);
}

void getarccoords(ArcCoords* coords) {
  const WindowData* data = VEK__GetWindowDataPtr();
  if (coords == nullptr) return;
  coords->x = data->arcX;
  coords->y = data->arcY;
  coords->xStart = data->arcXStart;
  coords->yStart = data->arcYStart;
  coords->xEnd = data->arcXEnd;
  coords->yEnd = data->arcYEnd;
}
