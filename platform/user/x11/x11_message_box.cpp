// The message box: a small window of our own with an error icon, the text
// and an OK button, on a connection of its own so that any thread may show
// one. It has no owner window, asks to stay on top, and returns once it is
// dismissed (Enter, Escape, Space, a click on OK, or its close box).
// Depends on Xlib and the other files of platform/user/x11.
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <sstream>

#include "platform/user/x11/x11_dialog_frame.h"

namespace platform::x11 {

namespace {

constexpr std::uint32_t kIconRed = 0xD42020;
constexpr int kIcon = 32, kMaxTextWidth = 480;

// Splits the text at line breaks and wraps lines wider than `max_width`
// at spaces (a single long word stays whole).
std::vector<std::string> LayOut(const std::string& text, const TextFont& font, int max_width) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string current;
    std::istringstream words(line);
    std::string word;
    bool any = false;
    while (words >> word) {
      std::string candidate = current.empty() ? word : current + " " + word;
      if (!current.empty() && font.width(candidate) > max_width) {
        lines.push_back(current);
        current = word;
      } else {
        current = candidate;
      }
      any = true;
    }
    lines.push_back(any ? current : std::string());
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

class MessageBox {
 public:
  MessageBox(Connection& c, const std::string& text, const std::string& caption)
      : c_(c), dpy_(c.dpy), font_(c.dpy) {
    lines_ = LayOut(text, font_, kMaxTextWidth);
    int text_w = 0;
    for (const auto& l : lines_) text_w = std::max(text_w, font_.width(l));
    line_h_ = font_.height() + 2;
    int text_h = static_cast<int>(lines_.size()) * line_h_;
    width_ = std::max(kMargin + kIcon + kMargin + text_w + kMargin * 2, kButtonW + 2 * kMargin);
    width_ = std::max(width_, 160);
    int body = std::max(kIcon, text_h);
    height_ = kMargin + body + kMargin + kButtonH + kMargin;
    text_top_ = kMargin + (body - text_h) / 2;
    button_ = RECT{(width_ - kButtonW) / 2, height_ - kMargin - kButtonH,
                   (width_ - kButtonW) / 2 + kButtonW, height_ - kMargin};
    create(caption);
  }

  ~MessageBox() {
    CloseDialogWindow(c_, win_, gc_);
  }

  void run() {
    bool done = false;
    while (!done && !c_.dead) {
      while (!done && !c_.dead && XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        done = handle(ev);
      }
      if (done || c_.dead) break;
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      ::poll(&fd, 1, -1);
    }
  }

 private:
  void create(const std::string& caption) {
    win_ = OpenDialogWindow(c_, width_, height_, ReadText(caption));
    gc_ = XCreateGC(dpy_, win_, 0, nullptr);
  }

  bool in_button(int x, int y) const {
    return x >= button_.left && x < button_.right && y >= button_.top && y < button_.bottom;
  }

  // True once dismissed.
  bool handle(XEvent& ev) {
    if (ev.xany.window != win_) return false;
    switch (ev.type) {
      case Expose:
        if (ev.xexpose.count == 0) paint();
        return false;
      case KeyPress: {
        KeySym ks = XLookupKeysym(&ev.xkey, 0);
        return ks == XK_Return || ks == XK_KP_Enter || ks == XK_Escape || ks == XK_space;
      }
      case ButtonPress:
        if (ev.xbutton.button == Button1 && in_button(ev.xbutton.x, ev.xbutton.y)) {
          pressed_ = true;
          paint();
        }
        return false;
      case ButtonRelease:
        if (ev.xbutton.button != Button1 || !pressed_) return false;
        pressed_ = false;
        paint();
        return in_button(ev.xbutton.x, ev.xbutton.y);
      case ClientMessage:
        return ev.xclient.message_type == c_.atoms.wm_protocols &&
               static_cast<Atom>(ev.xclient.data.l[0]) == c_.atoms.wm_delete_window;
      case DestroyNotify:
        win_ = 0;  // destroyed by someone else: nothing left to wait for
        return true;
      default:
        return false;
    }
  }

  void fill(std::uint32_t rgb, int x, int y, int w, int h) {
    FillBox(c_, win_, gc_, rgb, x, y, w, h);
  }

  void paint() {
    fill(kFace, 0, 0, width_, height_);
    // The error icon: a red disc with a white cross.
    XSetForeground(dpy_, gc_, c_.Pixel(kIconRed));
    XFillArc(dpy_, win_, gc_, kMargin, kMargin, kIcon, kIcon, 0, 360 * 64);
    XSetForeground(dpy_, gc_, c_.Pixel(0xFFFFFF));
    XSetLineAttributes(dpy_, gc_, 3, LineSolid, CapButt, JoinMiter);
    int a = kMargin + 10, b = kMargin + kIcon - 10;
    XDrawLine(dpy_, win_, gc_, a, a, b, b);
    XDrawLine(dpy_, win_, gc_, a, b, b, a);
    XSetLineAttributes(dpy_, gc_, 0, LineSolid, CapButt, JoinMiter);

    XSetForeground(dpy_, gc_, c_.Pixel(kText));
    int x = kMargin + kIcon + kMargin;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      font_.draw(win_, gc_, x, text_top_ + static_cast<int>(i) * line_h_ + font_.ascent(),
                 lines_[i]);
    }

    DrawButton(c_, win_, gc_, font_, button_, "OK", pressed_);
    XFlush(dpy_);
  }

  Connection& c_;
  Display* dpy_;
  TextFont font_;
  std::vector<std::string> lines_;
  int line_h_ = 0, text_top_ = 0, width_ = 0, height_ = 0;
  RECT button_{};
  Window win_ = 0;
  GC gc_ = nullptr;
  bool pressed_ = false;
};

}  // namespace

bool ShowMessageBox(const char* text, const char* caption) {
  auto conn = Connection::Open();
  if (!conn) return false;
  {
    MessageBox box(*conn, text ? text : "", caption ? caption : "");
    box.run();
  }
  return true;
}

}  // namespace platform::x11
