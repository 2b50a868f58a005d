// refresh.cpp: page selection (active and visual page, swapbuffers) and the
// public refresh operations (refreshvek, refreshallvek, the refreshing flag).
// Depends on the hub, whose drawing lock carries the refresh policy.
#include <algorithm>

#include "graphics/winvek_internal.h"

using namespace platform;
using namespace vek;

// ---- Refreshing ------------------------------------------------------------------------

// refreshing is not consulted: an explicit refresh always repaints when the
// active page is shown. Right and bottom are not extended by one.
void refreshvek(int x1, int y1, int x2, int y2) {
  const RECT rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  WithPages([&](WindowData&, PageLock& lock) { lock.show_box(rect); });
}

void refreshallvek() {
  WithPages([](WindowData&, PageLock& lock) { lock.refresh_whole(); });
}

bool getrefreshingvek() {
  return VEK__GetWindowDataPtr()->refreshing;
}

void setrefreshingvek(bool value) {
  VEK__GetWindowDataPtr()->refreshing = value;
}

// ---- Pages ---------------------------------------------------------------------------------
// None of these takes the drawing lock to change a page number; painting
// reads the visual page under it. The repaint is asked for under the lock,
// which keeps the window from going away meanwhile.

int getactivepage() {
  return VEK__GetWindowDataPtr()->activePage;
}

void setactivepage(int page) {
  WindowData* w = VEK__GetWindowDataPtr();
  if (page >= 0 && page <= 3) w->activePage = page;
}

int getvisualpage() {
  return VEK__GetWindowDataPtr()->visualPage;
}

void setvisualpage(int page) {
  if (page < 0 || page > 3) {
    VEK__GetWindowDataPtr();  // no current window is an error all the same
    return;
  }
  WithPages([&](WindowData& w, PageLock& lock) {
    w.visualPage = page;
    lock.repaint_whole();
  });
}

void swapbuffers() {
  WithPages([](WindowData& w, PageLock& lock) {
    if (w.activePage == 0) {
      w.activePage = 1;
      w.visualPage = 0;
    } else {
      w.activePage = 0;
      w.visualPage = 1;
    }
    lock.repaint_whole();
  });
}
