// Test kit for the X11 tests (see testkit.h).
// Depends on Xlib and POSIX process control.
#include "tests/x11/testkit.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Runs X servers, window managers and probe programs as child processes and looks at their windows
// through Xlib connections of its own. Child is the base: it forks a program, reads its standard
// output through a pipe and reaps it, and both XServer and RunCommand are built on it. XServer
// sets its display name only after the server, and openbox if asked for, have answered.
// UseServerForProcess must run before ProcessServer, since it creates the one shared server and
// exports DISPLAY to later children. Observer polls the window tree until something matches or
// time runs out. One process-wide error handler covers the kit's connections.
extern char** environ;

namespace x11test {

namespace {

// Taken from the steady clock, so a change of the wall clock neither shortens nor stretches a
// deadline.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Names are compared whole, up to the first '='. With extra holding "DISPLAY=:7", the inherited
// DISPLAY entry is dropped and the new one appended, so the child finds a single value for it.
std::vector<std::string> MergedEnv(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& x : extra) replaced |= x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Empty until UseServerForProcess fills it. Being static, it is destroyed at normal exit, which
// ends the server and its window manager.
std::unique_ptr<XServer>& Shared() {
  static std::unique_ptr<XServer> server;
  return server;
}

}  // namespace

// ---- Child ----------------------------------------------------------------------------
Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int p[2];
  // Close-on-exec keeps both pipe ends out of programs started by other Child objects; an
  // inherited write end there would hold back end-of-file here. The dup2 below makes descriptor 1
  // without that flag, so the program keeps its output.
  if (::pipe2(p, O_CLOEXEC) != 0) return;
  // The argument and environment arrays are built before the fork because allocating memory is not
  // allowed in the child of a threaded process. They point into argv and merged, which must stay
  // unchanged until the exec.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> merged = MergedEnv(env);
  std::vector<char*> envp;
  for (auto& e : merged) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls from here: the test runs threads. A test
    // process that dies takes its servers and probes with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, no death signal would ever come, so the child
    // compares its parent with the pid taken before the fork and leaves by itself.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(p[1], 1);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(p[1]);
  out_ = p[0];
}

// Killing also reaps, so no child outlives its object, even when a failed assertion leaves a test
// early.
Child::~Child() {
  kill_now();
  if (out_ >= 0) ::close(out_);
}

// The buffer is searched before the clock is looked at, so a line that has already arrived is
// returned even when the time is up or the pipe has closed. One read may bring several lines; the
// rest stay in buffer_ for the next calls.
bool Child::read_line(std::string& line, int timeout_ms) {
  const std::int64_t end = NowMs() + timeout_ms;
  for (;;) {
    auto nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    std::int64_t left = end - NowMs();
    if (left <= 0 || out_ < 0) return false;
    pollfd fd{out_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the time left is worked out
    // afresh.
    if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char buf[512];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) {
      ::close(out_);
      // End of output: -1 marks the pipe as closed, and the next round returns false unless a
      // whole line is still buffered.
      out_ = -1;
      continue;
    }
    buffer_.append(buf, static_cast<std::size_t>(n));
  }
}

// Gives the exit status, 128 plus the signal number for a killed child (137 for SIGKILL), or -1
// while it still runs at the deadline. A status_ of -2 means not reaped yet; once reaped, the
// stored status is returned, because waitpid works only once for each child.
int Child::wait(int timeout_ms) {
  if (status_ != -2) return status_;
  if (pid_ <= 0) return -1;
  const std::int64_t end = NowMs() + timeout_ms;
  for (;;) {
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    // Checked after waitpid, so a timeout of 0 still looks once; running() relies on that.
    if (NowMs() >= end) return -1;
    // Drain output so that a chatty child never blocks on a full pipe.
    if (out_ >= 0) {
      pollfd fd{out_, POLLIN, 0};
      if (::poll(&fd, 1, 5) > 0) {
        char buf[512];
        ssize_t n = ::read(out_, buf, sizeof buf);
        // Drained output goes into the same buffer, so read_line can still return it after the
        // child has ended.
        if (n > 0) buffer_.append(buf, static_cast<std::size_t>(n));
      }
    } else {
      ::usleep(5000);
    }
  }
}

bool Child::running() {
  // This reaps a child that has just ended; its status stays available from wait().
  return pid_ > 0 && wait(0) == -1;
}

void Child::kill_now() {
  // A reaped child is never signalled, as its pid may by then belong to another process. This also
  // makes a second call harmless, as when the destructor follows kill_server().
  if (pid_ > 0 && status_ == -2) {
    ::kill(pid_, SIGKILL);
    int st;
    ::waitpid(pid_, &st, 0);
    status_ = 128 + SIGKILL;
  }
}

// Returns the program's exit status, or -1 if it did not start or is still running at the
// deadline; in that case the Child's destructor kills it on return. Reading and waiting share one
// deadline, with at least 1 ms given to each call.
int RunCommand(const std::vector<std::string>& argv, std::string* out, int timeout_ms) {
  Child c(argv);
  if (!c.started()) return -1;
  std::string all, line;
  const std::int64_t end = NowMs() + timeout_ms;
  while (c.read_line(line, static_cast<int>(std::max<std::int64_t>(1, end - NowMs())))) {
    all += line + "\n";
  }
  int status = c.wait(static_cast<int>(std::max<std::int64_t>(1, end - NowMs())));
  if (out) *out = all;
  return status;
}

// ---- The kit's own connections -----------------------------------------------------
namespace {

// The kit's connections look at windows of other threads and processes,
// which may go at any moment: an error about a window that has gone is
// expected, any other is written on stderr, and none ends the test. Errors
// of connections that are not the kit's go to the handler found installed
// (the library's, in tests that run it in this process).
struct KitDisplays {
  std::mutex lock;
  std::vector<Display*> open;
  XErrorHandler previous = nullptr;
};
KitDisplays& Kit() {
  static KitDisplays* kit = new KitDisplays;  // used until the process ends
  return *kit;
}

int OnKitError(Display* d, XErrorEvent* e) {
  KitDisplays& kit = Kit();
  XErrorHandler previous;
  bool ours;
  {
    // The lock covers only the look-up and the copy; the previous handler is called after it is
    // released, so that handler never runs under the kit's lock.
    std::lock_guard<std::mutex> hold(kit.lock);
    ours = std::find(kit.open.begin(), kit.open.end(), d) != kit.open.end();
    previous = kit.previous;
  }
  if (!ours) return previous ? previous(d, e) : 0;
  // A window destroyed, or unmapped while it was read (XGetImage).
  if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch) {
    return 0;
  }
  char text[160];
  XGetErrorText(d, e->error_code, text, sizeof text);
  std::fprintf(stderr, "x11 test kit: %s (request %d)\n", text, e->request_code);
  return 0;
}

Display* OpenKitDisplay(const std::string& display) {
  KitDisplays& kit = Kit();
  static std::once_flag once;
  // Installed just once: a second XSetErrorHandler would return OnKitError itself as the previous
  // handler, and an error on a foreign connection would then recurse without end.
  std::call_once(once, [&] { kit.previous = XSetErrorHandler(OnKitError); });
  Display* d = XOpenDisplay(display.c_str());
  if (d) {
    std::lock_guard<std::mutex> hold(kit.lock);
    kit.open.push_back(d);
  }
  return d;
}

void CloseKitDisplay(Display* d) {
  if (!d) return;
  KitDisplays& kit = Kit();
  // Closed before it leaves the list, because XCloseDisplay flushes pending requests and their
  // errors must still count as the kit's.
  XCloseDisplay(d);
  std::lock_guard<std::mutex> hold(kit.lock);
  kit.open.erase(std::remove(kit.open.begin(), kit.open.end(), d), kit.open.end());
}

}  // namespace

// ---- XServer --------------------------------------------------------------------------
namespace {

// Maps a window and waits until the window manager has put it in a frame of
// its own: then it handles requests. openbox drops the requests that come
// while it starts, so the map is asked for again until it is served.
bool FramesAWindow(const std::string& display) {
  Display* d = OpenKitDisplay(display);
  if (!d) return false;
  const Window root = DefaultRootWindow(d);
  const Window probe = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
  const bool framed = Eventually([&] {
    Window top, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, probe, &top, &parent, &kids, &n)) return false;
    if (kids) XFree(kids);
    // A new window is a child of the root; a parent other than the root means the window manager
    // has moved it into a frame.
    if (parent != root) return true;
    XMapWindow(d, probe);
    XSync(d, False);
    return false;
  });
  XDestroyWindow(d, probe);
  CloseKitDisplay(d);
  return framed;
}

}  // namespace

XServer::XServer(bool with_wm, const std::vector<std::string>& options) {
  // With -displayfd 1 the server picks a free display number and writes it to its standard output,
  // the pipe read below, once it takes connections; "7" becomes ":7". -noreset keeps the server
  // from resetting when its last client leaves, which happens between the kit's short connections.
  std::vector<std::string> argv{"Xvfb",        "-displayfd", "1",   "-screen", "0",
                                "1024x768x24", "-nolisten",  "tcp", "-noreset"};
  argv.insert(argv.end(), options.begin(), options.end());
  xvfb_ = std::make_unique<Child>(argv);
  std::string number;
  if (!xvfb_->started() || !xvfb_->read_line(number, kLongWaitMs) || number.empty()) return;
  std::string display = ":" + number;
  // The first connection of the process is made here, before any test
  // starts the library's window threads: the first look-up of the
  // authority file keeps its name in a buffer that a second thread looking
  // at the same moment could free under the first.
  Display* first = OpenKitDisplay(display);
  if (!first) return;
  CloseKitDisplay(first);
  if (with_wm) {
    wm_ = std::make_unique<Child>(std::vector<std::string>{"openbox", "--sm-disable"},
                                  std::vector<std::string>{"DISPLAY=" + display});
    // Ready once it says what it supports and then frames a window of ours:
    // openbox puts up its check window first and handles requests only a
    // little later.
    bool up = Eventually(
        [&] {
          Display* d = OpenKitDisplay(display);
          if (!d) return false;
          Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
          Atom type;
          int format;
          unsigned long n = 0, after;
          unsigned char* data = nullptr;
          // Asks for a single item: n is 1 if the property exists with a value and 0 if it is
          // missing.
          XGetWindowProperty(d, DefaultRootWindow(d), supported, 0, 1, False, XA_ATOM, &type,
                             &format, &n, &after, &data);
          if (data) XFree(data);
          CloseKitDisplay(d);
          return n == 1;
        },
        kLongWaitMs);
    if (!up || !FramesAWindow(display)) return;
  }
  // Set last, so every early return above leaves the display name unset.
  display_ = display;
}

XServer::~XServer() {
  // The window manager goes first, while its server still runs.
  wm_.reset();
  xvfb_.reset();
}

void XServer::kill_server() {
  if (xvfb_) xvfb_->kill_now();
}

// The first call decides whether there is a window manager; later calls change nothing. The
// variables set here reach the library in this process and, through MergedEnv, every child started
// afterwards.
void UseServerForProcess(bool with_wm) {
  auto& s = Shared();
  if (s) return;
  s = std::make_unique<XServer>(with_wm);
  ::setenv("DISPLAY", s->display().c_str(), 1);
  ::setenv("VEK_BACKEND", "x11", 1);
}

// Needs UseServerForProcess to have run, since the pointer is dereferenced unchecked.
XServer& ProcessServer() {
  return *Shared();
}

// ---- Observer --------------------------------------------------------------------------
Observer::Observer(const std::string& display) {
  dpy_ = OpenKitDisplay(display);
}

Observer::~Observer() {
  CloseKitDisplay(dpy_);
}

namespace {

// Prefers _NET_WM_NAME and falls back to the older WM_NAME. A window that has gone gives an empty
// name, its error being swallowed by OnKitError.
std::string WindowName(Display* d, Window w) {
  Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(d, w, net_name, 0, 1024, False, AnyPropertyType, &type, &format, &n,
                         &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
    return name;
  }
  char* plain = nullptr;
  if (XFetchName(d, w, &plain) && plain) {
    name = plain;
    XFree(plain);
  }
  return name;
}

// Tests all children of a window before going down into them. Depth 2 from the root covers three
// levels, enough to reach a client window inside a window manager's frame.
Window FindIn(Display* d, Window parent, const std::function<bool(Window)>& pred, int depth) {
  Window root, par, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, parent, &root, &par, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    if (pred(kids[i])) found = kids[i];
  }
  for (unsigned i = 0; i < n && !found && depth > 0; ++i)
    found = FindIn(d, kids[i], pred, depth - 1);
  if (kids) XFree(kids);
  return found;
}

}  // namespace

Window Observer::find_if(const std::function<bool(Window)>& pred, int timeout_ms) {
  Window found = 0;
  Eventually(
      [&] {
        found = FindIn(dpy_, DefaultRootWindow(dpy_), pred, 2);
        return found != 0;
      },
      timeout_ms);
  return found;
}

Window Observer::find(const std::string& name, int timeout_ms) {
  return find_if([&](Window w) { return WindowName(dpy_, w) == name && viewable(w); }, timeout_ms);
}

// The pid tells apart windows of the same title from different probes; a window without exactly
// one _NET_WM_PID value does not match.
Window Observer::find_of(const std::string& name, pid_t pid, int timeout_ms) {
  return find_if(
      [&](Window w) {
        if (WindowName(dpy_, w) != name || !viewable(w)) return false;
        auto pids = cardinals(w, "_NET_WM_PID");
        return pids.size() == 1 && pids[0] == pid;
      },
      timeout_ms);
}

bool Observer::geometry(Window w, int* x, int* y, int* width, int* height) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy_, w, &a)) return false;
  Window child;
  // Translated to root coordinates, because the attributes give a position relative to the parent,
  // which may be a frame.
  XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, x, y, &child);
  *width = a.width;
  *height = a.height;
  return true;
}

bool Observer::viewable(Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
}

// Row by row from the top: pixel (col, row) is at row * width + col. The result is empty if the
// image cannot be read.
std::vector<std::uint32_t> Observer::grab(Window w, int x, int y, int width, int height) {
  std::vector<std::uint32_t> out;
  XImage* img = XGetImage(dpy_, w, x, y, width, height, AllPlanes, ZPixmap);
  if (!img) return out;
  out.reserve(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      out.push_back(static_cast<std::uint32_t>(XGetPixel(img, col, row) & 0xFFFFFF));
    }
  }
  XDestroyImage(img);
  return out;
}

std::vector<long> Observer::cardinals(Window w, const char* property) {
  Atom prop = XInternAtom(dpy_, property, False);
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(dpy_, w, prop, 0, 64, False, AnyPropertyType, &type, &format, &n, &after,
                         &data) == Success &&
      data && format == 32) {
    // Xlib hands over format 32 items as an array of long, even where long has 64 bits, so reading
    // them as 32-bit integers would be wrong.
    const long* v = reinterpret_cast<const long*>(data);
    out.assign(v, v + n);
  }
  if (data) XFree(data);
  return out;
}

Window Observer::popup(int timeout_ms) {
  Atom wtype = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False);
  Atom menu = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
  Window found = 0;
  Eventually(
      [&] {
        Window root, par, *kids = nullptr;
        unsigned n = 0;
        XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &par, &kids, &n);
        // Only direct children of the root are looked at, and only the first type each one lists.
        for (unsigned i = 0; i < n && !found; ++i) {
          auto types = cardinals(kids[i], "_NET_WM_WINDOW_TYPE");
          if (!types.empty() && static_cast<Atom>(types[0]) == menu && viewable(kids[i])) {
            found = kids[i];
          }
        }
        if (kids) XFree(kids);
        (void)wtype;
        return found != 0;
      },
      timeout_ms);
  return found;
}

// May also be None or PointerRoot, which name no real window.
Window Observer::focus() {
  Window w = None;
  int revert;
  XGetInputFocus(dpy_, &w, &revert);
  return w;
}

Window Observer::cover(int x, int y, int width, int height) {
  XSetWindowAttributes attrs{};
  // Keeps a window manager from framing, moving or resizing the window, so it covers exactly the
  // area asked for.
  attrs.override_redirect = True;
  attrs.background_pixel = 0xFF0000;
  Window w = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x, y, width, height, 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
  XMapRaised(dpy_, w);
  XSync(dpy_, False);
  return w;
}

// Binds the keysym to a keycode that has no symbols, searching from the highest down so existing
// keys stay as they are. Returns false when none is free; 0 can mark that, as X keycodes start at
// 8.
bool KeepInKeymap(KeySym keysym) {
  Observer look(ProcessServer().display());
  Display* dpy = look.dpy();
  int low = 0, high = 0, per = 0;
  XDisplayKeycodes(dpy, &low, &high);
  KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(low), high - low + 1, &per);
  int spare = 0;
  for (int code = high; code >= low && spare == 0; --code) {
    bool empty = true;
    // Each keycode has per entries in a row: with low 8 and per 7, code 10 starts at index 14.
    for (int i = 0; i < per; ++i) empty = empty && map[(code - low) * per + i] == NoSymbol;
    if (empty) spare = code;
  }
  XFree(map);
  if (spare == 0) return false;
  XChangeKeyboardMapping(dpy, spare, 1, &keysym, 1);
  XSync(dpy, False);
  return true;
}

// The arguments go to xdotool directly, without a shell, so they need no quoting. The server is
// the one named by DISPLAY.
int Xdo(const std::vector<std::string>& args, std::string* out) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, out);
}

std::string HelperPath(const char* name) {
  return std::string(X11TEST_HELPER_DIR) + "/" + name;
}

}  // namespace x11test
