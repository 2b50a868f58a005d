// drawing_internal.h: helpers shared by the drawing-state and primitive modules
// (misc, drawing, images, defaults, legacy): the palette match, the held
// drawing lock, the two kinds of refresh, and the new-window reset.
// Depends on winvek_internal.h.
#pragma once

#include "graphics/winvek_internal.h"

// The RGB value a colour value stands for: 0 to 15 (taken as unsigned) index
// the palette, anything else is an RGB value in its low 24 bits.
inline platform::COLORREF VEK__ToRGB(int color) {
  const unsigned value = static_cast<unsigned>(color);
  return value < 16 ? VEK__Colors[value] : (value & 0xFFFFFFu);
}

// Coordinate arithmetic wraps around as the platform's 32-bit integers do:
// absurd figures reach the surfaces as they are, never as undefined sums.
constexpr int VEK__Add(int a, int b) {
  return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}
constexpr int VEK__Sub(int a, int b) {
  return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
}

// The lowest palette index holding exactly `rgb`, or `rgb` with the marker
// 0x03000000 so that no RGB value reads back as an index.
int VEK__PaletteMatch(platform::COLORREF rgb);

// Holds a record's drawing lock for one scope and names the active page.
class VEK__PageLock {
 public:
  explicit VEK__PageLock(WindowData* data) : data_(data) { VEK__LockPages(data_); }
  ~VEK__PageLock() { VEK__UnlockPages(data_); }
  VEK__PageLock(const VEK__PageLock&) = delete;
  VEK__PageLock& operator=(const VEK__PageLock&) = delete;
  platform::HDC dc() const { return data_->pageDC[data_->activePage]; }
  // A half-open box of viewport coordinates in device coordinates.
  platform::RECT device_box(int left, int top, int right, int bottom) const {
    platform::POINT corners[2] = {{left, top}, {right, bottom}};
    platform::LPtoDP(dc(), corners, 2);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }

 private:
  WindowData* data_;
};

// Rectangle refresh of a box converted to device coordinates while the
// drawing was under the lock (device_box): the repaint RefreshWindow would
// ask for, without taking the lock a second time just to convert. Per-pixel
// programs pay for every take of the lock, which the window thread contends
// for while it paints.
inline void VEK__RefreshDeviceBox(const WindowData* data, const platform::RECT& device) {
  if (data->refreshing && data->visualPage == data->activePage) {
    platform::InvalidateRect(data->hwnd, &device, platform::FALSE);
  }
}

// Whole-window refresh made in place: only when the active page is shown,
// and whatever the record's refreshing flag says.
inline void VEK__RefreshWhole(const WindowData* data) {
  if (data->visualPage == data->activePage) {
    platform::InvalidateRect(data->hwnd, nullptr, platform::FALSE);
  }
}

// The reset-and-clear sequence of a window that initwindow has just made
// current: fields no operation sets before first use start at zero, then the
// defaults, then the active page is painted black in white pen and brush.
void VEK__ResetNewWindow();
