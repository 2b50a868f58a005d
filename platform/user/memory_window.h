// Windows whose screen is a block of memory, for backends without a window
// system of their own to draw into (headless, the web page): the client
// area's pixels, the frame around them, and the metrics of such a screen.
// Each backend says only what a finished paint does with the pixels.
// Depends on backend.h and frame_metrics.h.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/user/backend.h"

namespace platform {

// The screen is 0x00RRGGBB rows of the client width, black at first. Its
// lock is held from begin_paint to end_paint, so that a reader on another
// thread (snapshot) never sees half a frame.
class MemoryWindow : public NativeWindow {
 public:
  // `screen` comes from NewMemoryScreen(request). The frame is the default
  // one: a caption where the style has one, a dialog frame all round.
  MemoryWindow(const NativeWindowRequest& request, std::vector<std::uint32_t> screen);

  PixelView begin_paint() final;
  void end_paint(const RECT& changed) final;
  RECT outer_rect() override { return outer_; }
  bool snapshot(std::vector<std::uint32_t>& pixels, int& width, int& height) final;

 protected:
  // With the screen lock held, before the paint draws: waits for whatever
  // still reads the last frame.
  virtual void before_paint() {}
  // With the screen lock held, after the paint drew: shows `changed`
  // (client coordinates, not clipped) of `screen`.
  virtual void present(const PixelView& screen, const RECT& changed) = 0;

  HWND hwnd() const { return hwnd_; }

 private:
  PixelView view() {
    return PixelView{screen_.data(), width_, height_, static_cast<std::ptrdiff_t>(width_) * 4};
  }

  HWND hwnd_;
  int width_, height_;
  RECT outer_;
  std::mutex lock_;
  std::vector<std::uint32_t> screen_;
};

// The black screen for the client area `request` asks for; nothing, with
// ERROR_NOT_ENOUGH_MEMORY, when the memory cannot be had.
std::optional<std::vector<std::uint32_t>> NewMemoryScreen(const NativeWindowRequest& request);

// GetSystemMetrics on a screen of the given size with the default frame;
// 0 for the metrics such a screen does not have.
int MemoryScreenMetric(int index, int screen_width, int screen_height);

}  // namespace platform
