// defaults.cpp: the library's default drawing state: graphdefaults resets a
// window's settings and the process-wide palette, and a new window is reset
// and cleared before initwindow hands it to the program.
// Depends on the hub and on the setters and primitives of style.cpp and
// drawing.cpp (drawing_internal.h).
#include <algorithm>
#include <mutex>

#include "graphics/drawing_internal.h"

using namespace platform;

namespace vek {
namespace {

// Red in bits 0 to 7, green in 8 to 15, blue in 16 to 23.
constexpr COLORREF kDefaultPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF8080, 0x80FF80, 0xFFFF80, 0x8080FF, 0xFF80FF, 0x00FFFF, 0xFFFFFF,
};

}  // namespace

// Lines are drawn with the stock white pen until setcolor or setlinestyle
// builds the library's own; the user line and fill patterns, the arc
// coordinates, the pages' pictures, raster operations, fonts and text
// alignment are left as they are.
void ResetDefaults(WindowData& w, PageLock& lock) {
  ApplyViewport(w, lock, 0, 0, w.width, w.height, 0);
  {
    // The window thread records mouse positions under this lock.
    std::lock_guard<std::mutex> mouse(w.mouseLock);
    w.mouseX = 0;
    w.mouseY = 0;
  }
  w.refreshing = true;
  for (int i = 0; i < 16; ++i) VEK__Colors[i].store(kDefaultPalette[i], std::memory_order_relaxed);
  ApplyBkColor(w, lock, BLACK);
  w.drawColor = WHITE;
  w.fillStyle = SOLID_FILL;
  w.fillColor = WHITE;
  for (HDC dc : w.pageDC) {
    DeleteObject(SelectObject(dc, GetStockObject(WHITE_PEN)));
    DeleteObject(SelectObject(dc, GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, VEK__ToRGB(WHITE));
  }
  w.textHorizJustify = 0;
  w.textVertJustify = 2;
  w.textFont = 0;
  w.textDirection = 0;
  w.textCharSize = 1;
  w.textAlignMode = 2;
  w.userMultX = 1;
  w.userDivX = 1;
  w.userMultY = 1;
  w.userDivY = 1;
  w.errorCode = grOk;
  w.lineStyle = SOLID_LINE;
  w.lineThickness = 1;
  w.visualPage = 0;
  w.activePage = w.doubleBuffer ? 1 : 0;
  w.aspectX = 10000;
  w.aspectY = 10000;
}

// The line and fill patterns and the arc coordinates start at zero (the
// record's own initial values) and are left to their setters.
void ResetNewWindow(WindowData& w) {
  PageLock lock(w);
  if (!lock.open()) return;
  const int width = w.width;
  const int height = w.height;
  ResetDefaults(w, lock);
  ApplyColor(w, lock, BLACK);
  lock.refresh_box(DrawLine(lock, 0, 0, width - 1, height - 1));
  ApplyFillStyle(w, lock, SOLID_FILL, BLACK);
  lock.refresh_box(DrawBar(w, lock, 0, 0, width - 1, height - 1));
  ApplyColor(w, lock, WHITE);
  ApplyFillStyle(w, lock, SOLID_FILL, WHITE);
}

}  // namespace vek

void graphdefaults() {
  vek::WithPages([](vek::WindowData& w, vek::PageLock& lock) { vek::ResetDefaults(w, lock); });
}
