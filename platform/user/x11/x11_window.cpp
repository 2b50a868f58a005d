// A graphics window on X11: creation with fixed size and static gravity,
// titles, our own frame for windows without a caption (dragged by it),
// painting through MIT-SHM or XPutImage, and native input turned into the
// window's messages (keys with the input method, mouse with our own double
// clicks, close requests).
// Depends on Xlib, MIT-SHM and the other files of platform/user/x11.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/user/key_state.h"
#include "platform/user/x11/x11_internal.h"

namespace platform::x11 {

namespace {

constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                            FocusChangeMask;
constexpr int kWheelDelta = 120;
constexpr WPARAM XBUTTON1 = 1, XBUTTON2 = 2;

// The Motif hints that ask a window manager for no decorations.
struct MotifHints {
  unsigned long flags, functions, decorations;
  long input_mode;
  unsigned long status;
};

constexpr WPARAM MakeWParam(unsigned lo, unsigned hi) {
  return static_cast<WPARAM>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}

}  // namespace

X11Window::X11Window(X11Link& link, std::shared_ptr<Connection> conn,
                     const NativeWindowRequest& request)
    : link_(link),
      conn_(std::move(conn)),
      dpy_(conn_->dpy),
      hwnd_(request.hwnd),
      titled_(!request.title.empty()),
      double_clicks_(request.double_clicks),
      client_w_(std::max(0, request.client_width)),
      client_h_(std::max(0, request.client_height)) {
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
    x = request.x + fm.frame_x;
    y = request.y + fm.caption + fm.frame_y;
  } else {
    offset_ = kOwnFrame;
    x = request.x;
    y = request.y;
  }
  // X has no windows of zero size; such a client area gets one black pixel.
  win_w_ = std::max(1, client_w_ + 2 * offset_);
  win_h_ = std::max(1, client_h_ + 2 * offset_);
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
  if (trap.finish() != 0 || !win_) {
    if (win_) XDestroyWindow(dpy_, win_);
    if (gc_) XFreeGC(dpy_, gc_);
    win_ = 0;
    gc_ = nullptr;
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
  make_frames();
  return true;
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

void X11Window::set_title(const std::string& cp1252) {
  std::string utf8 = Cp1252ToUtf8(cp1252);
  for (Atom prop : {conn_->atoms.net_wm_name, conn_->atoms.net_wm_icon_name}) {
    XChangeProperty(dpy_, win_, prop, conn_->atoms.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
  }
  // WM_NAME for window managers without EWMH: Latin-1 (STRING) when the
  // title fits, else compound text, else Latin-1 with '?' for the rest.
  bool latin1 = std::all_of(cp1252.begin(), cp1252.end(), [](char c) {
    unsigned char b = static_cast<unsigned char>(c);
    return b < 0x80 || b >= 0xA0;
  });
  XTextProperty prop{};
  bool made = false;
  std::string fallback;
  if (!latin1) {
    char* list[] = {utf8.data()};
    made = Xutf8TextListToTextProperty(dpy_, list, 1, XCompoundTextStyle, &prop) == Success;
    if (!made) {
      fallback = cp1252;
      for (char& c : fallback) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0) c = '?';
      }
    }
  }
  if (!made) {
    const std::string& bytes = latin1 ? cp1252 : fallback;
    prop.value = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    prop.encoding = XA_STRING;
    prop.format = 8;
    prop.nitems = bytes.size();
  }
  XSetWMName(dpy_, win_, &prop);
  XSetWMIconName(dpy_, win_, &prop);
  if (made) XFree(prop.value);
}

// ---- Painting ------------------------------------------------------------------------------
// Two frames alternate: the server may still be reading the one sent last
// while the next is filled, so the paint seldom waits (and then never long)
// with the drawing lock held. Each frame is sent only where it was painted,
// so what it holds elsewhere does not matter.
void X11Window::make_frames() {
  if (client_w_ == 0 || client_h_ == 0) return;
  newest_.assign(static_cast<std::size_t>(client_w_) * client_h_, 0);
  if (conn_->shm && make_shm_frame(frames_[0])) {
    if (make_shm_frame(frames_[1])) return;
    free_frames();
  }
  conn_->shm = false;  // it did not attach: this connection uses plain images
  make_plain_frame(frames_[0]);
}

bool X11Window::make_shm_frame(Frame& f) {
  f.image = XShmCreateImage(dpy_, conn_->visual, conn_->depth, ZPixmap, nullptr, &f.seg, client_w_,
                            client_h_);
  if (!f.image) return false;
  if (f.image->bits_per_pixel != 32 || f.image->bytes_per_line != client_w_ * 4) {
    XDestroyImage(f.image);
    f.image = nullptr;
    return false;
  }
  std::size_t bytes = static_cast<std::size_t>(f.image->bytes_per_line) * client_h_;
  f.seg.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (f.seg.shmid < 0) {
    XDestroyImage(f.image);
    f.image = nullptr;
    return false;
  }
  void* addr = ::shmat(f.seg.shmid, nullptr, 0);
  if (addr == reinterpret_cast<void*>(-1)) {
    ::shmctl(f.seg.shmid, IPC_RMID, nullptr);
    XDestroyImage(f.image);
    f.image = nullptr;
    return false;
  }
  f.seg.shmaddr = f.image->data = static_cast<char*>(addr);
  f.seg.readOnly = False;
  // The attach can fail on the server's side (another IPC namespace, a
  // remote display) while the call reports success: only a synchronous
  // error check tells.
  ErrorTrap trap(dpy_);
  XShmAttach(dpy_, &f.seg);
  bool ok = trap.finish() == 0;
  ::shmctl(f.seg.shmid, IPC_RMID, nullptr);  // goes away with the last detach
  if (!ok) {
    ::shmdt(f.seg.shmaddr);
    f.image->data = nullptr;
    XDestroyImage(f.image);
    f.image = nullptr;
    return false;
  }
  f.attached = true;
  return true;
}

void X11Window::make_plain_frame(Frame& f) {
  std::size_t pixels = static_cast<std::size_t>(client_w_) * client_h_;
  f.own.assign(pixels, 0);
  if (conn_->direct_pixels) {
    f.image = XCreateImage(dpy_, conn_->visual, conn_->depth, ZPixmap, 0,
                           reinterpret_cast<char*>(f.own.data()), client_w_, client_h_, 32,
                           client_w_ * 4);
    return;
  }
  // Another pixel format: `own` holds our words, the image the server's.
  f.image = XCreateImage(dpy_, conn_->visual, conn_->depth, ZPixmap, 0, nullptr, client_w_,
                         client_h_, 32, 0);
  if (f.image) {
    f.image->data = static_cast<char*>(
        std::calloc(static_cast<std::size_t>(f.image->bytes_per_line) * client_h_, 1));
    if (!f.image->data) {
      XDestroyImage(f.image);
      f.image = nullptr;
      return;
    }
    f.xlib_data = true;
  }
}

void X11Window::free_frames() {
  for (Frame& f : frames_) {
    if (f.attached) {
      XShmDetach(dpy_, &f.seg);
      ::shmdt(f.seg.shmaddr);
      f.attached = false;
    }
    if (f.image) {
      if (!f.xlib_data) f.image->data = nullptr;  // shared memory or `own`
      XDestroyImage(f.image);
      f.image = nullptr;
    }
    f.own.clear();
    f.seg = {};
    f.in_flight = false;
    f.xlib_data = false;
  }
  if (!dead_ && !conn_->dead) XSync(dpy_, False);
}

std::uint32_t* X11Window::frame_pixels(Frame& f) {
  if (!f.image) return frames_[0].own.empty() ? nullptr : frames_[0].own.data();
  return f.own.empty() ? reinterpret_cast<std::uint32_t*>(f.image->data) : f.own.data();
}

void X11Window::shm_done(ShmSeg seg) {
  for (Frame& f : frames_) {
    if (f.attached && f.seg.shmseg == seg) f.in_flight = false;
  }
}

Surface X11Window::begin_paint() {
  Frame& f = frames_[current_];
  if (!f.image) return {};
  if (f.in_flight) {
    XEvent ev;
    const int type = conn_->shm_completion;
    const Window w = win_;
    const ShmSeg seg = f.seg.shmseg;
    bool done = link_.wait_event(
        &ev,
        [&](const XEvent& e) {
          const auto& c = reinterpret_cast<const XShmCompletionEvent&>(e);
          return e.type == type && c.drawable == w && c.shmseg == seg;
        },
        1000);
    // Waited long enough (or the server went away): the frame is ours again.
    if (!done && !dead_ && !conn_->dead) XSync(dpy_, False);
    f.in_flight = false;
  }
  // Held until end_paint, so that snapshot() never sees half a frame.
  screen_lock_.lock();
  painting_ = true;
  return Surface{frame_pixels(f), client_w_, client_h_, client_w_ * 4};
}

void X11Window::end_paint(const RECT& changed) {
  if (!painting_) return;
  std::lock_guard<std::mutex> hold(screen_lock_, std::adopt_lock);
  painting_ = false;
  Frame& f = frames_[current_];
  int left = std::max<int>(0, changed.left), top = std::max<int>(0, changed.top);
  int right = std::min<int>(client_w_, changed.right);
  int bottom = std::min<int>(client_h_, changed.bottom);
  if (left >= right || top >= bottom) return;
  const int w = right - left, h = bottom - top;
  for (int y = top; y < bottom; ++y) {
    std::fill_n(newest_.begin() + static_cast<std::size_t>(y) * client_w_ + left, w,
                static_cast<std::uint8_t>(current_));
  }
  if (dead_ || conn_->dead) return;
  if (f.attached) {
    XShmPutImage(dpy_, win_, gc_, f.image, left, top, left + offset_, top + offset_, w, h, True);
    f.in_flight = true;
    current_ ^= 1;
  } else {
    if (!conn_->direct_pixels) {
      for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
          XPutPixel(f.image, x, y,
                    conn_->Pixel(f.own[static_cast<std::size_t>(y) * client_w_ + x]));
        }
      }
    }
    XPutImage(dpy_, win_, gc_, f.image, left, top, left + offset_, top + offset_, w, h);
  }
  // Safe here: the loop drains Xlib's queue before it polls again.
  XFlush(dpy_);
}

RECT X11Window::outer_rect() {
  if (!titled_) return RECT{root_x_, root_y_, root_x_ + win_w_, root_y_ + win_h_};
  FrameMetrics fm = CurrentFrameMetrics();
  return RECT{root_x_ - fm.frame_x, root_y_ - fm.caption - fm.frame_y,
              root_x_ + client_w_ + fm.frame_x, root_y_ + client_h_ + fm.frame_y};
}

bool X11Window::snapshot(std::vector<std::uint32_t>& pixels, int& width, int& height) {
  std::lock_guard<std::mutex> hold(screen_lock_);
  width = client_w_;
  height = client_h_;
  pixels.assign(newest_.size(), 0);
  const std::uint32_t* frame[2] = {frame_pixels(frames_[0]), frame_pixels(frames_[1])};
  for (std::size_t i = 0; i < newest_.size(); ++i) pixels[i] = frame[newest_[i]][i];
  return true;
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

// Our own dialog frame for windows without a caption: two bevels and a face.
void X11Window::draw_own_frame() {
  if (!offset_) return;
  static constexpr std::uint32_t kTopLeft[kOwnFrame] = {0xD4D0C8, 0xFFFFFF, 0xD4D0C8};
  static constexpr std::uint32_t kBottomRight[kOwnFrame] = {0x404040, 0x808080, 0xD4D0C8};
  for (int i = 0; i < kOwnFrame; ++i) {
    int w = win_w_ - 2 * i, h = win_h_ - 2 * i;
    if (w <= 0 || h <= 0) break;
    XSetForeground(dpy_, gc_, conn_->Pixel(kTopLeft[i]));
    XFillRectangle(dpy_, win_, gc_, i, i, w, 1);
    XFillRectangle(dpy_, win_, gc_, i, i, 1, h);
    XSetForeground(dpy_, gc_, conn_->Pixel(kBottomRight[i]));
    XFillRectangle(dpy_, win_, gc_, i, i + h - 1, w, 1);
    XFillRectangle(dpy_, win_, gc_, i + w - 1, i, 1, h);
  }
}

// ---- Events -------------------------------------------------------------------------------
bool X11Window::handle(XEvent& ev) {
  if (dead_) return false;
  switch (ev.type) {
    case Expose: {
      if (offset_) draw_own_frame();
      RECT r{ev.xexpose.x - offset_, ev.xexpose.y - offset_,
             ev.xexpose.x - offset_ + ev.xexpose.width, ev.xexpose.y - offset_ + ev.xexpose.height};
      r.left = std::max<LONG>(r.left, 0);
      r.top = std::max<LONG>(r.top, 0);
      r.right = std::min<LONG>(r.right, client_w_);
      r.bottom = std::min<LONG>(r.bottom, client_h_);
      if (r.left >= r.right || r.top >= r.bottom) return false;
      InvalidateRect(hwnd_, &r, FALSE);
      return true;  // a paint is now due
    }
    case KeyPress:
      return on_key(ev.xkey, true);
    case KeyRelease:
      return on_key(ev.xkey, false);
    case ButtonPress:
      return on_button(ev.xbutton, true);
    case ButtonRelease:
      return on_button(ev.xbutton, false);
    case MotionNotify:
      return on_motion(ev.xmotion);
    case ConfigureNotify: {
      win_w_ = ev.xconfigure.width;
      win_h_ = ev.xconfigure.height;
      // A real event after reparenting is relative to the frame; ask instead.
      Window child;
      int rx, ry;
      if (XTranslateCoordinates(dpy_, win_, conn_->root, 0, 0, &rx, &ry, &child)) {
        root_x_ = rx;
        root_y_ = ry;
      }
      return false;
    }
    case MapNotify:
      mapped_ = true;
      return false;
    case UnmapNotify:
      mapped_ = false;
      return false;
    case FocusIn:
      if (ic_ && ev.xfocus.mode != NotifyGrab && ev.xfocus.mode != NotifyUngrab) XSetICFocus(ic_);
      return false;
    case FocusOut:
      if (ic_ && ev.xfocus.mode != NotifyGrab && ev.xfocus.mode != NotifyUngrab) XUnsetICFocus(ic_);
      if (ev.xfocus.mode == NotifyNormal && ev.xfocus.detail != NotifyInferior &&
          ev.xfocus.detail != NotifyPointer) {
        ReleaseAllKeys();  // the releases would go to whichever window has the keyboard now
      }
      return false;
    case ClientMessage:
      if (ev.xclient.message_type == conn_->atoms.wm_protocols && ev.xclient.format == 32 &&
          static_cast<Atom>(ev.xclient.data.l[0]) == conn_->atoms.wm_delete_window) {
        post(WM_CLOSE, 0, 0, 0, 0, 0);
        return true;
      }
      return false;
    case DestroyNotify:
      if (ev.xdestroywindow.window == win_) {
        // Destroyed by another client: as good as a close request, and the
        // window must not be used again.
        dead_ = true;
        post(WM_CLOSE, 0, 0, 0, 0, 0);
        return true;
      }
      return false;
    default:
      return false;
  }
}

void X11Window::post(UINT message, WPARAM wp, LPARAM lp, std::uint32_t time, int root_x, int root_y,
                     int character) {
  MSG m{};
  m.hwnd = hwnd_;
  m.message = message;
  m.wParam = wp;
  m.lParam = lp;
  m.time = time ? time : static_cast<DWORD>(MonotonicMs());
  m.pt = POINT{root_x, root_y};
  m.character = character;
  PostInputMessage(m);
}

WPARAM X11Window::key_state(unsigned int state) const {
  WPARAM k = 0;
  if (state & Button1Mask) k |= MK_LBUTTON;
  if (state & Button2Mask) k |= MK_MBUTTON;
  if (state & Button3Mask) k |= MK_RBUTTON;
  if (state & ShiftMask) k |= MK_SHIFT;
  if (state & ControlMask) k |= MK_CONTROL;
  // X keeps no state bits for buttons 8 and 9; we count them ourselves.
  if (buttons_down_ & (1u << 8)) k |= MK_XBUTTON1;
  if (buttons_down_ & (1u << 9)) k |= MK_XBUTTON2;
  return k;
}

bool X11Window::on_key(XKeyEvent& e, bool press) {
  const bool alt = (e.state & conn_->alt_mask) != 0;
  LPARAM lp = 1 | (static_cast<LPARAM>((e.keycode - 8) & 0xFF) << 16) | (alt ? (1L << 29) : 0);
  if (!press) {
    char buf[16];
    KeySym ks = NoSymbol;
    XLookupString(&e, buf, sizeof buf, &ks, nullptr);
    post(alt ? WM_SYSKEYUP : WM_KEYUP, KeysymToVirtualKey(ks), lp | (3L << 30), e.time, e.x_root,
         e.y_root);
    return true;
  }

  KeySym ks = NoSymbol;
  std::u32string chars;
  if (ic_) {
    // Always UTF-8, whatever the process locale; composed text arrives as a
    // press with key code 0 that carries text only.
    char buf[64];
    Status status = 0;
    int n = Xutf8LookupString(ic_, &e, buf, sizeof buf, &ks, &status);
    std::string text;
    if (status == XBufferOverflow) {
      text.resize(n);
      n = Xutf8LookupString(ic_, &e, text.data(), n, &ks, &status);
      text.resize(std::max(0, n));
    } else {
      text.assign(buf, std::max(0, n));
    }
    if (status != XLookupKeySym && status != XLookupBoth) ks = NoSymbol;
    if (status == XLookupChars || status == XLookupBoth) chars = DecodeUtf8(text);
  } else {
    char buf[16];
    int n = XLookupString(&e, buf, sizeof buf, &ks, nullptr);
    if (char32_t c = KeysymToUnicode(ks)) {
      chars = c;
    } else if (n == 1 && (static_cast<unsigned char>(buf[0]) < 0x20 || buf[0] == 0x7F)) {
      chars = static_cast<char32_t>(buf[0]);  // control characters (Ctrl+C and the like)
    }
  }
  const WPARAM vk = KeysymToVirtualKey(ks);

  // The window menu: Menu key, Shift+F10, or Alt+Space when the window
  // manager leaves that to us.
  if (titled_ && (ks == XK_Menu || (ks == XK_F10 && (e.state & ShiftMask) && !alt) ||
                  (alt && ks == XK_space))) {
    link_.open_menu(this, root_x_ + offset_, root_y_ + offset_);
    return false;
  }
  if (alt) {
    // Keys typed with Alt are system keys and queue no character.
    post(WM_SYSKEYDOWN, vk, lp, e.time, e.x_root, e.y_root);
    return true;
  }
  int first = -1;
  std::size_t next = 0;
  if (IsCharacterlessKey(vk)) {
    next = chars.size();  // Delete brings 0x7F, which is no character here
  } else {
    if (!chars.empty()) {
      if (auto b = UnicodeToCp1252(chars[0])) first = *b;
      next = 1;
    } else if (vk == VK_RETURN || vk == VK_TAB || vk == VK_BACK || vk == VK_ESCAPE) {
      first = static_cast<int>(vk);  // Shift+Tab and the like bring no text of their own
    }
  }
  post(WM_KEYDOWN, vk, lp, e.time, e.x_root, e.y_root, first);
  for (; next < chars.size(); ++next) {
    if (auto b = UnicodeToCp1252(chars[next]))
      post(WM_KEYDOWN, 0, lp, e.time, e.x_root, e.y_root, *b);
  }
  return true;
}

void X11Window::start_frame_drag(XButtonEvent& e) {
  if (conn_->WmSupports(conn_->atoms.net_wm_moveresize)) {
    // The window manager runs the move; it needs our implicit grab released.
    XUngrabPointer(dpy_, CurrentTime);
    XEvent req{};
    req.xclient.type = ClientMessage;
    req.xclient.window = win_;
    req.xclient.message_type = conn_->atoms.net_wm_moveresize;
    req.xclient.format = 32;
    req.xclient.data.l[0] = e.x_root;
    req.xclient.data.l[1] = e.y_root;
    req.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
    req.xclient.data.l[3] = static_cast<long>(e.button);
    req.xclient.data.l[4] = 1;  // a normal application
    XSendEvent(dpy_, conn_->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &req);
    XFlush(dpy_);
    return;
  }
  dragging_ = true;
  drag_dx_ = e.x;
  drag_dy_ = e.y;
}

bool X11Window::on_button(XButtonEvent& e, bool press) {
  const int x = e.x - offset_, y = e.y - offset_;
  const bool in_client = x >= 0 && y >= 0 && x < client_w_ && y < client_h_;
  const bool in_window = e.x >= 0 && e.y >= 0 && e.x < win_w_ && e.y < win_h_;

  if (e.button == 1 && dragging_ && !press) {
    dragging_ = false;
    return false;
  }
  if (press && !in_client && in_window && offset_ && e.button == 1) {
    start_frame_drag(e);  // a press on our frame moves the window
    return false;
  }

  const unsigned bit = 1u << e.button;
  UINT down, up, dbl;
  WPARAM extra = 0;
  switch (e.button) {
    case Button1:
      down = WM_LBUTTONDOWN, up = WM_LBUTTONUP, dbl = WM_LBUTTONDBLCLK;
      break;
    case Button2:
      down = WM_MBUTTONDOWN, up = WM_MBUTTONUP, dbl = WM_MBUTTONDBLCLK;
      break;
    case Button3:
      down = WM_RBUTTONDOWN, up = WM_RBUTTONUP, dbl = WM_RBUTTONDBLCLK;
      break;
    case 8:
      down = WM_XBUTTONDOWN, up = WM_XBUTTONUP, dbl = WM_XBUTTONDBLCLK, extra = XBUTTON1;
      break;
    case 9:
      down = WM_XBUTTONDOWN, up = WM_XBUTTONUP, dbl = WM_XBUTTONDBLCLK, extra = XBUTTON2;
      break;
    case Button4:
    case Button5: {
      // The wheel: one press per notch (the release that follows is dropped).
      if (!press || !in_window) return false;
      int delta = e.button == Button4 ? kWheelDelta : -kWheelDelta;
      WPARAM wp =
          MakeWParam(static_cast<unsigned>(key_state(e.state)), static_cast<unsigned>(delta));
      post(WM_MOUSEWHEEL, wp, MAKELPARAM(e.x_root, e.y_root), e.time, e.x_root, e.y_root);
      return true;
    }
    default:
      return false;  // horizontal wheel and further buttons
  }

  if (press) {
    if (!in_client) return false;
    buttons_down_ |= bit;
    UINT message = down;
    if (double_clicks_) {
      DoubleClickDetector::Press p{static_cast<int>(e.button), x, y,
                                   e.send_event ? 0u : static_cast<std::uint32_t>(e.time),
                                   MonotonicMs()};
      if (clicks_.press(p)) message = dbl;
    }
    WPARAM keys = key_state(e.state);
    if (e.button == Button1) keys |= MK_LBUTTON;
    if (e.button == Button2) keys |= MK_MBUTTON;
    if (e.button == Button3) keys |= MK_RBUTTON;
    post(message, MakeWParam(static_cast<unsigned>(keys), static_cast<unsigned>(extra)),
         MAKELPARAM(x, y), e.time, e.x_root, e.y_root);
    return true;
  }
  // A release outside the client area is not ours, as without a capture on
  // the original platform.
  bool was_down = (buttons_down_ & bit) != 0;
  buttons_down_ &= ~bit;
  if (!in_client || !was_down) return false;
  WPARAM keys = key_state(e.state);
  if (e.button == Button1) keys &= ~MK_LBUTTON;
  if (e.button == Button2) keys &= ~MK_MBUTTON;
  if (e.button == Button3) keys &= ~MK_RBUTTON;
  post(up, MakeWParam(static_cast<unsigned>(keys), static_cast<unsigned>(extra)), MAKELPARAM(x, y),
       e.time, e.x_root, e.y_root);
  return true;
}

bool X11Window::on_motion(XMotionEvent& e) {
  if (dragging_) {
    if (!(e.state & Button1Mask)) {
      dragging_ = false;
      return false;
    }
    XMoveWindow(dpy_, win_, e.x_root - drag_dx_, e.y_root - drag_dy_);
    return false;
  }
  const int x = e.x - offset_, y = e.y - offset_;
  if (x < 0 || y < 0 || x >= client_w_ || y >= client_h_) return false;
  post(WM_MOUSEMOVE, key_state(e.state), MAKELPARAM(x, y), e.time, e.x_root, e.y_root);
  return true;
}

}  // namespace platform::x11
