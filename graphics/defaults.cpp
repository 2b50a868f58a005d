// Interim graphics defaults: the record's default settings, the palette and
// the pages' default attributes, and the reset and clear of a new window.
// The drawing-state work replaces this file with the exact sequence.
// Depends on drawing_internal.h, winvek_internal.h and the platform layer.
#include <mutex>

#include "graphics/drawing_internal.h"
#include "graphics/winvek_internal.h"

using namespace platform;

namespace {

constexpr COLORREF kDefaultPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF8080, 0x80FF80, 0xFFFF80, 0x8080FF, 0xFF80FF, 0x00FFFF, 0xFFFFFF,
};

}  // namespace

void graphdefaults() {
  WindowData* data = VEK__GetWindowDataPtr();
  data->viewLeft = 0;
  data->viewTop = 0;
  data->viewRight = data->width;
  data->viewBottom = data->height;
  data->viewClip = 0;
  {
    std::lock_guard<std::mutex> hold(data->mouseLock);
    data->mouseX = 0;
    data->mouseY = 0;
  }
  data->refreshing = true;
  for (int i = 0; i < 16; ++i) VEK__Colors[i] = kDefaultPalette[i];
  data->bkColor = 0;
  data->drawColor = 15;
  data->fillStyle = 1;
  data->fillColor = 15;

  VEK__LockPages(data);
  for (HDC page : data->pageDC) {
    SelectClipRgn(page, nullptr);
    SetViewportOrgEx(page, 0, 0, nullptr);
    MoveToEx(page, 0, 0, nullptr);
    DeleteObject(SelectObject(page, GetStockObject(WHITE_PEN)));
    DeleteObject(SelectObject(page, GetStockObject(WHITE_BRUSH)));
    SetTextColor(page, VEK__Colors[15]);
    SetBkColor(page, VEK__Colors[0]);
  }
  VEK__UnlockPages(data);

  data->textHorizJustify = 0;
  data->textVertJustify = 2;
  data->textFont = 0;
  data->textDirection = 0;
  data->textCharSize = 1;
  data->textAlignMode = 2;
  data->userMultX = data->userDivX = data->userMultY = data->userDivY = 1;
  data->errorCode = 0;
  data->lineStyle = 0;
  data->lineThickness = 1;
  data->visualPage = 0;
  data->activePage = data->doubleBuffer ? 1 : 0;
  data->aspectX = data->aspectY = 10000;
}

void VEK__ResetNewWindow() {
  graphdefaults();
  WindowData* data = VEK__GetWindowDataPtr();
  // As a bar over the whole page would: black, the last column and row left out.
  const RECT page{0, 0, data->width - 1, data->height - 1};
  VEK__LockPages(data);
  FillRect(data->pageDC[data->activePage], &page,
           reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  VEK__UnlockPages(data);
  RefreshWindow(&page);
}
