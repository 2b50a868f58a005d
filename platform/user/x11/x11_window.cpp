// A graphics window on X11: creation with fixed size and static gravity,
// titles, placement, showing, and our own frame for windows without a
// caption. Sizes and places are the program's times the window scale
// (x11_scale.h). Painting is in x11_framebuffer.cpp, input in x11_input.cpp.
// Depends on Xlib and the other files of platform/user/x11.
#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/user/x11/x11_internal.h"

namespace platform::x11 {

namespace {

constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                            FocusChangeMask;

// The Motif hints that ask a window manager for no decorations.
struct MotifHints {
  unsigned long flags, functions, decorations;
  long input_mode;
  unsigned long status;
};

}  // namespace

X11Window::X11Window(X11Link& link, std::shared_ptr<Connection> conn,
                     const NativeWindowRequest& request)
    : link_(link),
      conn_(std::move(conn)),
      dpy_(conn_->dpy),
      hwnd_(request.hwnd),
      titled_(!request.title.empty()),
      double_clicks_(request.double_clicks),
      scale_(Scale()),
      client_w_(std::max(0, request.client_width)),
      client_h_(std::max(0, request.client_height)),
      shown_w_(ToScreen(client_w_, scale_)),
      shown_h_(ToScreen(client_h_, scale_)) {
  if (create(request)) link_.add(this);
}

X11Window::~X11Window() {
  if (!win_) return;
  XlibTeardownLock lock;
  link_.remove(this);
  if (lock.exiting()) {
    lock.keep(ic_);
    lock.keep(gc_);
    for (const Frame& f : frames_) lock.keep(f.image);
    return;
  }
  // Also after the server is gone: Xlib then sends nothing and only frees
  // what it holds on our side.
  if (ic_) XDestroyIC(ic_);
  free_frames();
  if (gc_) XFreeGC(dpy_, gc_);
  XDestroyWindow(dpy_, win_);
  XFlush(dpy_);
}

// ---- Creation -----------------------------------------------------------------------------
bool X11Window::create(const NativeWindowRequest& request) {
  // The client area goes where the outer corner plus the frame sizes we
  // report put it, so that what the program computed from the metrics holds.
  FrameMetrics fm = CurrentFrameMetrics();
  int x, y;
  if (titled_) {
    x = ToScreen(ScreenAdd(request.x, fm.frame_x), scale_);
    y = ToScreen(ScreenAdd(request.y, fm.caption + fm.frame_y), scale_);
  } else {
    offset_ = kOwnFrame * scale_;
    x = ToScreen(request.x, scale_);
    y = ToScreen(request.y, scale_);
  }
  // X has no windows of zero size; such a client area gets one black pixel.
  win_w_ = std::max(1, shown_w_ + 2 * offset_);
  win_h_ = std::max(1, shown_h_ + 2 * offset_);
  root_x_ = x;
  root_y_ = y;

  ErrorTrap trap(dpy_);
  XSetWindowAttributes attrs{};
  attrs.background_pixel = BlackPixel(dpy_, conn_->screen);  // also beyond the page
  attrs.border_pixel = 0;
  attrs.bit_gravity = NorthWestGravity;
  attrs.win_gravity = StaticGravity;
  attrs.event_mask = kEventMask;
  win_ = XCreateWindow(
      dpy_, conn_->root, x, y, win_w_, win_h_, 0, conn_->depth, InputOutput, conn_->visual,
      CWBackPixel | CWBorderPixel | CWBitGravity | CWWinGravity | CWEventMask, &attrs);
  if (win_) {
    set_hints(request, x, y, win_w_, win_h_);
    XGCValues gv{};
    gv.graphics_exposures = False;
    gc_ = XCreateGC(dpy_, win_, GCGraphicsExposures, &gv);
  }
  if (const int code = trap.finish(); code != 0 || !win_) {
    if (win_) XDestroyWindow(dpy_, win_);
    if (gc_) XFreeGC(dpy_, gc_);
    win_ = 0;
    gc_ = nullptr;
    refused(code);
    return false;
  }

  if (conn_->im) {
    ic_ = XCreateIC(conn_->im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                    win_, XNFocusWindow, win_, nullptr);
    long filter = 0;
    if (ic_ && !XGetICValues(ic_, XNFilterEvents, &filter, nullptr)) {
      XSelectInput(dpy_, win_, kEventMask | filter);
    }
  }
  // The frames are as large as the client area: without the memory for
  // them the window is not made, and the caller hears why.
  try {
    make_frames();
  } catch (const std::bad_alloc&) {
    return undo_for_memory();
  } catch (const std::length_error&) {
    return undo_for_memory();
  }
  return true;
}

// The last error for a window the server did not make: out of memory for
// its BadAlloc, else a request it did not accept, with the server's words.
void X11Window::refused(int code) const {
  const DWORD error = code == BadAlloc ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER;
  char text[160] = "";
  if (code != 0) XGetErrorText(dpy_, code, text, sizeof text);
  SetLastErrorReason(error, "the X server did not make a window of " + std::to_string(win_w_) +
                                " by " + std::to_string(win_h_) + " pixels" +
                                (text[0] != '\0' ? std::string(": ") + text : std::string()));
}

bool X11Window::undo_for_memory() {
  free_frames();
  newest_.clear();
  if (ic_) XDestroyIC(ic_);
  XFreeGC(dpy_, gc_);
  XDestroyWindow(dpy_, win_);
  ic_ = nullptr;
  gc_ = nullptr;
  win_ = 0;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

void X11Window::set_hints(const NativeWindowRequest& request, int x, int y, int w, int h) {
  // Fixed size (min = max) at the requested place; static gravity makes the
  // position that of the client area, with the frame around it.
  XSizeHints* size = XAllocSizeHints();
  size->flags = USPosition | PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
  size->x = x;
  size->y = y;
  size->width = size->min_width = size->max_width = w;
  size->height = size->min_height = size->max_height = h;
  size->win_gravity = StaticGravity;
  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;
  wm->initial_state = NormalState;
  XClassHint* cls = XAllocClassHint();
  char res_name[] = "vek";
  char res_class[] = "VEKLibrary";
  cls->res_name = res_name;
  cls->res_class = res_class;
  XSetWMProperties(dpy_, win_, nullptr, nullptr, nullptr, 0, size, wm, cls);
  XFree(size);
  XFree(wm);
  XFree(cls);

  long pid = static_cast<long>(::getpid());
  XChangeProperty(dpy_, win_, conn_->atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  Atom protocols[] = {conn_->atoms.wm_delete_window};
  XSetWMProtocols(dpy_, win_, protocols, 1);
  if (!titled_) {
    MotifHints hints{2 /* decorations */, 0, 0, 0, 0};
    XChangeProperty(dpy_, win_, conn_->atoms.motif_wm_hints, conn_->atoms.motif_wm_hints, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
  }
  set_title(request.title);
}

void X11Window::set_title(const std::string& text) {
  const std::u32string chars = ReadText(text);
  std::string utf8 = EncodeUtf8(chars);
  for (Atom prop : {conn_->atoms.net_wm_name, conn_->atoms.net_wm_icon_name}) {
    XChangeProperty(dpy_, win_, prop, conn_->atoms.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
  }
  // WM_NAME for window managers without EWMH: Latin-1 (STRING) when the
  // title fits, else compound text, else Latin-1 with '?' for the rest.
  auto in_latin1 = [](char32_t c) { return c < 0x80 || (c >= 0xA0 && c <= 0xFF); };
  std::string latin;
  for (char32_t c : chars) latin += in_latin1(c) ? static_cast<char>(c) : '?';
  const bool latin1 = std::all_of(chars.begin(), chars.end(), in_latin1);
  XTextProperty prop{};
  bool made = false;
  if (!latin1) {
    char* list[] = {utf8.data()};
    made = Xutf8TextListToTextProperty(dpy_, list, 1, XCompoundTextStyle, &prop) == Success;
  }
  if (!made) {
    prop.value = reinterpret_cast<unsigned char*>(latin.data());
    prop.encoding = XA_STRING;
    prop.format = 8;
    prop.nitems = latin.size();
  }
  XSetWMName(dpy_, win_, &prop);
  XSetWMIconName(dpy_, win_, &prop);
  if (made) XFree(prop.value);
}

RECT X11Window::outer_rect() {
  // The position may be one asked for near the integer limits, not yet
  // corrected by the server: the sums wrap as the core's do.
  const int left = ToProgram(root_x_, scale_), top = ToProgram(root_y_, scale_);
  if (!titled_) {
    return RECT{left, top, ScreenAdd(left, ToProgramEnd(win_w_, scale_)),
                ScreenAdd(top, ToProgramEnd(win_h_, scale_))};
  }
  FrameMetrics fm = CurrentFrameMetrics();
  return RECT{ScreenAdd(left, -fm.frame_x), ScreenAdd(top, -(fm.caption + fm.frame_y)),
              ScreenAdd(left, client_w_ + fm.frame_x), ScreenAdd(top, client_h_ + fm.frame_y)};
}

void X11Window::show() {
  if (!win_ || dead_) return;
  XMapRaised(dpy_, win_);
  XEvent ev;
  const Window w = win_;
  // A window manager maps the window itself, later; paint only what is shown.
  mapped_ = link_.wait_event(
      &ev, [w](const XEvent& e) { return e.type == MapNotify && e.xmap.window == w; }, 2000);
  if (mapped_ && !conn_->WmRunning()) {
    // Nobody else gives a new window the keyboard, as the desktop would.
    ErrorTrap trap(dpy_);
    XSetInputFocus(dpy_, win_, RevertToPointerRoot, CurrentTime);
    trap.finish();
  }
}

void X11Window::forget_server() {
  dead_ = true;
}

// Our own dialog frame for windows without a caption: two bevels and a
// face, each line as thick as a page pixel.
void X11Window::draw_own_frame() {
  if (!offset_) return;
  static constexpr std::uint32_t kTopLeft[kOwnFrame] = {0xD4D0C8, 0xFFFFFF, 0xD4D0C8};
  static constexpr std::uint32_t kBottomRight[kOwnFrame] = {0x404040, 0x808080, 0xD4D0C8};
  const int s = scale_;
  for (int i = 0; i < kOwnFrame; ++i) {
    const int o = i * s, w = win_w_ - 2 * o, h = win_h_ - 2 * o;
    if (w <= 0 || h <= 0) break;
    XSetForeground(dpy_, gc_, conn_->Pixel(kTopLeft[i]));
    XFillRectangle(dpy_, win_, gc_, o, o, w, s);
    XFillRectangle(dpy_, win_, gc_, o, o, s, h);
    XSetForeground(dpy_, gc_, conn_->Pixel(kBottomRight[i]));
    XFillRectangle(dpy_, win_, gc_, o, o + h - s, w, s);
    XFillRectangle(dpy_, win_, gc_, o + w - s, o, s, h);
  }
}

}  // namespace platform::x11
