// Windows whose screen is a block of memory (memory_window.h).
// Depends on memory_window.h, frame_metrics.h and the kernel's last error.
#include "platform/user/memory_window.h"

#include <new>
#include <stdexcept>

#include "platform/kernel/kernel.h"
#include "platform/user/frame_metrics.h"

namespace platform {
namespace {

// Holds a window's client pixels in a vector and lends them out for painting. NewMemoryScreen
// allocates the block, the constructor takes it over, and begin_paint and end_paint bracket a
// paint, calling the derived class through before_paint and present. One mutex covers the pixels
// for that whole span, and snapshot takes the same one to copy them.
constexpr int kCaption = kDefaultFrame.caption;
constexpr int kDialogFrame = kDefaultFrame.frame_x;
constexpr int kDoubleClick = 4;

}  // namespace

MemoryWindow::MemoryWindow(const NativeWindowRequest& request, std::vector<std::uint32_t> screen)
    : hwnd_(request.hwnd),
      width_(request.client_width),
      height_(request.client_height),
      screen_(std::move(screen)) {
  // WS_CAPTION is made of two style bits, so both must be set; a border alone gets no caption.
  const int caption = (request.style & WS_CAPTION) == WS_CAPTION ? kCaption : 0;
  outer_ = RECT{request.x, request.y, ScreenAdd(request.x, width_ + 2 * kDialogFrame),
                ScreenAdd(request.y, height_ + caption + 2 * kDialogFrame)};
}

PixelView MemoryWindow::begin_paint() {
  // Stays locked on return: the same thread must call end_paint, and a second begin_paint or a
  // snapshot before that would block.
  lock_.lock();
  before_paint();
  return view();
}

void MemoryWindow::end_paint(const RECT& changed) {
  present(view(), changed);
  lock_.unlock();
}

bool MemoryWindow::snapshot(std::vector<std::uint32_t>& pixels, int& width, int& height) {
  std::lock_guard<std::mutex> hold(lock_);
  pixels = screen_;
  width = width_;
  height = height_;
  return true;
}

std::optional<std::vector<std::uint32_t>> NewMemoryScreen(const NativeWindowRequest& request) {
  try {
    // Widened before multiplying, since 50000 by 50000 pixels would overflow a 32-bit int.
    return std::vector<std::uint32_t>(static_cast<std::size_t>(request.client_width) *
                                          static_cast<std::size_t>(request.client_height),
                                      0u);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return std::nullopt;
}

int MemoryScreenMetric(int index, int screen_width, int screen_height) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return screen_width;
    case SM_CYSCREEN:
      return screen_height;
    case SM_CYFULLSCREEN:
      return screen_height - kCaption;
    case SM_CYCAPTION:
      return kCaption;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kDialogFrame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return kDoubleClick;
    default:
      return 0;
  }
}

}  // namespace platform
