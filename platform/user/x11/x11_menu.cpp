// The window menu of a titled window: an override-redirect popup on the
// owning thread's connection that holds the keyboard and the pointer while
// open. Arrow keys, Home, End, Enter, Escape and the mouse work; a click
// outside closes it. Choosing an entry posts WM_SYSCOMMAND with its id.
// Depends on Xlib and the other files of platform/user/x11.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>

#include "platform/user/x11/x11_internal.h"

namespace platform::x11 {

namespace {

// Runs a popup menu from opening to a choice. The constructor lays out the rows, maps the window
// and tries to grab keyboard and pointer; events then go through handle, which moves the
// selection, repaints or ends the menu. Painting and hit testing use the same stored row tops, so
// clicks match what is drawn. Keys and mouse share one selected index, negative when there is
// none.
constexpr std::uint32_t kFace = 0xD4D0C8, kLight = 0xFFFFFF, kShadow = 0x808080, kDark = 0x404040,
                        kHighlight = 0x0A246A, kText = 0x000000;
constexpr int kBorder = 2, kTextLeft = 20, kTextRight = 24, kSeparatorHeight = 8;

}  // namespace

PopupMenu::PopupMenu(X11Link& link, Connection& conn, HWND owner, std::vector<MenuItem> items,
                     int root_x, int root_y)
    : link_(link), conn_(conn), owner_(owner), items_(std::move(items)) {
  Display* dpy = conn_.dpy;
  font_ = std::make_unique<TextFont>(dpy);
  item_h_ = font_->height() + 6;
  int text_w = 0;
  int y = kBorder;
  for (const MenuItem& it : items_) {
    tops_.push_back(y);
    y += it.flags == MF_SEPARATOR ? kSeparatorHeight : item_h_;
    if (it.flags != MF_SEPARATOR) text_w = std::max(text_w, font_->width(it.text));
  }
  // One extra entry marks the bottom of the last row, so item_at can read tops_[i + 1] for every
  // item. With 20-pixel rows, an entry, a separator and an entry give 2, 22, 30 and 50.
  tops_.push_back(y);
  height_ = y + kBorder;
  width_ = std::max(120, kBorder + kTextLeft + text_w + kTextRight + kBorder);

  // Keep the whole menu on the screen.
  int sw = DisplayWidth(dpy, conn_.screen), sh = DisplayHeight(dpy, conn_.screen);
  // The inner max keeps the upper bound from going below zero when the menu is larger than the
  // screen, as std::clamp needs ordered bounds. On a 1920-pixel screen, a 148-pixel menu asked for
  // at 1900 starts at 1772.
  x_ = std::clamp(root_x, 0, std::max(0, sw - width_));
  y_ = std::clamp(root_y, 0, std::max(0, sh - height_));

  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  attrs.save_under = True;
  attrs.background_pixel = conn_.Pixel(kFace);
  attrs.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                     ButtonReleaseMask | PointerMotionMask;
  win_ = XCreateWindow(dpy, conn_.root, x_, y_, width_, height_, 0, CopyFromParent, InputOutput,
                       CopyFromParent, CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask,
                       &attrs);
  Atom type = conn_.atoms.net_wm_window_type_popup_menu;
  XChangeProperty(dpy, win_, conn_.atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  gc_ = XCreateGC(dpy, win_, 0, nullptr);
  XMapRaised(dpy, win_);

  // Another client (a window manager finishing its own key binding) may hold
  // a grab for a moment: try for a little while.
  for (int attempt = 0; attempt < 20 && !grabbed_; ++attempt) {
    // The window has to be mapped before this, or the grab is refused as not viewable.
    int kb = XGrabKeyboard(dpy, win_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    int ptr = kb == GrabSuccess
                  ? XGrabPointer(dpy, win_, False,
                                 ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime)
                  : GrabFrozen;
    if (kb == GrabSuccess && ptr == GrabSuccess) {
      grabbed_ = true;
    } else {
      // Give the keyboard back before pausing, so that a failed attempt does not leave one grab
      // held without the other.
      if (kb == GrabSuccess) XUngrabKeyboard(dpy, CurrentTime);
      ::usleep(10000);
    }
  }
  // Opened from the keyboard: the first entry is selected, as on the desktop.
  move(+1);
  XFlush(dpy);
}

PopupMenu::~PopupMenu() {
  XlibTeardownLock lock;
  if (lock.exiting()) {
    lock.keep(gc_);
    return;
  }
  Display* dpy = conn_.dpy;
  // Released by hand because members are destroyed only after this body, when the lock has already
  // gone.
  font_.reset();
  if (grabbed_) {
    XUngrabPointer(dpy, CurrentTime);
    XUngrabKeyboard(dpy, CurrentTime);
  }
  if (gc_) XFreeGC(dpy, gc_);
  if (win_) XDestroyWindow(dpy, win_);
  XFlush(dpy);
}

// A separator's index is returned like any other, so callers must also ask selectable. A shared
// edge belongs to the lower row: with tops 2, 22 and 30, y = 22 is row 1.
int PopupMenu::item_at(int root_x, int root_y) const {
  int x = root_x - x_, y = root_y - y_;
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return -2;  // outside
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (y >= tops_[i] && y < tops_[i + 1]) return static_cast<int>(i);
  }
  return -1;  // the border
}

// Tries each row at most once, wrapping at the ends, so a menu with nothing selectable is left
// unchanged.
void PopupMenu::move(int step) {
  int n = static_cast<int>(items_.size());
  int i = selected_;
  for (int tries = 0; tries < n; ++tries) {
    // Adding n keeps the remainder from going negative: with three items, up from 0 gives (0 - 1 +
    // 3) % 3 = 2.
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (selectable(i)) {
      selected_ = i;
      paint();
      return;
    }
  }
}

// The index is not checked here: callers pass only selectable rows.
void PopupMenu::choose(int index, LPARAM where) {
  MSG m{};
  m.hwnd = owner_;
  m.message = WM_SYSCOMMAND;
  m.wParam = items_[index].id;
  m.lParam = where;
  m.time = static_cast<DWORD>(MonotonicMs());
  m.character = -1;
  PostInputMessage(m);
}

// Returns false when the menu is to close. *chose is only ever set to true, so the caller must
// clear it first.
bool PopupMenu::handle(XEvent& ev, bool* chose) {
  switch (ev.type) {
    case Expose:
      if (ev.xexpose.count == 0) paint();
      return true;
    case KeyPress: {
      KeySym ks = XLookupKeysym(&ev.xkey, 0);
      switch (ks) {
        case XK_Up:
        case XK_KP_Up:
          move(-1);
          return true;
        case XK_Down:
        case XK_KP_Down:
          move(+1);
          return true;
        case XK_Home:
        case XK_KP_Home:
          // Without a selection, move starts at the first row for +1 and at the last for -1.
          selected_ = -1;
          move(+1);
          return true;
        case XK_End:
        case XK_KP_End:
          selected_ = -1;
          move(-1);
          return true;
        case XK_Return:
        case XK_KP_Enter:
        case XK_space:
          if (selected_ < 0) return false;
          choose(selected_, 0);
          *chose = true;
          return false;
        case XK_Escape:
        case XK_Menu:
        case XK_F10:
        case XK_Alt_L:
        case XK_Alt_R:
          return false;
        default:
          return true;
      }
    }
    case MotionNotify: {
      int i = item_at(ev.xmotion.x_root, ev.xmotion.y_root);
      if (i >= 0 && selectable(i) && i != selected_) {
        selected_ = i;
        paint();
      }
      return true;
    }
    case ButtonPress: {
      int i = item_at(ev.xbutton.x_root, ev.xbutton.y_root);
      if (i == -2) return false;  // a click outside closes the menu (and is used up)
      pressed_inside_ = true;
      return true;
    }
    case ButtonRelease: {
      int i = item_at(ev.xbutton.x_root, ev.xbutton.y_root);
      // Releases without a press in the menu (the end of an earlier click)
      // choose nothing.
      if (!pressed_inside_ || i < 0 || !selectable(i)) return true;
      // The message carries program pixels: at scale 2, screen position 301 becomes 150.
      choose(i, MAKELPARAM(ToProgram(ev.xbutton.x_root, Scale()),
                           ToProgram(ev.xbutton.y_root, Scale())));
      *chose = true;
      return false;
    }
    default:
      return true;
  }
}

void PopupMenu::paint() {
  if (conn_.dead) return;
  Display* dpy = conn_.dpy;
  auto fill = [&](std::uint32_t rgb, int x, int y, int w, int h) {
    XSetForeground(dpy, gc_, conn_.Pixel(rgb));
    XFillRectangle(dpy, win_, gc_, x, y, w, h);
  };
  fill(kFace, 0, 0, width_, height_);
  // Raised two-pixel bevel.
  fill(kFace, 0, 0, width_, 1);
  fill(kFace, 0, 0, 1, height_);
  fill(kLight, 1, 1, width_ - 2, 1);
  fill(kLight, 1, 1, 1, height_ - 2);
  // Order matters: the dark and shadow strips overwrite the ends of the face and light ones at the
  // corners.
  fill(kDark, 0, height_ - 1, width_, 1);
  fill(kDark, width_ - 1, 0, 1, height_);
  fill(kShadow, 1, height_ - 2, width_ - 2, 1);
  fill(kShadow, width_ - 2, 1, 1, height_ - 2);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    int top = tops_[i];
    if (items_[i].flags == MF_SEPARATOR) {
      // A shadow line above a light one looks like a groove: a separator at 22 gets them at 25 and
      // 26.
      int mid = top + kSeparatorHeight / 2 - 1;
      fill(kShadow, kBorder + 1, mid, width_ - 2 * kBorder - 2, 1);
      fill(kLight, kBorder + 1, mid + 1, width_ - 2 * kBorder - 2, 1);
      continue;
    }
    bool sel = static_cast<int>(i) == selected_;
    if (sel) fill(kHighlight, kBorder, top, width_ - 2 * kBorder, item_h_);
    // fill leaves its own colour in gc_, so the text colour is set again for each row.
    XSetForeground(dpy, gc_, conn_.Pixel(sel ? 0xFFFFFF : kText));
    // Rows are the font height plus 6, leaving 3 pixels above and below; adding the ascent gives
    // the baseline.
    font_->draw(win_, gc_, kBorder + kTextLeft, top + 3 + font_->ascent(), items_[i].text);
  }
  XFlush(dpy);
}

}  // namespace platform::x11
