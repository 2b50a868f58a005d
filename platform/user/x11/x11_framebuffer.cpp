// A window's frame buffer on X11: two frames that alternate, in MIT-SHM
// shared memory when the server allows it, else plain XPutImage images;
// painting into them (enlarged by the window scale) and reading back what
// the screen shows, at the page's size.
// Depends on Xlib, MIT-SHM and the other files of platform/user/x11.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/user/x11/x11_internal.h"

namespace platform::x11 {

namespace {

// One page row as one screen row of S-wide runs; S known at compile time,
// so that each run is a few plain stores.
template <int S>
void EnlargeRow(const std::uint32_t* from, int count, std::uint32_t* to) {
  for (int x = 0; x < count; ++x, to += S) std::fill_n(to, S, from[x]);
}

// Scales 2 to kMaxScale (4).
void EnlargeRow(const std::uint32_t* from, int count, int scale, std::uint32_t* to) {
  switch (scale) {
    case 2:
      return EnlargeRow<2>(from, count, to);
    case 3:
      return EnlargeRow<3>(from, count, to);
    default:
      return EnlargeRow<4>(from, count, to);
  }
}

}  // namespace

// ---- Painting ------------------------------------------------------------------------------
// Two frames alternate: the server may still be reading the one sent last
// while the next is filled, so the paint seldom waits (and then never long)
// with the drawing lock held. Each frame is sent only where it was painted,
// so what it holds elsewhere does not matter.
void X11Window::make_frames() {
  if (client_w_ == 0 || client_h_ == 0) return;
  newest_.assign(static_cast<std::size_t>(client_w_) * client_h_, 0);
  if (conn_->shm && make_shm_frame(frames_[0])) {
    if (make_shm_frame(frames_[1])) return;
    free_frames();
  }
  conn_->shm = false;  // it did not attach: this connection uses plain images
  make_plain_frame(frames_[0]);
}

bool X11Window::make_shm_frame(Frame& f) {
  f.image = XShmCreateImage(dpy_, conn_->visual, conn_->depth, ZPixmap, nullptr, &f.seg, shown_w_,
                            shown_h_);
  if (!f.image) return false;
  if (f.image->bits_per_pixel != 32 || f.image->bytes_per_line != shown_w_ * 4) {
    XDestroyImage(f.image);
    f.image = nullptr;
    return false;
  }
  std::size_t bytes = static_cast<std::size_t>(f.image->bytes_per_line) * shown_h_;
  f.seg.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (f.seg.shmid < 0) {
    XDestroyImage(f.image);
    f.image = nullptr;
    return false;
  }
  void* addr = ::shmat(f.seg.shmid, nullptr, 0);
  if (addr == reinterpret_cast<void*>(-1)) {
    ::shmctl(f.seg.shmid, IPC_RMID, nullptr);
    XDestroyImage(f.image);
    f.image = nullptr;
    return false;
  }
  f.seg.shmaddr = f.image->data = static_cast<char*>(addr);
  f.seg.readOnly = False;
  // The attach can fail on the server's side (another IPC namespace, a
  // remote display) while the call reports success: only a synchronous
  // error check tells.
  ErrorTrap trap(dpy_);
  XShmAttach(dpy_, &f.seg);
  bool ok = trap.finish() == 0;
  ::shmctl(f.seg.shmid, IPC_RMID, nullptr);  // goes away with the last detach
  if (!ok) {
    ::shmdt(f.seg.shmaddr);
    f.image->data = nullptr;
    XDestroyImage(f.image);
    f.image = nullptr;
    return false;
  }
  f.attached = true;
  // Scaled, the page is painted beside the image and enlarged into it.
  if (scale_ > 1) f.own.assign(static_cast<std::size_t>(client_w_) * client_h_, 0);
  return true;
}

void X11Window::make_plain_frame(Frame& f) {
  std::size_t pixels = static_cast<std::size_t>(client_w_) * client_h_;
  f.own.assign(pixels, 0);
  if (conn_->direct_pixels && scale_ == 1) {
    f.image = XCreateImage(dpy_, conn_->visual, conn_->depth, ZPixmap, 0,
                           reinterpret_cast<char*>(f.own.data()), client_w_, client_h_, 32,
                           client_w_ * 4);
    return;
  }
  // Another pixel format or a scale: `own` holds our words, the image the
  // server's.
  f.image = XCreateImage(dpy_, conn_->visual, conn_->depth, ZPixmap, 0, nullptr, shown_w_, shown_h_,
                         32, 0);
  if (f.image) {
    f.image->data = static_cast<char*>(
        std::calloc(static_cast<std::size_t>(f.image->bytes_per_line) * shown_h_, 1));
    if (!f.image->data) {
      XDestroyImage(f.image);
      f.image = nullptr;
      return;
    }
    f.xlib_data = true;
  }
}

void X11Window::free_frames() {
  for (Frame& f : frames_) {
    if (f.attached) {
      XShmDetach(dpy_, &f.seg);
      ::shmdt(f.seg.shmaddr);
      f.attached = false;
    }
    if (f.image) {
      if (!f.xlib_data) f.image->data = nullptr;  // shared memory or `own`
      XDestroyImage(f.image);
      f.image = nullptr;
    }
    f.own.clear();
    f.seg = {};
    f.in_flight = false;
    f.xlib_data = false;
  }
  if (!dead_ && !conn_->dead) XSync(dpy_, False);
}

std::uint32_t* X11Window::frame_pixels(Frame& f) {
  if (!f.image) return frames_[0].own.empty() ? nullptr : frames_[0].own.data();
  return f.own.empty() ? reinterpret_cast<std::uint32_t*>(f.image->data) : f.own.data();
}

void X11Window::shm_done(ShmSeg seg) {
  for (Frame& f : frames_) {
    if (f.attached && f.seg.shmseg == seg) f.in_flight = false;
  }
}

PixelView X11Window::begin_paint() {
  Frame& f = frames_[current_];
  if (!f.image) return {};
  if (f.in_flight) {
    XEvent ev;
    const int type = conn_->shm_completion;
    const Window w = win_;
    const ShmSeg seg = f.seg.shmseg;
    bool done = link_.wait_event(
        &ev,
        [&](const XEvent& e) {
          const auto& c = reinterpret_cast<const XShmCompletionEvent&>(e);
          return e.type == type && c.drawable == w && c.shmseg == seg;
        },
        1000);
    // Waited long enough (or the server went away): the frame is ours again.
    if (!done && !dead_ && !conn_->dead) XSync(dpy_, False);
    f.in_flight = false;
  }
  // Held until end_paint, so that snapshot() never sees half a frame.
  screen_lock_.lock();
  painting_ = true;
  return PixelView{frame_pixels(f), client_w_, client_h_,
                   static_cast<std::ptrdiff_t>(client_w_) * 4};
}

void X11Window::end_paint(const RECT& changed) {
  if (!painting_) return;
  std::lock_guard<std::mutex> hold(screen_lock_, std::adopt_lock);
  painting_ = false;
  Frame& f = frames_[current_];
  int left = std::max<int>(0, changed.left), top = std::max<int>(0, changed.top);
  int right = std::min<int>(client_w_, changed.right);
  int bottom = std::min<int>(client_h_, changed.bottom);
  if (left >= right || top >= bottom) return;
  const int w = right - left, h = bottom - top;
  for (int y = top; y < bottom; ++y) {
    std::fill_n(newest_.begin() + static_cast<std::size_t>(y) * client_w_ + left, w,
                static_cast<std::uint8_t>(current_));
  }
  if (dead_ || conn_->dead) return;
  if (!f.own.empty() && f.image->data != reinterpret_cast<char*>(f.own.data())) {
    fill_image(f, left, top, right, bottom);
  }
  const int s = scale_;
  if (f.attached) {
    XShmPutImage(dpy_, win_, gc_, f.image, left * s, top * s, left * s + offset_, top * s + offset_,
                 w * s, h * s, True);
    f.in_flight = true;
    current_ ^= 1;
  } else {
    XPutImage(dpy_, win_, gc_, f.image, left * s, top * s, left * s + offset_, top * s + offset_,
              w * s, h * s);
  }
  // Safe here: the loop drains Xlib's queue before it polls again.
  XFlush(dpy_);
}

void X11Window::fill_image(Frame& f, int left, int top, int right, int bottom) {
  const int s = scale_;
  if (!conn_->direct_pixels) {
    for (int y = top * s; y < bottom * s; ++y) {
      const std::uint32_t* row = f.own.data() + static_cast<std::size_t>(y / s) * client_w_;
      for (int x = left * s; x < right * s; ++x) XPutPixel(f.image, x, y, conn_->Pixel(row[x / s]));
    }
    return;
  }
  // Each page row becomes one screen row of s-wide runs, then s - 1 copies
  // of it: nearest neighbour, never a blend.
  const std::size_t run = static_cast<std::size_t>(right - left) * s;
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t* from = f.own.data() + static_cast<std::size_t>(y) * client_w_ + left;
    auto* first = reinterpret_cast<std::uint32_t*>(f.image->data + static_cast<std::size_t>(y) * s *
                                                                       f.image->bytes_per_line) +
                  static_cast<std::size_t>(left) * s;
    EnlargeRow(from, right - left, s, first);
    for (int k = 1; k < s; ++k) {
      std::memcpy(
          reinterpret_cast<char*>(first) + static_cast<std::size_t>(k) * f.image->bytes_per_line,
          first, run * 4);
    }
  }
}

bool X11Window::snapshot(std::vector<std::uint32_t>& pixels, int& width, int& height) {
  std::lock_guard<std::mutex> hold(screen_lock_);
  width = client_w_;
  height = client_h_;
  pixels.assign(newest_.size(), 0);
  const std::uint32_t* frame[2] = {frame_pixels(frames_[0]), frame_pixels(frames_[1])};
  for (std::size_t i = 0; i < newest_.size(); ++i) pixels[i] = frame[newest_[i]][i];
  return true;
}

}  // namespace platform::x11
