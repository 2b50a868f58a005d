// The backend interface: what the window services need from a window system.
// The core (platform/user/*.cpp) keeps classes, windows, queues, update
// regions and painting; a backend makes native windows, shows pixels, and
// turns native events into messages. Backends: headless/ and x11/ (web/ in
// the browser build); which of them a build has is decided when it is
// configured. Those without a window system of their own to draw into keep
// their windows' screens in memory (memory_window.h).
// Depends on platform/user/user.h. No window-system header appears here.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pixel_view.h"
#include "platform/user/dialog_request.h"
#include "platform/user/user.h"

namespace platform {

struct NativeWindowRequest {
  HWND hwnd;           // the core's window, for posting messages
  std::string title;   // Windows-1252 bytes; empty: no caption, own dialog frame
  DWORD style;         // WS_* as given to CreateWindowExA
  int x, y;            // outer top-left corner, screen coordinates
  int client_width;    // may be 0
  int client_height;   // may be 0
  bool double_clicks;  // the class asked for CS_DBLCLKS
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual void show() = 0;
  // The window's screen pixels that the paint draws into (0x00RRGGBB);
  // waits until the window system has taken the previous frame (one frame
  // in flight). Valid until end_paint.
  virtual PixelView begin_paint() = 0;
  // Shows `changed` (client coordinates) of the surface on the screen.
  virtual void end_paint(const RECT& changed) = 0;
  // Outer rectangle in screen coordinates (frame included).
  virtual RECT outer_rect() = 0;
  // Any thread: a copy of what the screen shows of the client area (rows of
  // 0x00RRGGBB, width * height), for tests that read back the screen. False
  // when the backend keeps no copy.
  virtual bool snapshot(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    return false;
  }
};

// One per window thread: that thread's connection to the window system.
class ThreadLink {
 public:
  virtual ~ThreadLink() = default;
  // Null with the last error set when the window system refuses.
  virtual std::unique_ptr<NativeWindow> create_window(const NativeWindowRequest& request) = 0;
  // Called by GetMessageA on the owning thread when its queue is empty and no
  // paint is due: turns pending native events into messages (PostInputMessage,
  // InvalidateRect), then blocks until more arrive, wake() is called, or
  // timeout_ms passes (-1: no limit). Returns early whenever it delivered one.
  virtual void pump(int timeout_ms) = 0;
  // Any thread: makes a blocked pump() return. A wake() that comes while no
  // pump() runs makes the next pump() return at once (the core calls wake()
  // after queueing, and may enter pump() just after that).
  virtual void wake() = 0;
};

// A link with no native events of its own to collect (its input, if any,
// is posted from other threads): pump() only sleeps until woken or timed out.
class SleepingThreadLink : public ThreadLink {
 public:
  void pump(int timeout_ms) override;
  void wake() override;

 private:
  std::mutex lock_;
  std::condition_variable woken_changed_;
  bool woken_ = false;
};

// What a backend offers besides windows. The core and the dialog service
// ask by these flags, never by the backend's name.
struct BackendCaps {
  // Windows stand where they are asked to on a screen shared with other
  // programs. Without: every window's outer corner is (0, 0), whatever
  // position was asked for.
  bool screen_coordinates = false;
  bool file_dialogs = false;     // file_dialog() shows a dialog of its own
  bool list_dialogs = false;     // list_dialog() shows a dialog of its own
  bool message_boxes = false;    // message_box() shows a window (else a line on stderr)
  bool dialog_programs = false;  // the desktop's dialog programs can show theirs here
  bool page_printing = false;    // print_page() hands a laid-out page to a print dialog
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  virtual BackendCaps capabilities() const = 0;
  // On a window thread, before its first window. Null when unavailable.
  virtual std::unique_ptr<ThreadLink> connect() = 0;
  virtual int metric(int index) = 0;  // GetSystemMetrics
  // With `message_boxes`: modal, returns once dismissed; no owner window.
  virtual void message_box(const char* text, const char* caption) {}
  // With `file_dialogs` / `list_dialogs`: the backend's own dialogs, modal
  // for the calling thread (a thread of the dialog service's own, beside the
  // caller's message loop). They end when chosen, cancelled, or when
  // `cancel_fd` becomes readable; kNoDisplay when no screen answers. A
  // backend whose dialogs answer later on a thread of their own (the page)
  // is called on the caller's thread with `cancel_fd` -1 and handles the
  // caller's messages while it waits; a quit message cancels.
  virtual dialog::Outcome file_dialog(const dialog::FileRequest& request, int cancel_fd,
                                      std::string* path) {
    return dialog::Outcome::kNoDisplay;
  }
  virtual dialog::Outcome list_dialog(const std::string& title, const std::string& prompt,
                                      const std::vector<std::string>& items, int preselected,
                                      int cancel_fd, int* chosen) {
    return dialog::Outcome::kNoDisplay;
  }
  // With `page_printing`: hands the page to the print dialog, which prints
  // it or not on its own; the picture is copied before this returns.
  virtual void print_page(const dialog::PrintedPage& page) {}
};

// ---- The table of backends (backends.cpp) ------------------------------------
// A backend as the core knows it: each backend defines its entry, and the
// table lists them in order of preference (X11, then headless).
struct BackendEntry {
  const char* name;     // as VEK_BACKEND names it
  const char* absent;   // why it was passed over, for the line on stderr
  bool (*available)();  // a quick test: could it serve here?
  // The backend's own start-up; null when it cannot start after all.
  std::unique_ptr<Backend> (*create)();
};

// Chosen once per process from the table: VEK_BACKEND=<name> if set;
// otherwise the first that starts (X11 when DISPLAY is set and the server
// answers), else the last (headless), saying so once on stderr. The table
// holds the backends this build has (platform/build_config.h).
Backend& ActiveBackend();

// Installs `backend` as the process's backend in place of the table's
// choice (tests, and backends made outside this library). False, with
// `backend` dropped, when the backend was chosen already: windows or
// queries have used it.
bool UseBackend(std::unique_ptr<Backend> backend);

// What a message box says on stderr where the backend shows none:
// "caption: text" in UTF-8.
void WriteMessageLine(const char* text, const char* caption);

// ---- Services of the core for backends ------------------------------------
// Queues an input message on the calling thread's queue (the window's own
// thread), keeping MSG::character for TranslateMessage.
void PostInputMessage(const MSG& msg);

struct MenuItem {
  UINT flags;  // MF_STRING or MF_SEPARATOR
  UINT_PTR id;
  std::string text;
};
// The entries appended to a window's system menu, in order.
std::vector<MenuItem> SystemMenuItems(HWND hwnd);
// The window's title as given (Windows-1252).
std::string WindowTitle(HWND hwnd);

// Screen coordinates add as the platform's 32-bit integers do: a window
// placed near the integer limits gets a frame that wraps around, never an
// undefined sum.
inline int ScreenAdd(int a, int b) {
  return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

}  // namespace platform
