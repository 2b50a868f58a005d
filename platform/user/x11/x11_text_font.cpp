// Core-font text for the popup menu and the message box: Windows-1252 text
// drawn with an ISO 10646 font when the server has one, else Latin-1.
// Depends on Xlib, the code page and x11_internal.h.
#include "platform/user/x11/x11_internal.h"

namespace platform::x11 {

TextFont::TextFont(Display* dpy) : dpy_(dpy) {
  font_ = XLoadQueryFont(dpy, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1");
  unicode_ = font_ != nullptr;
  if (!font_) font_ = XLoadQueryFont(dpy, "fixed");
}

TextFont::~TextFont() {
  XlibTeardownLock lock;
  if (lock.exiting()) {
    lock.keep(font_);
  } else if (font_) {
    XFreeFont(dpy_, font_);
  }
}

std::vector<XChar2b> TextFont::wide(const std::string& text) const {
  std::vector<XChar2b> out;
  out.reserve(text.size());
  for (char32_t c : ReadText(text)) {
    if (!unicode_ && c > 0xFF) c = '?';
    if (c > 0xFFFF) c = 0xFFFD;
    out.push_back(XChar2b{static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c)});
  }
  return out;
}

int TextFont::width(const std::string& text) const {
  if (!font_) return static_cast<int>(text.size()) * 6;
  auto w = wide(text);
  return XTextWidth16(font_, w.data(), static_cast<int>(w.size()));
}

void TextFont::draw(Drawable d, GC gc, int x, int baseline, const std::string& text) const {
  if (!font_) return;
  auto w = wide(text);
  XSetFont(dpy_, gc, font_->fid);
  XDrawString16(dpy_, d, gc, x, baseline, w.data(), static_cast<int>(w.size()));
}

}  // namespace platform::x11
