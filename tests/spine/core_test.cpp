// The window core on the headless backend, driven with a window procedure of
// the test's own: sent messages run on the owner thread, a burst of
// invalidations costs one paint of their bounding box, TranslateMessage puts
// the character right after its key, quit ends the loop, metrics and boxes.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"
#include "platform/user/inspect.h"
#include "platform/user/user.h"

using namespace platform;

namespace {

constexpr UINT kBlock = WM_USER + 1;  // the owner waits on the event in lParam
constexpr UINT kWhoAmI = WM_USER + 2;
constexpr UINT kQuit = WM_USER + 3;
// Recorded in `seen` beside the key messages, so a test can see where a posted message lands among
// them.
constexpr UINT kMarker = WM_USER + 4;

// Owns one window and the thread that creates it and runs its message loop, while the test drives
// it from its own thread. Both threads touch `seen` and `painted`, so `lock` guards them.
struct Harness {
  HWND hwnd = nullptr;
  HANDLE thread = nullptr;
  HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::mutex lock;
  std::vector<std::pair<UINT, WPARAM>> seen;
  std::vector<RECT> painted;

  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* h = reinterpret_cast<Harness*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // The pointer is stored only after CreateWindowExA returns, so messages that arrive during
    // creation find null here and get default handling.
    if (h == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT ps{};
        // BeginPaint fills in rcPaint and marks the area as painted; without the pair the window
        // would keep asking for WM_PAINT.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        std::lock_guard<std::mutex> hold(h->lock);
        h->painted.push_back(ps.rcPaint);
        return 0;
      }
      case kBlock:
        // Holds up the whole message loop, so whatever is posted or invalidated meanwhile piles up
        // until the test sets the event.
        WaitForSingleObject(reinterpret_cast<HANDLE>(lparam), INFINITE);
        return 0;
      case kWhoAmI:
        return GetCurrentThreadId();
      case kQuit:
        PostQuitMessage(static_cast<int>(wparam));
        return 0;
      case WM_KEYDOWN:
      case WM_CHAR:
      case kMarker: {
        std::lock_guard<std::mutex> hold(h->lock);
        h->seen.emplace_back(message, wparam);
        return 0;
      }
      default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
  }

  static DWORD Run(void* argument) {
    auto* h = static_cast<Harness*>(argument);
    // With frames of 3 and a caption of 23, the client area is 106 - 6 = 100 wide and 109 - 6 - 23
    // = 80 high.
    h->hwnd = CreateWindowExA(0, "SpineCoreTest", "core", WS_CAPTION, 0, 0, 106, 109, nullptr,
                              nullptr, nullptr, nullptr);
    // Ends the thread with `ready` still unset; the constructor waits on the thread too, so it
    // fails its check instead of hanging.
    if (h->hwnd == nullptr) return 99;
    // Must come before ShowWindow, or the first paint would go to the default handling and never
    // be counted.
    SetWindowLongPtrA(h->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(h));
    ShowWindow(h->hwnd, SW_SHOWNORMAL);
    UpdateWindow(h->hwnd);
    SetEvent(h->ready);
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return static_cast<DWORD>(msg.wParam);
  }

  Harness() {
    // A class name can be registered only once per process, and each test builds its own Harness,
    // so the static runs this a single time.
    static const bool registered = [] {
      WNDCLASSEXA wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "SpineCoreTest";
      return RegisterClassExA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    // The order matters: index 1 is `ready`, so WAIT_OBJECT_0 + 1 means the window exists, while
    // WAIT_OBJECT_0 means the thread ended early.
    HANDLE first[2] = {thread, ready};
    EXPECT_EQ(WaitForMultipleObjects(2, first, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  }
  ~Harness() {
    // A test may already have ended the loop, and then the window is gone. The wait below must
    // come before the members are destroyed, because the owner thread still uses them.
    if (IsWindow(hwnd)) SendMessageA(hwnd, kQuit, 0, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(ready);
  }
  // Takes `lock`, which is not recursive, so don't call it while holding that lock.
  std::size_t paints() {
    std::lock_guard<std::mutex> hold(lock);
    return painted.size();
  }
};

TEST(WindowCore, WindowIsPaintedOnceWhenShownWithItsClientSize) {
  Harness h;
  ASSERT_TRUE(WaitWindowIdle(h.hwnd, 5000));
  EXPECT_EQ(h.paints(), 1u);
  RECT client, outer;
  GetClientRect(h.hwnd, &client);
  GetWindowRect(h.hwnd, &outer);
  EXPECT_EQ(client.right, 100);
  EXPECT_EQ(client.bottom, 80) << "outer size less two frames of 3 and a caption of 23";
  EXPECT_EQ(h.painted[0].right, 100);
  EXPECT_EQ(outer.right - outer.left, 106);
}

TEST(WindowCore, SentMessageRunsOnTheOwnerThreadAndReturnsItsResult) {
  Harness h;
  const LRESULT owner = SendMessageA(h.hwnd, kWhoAmI, 0, 0);
  EXPECT_NE(owner, 0);
  EXPECT_NE(static_cast<DWORD>(owner), GetCurrentThreadId());
  // The 5 goes through PostQuitMessage into the quit message's wParam, which Run returns as the
  // thread's exit code.
  SendMessageA(h.hwnd, kQuit, 5, 0);
  WaitForSingleObject(h.thread, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(h.thread, &code);
  EXPECT_EQ(code, 5u) << "the quit code ends the loop";
  EXPECT_FALSE(IsWindow(h.hwnd)) << "a thread's windows end with it";
  // The window object is freed with its thread: every call that other
  // threads make with a stale handle answers as for no window.
  EXPECT_EQ(SendMessageA(h.hwnd, kWhoAmI, 0, 0), 0) << "no hang on a window that is gone";
  EXPECT_FALSE(PostMessageA(h.hwnd, kMarker, 0, 0));
  EXPECT_FALSE(PostInputMessageTo(MSG{h.hwnd, WM_CHAR, 'x', 1, 0, {0, 0}, -1}));
  EXPECT_FALSE(WaitWindowIdle(h.hwnd, 10));
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  EXPECT_FALSE(ReadWindowScreen(h.hwnd, pixels, width, height));
  EXPECT_EQ(WindowPaintCount(h.hwnd), 0);
  RECT outer;
  EXPECT_FALSE(GetWindowRect(h.hwnd, &outer));
}

TEST(WindowCore, InvalidationsWhileBusyCostOnePaintOfTheirBoundingBox) {
  Harness h;
  ASSERT_TRUE(WaitWindowIdle(h.hwnd, 5000));
  const std::size_t before = h.paints();
  HANDLE release = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // Posted, not sent: a sent kBlock would wait for its reply while the owner waits for `release`,
  // which is set only further down.
  PostMessageA(h.hwnd, kBlock, 0, reinterpret_cast<LPARAM>(release));
  // The box of `a` and `b` runs from (1, 1) to (11, 21). `outside` lies beyond the 100 by 80
  // client area and must not stretch it.
  const RECT a{1, 1, 2, 2}, b{10, 20, 11, 21}, outside{500, 500, 600, 600};
  InvalidateRect(h.hwnd, &a, FALSE);
  InvalidateRect(h.hwnd, &b, FALSE);
  InvalidateRect(h.hwnd, &outside, FALSE);
  SetEvent(release);
  ASSERT_TRUE(WaitWindowIdle(h.hwnd, 5000));
  ASSERT_EQ(h.paints(), before + 1);
  const RECT got = h.painted.back();
  EXPECT_EQ(got.left, 1);
  EXPECT_EQ(got.top, 1);
  EXPECT_EQ(got.right, 11);
  EXPECT_EQ(got.bottom, 21);
  CloseHandle(release);
}

TEST(WindowCore, BurstOfInvalidationsCostsAFewPaintsNotOneEach) {
  Harness h;
  ASSERT_TRUE(WaitWindowIdle(h.hwnd, 5000));
  const std::size_t before = h.paints();
  for (int i = 0; i < 10000; ++i) {
    // The remainders keep each one-pixel square inside the client area; the last, i = 9999, is at
    // (99, 79).
    const RECT r{i % 100, i % 80, i % 100 + 1, i % 80 + 1};
    InvalidateRect(h.hwnd, &r, FALSE);
  }
  ASSERT_TRUE(WaitWindowIdle(h.hwnd, 5000));
  // The owner is not held up here, so the number of paints depends on timing and only bounds can
  // be checked.
  EXPECT_GE(h.paints(), before + 1);
  EXPECT_LT(h.paints() - before, 1000u);
}

TEST(WindowCore, CharacterFollowsItsKeyBeforeLaterMessages) {
  Harness h;
  // The last field is the character the key produces, -1 for none, so only the first key is
  // followed by a WM_CHAR.
  MSG key{h.hwnd, WM_KEYDOWN, 0x58, 1, 0, {0, 0}, 'x'};
  MSG shift{h.hwnd, WM_KEYDOWN, VK_SHIFT, 1, 0, {0, 0}, -1};
  ASSERT_TRUE(PostInputMessageTo(key));
  ASSERT_TRUE(PostInputMessageTo(shift));
  ASSERT_TRUE(PostMessageA(h.hwnd, kMarker, 0, 0));
  ASSERT_TRUE(WaitWindowIdle(h.hwnd, 5000));
  std::lock_guard<std::mutex> hold(h.lock);
  const std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_KEYDOWN, 0x58}, {WM_CHAR, 'x'}, {WM_KEYDOWN, VK_SHIFT}, {kMarker, 0}};
  EXPECT_EQ(h.seen, expected);
}

TEST(WindowCore, HeadlessMetricsAndMessageBox) {
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
  EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(SM_CYDLGFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "it broke", "Error", MB_ICONERROR), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: it broke\n");
}

TEST(WindowCore, UnknownClassFailsWithItsError) {
  // Clears any earlier error, so the code checked below must come from this call.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

}  // namespace
