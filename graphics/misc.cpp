// misc.cpp: the drawing state of a window: colour values and the palette,
// line styles and pens, fill styles and brushes, the viewport, the current
// position and the size queries.
// Depends on winvek_internal.h, drawing_internal.h and the platform layer.
//
// Sections: 1 colours  2 line styles and pens  3 fill styles and brushes
//           4 viewport and position  5 size and arc queries
#include <cstring>

#include "graphics/drawing_internal.h"

using namespace platform;

COLORREF VEK__Colors[16];

// ===== 1. Colours ============================================================

int VEK__PaletteMatch(COLORREF rgb) {
  for (int i = 0; i < 16; ++i) {
    if (VEK__Colors[i] == rgb) return i;
  }
  return static_cast<int>(rgb | 0x03000000u);
}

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
  WindowData* data = VEK__GetWindowDataPtr();
  data->drawColor = color;
  const COLORREF rgb = VEK__ToRGB(color);
  {
    VEK__PageLock lock(data);
    for (HDC dc : data->pageDC) SetTextColor(dc, rgb);
  }
  CreateNewPen();
}

int getcolor() {
  return VEK__GetWindowDataPtr()->drawColor;
}

void setbkcolor(int color) {
  WindowData* data = VEK__GetWindowDataPtr();
  data->bkColor = color;
  const COLORREF rgb = VEK__ToRGB(color);
  VEK__PageLock lock(data);
  for (HDC dc : data->pageDC) SetBkColor(dc, rgb);
}

int getbkcolor() {
  return VEK__GetWindowDataPtr()->bkColor;
}

// ===== 2. Line styles and pens ================================================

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
DashList CreateUserStyle() {
  unsigned p = VEK__GetWindowDataPtr()->linePattern & 0xFFFFu;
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

void CreateNewPen() {
  WindowData* data = VEK__GetWindowDataPtr();
  const COLORREF rgb = VEK__ToRGB(data->drawColor);
  DashList dashes;
  switch (data->lineStyle) {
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
      dashes = CreateUserStyle();
      break;
    default:
      dashes = SOLID;
      break;  // also styles no table exists for
  }
  DWORD lengths[16];
  for (int i = 0; i < dashes.count; ++i) lengths[i] = static_cast<DWORD>(dashes.lengths[i]);
  // A thickness of 0 or less has no pen of its own: draw the thinnest line.
  const DWORD width = data->lineThickness > 0 ? static_cast<DWORD>(data->lineThickness) : 1;

  VEK__PageLock lock(data);
  for (HDC dc : data->pageDC) {
    HPEN pen = ExtCreatePen(kPenStyle, width, rgb, static_cast<DWORD>(dashes.count), lengths);
    DeleteObject(SelectObject(dc, pen));
  }
}

void setlinestyle(int style, unsigned pattern, int thickness) {
  WindowData* data = VEK__GetWindowDataPtr();
  data->lineStyle = style;
  data->linePattern = pattern;
  data->lineThickness = thickness;
  CreateNewPen();
}

void getlinesettings(LineSettings* settings) {
  const WindowData* data = VEK__GetWindowDataPtr();
  if (settings == nullptr) return;
  settings->style = data->lineStyle;
  settings->pattern = data->linePattern;
  settings->thickness = data->lineThickness;
}

void setwritemode(int mode) {
  HDC dc = VEK__GetWinvekDC();
  if (mode == 0) {
    SetROP2(dc, R2_COPYPEN);
  } else if (mode == 1) {
    SetROP2(dc, R2_XORPEN);
  }
  VEK__ReleaseWinvekDC();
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
      DeleteObject(bitmap);
      return brush;
    }
  }
}

}  // namespace

void setfillstyle(int style, int color) {
  WindowData* data = VEK__GetWindowDataPtr();
  HDC dc = VEK__GetWinvekDC();
  const COLORREF rgb = VEK__ToRGB(color);
  if (static_cast<unsigned>(style) > 12) {
    data->errorCode = grError;
    VEK__ReleaseWinvekDC();
    return;
  }
  if (style == 12) {  // the user pattern is made by setfillpattern alone
    VEK__ReleaseWinvekDC();
    return;
  }
  HBRUSH brush = make_fill_brush(data, style, rgb);
  data->fillStyle = style;
  data->fillColor = color;
  DeleteObject(SelectObject(dc, brush));
  VEK__ReleaseWinvekDC();
}

void setfillpattern(const char* pattern, int color) {
  WindowData* data = VEK__GetWindowDataPtr();
  if (pattern != nullptr) std::memcpy(data->fillPattern, pattern, 8);
  data->fillColor = color;
  data->fillStyle = 12;
  HBITMAP bitmap = make_pattern_bitmap(data->fillPattern);
  {
    VEK__PageLock lock(data);
    for (HDC dc : data->pageDC) DeleteObject(SelectObject(dc, CreatePatternBrush(bitmap)));
  }
  DeleteObject(bitmap);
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

void setviewport(int left, int top, int right, int bottom, int clip) {
  WindowData* data = VEK__GetWindowDataPtr();
  data->viewLeft = left;
  data->viewTop = top;
  data->viewRight = right;
  data->viewBottom = bottom;
  data->viewClip = clip;
  HRGN region = clip != 0 ? CreateRectRgn(left, top, right, bottom) : nullptr;
  {
    VEK__PageLock lock(data);
    for (HDC dc : data->pageDC) {
      SelectClipRgn(dc, region);  // the page keeps a copy
      SetViewportOrgEx(dc, left, top, nullptr);
      MoveToEx(dc, 0, 0, nullptr);
    }
  }
  if (region != nullptr) DeleteObject(region);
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
  HDC dc = VEK__GetWinvekDC();
  MoveToEx(dc, x, y, nullptr);
  VEK__ReleaseWinvekDC();
}

void moverel(int dx, int dy) {
  HDC dc = VEK__GetWinvekDC();
  POINT p;
  GetCurrentPositionEx(dc, &p);
  MoveToEx(dc, VEK__Add(p.x, dx), VEK__Add(p.y, dy), nullptr);
  VEK__ReleaseWinvekDC();
}

namespace {
POINT current_position() {
  HDC dc = VEK__GetWinvekDC();
  POINT p;
  GetCurrentPositionEx(dc, &p);
  VEK__ReleaseWinvekDC();
  return p;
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
