// The headless backend: windows live in memory, each with a screen surface
// that painting copies into; metrics of a 1920 by 1080 screen; message boxes
// go to stderr. Input comes only from the core's injection services.
// Depends on backend.h, headless.h and the standard library.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/frame_metrics.h"
#include "platform/user/headless/headless.h"

namespace platform {
namespace {

constexpr int kCaption = kDefaultFrame.caption;
constexpr int kDialogFrame = kDefaultFrame.frame_x;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kDoubleClick = 4;

std::atomic<HeadlessObserver*> observer{nullptr};

class HeadlessWindow : public NativeWindow {
 public:
  HeadlessWindow(const NativeWindowRequest& request, std::vector<std::uint32_t> screen)
      : hwnd_(request.hwnd),
        width_(request.client_width),
        height_(request.client_height),
        screen_(std::move(screen)) {
    const int caption = (request.style & WS_CAPTION) == WS_CAPTION ? kCaption : 0;
    outer_ = RECT{request.x, request.y, ScreenAdd(request.x, width_ + 2 * kDialogFrame),
                  ScreenAdd(request.y, height_ + caption + 2 * kDialogFrame)};
  }
  ~HeadlessWindow() override {
    if (HeadlessObserver* o = observer.load()) o->on_destroy(hwnd_);
  }

  void show() override {}

  // The screen lock is held from begin_paint to end_paint, so that a reader
  // on another thread never sees half a frame.
  PixelView begin_paint() override {
    lock_.lock();
    return PixelView{screen_.data(), width_, height_, static_cast<std::ptrdiff_t>(width_) * 4};
  }
  void end_paint(const RECT& changed) override {
    if (HeadlessObserver* o = observer.load()) {
      o->on_present(
          hwnd_,
          PixelView{screen_.data(), width_, height_, static_cast<std::ptrdiff_t>(width_) * 4},
          changed);
    }
    lock_.unlock();
  }
  RECT outer_rect() override { return outer_; }
  bool snapshot(std::vector<std::uint32_t>& pixels, int& width, int& height) override {
    std::lock_guard<std::mutex> hold(lock_);
    pixels = screen_;
    width = width_;
    height = height_;
    return true;
  }

 private:
  HWND hwnd_;
  int width_, height_;
  RECT outer_;
  std::mutex lock_;
  std::vector<std::uint32_t> screen_;
};

class HeadlessLink : public SleepingThreadLink {
 public:
  std::unique_ptr<NativeWindow> create_window(const NativeWindowRequest& request) override {
    std::vector<std::uint32_t> screen;
    try {
      screen.assign(static_cast<std::size_t>(request.client_width) *
                        static_cast<std::size_t>(request.client_height),
                    0u);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    } catch (const std::length_error&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    auto window = std::make_unique<HeadlessWindow>(request, std::move(screen));
    if (HeadlessObserver* o = observer.load()) {
      o->on_create(request.hwnd, request.client_width, request.client_height);
    }
    return window;
  }
};

class HeadlessBackend : public Backend {
 public:
  const char* name() const override { return "headless"; }
  // A screen of its own, without dialogs: they take scripted answers, and
  // message boxes are lines on stderr.
  BackendCaps capabilities() const override {
    BackendCaps caps;
    caps.screen_coordinates = true;
    return caps;
  }
  std::unique_ptr<ThreadLink> connect() override { return std::make_unique<HeadlessLink>(); }
  int metric(int index) override {
    switch (index) {
      case SM_CXSCREEN:
      case SM_CXFULLSCREEN:
        return kScreenWidth;
      case SM_CYSCREEN:
        return kScreenHeight;
      case SM_CYFULLSCREEN:
        return kScreenHeight - kCaption;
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
};

}  // namespace

HeadlessObserver::~HeadlessObserver() = default;
void HeadlessObserver::on_create(HWND, int, int) {}
void HeadlessObserver::on_present(HWND, const PixelView&, const RECT&) {}
void HeadlessObserver::on_destroy(HWND) {}

void SetHeadlessObserver(HeadlessObserver* o) {
  observer.store(o);
}

std::unique_ptr<Backend> CreateHeadlessBackend() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace platform
