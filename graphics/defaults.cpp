// defaults.cpp: the library's default drawing state: graphdefaults resets a
// window's settings and the process-wide palette, and a new window is reset
// and cleared before initwindow hands it to the program.
// Depends on winvek_internal.h, drawing_internal.h and the platform layer.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "graphics/drawing_internal.h"

using namespace platform;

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
void graphdefaults() {
  WindowData* data = VEK__GetWindowDataPtr();
  setviewport(0, 0, data->width, data->height, 0);
  {
    // The window thread records mouse positions under this lock.
    std::lock_guard<std::mutex> mouse(data->mouseLock);
    data->mouseX = 0;
    data->mouseY = 0;
  }
  data->refreshing = true;
  std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), VEK__Colors);
  setbkcolor(BLACK);
  data->drawColor = WHITE;
  data->fillStyle = SOLID_FILL;
  data->fillColor = WHITE;
  {
    VEK__PageLock lock(data);
    for (HDC dc : data->pageDC) {
      DeleteObject(SelectObject(dc, GetStockObject(WHITE_PEN)));
      DeleteObject(SelectObject(dc, GetStockObject(WHITE_BRUSH)));
      SetTextColor(dc, VEK__ToRGB(WHITE));
    }
  }
  data->textHorizJustify = 0;
  data->textVertJustify = 2;
  data->textFont = 0;
  data->textDirection = 0;
  data->textCharSize = 1;
  data->textAlignMode = 2;
  data->userMultX = 1;
  data->userDivX = 1;
  data->userMultY = 1;
  data->userDivY = 1;
  data->errorCode = grOk;
  data->lineStyle = SOLID_LINE;
  data->lineThickness = 1;
  data->visualPage = 0;
  data->activePage = data->doubleBuffer ? 1 : 0;
  data->aspectX = 10000;
  data->aspectY = 10000;
}

// No operation sets the line and fill patterns or the arc coordinates before
// their first use, and the defaults leave them alone: a new window starts
// them at zero, so the getters report zeros until then.
void VEK__ResetNewWindow() {
  WindowData* data = VEK__GetWindowDataPtr();
  data->arcX = data->arcY = 0;
  data->arcXStart = data->arcYStart = 0;
  data->arcXEnd = data->arcYEnd = 0;
  data->linePattern = 0;
  std::memset(data->fillPattern, 0, sizeof data->fillPattern);

  const int w = data->width;
  const int h = data->height;
  graphdefaults();
  setcolor(BLACK);
  line(0, 0, w - 1, h - 1);
  setfillstyle(SOLID_FILL, BLACK);
  bar(0, 0, w - 1, h - 1);
  setcolor(WHITE);
  setfillstyle(SOLID_FILL, WHITE);
}
