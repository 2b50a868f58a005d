// Test kit for the X11 tests: a private Xvfb on a free display number (and
// openbox on it when asked), child processes with captured output, and
// Xlib helpers that find, measure and photograph windows from the outside.
// Depends on Xlib and POSIX process control.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace x11test {

// The bound of every wait for a sign (a window, a line, a pixel): long
// enough for a loaded machine and a sanitizer build, so that reaching it
// means the sign will not come.
constexpr int kLongWaitMs = 20000;

// A child process with its stdout captured; killed when dropped, and when
// the thread that started it ends (so also when the test process dies).
class Child {
 public:
  // `env` entries ("NAME=value") are added to (or replace) this process's.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The next line of output (without '\n'); false on time-out or end.
  bool read_line(std::string& line, int timeout_ms);
  // Exit status (0..255), 128 + signal when killed by one, or -1 on time-out.
  int wait(int timeout_ms);
  bool running();
  void kill_now();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  int status_ = -2;
};

// Runs a command to its end; returns its exit status (-1 on time-out) and
// stdout in `out`.
int RunCommand(const std::vector<std::string>& argv, std::string* out = nullptr,
               int timeout_ms = 10000);

// Xvfb at 1024x768x24 on a display number it picks itself, with `options`
// added to its command line; openbox on it when `with_wm`. Both stop when
// the object goes.
class XServer {
 public:
  explicit XServer(bool with_wm = false, const std::vector<std::string>& options = {});
  ~XServer();
  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  void kill_server();  // abruptly, as a crash would

 private:
  std::unique_ptr<Child> xvfb_;
  std::unique_ptr<Child> wm_;
  std::string display_;
};

// The whole test process uses one server: DISPLAY and VEK_BACKEND=x11 are
// set before the library is first used.
void UseServerForProcess(bool with_wm);
XServer& ProcessServer();

// A window id as xdotool takes it.
inline std::string Id(Window w) {
  return std::to_string(w);
}

// ---- Looking from the outside (a connection of the test's own) --------------
// A window that goes while it is looked at is no fault: the kit's error
// handler lets such errors pass (and writes any other on stderr), so the
// queries below then find nothing instead of ending the test.
class Observer {
 public:
  explicit Observer(const std::string& display);
  ~Observer();
  Display* dpy() const { return dpy_; }
  // Top-level client window whose _NET_WM_NAME or WM_NAME is `name`, once
  // it is shown; waits.
  Window find(const std::string& name, int timeout_ms = kLongWaitMs);
  // The same, of one process only (its _NET_WM_PID).
  Window find_of(const std::string& name, pid_t pid, int timeout_ms = kLongWaitMs);
  // The first window (top level or one below) for which `pred` holds; waits.
  Window find_if(const std::function<bool(Window)>& pred, int timeout_ms = kLongWaitMs);
  // Client area on the root: x, y, width, height.
  bool geometry(Window w, int* x, int* y, int* width, int* height);
  bool viewable(Window w);
  // Rows of 0x00RRGGBB read from the screen (what is visible there).
  std::vector<std::uint32_t> grab(Window w, int x, int y, int width, int height);
  // The 32-bit values of a window property (empty when absent).
  std::vector<long> cardinals(Window w, const char* property);
  // The override-redirect window mapped on top (our popup menu), or 0.
  Window popup(int timeout_ms = kLongWaitMs);
  // The window that has the keyboard focus (None, PointerRoot or a window).
  Window focus();
  // Maps an override-redirect window of one colour over a root rectangle.
  Window cover(int x, int y, int width, int height);
  void sync() { XSync(dpy_, False); }

 private:
  Display* dpy_ = nullptr;
};

// Polls `check` every 20 ms until it holds or `timeout_ms` passes.
template <typename F>
bool Eventually(F check, int timeout_ms = kLongWaitMs);

// Binds `keysym` to a spare key code of the test server, so that xdotool
// types it without changing the keyboard mapping under a client that reads
// it (a client can only look a key code up in the mapping of the moment it
// reads the event). Call before the window opens. False without a spare code.
bool KeepInKeymap(KeySym keysym);

// xdotool with DISPLAY already set; returns its exit status.
int Xdo(const std::vector<std::string>& args, std::string* out = nullptr);

std::string HelperPath(const char* name);  // a helper program built beside the tests

}  // namespace x11test

#include <chrono>
#include <thread>

template <typename F>
bool x11test::Eventually(F check, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
