// Internals of the X11 backend, shared by the files of platform/user/x11 only.
// One Connection (Display) per window thread; windows, the popup window
// menu and message boxes live on the connection of the thread that made
// them and are never touched from another thread.
// Depends on Xlib, MIT-SHM, the input method and platform/user/backend.h.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/backend.h"
#include "platform/user/frame_metrics.h"
#include "platform/user/x11/x11_keys.h"
#include "platform/user/x11/x11_scale.h"

namespace platform::x11 {

// Xlib's names, not the platform layer's window and font objects.
using ::Font;
using ::Window;

// ---- Process-wide state (x11_backend.cpp) ---------------------------------------
// Caption and dialog-frame sizes for the system metrics: the window manager's
// frame extents when it reports them, else the library's default frame.
FrameMetrics CurrentFrameMetrics();
// Thickness of the frame we draw around a window without a caption.
constexpr int kOwnFrame = 3;
// Double-click rectangle and time: 4 pixels and 500 ms, the values programs
// of this interface were written against.
constexpr int kDoubleClickSize = 4;
constexpr int kDoubleClickMs = 500;

// Traps protocol errors of the calling thread's requests: while alive, the
// process-wide error handler records the first error code instead of
// ignoring it. finish() syncs and returns that code (0: none).
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* dpy);
  ~ErrorTrap();
  int finish();

 private:
  Display* dpy_;
  bool done_ = false;
};

std::int64_t MonotonicMs();

// The process-wide lock around opening and closing connections, tearing
// windows down and losing the server. Once the process has begun to exit,
// Xlib's own teardown may run at any moment; once the server has gone, every
// connection to it is dead. Either way whoever holds the lock then
// (`exiting()`) must make no further Xlib call and leave the rest to the end
// of the process.
class XlibTeardownLock {
 public:
  XlibTeardownLock();
  ~XlibTeardownLock();
  XlibTeardownLock(const XlibTeardownLock&) = delete;
  XlibTeardownLock& operator=(const XlibTeardownLock&) = delete;
  // The process is exiting, or the backend has lost its server.
  bool exiting() const;
  // Once exiting: leaves an Xlib object to the end of the process, held
  // where the leak checker sees it kept on purpose rather than lost.
  void keep(const void* xlib_object) const;
};
// Once per process, before the first connection: marks the start of exit.
void WatchProcessExit();

// ---- Scale (x11_scale.cpp) -------------------------------------------------------
// Once per process, before the first window: VEK_SCALE if it is valid (else
// one line on stderr), otherwise the server's Xft.dpi. From then on Scale()
// holds it: windows, their frames and their input are N times the program's
// pixels, and the screen, its metrics and screen coordinates N times fewer.
// The window menu and message boxes keep the server's own sizes.
void ChooseScale(Display* dpy);

// ---- Connection (x11_connection.cpp) ------------------------------------------
struct Atoms {
  Atom wm_protocols, wm_delete_window, utf8_string, net_wm_name, net_wm_icon_name, net_wm_pid,
      motif_wm_hints, net_supported, net_supporting_wm_check, net_wm_moveresize, net_frame_extents,
      net_request_frame_extents, net_wm_window_type, net_wm_window_type_dialog,
      net_wm_window_type_popup_menu, net_wm_state, net_wm_state_above, net_active_window,
      net_workarea;
};

// One Display and what hangs off it. Opening and closing are serialised
// process-wide, since XOpenDisplay is not race-free. When one connection
// finds the server gone, the backend switches to its no-screen state once:
// every open connection is marked dead and its thread woken, and no
// connection opens again.
class Connection {
 public:
  static std::shared_ptr<Connection> Open();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* dpy = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Atoms atoms{};
  XIM im = nullptr;
  unsigned int alt_mask = Mod1Mask;
  // Pages are 0x00RRGGBB words; true when the server takes them as they are.
  bool direct_pixels = false;
  bool shm = false;
  int shm_completion = -1;  // event type of ShmCompletion
  // Set when the server is gone; from then on no Xlib call touches the
  // Display, which is left to the end of the process.
  std::atomic<bool> dead{false};
  // The eventfd of the window thread using the connection (-1: none), written
  // when the server goes. Guarded by the teardown lock.
  int wake_fd = -1;

  // _NET_SUPPORTED of a running EWMH window manager lists `atom`.
  bool WmSupports(Atom atom);
  bool WmRunning();
  unsigned long Pixel(std::uint32_t rgb) const;  // 0x00RRGGBB

 private:
  Connection() = default;
  bool wm_checked_ = false;
  bool wm_running_ = false;
  std::vector<Atom> wm_supported_;
};

// ---- Core-font text (x11_text_font.cpp) ------------------------------------------
// For the popup menu and the message box; Windows-1252 text.
class TextFont {
 public:
  explicit TextFont(Display* dpy);
  ~TextFont();
  int width(const std::string& text) const;
  void draw(Drawable d, GC gc, int x, int baseline, const std::string& text) const;
  int ascent() const { return font_ ? font_->ascent : 10; }
  int descent() const { return font_ ? font_->descent : 3; }
  int height() const { return ascent() + descent(); }
  Font fid() const { return font_ ? font_->fid : 0; }

 private:
  std::vector<XChar2b> wide(const std::string& text) const;
  Display* dpy_;
  XFontStruct* font_ = nullptr;
  bool unicode_ = false;
};

class X11Window;
class PopupMenu;

// The ThreadLink of a window thread: its connection, the eventfd that wakes
// it, the windows it owns and an open window menu.
class X11Link : public ThreadLink {
 public:
  explicit X11Link(std::shared_ptr<Connection> conn, int wake_fd);
  ~X11Link() override;

  std::unique_ptr<NativeWindow> create_window(const NativeWindowRequest& request) override;
  void pump(int timeout_ms) override;
  void wake() override;

  Connection& conn() { return *conn_; }
  void add(X11Window* w);
  void remove(X11Window* w);
  void open_menu(X11Window* owner, int root_x, int root_y);
  void close_menu();
  // Waits (bounded) until an event matching `pred` is in Xlib's queue and
  // takes it out; false on time-out or loss of the server.
  bool wait_event(XEvent* ev, const std::function<bool(const XEvent&)>& pred, int timeout_ms);

 private:
  bool dispatch(XEvent& ev);  // true when a message was delivered
  // The server has gone: windows go on without a screen, and each gets a
  // close request. True when a request was delivered.
  bool lose_server();

  std::shared_ptr<Connection> conn_;
  int wake_fd_;
  bool lost_ = false;
  std::unordered_map<Window, X11Window*> windows_;
  std::unique_ptr<PopupMenu> menu_;
  X11Window* menu_owner_ = nullptr;
};

// ---- Windows (x11_window.cpp; painting in x11_framebuffer.cpp, input in
// x11_input.cpp) ------------------------------------------------------------------
class X11Window : public NativeWindow {
 public:
  X11Window(X11Link& link, std::shared_ptr<Connection> conn, const NativeWindowRequest& request);
  ~X11Window() override;
  // False, with the last error set, when the window was not made.
  bool ok() const { return win_ != 0; }

  void show() override;
  PixelView begin_paint() override;
  void end_paint(const RECT& changed) override;
  RECT outer_rect() override;
  bool snapshot(std::vector<std::uint32_t>& pixels, int& width, int& height) override;

  Window xid() const { return win_; }
  HWND hwnd() const { return hwnd_; }
  // Returns true when it delivered a message to the window's queue.
  bool handle(XEvent& ev);
  void shm_done(ShmSeg seg);
  void forget_server();  // the connection died: stop using it

 private:
  struct Frame {
    XImage* image = nullptr;
    XShmSegmentInfo seg{};
    bool attached = false;
    bool in_flight = false;
    // The page's words where the image cannot hold them as they are (another
    // pixel format, a scale): copied into the image as they are shown.
    std::vector<std::uint32_t> own;
    bool xlib_data = false;  // image->data is Xlib's to free
  };
  bool create(const NativeWindowRequest& request);
  void set_hints(const NativeWindowRequest& request, int x, int y, int w, int h);
  void set_title(const std::string& cp1252);
  void refused(int code) const;
  bool undo_for_memory();
  void make_frames();
  void free_frames();
  bool make_shm_frame(Frame& f);
  void make_plain_frame(Frame& f);
  std::uint32_t* frame_pixels(Frame& f);
  // Copies a changed rectangle (page pixels) from `own` into the image,
  // enlarged by the scale and in the server's pixel format.
  void fill_image(Frame& f, int left, int top, int right, int bottom);
  void draw_own_frame();

  bool on_key(XKeyEvent& e, bool press);
  bool on_button(XButtonEvent& e, bool press);
  bool on_motion(XMotionEvent& e);
  void post(UINT message, WPARAM wp, LPARAM lp, std::uint32_t time, int root_x, int root_y,
            int character = -1);
  WPARAM key_state(unsigned int state) const;
  void start_frame_drag(XButtonEvent& e);

  X11Link& link_;
  std::shared_ptr<Connection> conn_;
  Display* dpy_;
  HWND hwnd_;
  Window win_ = 0;
  GC gc_ = nullptr;
  XIC ic_ = nullptr;
  bool titled_;
  bool double_clicks_;
  int offset_ = 0;               // client area inside the X window (our own frame), screen pixels
  int scale_;                    // screen pixels per page pixel, each way
  int client_w_, client_h_;      // page pixels
  int shown_w_, shown_h_;        // the client area on the screen: scale_ times the page
  int win_w_ = 1, win_h_ = 1;    // current size of the X window
  int root_x_ = 0, root_y_ = 0;  // X window's position on the root, as last known
  bool mapped_ = false;
  bool dead_ = false;
  Frame frames_[2];
  int current_ = 0;
  // The frames alternate and each holds only what it was painted with; per
  // pixel, which of them was sent last. With the frames, guarded by
  // screen_lock_ from begin_paint to end_paint and read by snapshot() on
  // any thread.
  std::mutex screen_lock_;
  std::vector<std::uint8_t> newest_;
  bool painting_ = false;
  DoubleClickDetector clicks_{kDoubleClickMs, kDoubleClickSize, kDoubleClickSize};
  unsigned int buttons_down_ = 0;  // client-area presses not yet released
  bool dragging_ = false;          // moving by hand (no _NET_WM_MOVERESIZE)
  int drag_dx_ = 0, drag_dy_ = 0;
};

// ---- The window menu (x11_menu.cpp) -----------------------------------------------
class PopupMenu {
 public:
  PopupMenu(X11Link& link, Connection& conn, HWND owner, std::vector<MenuItem> items, int root_x,
            int root_y);
  ~PopupMenu();
  Window xid() const { return win_; }
  // Returns false when the menu has closed (chosen or dismissed); `chose`
  // tells whether a command went to the owner's queue.
  bool handle(XEvent& ev, bool* chose);
  bool grabbed() const { return grabbed_; }

 private:
  void paint();
  // Index of the entry under a root position; -1 on the border, -2 outside.
  int item_at(int root_x, int root_y) const;
  void move(int step);
  void choose(int index, LPARAM where);
  bool selectable(int i) const { return items_[i].flags != MF_SEPARATOR; }

  X11Link& link_;
  Connection& conn_;
  HWND owner_;
  std::vector<MenuItem> items_;
  std::vector<int> tops_;
  Window win_ = 0;
  GC gc_ = nullptr;
  std::unique_ptr<TextFont> font_;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0, item_h_ = 0;
  int selected_ = -1;
  bool grabbed_ = false;
  bool pressed_inside_ = false;
};

// ---- Message box (x11_message_box.cpp) ------------------------------------------
// Modal on the calling thread, on a connection of its own; false when no
// window could be shown.
bool ShowMessageBox(const char* text, const char* caption);

// ---- Our own file and list dialogs (x11_dialog.cpp) ----------------------------------
// Modal on the calling thread, on a connection of its own; they end when
// chosen, cancelled, or when `cancel_fd` becomes readable. kNoDisplay when
// no server answers.
dialog::Outcome OwnFileDialog(const dialog::FileRequest& request, int cancel_fd, std::string* path);
dialog::Outcome OwnListDialog(const std::string& title, const std::string& prompt,
                              const std::vector<std::string>& items, int preselected, int cancel_fd,
                              int* chosen);

}  // namespace platform::x11
