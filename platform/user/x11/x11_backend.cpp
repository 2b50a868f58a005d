// The X11 backend object: process-wide Xlib set-up (threads, error handlers,
// input-method modifiers), the system metrics measured from the display and
// its window manager, message boxes and dialogs, and a connection per
// window thread.
// Depends on Xlib and the other files of platform/user/x11.
#include <X11/Xatom.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/kernel/kernel.h"
#include "platform/kernel/system_error.h"
#include "platform/user/x11/x11_internal.h"

namespace platform::x11 {

namespace {

// ---- Error handling --------------------------------------------------------------
// Protocol errors arrive on the thread that owns the failing Display (every
// Display belongs to one thread), so a thread-local trap suffices. Errors
// nobody traps are dropped: the default handler would end the process.
struct TrapState {
  Display* dpy = nullptr;
  int code = 0;
};
thread_local TrapState* t_trap = nullptr;

int OnProtocolError(Display* dpy, XErrorEvent* e) {
  if (t_trap && t_trap->dpy == dpy && t_trap->code == 0) t_trap->code = e->error_code;
  return 0;
}

// Called first when a connection breaks; the connection's own exit handler
// (installed at open) then marks it dead instead of ending the process.
int OnIoError(Display*) {
  return 0;
}

thread_local TrapState t_trap_state;

struct Measured {
  FrameMetrics frame{};
  int screen_w = 0, screen_h = 0;
  int work_w = 0, work_h = 0;
};
Measured g_measured;

// Asks an EWMH window manager how it would frame a titled fixed-size window,
// before mapping one (_NET_REQUEST_FRAME_EXTENTS). False when it does not say.
bool AskFrameExtents(Connection& c, long extents[4]) {
  if (!c.WmSupports(c.atoms.net_request_frame_extents)) return false;
  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  Window w = XCreateWindow(c.dpy, c.root, 0, 0, 64, 64, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWEventMask, &attrs);
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = 64;
  hints->min_height = hints->max_height = 64;
  XSetWMNormalHints(c.dpy, w, hints);
  XFree(hints);
  XStoreName(c.dpy, w, "vek");

  XEvent req{};
  req.xclient.type = ClientMessage;
  req.xclient.window = w;
  req.xclient.message_type = c.atoms.net_request_frame_extents;
  req.xclient.format = 32;

  // A window manager that lists the request answers it, as soon as it is
  // given time on a loaded machine; one still starting up drops it, so it is
  // asked again now and then. Only one that never answers leaves the
  // fallback to serve. openbox, busy, now and then answers as if it had not
  // read the window's hints (no frame at all, or a resizable one's), so an
  // answer counts once the next one agrees with it; after the deadline the
  // last answer stands.
  bool got = false, settled = false;
  long last[4] = {};
  const std::int64_t deadline = MonotonicMs() + 5000;
  std::int64_t ask_at = 0;
  while (!settled && !c.dead && MonotonicMs() < deadline) {
    if (MonotonicMs() >= ask_at) {
      XSendEvent(c.dpy, c.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &req);
      XFlush(c.dpy);
      ask_at = MonotonicMs() + 500;
    }
    XEvent ev;
    if (XCheckTypedWindowEvent(c.dpy, w, PropertyNotify, &ev)) {
      if (ev.xproperty.atom != c.atoms.net_frame_extents || ev.xproperty.state != PropertyNewValue)
        continue;
      Atom type;
      int format;
      unsigned long n, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(c.dpy, w, c.atoms.net_frame_extents, 0, 4, False, XA_CARDINAL, &type,
                             &format, &n, &after, &data) == Success &&
          data && format == 32 && n == 4) {
        const long* v = reinterpret_cast<const long*>(data);
        settled = got && std::equal(v, v + 4, last);
        std::copy(v, v + 4, last);
        got = true;
        ask_at = 0;  // at once: the next answer confirms this one
      }
      if (data) XFree(data);
      continue;
    }
    ::usleep(2000);
  }
  if (got) std::copy(last, last + 4, extents);
  XDestroyWindow(c.dpy, w);
  XSync(c.dpy, False);
  return got;
}

void Measure(Connection& c) {
  g_measured.screen_w = DisplayWidth(c.dpy, c.screen);
  g_measured.screen_h = DisplayHeight(c.dpy, c.screen);
  g_measured.work_w = g_measured.screen_w;
  g_measured.work_h = g_measured.screen_h;
  if (c.WmRunning()) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(c.dpy, c.root, c.atoms.net_workarea, 0, 4, False, XA_CARDINAL, &type,
                           &format, &n, &after, &data) == Success &&
        data && format == 32 && n >= 4) {
      const long* v = reinterpret_cast<const long*>(data);
      if (v[2] > 0 && v[3] > 0) g_measured.work_w = v[2], g_measured.work_h = v[3];
    }
    if (data) XFree(data);
  }
  long ext[4];  // left, right, top, bottom
  const bool wm_frame = AskFrameExtents(c, ext) && ext[2] >= ext[3];
  if (wm_frame) {
    g_measured.frame = {static_cast<int>(ext[2] - ext[3]), static_cast<int>(ext[0]),
                        static_cast<int>(ext[3])};
  } else {
    g_measured.frame = kDefaultFrame;  // twm, or no window manager at all
  }
  // Scaled windows see a screen of fewer, bigger pixels, and the window
  // manager's frame in those pixels too (to the nearest one).
  if (const int s = Scale(); s > 1) {
    for (int* v :
         {&g_measured.screen_w, &g_measured.screen_h, &g_measured.work_w, &g_measured.work_h}) {
      *v /= s;
    }
    FrameMetrics& f = g_measured.frame;
    if (wm_frame) {
      for (int* v : {&f.caption, &f.frame_x, &f.frame_y}) *v = (*v + s / 2) / s;
    }
  }
}

class X11Backend : public Backend {
 public:
  explicit X11Backend(std::shared_ptr<Connection> keep) : keep_(std::move(keep)) {}
  const char* name() const override { return "x11"; }
  BackendCaps capabilities() const override {
    BackendCaps caps;
    caps.screen_coordinates = true;
    caps.file_dialogs = true;
    caps.list_dialogs = true;
    caps.message_boxes = true;
    caps.dialog_programs = true;
    return caps;
  }

  std::unique_ptr<ThreadLink> connect() override {
    // A write to a server that has gone raises SIGPIPE in the writing
    // thread, and its default action ends the process. This thread writes
    // only to its connection: blocked here, the write fails instead and the
    // loss of the server is handled as such.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    auto conn = Connection::Open();
    if (!conn) {
      SetLastError(ERROR_NO_DISPLAY);
      return nullptr;
    }
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
      FailWith(errno);
      return nullptr;
    }
    return std::make_unique<X11Link>(std::move(conn), fd);
  }

  int metric(int index) override {
    const FrameMetrics& f = g_measured.frame;
    switch (index) {
      case SM_CXSCREEN:
        return g_measured.screen_w;
      case SM_CYSCREEN:
        return g_measured.screen_h;
      case SM_CYCAPTION:
        return f.caption;
      case SM_CXDLGFRAME:
        return f.frame_x;
      case SM_CYDLGFRAME:
        return f.frame_y;
      case SM_CXDOUBLECLK:
        return kDoubleClickSize;
      case SM_CYDOUBLECLK:
        return kDoubleClickSize;
      case SM_CXFULLSCREEN:
        return g_measured.work_w;
      case SM_CYFULLSCREEN:
        return g_measured.work_h - f.caption;
      default:
        return 0;
    }
  }

  void message_box(const char* text, const char* caption) override {
    // No screen to show it on: the text must not be lost.
    if (!ShowMessageBox(text, caption)) WriteMessageLine(text, caption);
  }

  dialog::Outcome file_dialog(const dialog::FileRequest& request, int cancel_fd,
                              std::string* path) override {
    return OwnFileDialog(request, cancel_fd, path);
  }
  dialog::Outcome list_dialog(const std::string& title, const std::string& prompt,
                              const std::vector<std::string>& items, int preselected, int cancel_fd,
                              int* chosen) override {
    return OwnListDialog(title, prompt, items, preselected, cancel_fd, chosen);
  }

 private:
  // Kept open for the life of the process: a server that resets when its
  // last client leaves would otherwise reset between this connection and
  // the first window's, and refuse that one.
  std::shared_ptr<Connection> keep_;
};

}  // namespace

// ---- Shared helpers ------------------------------------------------------------------
ErrorTrap::ErrorTrap(Display* dpy) : dpy_(dpy) {
  t_trap_state = TrapState{dpy, 0};
  t_trap = &t_trap_state;
}

ErrorTrap::~ErrorTrap() {
  if (!done_) finish();
}

int ErrorTrap::finish() {
  if (!done_) {
    XSync(dpy_, False);
    done_ = true;
    t_trap = nullptr;
  }
  return t_trap_state.code;
}

std::int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

FrameMetrics CurrentFrameMetrics() {
  return g_measured.frame;
}

}  // namespace platform::x11

namespace platform {
namespace {

bool X11Available() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

std::unique_ptr<Backend> CreateX11Backend() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Before any other Xlib call and before any window thread exists.
    XInitThreads();
    XSetErrorHandler(x11::OnProtocolError);
    XSetIOErrorHandler(x11::OnIoError);
    // The input method follows XMODIFIERS; the locale itself is the
    // program's business (we never call setlocale).
    XSetLocaleModifiers("");
    x11::WatchProcessExit();
  });
  auto probe = x11::Connection::Open();
  if (!probe) return nullptr;
  x11::ChooseScale(probe->dpy);
  x11::Measure(*probe);
  return std::make_unique<x11::X11Backend>(std::move(probe));
}

}  // namespace

extern const BackendEntry kX11Backend{"x11", "no X display answers", X11Available,
                                      CreateX11Backend};

}  // namespace platform
