// A window thread's connection to the X server and its event loop: open and
// close (serialised), atoms, input method, pixel format and MIT-SHM checks,
// the eventfd-and-socket poll loop, event routing to windows and the menu,
// and surviving the loss of the server.
// Depends on Xlib, XKB, MIT-SHM and the other files of platform/user/x11.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/kernel/no_destructor.h"
#include "platform/user/inspect.h"
#include "platform/user/x11/x11_internal.h"

// For the Display's own lock only (LockDisplay); last, since it defines
// min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace platform::x11 {

namespace {

// Recursive: a window torn down under the lock closes its menu, which
// takes it again. The lock and the flags are trivially destructible, and
// the list is never destroyed, so all outlive every exit handler.
std::recursive_mutex g_teardown;
bool g_exiting = false;
// The server has gone (set by the first connection to find it so, without
// a lock: Xlib may hold the Display's own then); `g_switched` once every
// connection has been told, under g_teardown.
std::atomic<bool> g_lost{false};
bool g_switched = false;

// Every open connection, guarded by g_teardown.
std::vector<Connection*>& OpenConnections() {
  static NoDestructor<std::vector<Connection*>> open;
  return *open;
}

// Runs among the exit handlers, before the shared libraries' destructors
// (Xlib's among them): waits for any close in progress, then stops later ones.
void MarkExiting() {
  std::lock_guard<std::recursive_mutex> hold(g_teardown);
  g_exiting = true;
}

// Xlib calls this (per Display, once) from inside the call that found the
// connection broken. It has released the Display's lock before calling,
// and that call releases it again on its way out: taking it back here keeps
// the two balanced. No other lock is taken here (Xlib's is held); the window
// thread makes the switch to the no-screen state once it is out of Xlib.
// Returning instead of exiting keeps the process alive.
void OnConnectionLost(Display* dpy, void* data) {
  static_cast<Connection*>(data)->dead.store(true);
  g_lost.store(true);
  LockDisplay(dpy);
}

// The backend's switch to its no-screen state, made once: every open
// connection is dead (they all lead to the one server), each window thread
// is woken to notice, and no connection opens again.
void SwitchToNoScreen() {
  std::lock_guard<std::recursive_mutex> hold(g_teardown);
  if (g_switched) return;
  g_switched = true;
  g_lost.store(true);
  for (Connection* c : OpenConnections()) {
    c->dead.store(true);
    if (c->wake_fd >= 0) {
      std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(c->wake_fd, &one, sizeof one);
    }
  }
  std::fprintf(stderr,
               "vek: lost the connection to the X server; windows go on without a screen\n");
}

unsigned int FindAltMask(Display* dpy) {
  unsigned int mask = 0;
  XModifierKeymap* map = XGetModifierMapping(dpy);
  if (!map) return Mod1Mask;
  KeyCode alt_l = XKeysymToKeycode(dpy, XK_Alt_L);
  KeyCode alt_r = XKeysymToKeycode(dpy, XK_Alt_R);
  for (int mod = Mod1MapIndex; mod <= Mod5MapIndex && !mask; ++mod) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
      if (code != 0 && (code == alt_l || code == alt_r)) {
        mask = 1u << mod;
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return mask ? mask : Mod1Mask;
}

bool DirectPixels(Display* dpy, Visual* visual, int depth) {
  if (visual->c_class != TrueColor || (depth != 24 && depth != 32)) return false;
  if (visual->red_mask != 0xFF0000 || visual->green_mask != 0x00FF00 ||
      visual->blue_mask != 0x0000FF) {
    return false;
  }
  // Our words are little-endian in memory.
  if (ImageByteOrder(dpy) != LSBFirst) return false;
  int n = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(dpy, &n);
  bool ok = false;
  for (int i = 0; i < n; ++i) {
    if (formats[i].depth == depth) ok = formats[i].bits_per_pixel == 32;
  }
  if (formats) XFree(formats);
  return ok;
}

}  // namespace

XlibTeardownLock::XlibTeardownLock() {
  g_teardown.lock();
}
XlibTeardownLock::~XlibTeardownLock() {
  g_teardown.unlock();
}
bool XlibTeardownLock::exiting() const {
  return g_exiting || g_lost;
}
void XlibTeardownLock::keep(const void* xlib_object) const {
  static NoDestructor<std::vector<const void*>> kept;  // guarded by g_teardown
  if (xlib_object != nullptr) kept->push_back(xlib_object);
}

void WatchProcessExit() {
  std::atexit(MarkExiting);
}

// ---- Connection ---------------------------------------------------------------------
std::shared_ptr<Connection> Connection::Open() {
  XlibTeardownLock lock;  // XOpenDisplay is not race-free either
  if (lock.exiting()) return nullptr;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  std::shared_ptr<Connection> c(new Connection());
  c->dpy = dpy;
  OpenConnections().push_back(c.get());
  XSetIOErrorExitHandler(dpy, OnConnectionLost, c.get());
  c->screen = DefaultScreen(dpy);
  c->root = RootWindow(dpy, c->screen);
  c->visual = DefaultVisual(dpy, c->screen);
  c->depth = DefaultDepth(dpy, c->screen);

  static const char* kNames[] = {"WM_PROTOCOLS",
                                 "WM_DELETE_WINDOW",
                                 "UTF8_STRING",
                                 "_NET_WM_NAME",
                                 "_NET_WM_ICON_NAME",
                                 "_NET_WM_PID",
                                 "_MOTIF_WM_HINTS",
                                 "_NET_SUPPORTED",
                                 "_NET_SUPPORTING_WM_CHECK",
                                 "_NET_WM_MOVERESIZE",
                                 "_NET_FRAME_EXTENTS",
                                 "_NET_REQUEST_FRAME_EXTENTS",
                                 "_NET_WM_WINDOW_TYPE",
                                 "_NET_WM_WINDOW_TYPE_DIALOG",
                                 "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                                 "_NET_WM_STATE",
                                 "_NET_WM_STATE_ABOVE",
                                 "_NET_ACTIVE_WINDOW",
                                 "_NET_WORKAREA"};
  constexpr int kCount = sizeof(kNames) / sizeof(kNames[0]);
  static_assert(sizeof(Atoms) == kCount * sizeof(Atom));
  Atom values[kCount];
  XInternAtoms(dpy, const_cast<char**>(kNames), kCount, False, values);
  std::copy(values, values + kCount, reinterpret_cast<Atom*>(&c->atoms));

  c->direct_pixels = DirectPixels(dpy, c->visual, c->depth);
  int major, minor;
  Bool pixmaps;
  c->shm = XShmQueryVersion(dpy, &major, &minor, &pixmaps) && c->direct_pixels;
  if (c->shm) c->shm_completion = XShmGetEventBase(dpy) + ShmCompletion;
  c->alt_mask = FindAltMask(dpy);
  // Held keys then repeat as presses alone, without a release before each.
  XkbSetDetectableAutoRepeat(dpy, True, nullptr);
  // Input methods share process-wide locale state in Xlib.
  c->im = XOpenIM(dpy, nullptr, nullptr, nullptr);
  if (c->dead) return nullptr;  // the server went while we set up
  return c;
}

Connection::~Connection() {
  XlibTeardownLock lock;
  auto& open = OpenConnections();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  if (lock.exiting()) {
    lock.keep(im);
    lock.keep(dpy);
    return;
  }
  if (im) XCloseIM(im);
  XCloseDisplay(dpy);
}

bool Connection::WmRunning() {
  if (wm_checked_) return wm_running_;
  wm_checked_ = true;
  auto get_window = [&](Window w, Window* out) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(dpy, w, atoms.net_supporting_wm_check, 0, 1, False, XA_WINDOW,
                                 &type, &format, &n, &after, &data) == Success &&
              data && n == 1;
    if (ok) *out = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return ok;
  };
  // The check window must point at itself, or the property is a stale
  // leftover of a window manager that has gone.
  Window check = 0, self = 0;
  if (get_window(root, &check)) {
    ErrorTrap trap(dpy);
    bool ok = get_window(check, &self);
    wm_running_ = trap.finish() == 0 && ok && self == check;
  }
  if (wm_running_) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, root, atoms.net_supported, 0, 4096, False, XA_ATOM, &type, &format,
                           &n, &after, &data) == Success &&
        data && format == 32) {
      const Atom* a = reinterpret_cast<const Atom*>(data);
      wm_supported_.assign(a, a + n);
    }
    if (data) XFree(data);
  }
  return wm_running_;
}

bool Connection::WmSupports(Atom atom) {
  if (!WmRunning()) return false;
  return std::find(wm_supported_.begin(), wm_supported_.end(), atom) != wm_supported_.end();
}

unsigned long Connection::Pixel(std::uint32_t rgb) const {
  if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
    auto scale = [](unsigned v, unsigned long mask) -> unsigned long {
      if (!mask) return 0;
      int shift = 0, bits = 0;
      while (!((mask >> shift) & 1)) ++shift;
      while ((mask >> (shift + bits)) & 1) ++bits;
      unsigned long value = bits >= 8 ? (static_cast<unsigned long>(v) << (bits - 8))
                                      : (static_cast<unsigned long>(v) >> (8 - bits));
      return (value << shift) & mask;
    };
    return scale((rgb >> 16) & 0xFF, visual->red_mask) |
           scale((rgb >> 8) & 0xFF, visual->green_mask) | scale(rgb & 0xFF, visual->blue_mask);
  }
  // Palette visuals: the best we can do without a colour map of our own.
  unsigned luma = (((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10;
  return luma >= 128 ? WhitePixel(dpy, screen) : BlackPixel(dpy, screen);
}

// ---- X11Link ---------------------------------------------------------------------------
namespace {
// Whose turn it is to hand its windows the close requests of a lost server.
struct CloseTurn {
  std::mutex lock;
  std::condition_variable freed;
  bool taken = false;
};
NoDestructor<CloseTurn> g_close_turn;
}  // namespace

X11Link::X11Link(std::shared_ptr<Connection> conn, int wake_fd)
    : conn_(std::move(conn)), wake_fd_(wake_fd) {
  XlibTeardownLock lock;
  conn_->wake_fd = wake_fd_;
}

X11Link::~X11Link() {
  menu_.reset();
  {
    XlibTeardownLock lock;
    conn_->wake_fd = -1;
  }
  ::close(wake_fd_);
}

std::unique_ptr<NativeWindow> X11Link::create_window(const NativeWindowRequest& request) {
  if (lost_ || conn_->dead) {
    SetLastError(ERROR_NO_DISPLAY);
    return nullptr;
  }
  std::unique_ptr<X11Window> w;
  try {
    w = std::make_unique<X11Window>(*this, conn_, request);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!w->ok()) return nullptr;  // the last error says why
  return w;
}

void X11Link::add(X11Window* w) {
  windows_[w->xid()] = w;
}

void X11Link::remove(X11Window* w) {
  if (menu_ && menu_owner_ == w) close_menu();
  windows_.erase(w->xid());
}

void X11Link::wake() {
  std::uint64_t one = 1;
  // EAGAIN only when the counter is saturated, which wakes the loop anyway.
  [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

void X11Link::pump(int timeout_ms) {
  const std::int64_t deadline = timeout_ms < 0 ? -1 : MonotonicMs() + timeout_ms;
  for (;;) {
    bool delivered = false;
    if (!lost_) {
      // The last Xlib call before poll() must be an XPending that found the
      // queue empty: any other call may move events off the socket.
      while (!conn_->dead && XPending(conn_->dpy) > 0) {
        XEvent ev;
        XNextEvent(conn_->dpy, &ev);
        if (XFilterEvent(&ev, None)) continue;
        delivered |= dispatch(ev);
      }
      if (conn_->dead) delivered |= lose_server();
    }
    if (delivered) return;

    int wait = -1;
    if (deadline >= 0) wait = static_cast<int>(std::max<std::int64_t>(0, deadline - MonotonicMs()));
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {lost_ ? -1 : ConnectionNumber(conn_->dpy), POLLIN, 0}};
    int r = ::poll(fds, 2, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t n = ::read(wake_fd_, &count, sizeof count);
      return;
    }
    if (r == 0) return;  // timed out
    // The socket has data (or hung up): drain it on the next turn.
  }
}

bool X11Link::dispatch(XEvent& ev) {
  if (menu_) {
    bool input = ev.type == KeyPress || ev.type == KeyRelease || ev.type == ButtonPress ||
                 ev.type == ButtonRelease || ev.type == MotionNotify;
    // While the menu is open it has the keyboard and the pointer; input that
    // was queued for the windows before it opened is the menu's too.
    if (input || ev.xany.window == menu_->xid()) {
      bool chose = false;
      if (!menu_->handle(ev, &chose)) close_menu();
      return chose;
    }
  }
  if (conn_->shm && ev.type == conn_->shm_completion) {
    const auto& done = reinterpret_cast<const XShmCompletionEvent&>(ev);
    auto it = windows_.find(done.drawable);
    if (it != windows_.end()) it->second->shm_done(done.shmseg);
    return false;
  }
  if (ev.type == MappingNotify) {
    XRefreshKeyboardMapping(&ev.xmapping);
    if (ev.xmapping.request == MappingModifier) conn_->alt_mask = FindAltMask(conn_->dpy);
    return false;
  }
  auto it = windows_.find(ev.xany.window);
  if (it == windows_.end()) return false;  // late events of destroyed windows
  return it->second->handle(ev);
}

void X11Link::open_menu(X11Window* owner, int root_x, int root_y) {
  if (menu_ || lost_) return;
  std::vector<MenuItem> items = SystemMenuItems(owner->hwnd());
  if (items.empty()) return;
  menu_ =
      std::make_unique<PopupMenu>(*this, *conn_, owner->hwnd(), std::move(items), root_x, root_y);
  menu_owner_ = owner;
  if (!menu_->grabbed()) close_menu();  // without the grabs it could not be dismissed
}

void X11Link::close_menu() {
  menu_.reset();
  menu_owner_ = nullptr;
}

bool X11Link::wait_event(XEvent* ev, const std::function<bool(const XEvent&)>& pred,
                         int timeout_ms) {
  struct Ctx {
    const std::function<bool(const XEvent&)>* pred;
  } ctx{&pred};
  auto thunk = [](Display*, XEvent* e, XPointer arg) -> Bool {
    return (*reinterpret_cast<Ctx*>(arg)->pred)(*e) ? True : False;
  };
  const std::int64_t deadline = MonotonicMs() + timeout_ms;
  for (;;) {
    if (lost_ || conn_->dead) return false;
    if (XCheckIfEvent(conn_->dpy, ev, thunk, reinterpret_cast<XPointer>(&ctx))) return true;
    if (conn_->dead) return false;
    std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(conn_->dpy), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(std::min<std::int64_t>(left, 50)));
  }
}

bool X11Link::lose_server() {
  if (lost_) return false;
  lost_ = true;
  menu_.reset();
  menu_owner_ = nullptr;
  std::vector<HWND> owners;
  for (auto& [xid, w] : windows_) {
    w->forget_server();
    owners.push_back(w->hwnd());
  }
  SwitchToNoScreen();
  // A desktop that has gone is a close request to every window, as its close
  // box would make: a program waiting for a key there would otherwise wait
  // for good. Handled here, one window of the process at a time: a handler
  // that ends the process must not meet another one doing the same, so the
  // threads that wait their turn stop as soon as the process is ending.
  for (HWND hwnd : owners) {
    CloseTurn& turn = *g_close_turn;
    {
      std::unique_lock<std::mutex> hold(turn.lock);
      while (turn.taken) {
        turn.freed.wait_for(hold, std::chrono::milliseconds(20));
        hold.unlock();
        ParkIfExiting();
        hold.lock();
      }
      turn.taken = true;
    }
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    std::lock_guard<std::mutex> hold(turn.lock);
    turn.taken = false;
    turn.freed.notify_one();
  }
  return !owners.empty();
}

}  // namespace platform::x11
