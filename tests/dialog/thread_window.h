// A window of the window services on a thread of its own, for the dialog
// tests: it paints itself in a colour the test sets, and opens a file dialog
// on its own thread when asked, so a test can watch it paint meanwhile.
// Depends on the window services, the gdi surfaces and the dialog service.
#pragma once

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/dialog/dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/user/inspect.h"
#include "platform/user/user.h"

namespace dialogtest {

class ThreadWindow {
 public:
  static constexpr platform::UINT kAsk = platform::WM_USER + 1;
  static constexpr int kSize = 120;

  explicit ThreadWindow(const char* title = "dialog painter") {
    std::promise<platform::HWND> made;
    auto ready = made.get_future();
    thread_ = std::thread([this, title, &made] { run(title, made); });
    hwnd_ = ready.get();
  }
  ~ThreadWindow() {
    if (hwnd_ != nullptr) platform::PostMessageA(hwnd_, platform::WM_CLOSE, 0, 0);
    thread_.join();
  }
  platform::HWND hwnd() const { return hwnd_; }

  // Opens the file dialog on the window's thread; the result comes later.
  std::future<std::optional<std::string>> ask(platform::dialog::FileRequest request) {
    request_ = std::move(request);
    answer_ = std::promise<std::optional<std::string>>();
    auto future = answer_.get_future();
    platform::PostMessageA(hwnd_, kAsk, 0, 0);
    return future;
  }

  // Repaints in `rgb` (0x00RRGGBB) and tells whether the screen shows it
  // within `timeout_ms`.
  bool paints(std::uint32_t rgb, int timeout_ms = 3000) {
    colour_ = rgb;
    platform::InvalidateRect(hwnd_, nullptr, platform::FALSE);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
      std::vector<std::uint32_t> screen;
      int w = 0, h = 0;
      if (platform::ReadWindowScreen(hwnd_, screen, w, h) && w > 10 && h > 10 &&
          (screen[static_cast<std::size_t>(10) * w + 10] & 0xFFFFFF) == rgb) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

 private:
  static platform::LRESULT Proc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wp,
                                platform::LPARAM lp) {
    auto* self =
        reinterpret_cast<ThreadWindow*>(platform::GetWindowLongPtrA(hwnd, platform::GWLP_USERDATA));
    switch (message) {
      case platform::WM_PAINT: {
        platform::PAINTSTRUCT ps{};
        platform::HDC dc = platform::BeginPaint(hwnd, &ps);
        const std::uint32_t c = self != nullptr ? self->colour_.load() : 0;
        // COLORREF has red in the low byte.
        platform::HBRUSH brush =
            platform::CreateSolidBrush(((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16));
        platform::RECT all{0, 0, kSize, kSize};
        platform::FillRect(dc, &all, brush);
        platform::DeleteObject(brush);
        platform::EndPaint(hwnd, &ps);
        return 0;
      }
      case kAsk:
        if (self != nullptr) self->answer_.set_value(platform::dialog::AskFile(self->request_));
        return 0;
      case platform::WM_DESTROY:
        platform::PostQuitMessage(0);
        return 0;
      default:
        return platform::DefWindowProcA(hwnd, message, wp, lp);
    }
  }

  void run(const char* title, std::promise<platform::HWND>& made) {
    static std::once_flag registered;
    std::call_once(registered, [] {
      platform::WNDCLASSEXA wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "VekDialogTest";
      platform::RegisterClassExA(&wc);
    });
    platform::HWND hwnd = platform::CreateWindowExA(
        0, "VekDialogTest", title, platform::WS_CAPTION | platform::WS_SYSMENU, 20, 20, kSize,
        kSize, nullptr, nullptr, nullptr, nullptr);
    if (hwnd != nullptr) {
      platform::SetWindowLongPtrA(hwnd, platform::GWLP_USERDATA,
                                  reinterpret_cast<platform::LONG_PTR>(this));
      platform::ShowWindow(hwnd, platform::SW_SHOW);
    }
    made.set_value(hwnd);
    if (hwnd == nullptr) return;
    platform::MSG msg;
    while (platform::GetMessageA(&msg, nullptr, 0, 0) > 0) {
      platform::TranslateMessage(&msg);
      platform::DispatchMessageA(&msg);
    }
  }

  std::thread thread_;
  platform::HWND hwnd_ = nullptr;
  std::atomic<std::uint32_t> colour_{0};
  platform::dialog::FileRequest request_;
  std::promise<std::optional<std::string>> answer_;
};

}  // namespace dialogtest
