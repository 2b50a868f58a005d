// drawing_internal.h: what the drawing-state and primitive modules offer the
// modules above them (defaults, windows, legacy): the setters' and
// primitives' bodies on a record whose drawing lock is held, the pen and
// geometry helpers, and the default drawing state.
// Depends on the hub.
#pragma once

#include "graphics/winvek_internal.h"

namespace vek {

// ---- style.cpp: each on the record, under its drawing lock -------------------------
void ApplyColor(WindowData& w, PageLock& lock, int color);
void ApplyBkColor(WindowData& w, PageLock& lock, int color);
void ApplyFillStyle(WindowData& w, PageLock& lock, int style, int color);
void ApplyViewport(WindowData& w, PageLock& lock, int left, int top, int right, int bottom,
                   int clip);
// Builds the pen of the record's colour and line settings on all four pages.
void CreateNewPen(WindowData& w, PageLock& lock);
struct DashList {
  std::int32_t count;
  std::int32_t lengths[16];
};
// The dash list of the record's user line pattern.
DashList CreateUserStyle(const WindowData& w);

// ---- drawing.cpp -------------------------------------------------------------------
void CenterToBox(int x, int y, int xradius, int yradius, int* left, int* top, int* right,
                 int* bottom);
void ArcEndPoints(int x, int y, int xradius, int yradius, int start, int end, int* xstart,
                  int* ystart, int* xend, int* yend);
// line and bar on the active page; each returns the box to refresh.
platform::RECT DrawLine(PageLock& lock, int x1, int y1, int x2, int y2);
platform::RECT DrawBar(WindowData& w, PageLock& lock, int left, int top, int right, int bottom);
// cleardevice on the active page, with its whole-window refresh.
void ClearDevice(WindowData& w, PageLock& lock);

// ---- defaults.cpp ----------------------------------------------------------------
// graphdefaults on the record.
void ResetDefaults(WindowData& w, PageLock& lock);
// The reset-and-clear sequence of a window that initwindow has just
// registered: the defaults, then the active page painted black in white pen
// and brush.
void ResetNewWindow(WindowData& w);

}  // namespace vek
