// The web backend: each window is a canvas on the page with its title above
// it (page.js draws and listens; this file is all the C++ that talks to the
// page). The program runs on workers; the page's own thread only shows
// pixels and collects input, which it turns into messages at once
// (web_input.h) and posts to the window's queue, as the desktop's window
// system would deliver them. Painting hands the changed rectangle to the
// page without waiting for it; the next paint waits until the page has put
// it on the canvas (one frame in flight). Dialogs are the page's own
// (web_dialogs.h).
// Depends on memory_window.h, inspect.h, web_input.h, web_dialogs.h and
// emscripten.
#include <emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gdi/font/code_page.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/no_destructor.h"
#include "platform/user/backend.h"
#include "platform/user/frame_metrics.h"
#include "platform/user/inspect.h"
#include "platform/user/memory_window.h"
#include "platform/user/web/web_dialogs.h"
#include "platform/user/web/web_input.h"

namespace platform::web {
namespace {

constexpr int kCaption = kDefaultFrame.caption;
constexpr int kDialogFrame = kDefaultFrame.frame_x;

// The windows the page can send input to, by the number the page knows them
// by. Touched by window threads (open, close) and by the page's thread
// (input); an entry's WebInput only by the page's thread.
struct Registry {
  std::mutex lock;
  int next_id = 1;
  std::map<int, std::unique_ptr<WebInput>> inputs;
};
Registry& TheRegistry() {
  static NoDestructor<Registry> registry;  // input may come while exit() runs
  return *registry;
}

// A finished paint goes to the page, which draws it on the canvas.
class WebWindow : public MemoryWindow {
 public:
  WebWindow(int id, const NativeWindowRequest& request, std::vector<std::uint32_t> screen)
      : MemoryWindow(request, std::move(screen)), id_(id) {}
  ~WebWindow() override {
    wait_for_page();
    {
      Registry& r = TheRegistry();
      std::lock_guard<std::mutex> hold(r.lock);
      r.inputs.erase(id_);
    }
    MAIN_THREAD_EM_ASM({ Module.vekPage.close($0); }, id_);
  }

  // The window menu's entries go with it: "id<TAB>text" lines.
  void show() override {
    std::string menu;
    for (const MenuItem& item : SystemMenuItems(hwnd())) {
      if (item.flags & MF_SEPARATOR) continue;
      menu += std::to_string(item.id) + '\t' + TextToUtf8(item.text) + '\n';
    }
    MAIN_THREAD_EM_ASM({ Module.vekPage.show($0, UTF8ToString($1)); }, id_, menu.c_str());
  }

 private:
  void before_paint() override { wait_for_page(); }

  // The changed rectangle as RGBA bytes, for the page's thread to put on the
  // canvas; it clears `in_flight_` once it has.
  void present(const PixelView& screen, const RECT& changed) override {
    const int left = std::max<int>(changed.left, 0), top = std::max<int>(changed.top, 0);
    const int right = std::min<int>(changed.right, screen.width);
    const int bottom = std::min<int>(changed.bottom, screen.height);
    if (left >= right || top >= bottom) return;
    const int w = right - left, h = bottom - top;
    rgba_.resize(static_cast<std::size_t>(w) * h * 4);
    std::uint8_t* out = rgba_.data();
    for (int y = top; y < bottom; ++y) {
      const std::uint32_t* row = screen.row(y);
      for (int x = left; x < right; ++x) {
        const std::uint32_t p = row[x];
        *out++ = static_cast<std::uint8_t>(p >> 16);
        *out++ = static_cast<std::uint8_t>(p >> 8);
        *out++ = static_cast<std::uint8_t>(p);
        *out++ = 0xFF;
      }
    }
    in_flight_.store(1);
    MAIN_THREAD_ASYNC_EM_ASM(
        {
          Module.vekPage.paint($0, $1, $2, $3, $4, $5);
          const flag = new Int32Array(wasmMemory.buffer, $6, 1);
          Atomics.store(flag, 0, 0);
          Atomics.notify(flag, 0);
        },
        id_, rgba_.data(), left, top, w, h, &in_flight_);
  }

  void wait_for_page() {
    while (in_flight_.load() == 1) emscripten_futex_wait(&in_flight_, 1, 1000);
  }

  int id_;
  std::vector<std::uint8_t> rgba_;  // read by the page's thread while in flight
  std::atomic<int> in_flight_{0};
};

// Input arrives through the core's queue (PostInputMessageTo wakes us), so
// the pump only sleeps until woken.
class WebLink : public SleepingThreadLink {
 public:
  std::unique_ptr<NativeWindow> create_window(const NativeWindowRequest& request) override {
    std::optional<std::vector<std::uint32_t>> screen = NewMemoryScreen(request);
    if (!screen) return nullptr;
    Registry& r = TheRegistry();
    int id;
    {
      std::lock_guard<std::mutex> hold(r.lock);
      id = r.next_id++;
    }
    auto window = std::make_unique<WebWindow>(id, request, std::move(*screen));
    const std::string title = TextToUtf8(request.title);
    MAIN_THREAD_EM_ASM({ Module.vekPage.open($0, UTF8ToString($1), $2, $3); }, id, title.c_str(),
                       request.client_width, request.client_height);
    const RECT outer = window->outer_rect();
    const int caption = (request.style & WS_CAPTION) == WS_CAPTION ? kCaption : 0;
    const POINT origin{outer.left + kDialogFrame, outer.top + kDialogFrame + caption};
    {
      std::lock_guard<std::mutex> hold(r.lock);
      r.inputs[id] = std::make_unique<WebInput>(
          request.hwnd, request.client_width, request.client_height, request.double_clicks, origin);
    }
    return window;
  }
};

class WebBackend : public Backend {
 public:
  WebBackend()
      : screen_width_(MAIN_THREAD_EM_ASM_INT({ return Module.vekPage.screenWidth(); })),
        screen_height_(MAIN_THREAD_EM_ASM_INT({ return Module.vekPage.screenHeight(); })) {}
  const char* name() const override { return "web"; }
  // Windows are canvases in the page's flow: no screen to place them on.
  BackendCaps capabilities() const override {
    BackendCaps caps;
    caps.message_boxes = true;
    caps.file_dialogs = true;
    caps.page_printing = true;
    return caps;
  }
  std::unique_ptr<ThreadLink> connect() override { return std::make_unique<WebLink>(); }
  int metric(int index) override {
    return MemoryScreenMetric(index, screen_width_, screen_height_);
  }
  // Page dialogs; the caller waits until they are answered.
  void message_box(const char* text, const char* caption) override {
    PageMessageBox(TextToUtf8(text), TextToUtf8(caption));
  }
  dialog::Outcome file_dialog(const dialog::FileRequest& request, int,
                              std::string* path) override {
    return PageFileDialog(request, path);
  }
  void print_page(const dialog::PrintedPage& page) override { PagePrint(page); }

 private:
  int screen_width_, screen_height_;
};

std::unique_ptr<Backend> StartWeb() {
  return std::make_unique<WebBackend>();
}

}  // namespace
}  // namespace platform::web

// The page's thread calls this for every input event of canvas `id` (page.js
// names the kinds); the messages go straight to the window's queue.
extern "C" EMSCRIPTEN_KEEPALIVE void vek_web_input(int id, int kind, int a, int x, int y,
                                                   int buttons, int modifiers) {
  using namespace platform;
  using namespace platform::web;
  enum { kKeyDown = 1, kKeyUp, kMouseDown, kMouseUp, kMouseMove, kWheel, kBlur, kClose, kMenu };
  const std::int64_t ms = static_cast<std::int64_t>(emscripten_get_now());
  std::vector<MSG> messages;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto found = r.inputs.find(id);
    if (found == r.inputs.end()) return;
    WebInput& in = *found->second;
    switch (kind) {
      case kKeyDown:
      case kKeyUp:
        messages = in.key(kind == kKeyDown, a, static_cast<char32_t>(x), modifiers, ms);
        break;
      case kMouseDown:
      case kMouseUp:
        messages = in.button(kind == kMouseDown, a, x, y, buttons, modifiers, ms);
        break;
      case kMouseMove:
        messages = in.move(x, y, buttons, modifiers, ms);
        break;
      case kWheel:
        messages = in.wheel(a > 0, x, y, buttons, modifiers, ms);
        break;
      case kBlur:
        messages = in.blur(ms);
        break;
      case kClose:
        messages = in.close(ms);
        break;
      case kMenu:
        messages = in.menu(a, ms);
        break;
      default:
        break;
    }
  }
  for (const MSG& m : messages) PostInputMessageTo(m);
}

namespace platform {
// Always available in a page.
extern const BackendEntry kWebBackend{"web", "", [] { return true; }, web::StartWeb};
}  // namespace platform
