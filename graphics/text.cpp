// text.cpp: fonts and text settings (the eleven fonts, character sizes,
// user factors, directions and justification, applied to the four pages),
// text output and measurement, and the output stream vekout.
// Depends on the hub and the platform layer's fonts and text.
//
// Sections: 1 tables  2 fonts and alignment  3 settings  4 output  5 streams

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>
#include <string>

#include "graphics/text_internal.h"
#include "graphics/winvek.h"
#include "graphics/winvek_internal.h"
#include "platform/gdi/font/font_engine.h"
#include "platform/gdi/gdi.h"

using namespace platform;
using namespace vek;

std::ostringstream vekout;

// ===== 1. Tables =============================================================

namespace vek {
namespace {

constexpr int kFonts = 11;
constexpr int kSizes = 11;

const char* const font_name[kFonts] = {"Console",         "Times New Roman", "Small Fonts",
                                       "MS Sans Serif",   "Arial",           "Script",
                                       "Times New Roman", "Script",          "Courier New",
                                       "Times New Roman", "Courier New Bold"};

// Pitch in the low two bits (1 fixed, 2 variable), family in the high four.
const int font_family[kFonts] = {1, 18, 50, 2, 34, 66, 2, 66, 2, 2, 2};

const int font_weight[kFonts] = {700, 400, 400, 400, 400, 400, 400, 400, 400, 400, 700};

struct CharCell {
  int width;   // average character width
  int height;  // cell height
};

// Cell sizes by character size 0 to 10; the fonts share five rows.
using SizeRow = CharCell[kSizes];
constexpr SizeRow kConsoleCells = {{0, 0},   {8, 8},   {16, 16}, {24, 24}, {32, 32}, {40, 40},
                                   {48, 48}, {56, 56}, {64, 64}, {72, 72}, {80, 80}};
constexpr SizeRow kSerifCells = {{0, 0},   {13, 18}, {14, 20}, {16, 23}, {22, 31}, {29, 41},
                                 {36, 51}, {44, 62}, {55, 77}, {66, 93}, {88, 124}};
constexpr SizeRow kSmallCells = {{0, 0},   {3, 5},   {4, 6},   {4, 6},   {6, 9},  {8, 12},
                                 {10, 15}, {12, 18}, {15, 22}, {18, 27}, {24, 36}};
constexpr SizeRow kSansCells = {{0, 0},   {11, 19}, {12, 21}, {14, 24}, {19, 32}, {25, 42},
                                {31, 53}, {38, 64}, {47, 80}, {57, 96}, {76, 128}};
constexpr SizeRow kArialCells = {{0, 0},   {13, 19}, {14, 21}, {16, 24}, {22, 32}, {29, 42},
                                 {36, 53}, {44, 64}, {55, 80}, {66, 96}, {88, 128}};

// Per font number.
const CharCell* const font_metrics[kFonts] = {
    kConsoleCells, kSerifCells, kSmallCells, kSansCells, kArialCells, kSansCells,
    kSansCells,    kSerifCells, kSansCells,  kSansCells, kSansCells,
};

// By justification number 0 to 2.
const UINT horiz_align[3] = {TA_LEFT, TA_CENTER, TA_RIGHT};
const UINT vert_align[3] = {TA_BOTTOM, TA_BASELINE, TA_TOP};

bool InRange(int value, int count) {
  return value >= 0 && value < count;
}

// ===== 2. Fonts and alignment ================================================

// The integer quotient of a user factor. A zero divisor never gets stored
// (setusercharsize refuses it); should one be there anyway, the factor is 1.
long long UserFactor(int multiplier, int divisor) {
  if (divisor == 0) return 1;
  return static_cast<long long>(multiplier) / divisor;
}

int ClampInt(long long v) {
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

void ApplyAlignment(WindowData& w, UINT flags) {
  for (HDC dc : w.pageDC) SetTextAlign(dc, flags);
}

// Applies the alignment for output mode `mode` (1: with TA_UPDATECP, 0:
// without) when the pages hold another one. Called with the lock held.
void EnterAlignMode(WindowData& w, int mode) {
  if (w.textAlignMode == mode) return;
  w.textAlignMode = mode;
  ApplyAlignment(w, VEK__TextAlignFlags(w) | (mode == 1 ? TA_UPDATECP : 0));
}

int TextLength(const char* text) {
  return static_cast<int>(std::min<std::size_t>(std::strlen(text), INT_MAX));
}

}  // namespace

UINT VEK__TextAlignFlags(const WindowData& w) {
  // Stored numbers are always 0 to 2 (settextjustify refuses others); the
  // clamp only keeps a damaged record from reading outside the tables.
  int h = std::clamp(w.textHorizJustify, 0, 2);
  int v = std::clamp(w.textVertJustify, 0, 2);
  // Turned text runs along the screen's vertical: the vertical number
  // chooses the place along the line, the horizontal one across it.
  if (w.textDirection == 0) return horiz_align[h] | vert_align[v];
  return horiz_align[v] | vert_align[h];
}

void set_font(WindowData& w) {
  int f = w.textFont;
  int s = w.textCharSize;
  if (!InRange(f, kFonts) || s < 0) return;  // refused by the setters
  long long width_factor = 1, height_factor = 1;
  if (s == 0) {
    width_factor = UserFactor(w.userMultX, w.userDivX);
    height_factor = UserFactor(w.userMultY, w.userDivY);
    if (f != 0) s = 4;
  }
  // Sizes above the table scale its largest cell in proportion: 20 is twice 10.
  if (s >= kSizes) {
    width_factor = height_factor = s;
    s = kSizes - 1;
  }
  const CharCell& cell = font_metrics[f][s];
  const long long divisor = w.textCharSize >= kSizes ? kSizes - 1 : 1;
  int width = ClampInt(cell.width * width_factor / divisor);
  int height = ClampInt(cell.height * height_factor / divisor);
  // Whole turns change nothing on the page, and reducing keeps the product
  // of a huge direction from overflowing.
  long long direction = w.textDirection;
  int escapement = static_cast<int>(direction % 4 * 900);
  int orientation = static_cast<int>((direction & 1) * 900);
  HFONT font = CreateFontA(height, width, escapement, orientation, font_weight[f], 0, 0, 0,
                           DEFAULT_CHARSET, 0, 0, 0, font_family[f], font_name[f]);
  if (!font) return;
  // The pages hold the font from now on, and it goes when the last of them
  // lets it go (a later set_font, or the window's pages being deleted).
  for (HDC page : w.pageDC) SelectObject(page, font);
  font::ReleaseWhenUnselected(font);
}

}  // namespace vek

// ===== 3. Settings ===========================================================
// Out-of-range arguments never reach the tables: such a call records an
// error for graphresult (grInvalidFontNum for a font number, grError for a
// character size, a justification number or a zero divisor) and changes
// nothing else, so the window keeps writing in the style it had.

void settextstyle(int font, int direction, int charsize) {
  WithPages([&](WindowData& w, PageLock&) {
    if (!InRange(font, kFonts)) {
      w.errorCode = grInvalidFontNum;
      return;
    }
    if (charsize < 0) {
      w.errorCode = grError;
      return;
    }
    w.textFont = font;
    w.textDirection = direction;
    w.textCharSize = charsize;
    set_font(w);
  });
}

void setusercharsize(int multx, int divx, int multy, int divy) {
  WithPages([&](WindowData& w, PageLock&) {
    if (divx == 0 || divy == 0) {
      w.errorCode = grError;
      return;
    }
    w.userMultX = multx;
    w.userDivX = divx;
    w.userMultY = multy;
    w.userDivY = divy;
    set_font(w);
  });
}

void settextjustify(int horiz, int vert) {
  WithPages([&](WindowData& w, PageLock&) {
    if (!InRange(horiz, 3) || !InRange(vert, 3)) {
      w.errorCode = grError;
      return;
    }
    w.textHorizJustify = horiz;
    w.textVertJustify = vert;
    // In mode 2 nothing relies on this value: the next output applies its own.
    ApplyAlignment(w, VEK__TextAlignFlags(w) | (w.textAlignMode == 1 ? TA_UPDATECP : 0));
  });
}

void gettextsettings(TextSettings* settings) {
  if (settings == nullptr) return;
  const WindowData* data = VEK__GetWindowDataPtr();
  settings->font = data->textFont;
  settings->direction = data->textDirection;
  settings->charSize = data->textCharSize;
  settings->horiz = data->textHorizJustify;
  settings->vert = data->textVertJustify;
}

// ===== 4. Output =============================================================
// A null text is taken as the empty text rather than read.

namespace {

// outtext on a locked record: from the current position, which it moves.
void WriteAtPosition(WindowData& w, PageLock& lock, const char* text) {
  EnterAlignMode(w, 1);
  TextOutA(lock.dc(), 0, 0, text, TextLength(text));  // the position is the reference point
}

SIZE TextExtent(PageLock& lock, const char* text) {
  if (text == nullptr) text = "";
  SIZE size{0, 0};
  GetTextExtentPoint32A(lock.dc(), text, TextLength(text), &size);
  return size;
}

// Line by line from (x, y): each new line starts one text height lower.
// Text written asks for the whole-window refresh; an empty text only moves.
void WriteStream(WindowData& w, PageLock& lock, int x, int y, const std::string& text) {
  MoveToEx(lock.dc(), x, y, nullptr);
  bool wrote = false;
  std::string line;
  for (char ch : text) {
    if (ch != '\n') {
      line += ch;  // a carriage return too: it is written as text
      continue;
    }
    if (!line.empty()) {
      WriteAtPosition(w, lock, line.c_str());
      wrote = true;
    }
    y = ClampInt(static_cast<long long>(y) + TextExtent(lock, "X").cy);
    line.clear();
    MoveToEx(lock.dc(), x, y, nullptr);
  }
  if (!line.empty()) {
    WriteAtPosition(w, lock, line.c_str());
    wrote = true;
  }
  if (wrote) lock.refresh_whole();
}

std::string TakeText(std::ostringstream& out) {
  std::string text = out.str();
  out.str(std::string());  // empty, write position at the start, format kept
  return text;
}

}  // namespace

void outtext(const char* text) {
  if (text == nullptr) text = "";
  DrawWhole([&](WindowData& w, PageLock& lock) { WriteAtPosition(w, lock, text); });
}

void outtextxy(int x, int y, const char* text) {
  if (text == nullptr) text = "";
  DrawWhole([&](WindowData& w, PageLock& lock) {
    EnterAlignMode(w, 0);
    TextOutA(lock.dc(), x, y, text, TextLength(text));
  });
}

int textwidth(const char* text) {
  return WithPages([&](WindowData&, PageLock& lock) { return TextExtent(lock, text).cx; });
}
int textheight(const char* text) {
  return WithPages([&](WindowData&, PageLock& lock) { return TextExtent(lock, text).cy; });
}

// ===== 5. Streams ============================================================

void outstreamxy(int x, int y, std::ostringstream& out) {
  const std::string text = TakeText(out);
  WithPages([&](WindowData& w, PageLock& lock) { WriteStream(w, lock, x, y, text); });
}

void outstream(std::ostringstream& out) {
  const std::string text = TakeText(out);
  WithPages([&](WindowData& w, PageLock& lock) {
    POINT p;
    GetCurrentPositionEx(lock.dc(), &p);
    WriteStream(w, lock, p.x, p.y, text);
  });
}
