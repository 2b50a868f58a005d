// The headless backend: windows live in memory, each with a screen surface
// that painting copies into; metrics of a 1920 by 1080 screen; message boxes
// go to stderr. Input comes only from the core's injection services.
// Depends on memory_window.h, headless.h and the standard library.
#include <atomic>
#include <optional>
#include <vector>

#include "platform/user/headless/headless.h"
#include "platform/user/memory_window.h"

namespace platform {
namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

std::atomic<HeadlessObserver*> observer{nullptr};

// A finished paint is shown to the observer (a recording), if any.
class HeadlessWindow : public MemoryWindow {
 public:
  using MemoryWindow::MemoryWindow;
  ~HeadlessWindow() override {
    if (HeadlessObserver* o = observer.load()) o->on_destroy(hwnd());
  }

  void show() override {}

 private:
  void present(const PixelView& screen, const RECT& changed) override {
    if (HeadlessObserver* o = observer.load()) o->on_present(hwnd(), screen, changed);
  }
};

class HeadlessLink : public SleepingThreadLink {
 public:
  std::unique_ptr<NativeWindow> create_window(const NativeWindowRequest& request) override {
    std::optional<std::vector<std::uint32_t>> screen = NewMemoryScreen(request);
    if (!screen) return nullptr;
    auto window = std::make_unique<HeadlessWindow>(request, std::move(*screen));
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
  int metric(int index) override { return MemoryScreenMetric(index, kScreenWidth, kScreenHeight); }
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
