// The dialog window and button of x11_dialog_frame.h.
// Depends on Xlib and the other files of platform/user/x11.
#include "platform/user/x11/x11_dialog_frame.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/gdi/font/code_page.h"

namespace platform::x11 {
namespace {

// Builds fixed-size dialog windows, tears them down and draws their button with plain Xlib calls
// on the caller's Connection. Opening sets the size hints, title and window manager properties
// first, then maps the window and hands it to the focus step, which waits for the map to be
// reported. Drawing goes through one fill helper that changes the foreground of the caller's GC.
// Closing runs under the process-wide teardown lock.
void SetTitle(Connection& c, Window win, const std::u32string& title) {
  const std::string utf8 = EncodeUtf8(title);
  XChangeProperty(c.dpy, win, c.atoms.net_wm_name, c.atoms.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  // WM_NAME is Latin-1, without its control characters.
  std::string latin;
  // One byte per character: U+00E9 becomes 0xE9, while U+20AC lies outside the range and becomes a
  // question mark.
  for (char32_t ch : title) {
    latin += ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF) ? static_cast<char>(ch) : '?';
  }
  XStoreName(c.dpy, win, latin.c_str());
}

// Waits (bounded) for the map, so that the focus request finds a viewable
// window, then asks for the focus.
void Focus(Connection& c, Window win) {
  const std::int64_t deadline = MonotonicMs() + 2000;
  XEvent ev;
  // Captures nothing, so that it converts to the plain function pointer Xlib expects; the window
  // travels through the XPointer argument.
  auto is_map = [](Display*, XEvent* e, XPointer w) -> Bool {
    return e->type == MapNotify && e->xmap.window == *reinterpret_cast<Window*>(w);
  };
  // Takes out only the matching MapNotify, so an Expose that arrives meanwhile stays queued for
  // the caller. A miss also flushes the output buffer, which sends the map request before the
  // poll. After a time-out the focus is still requested.
  while (!c.dead && MonotonicMs() < deadline &&
         !XCheckIfEvent(c.dpy, &ev, is_map, reinterpret_cast<XPointer>(&win))) {
    pollfd fd{ConnectionNumber(c.dpy), POLLIN, 0};
    ::poll(&fd, 1, 50);
  }
  if (c.dead) return;
  if (c.WmRunning()) {
    XEvent req{};
    req.xclient.type = ClientMessage;
    req.xclient.window = win;
    req.xclient.message_type = c.atoms.net_active_window;
    req.xclient.format = 32;
    req.xclient.data.l[0] = 1;  // from an application
    XSendEvent(c.dpy, c.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &req);
  } else {
    // If the wait timed out, the window may not be viewable and the server answers BadMatch; the
    // trap absorbs that.
    ErrorTrap trap(c.dpy);
    XSetInputFocus(c.dpy, win, RevertToPointerRoot, CurrentTime);
    trap.finish();
  }
}

}  // namespace

Window OpenDialogWindow(Connection& c, int width, int height, const std::u32string& title) {
  Display* dpy = c.dpy;
  const int sw = DisplayWidth(dpy, c.screen), sh = DisplayHeight(dpy, c.screen);
  // A 400 pixel wide dialog on a 1920 pixel screen starts at 760; one larger than the screen
  // starts at 0.
  const int x = std::max(0, (sw - width) / 2), y = std::max(0, (sh - height) / 2);
  XSetWindowAttributes attrs{};
  attrs.background_pixel = c.Pixel(kFace);
  // StructureNotifyMask brings the MapNotify that Focus waits for.
  attrs.event_mask =
      ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  Window win = XCreateWindow(dpy, c.root, x, y, width, height, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixel | CWEventMask, &attrs);
  XSizeHints* size = XAllocSizeHints();
  size->flags = USPosition | PPosition | PMinSize | PMaxSize;
  size->x = x;
  size->y = y;
  size->min_width = size->max_width = width;
  size->min_height = size->max_height = height;
  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;
  wm->initial_state = NormalState;
  XSetWMProperties(dpy, win, nullptr, nullptr, nullptr, 0, size, wm, nullptr);
  XFree(size);
  XFree(wm);
  SetTitle(c, win, title);
  // Xlib reads format 32 property data as an array of long, even where long has 64 bits.
  long pid = static_cast<long>(::getpid());
  XChangeProperty(dpy, win, c.atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  Atom protocols[] = {c.atoms.wm_delete_window};
  XSetWMProtocols(dpy, win, protocols, 1);
  Atom type = c.atoms.net_wm_window_type_dialog;
  XChangeProperty(dpy, win, c.atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  Atom above = c.atoms.net_wm_state_above;
  // Written before the map, since a window manager reads the initial state from this property
  // then.
  XChangeProperty(dpy, win, c.atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&above), 1);
  XMapRaised(dpy, win);
  Focus(c, win);
  return win;
}

void CloseDialogWindow(Connection& c, Window win, GC gc) {
  XlibTeardownLock lock;
  if (lock.exiting()) {
    lock.keep(gc);
    return;
  }
  if (gc) XFreeGC(c.dpy, gc);
  if (win) XDestroyWindow(c.dpy, win);
  XSync(c.dpy, False);
}

void FillBox(Connection& c, Window win, GC gc, std::uint32_t rgb, int x, int y, int w, int h) {
  XSetForeground(c.dpy, gc, c.Pixel(rgb));
  XFillRectangle(c.dpy, win, gc, x, y, w, h);
}

void DrawButton(Connection& c, Window win, GC gc, const TextFont& font, const RECT& r,
                const std::string& label, bool pressed) {
  const int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  FillBox(c, win, gc, kDark, x, y, w, h);
  // Each smaller box leaves a one-pixel edge of the last. For 75 by 23, the face covers columns 2
  // to 72, with shadow at 73 and dark at 74.
  FillBox(c, win, gc, pressed ? kShadow : kLight, x, y, w - 1, h - 1);
  FillBox(c, win, gc, kShadow, x + 1, y + 1, w - 2, h - 2);
  FillBox(c, win, gc, pressed ? kShadow : kLight, x + 1, y + 1, w - 3, h - 3);
  FillBox(c, win, gc, kFace, x + 2, y + 2, w - 4, h - 4);
  const int shift = pressed ? 1 : 0;
  // The fills above left the face colour in the GC.
  XSetForeground(c.dpy, gc, c.Pixel(kText));
  font.draw(win, gc, x + (w - font.width(label)) / 2 + shift,
            y + (h - font.height()) / 2 + font.ascent() + shift, label);
}

}  // namespace platform::x11
