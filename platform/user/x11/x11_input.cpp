// Native input of a window on X11 turned into the window's messages: keys
// through the input method, mouse buttons and wheel with our own double
// clicks, motion, dragging by our own frame, focus and close requests.
// Positions reach the program divided by the window scale (x11_scale.h).
// Depends on Xlib, the key helpers (x11_keys.h) and the other files of
// platform/user/x11.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/user/key_state.h"
#include "platform/user/x11/x11_internal.h"

namespace platform::x11 {

namespace {

constexpr int kWheelDelta = 120;
constexpr WPARAM XBUTTON1 = 1, XBUTTON2 = 2;

constexpr WPARAM MakeWParam(unsigned lo, unsigned hi) {
  return static_cast<WPARAM>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}

}  // namespace

// ---- Events -------------------------------------------------------------------------------
bool X11Window::handle(XEvent& ev) {
  if (dead_) return false;
  switch (ev.type) {
    case Expose: {
      if (offset_) draw_own_frame();
      // Every page pixel the exposed part touches.
      const int x = ev.xexpose.x - offset_, y = ev.xexpose.y - offset_;
      RECT r{ToProgram(x, scale_), ToProgram(y, scale_), ToProgramEnd(x + ev.xexpose.width, scale_),
             ToProgramEnd(y + ev.xexpose.height, scale_)};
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
        // The releases would go to whichever window has the keyboard now;
        // queued, so that keys pressed before it are forgotten after them.
        post(WM_KILLFOCUS, 0, 0, 0, 0, 0);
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
  m.pt = POINT{ToProgram(root_x, scale_), ToProgram(root_y, scale_)};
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
  // Tested on the screen, where the client area's edge lies between pixels.
  const bool in_client =
      e.x >= offset_ && e.y >= offset_ && e.x < offset_ + shown_w_ && e.y < offset_ + shown_h_;
  const int x = ToProgram(e.x - offset_, scale_), y = ToProgram(e.y - offset_, scale_);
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
      post(WM_MOUSEWHEEL, wp, MAKELPARAM(ToProgram(e.x_root, scale_), ToProgram(e.y_root, scale_)),
           e.time, e.x_root, e.y_root);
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
  // A release outside the client area is not ours: the library never
  // captures the mouse, so it belongs to what lies under the pointer.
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
  if (e.x < offset_ || e.y < offset_ || e.x >= offset_ + shown_w_ || e.y >= offset_ + shown_h_) {
    return false;
  }
  const int x = (e.x - offset_) / scale_, y = (e.y - offset_) / scale_;
  post(WM_MOUSEMOVE, key_state(e.state), MAKELPARAM(x, y), e.time, e.x_root, e.y_root);
  return true;
}

}  // namespace platform::x11
