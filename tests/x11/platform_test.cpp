// The X11 backend seen by a window procedure of our own, under Xvfb with no
// window manager: the window menu opened from the keyboard and worked with
// keys and the mouse sends WM_SYSCOMMAND with its entries' ids; a window
// manager's close request arrives as WM_CLOSE.
// Depends on the window services (platform/user), the test kit and xdotool.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/inspect.h"
#include "platform/user/user.h"
#include "tests/x11/server_environment.h"
#include "tests/x11/testkit.h"

using namespace platform;
using namespace x11test;

namespace {

testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new ServerEnvironment(false));

constexpr UINT kQuitRequest = WM_USER + 1;

struct Seen {
  UINT message;
  WPARAM wparam;
};
std::mutex g_lock;
std::vector<Seen> g_seen;

std::vector<Seen> SeenOf(UINT message) {
  std::lock_guard<std::mutex> hold(g_lock);
  std::vector<Seen> out;
  for (const Seen& s : g_seen) {
    if (s.message == message) out.push_back(s);
  }
  return out;
}
void Forget() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_seen.clear();
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SYSCOMMAND:
    case WM_CLOSE: {
      std::lock_guard<std::mutex> hold(g_lock);
      g_seen.push_back({message, wparam});
      return 0;  // a close request is only noted
    }
    case kQuitRequest:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// A titled window with the library's four window-menu entries, run by a
// thread of its own until the test ends.
class MenuWindow {
 public:
  explicit MenuWindow(const char* title) {
    static const bool registered = [] {
      WNDCLASSEXA wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = RecordingProc;
      wc.lpszClassName = "X11TestWindow";
      return RegisterClassExA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    thread_ = std::thread([this, title] {
      HWND hwnd = CreateWindowExA(0, "X11TestWindow", title, WS_CAPTION | WS_SYSMENU, 120, 120, 240,
                                  160, nullptr, nullptr, nullptr, nullptr);
      if (hwnd) {
        HMENU menu = GetSystemMenu(hwnd, FALSE);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, 4, "Save image as...");
        AppendMenuA(menu, MF_STRING, 1, "Print 2\" wide...");
        AppendMenuA(menu, MF_STRING, 2, "Print 4.5\" wide...");
        AppendMenuA(menu, MF_STRING, 3, "Print 7\" wide...");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
      }
      {
        std::lock_guard<std::mutex> hold(lock_);
        hwnd_ = hwnd;
        ready_ = true;
      }
      ready_changed_.notify_all();
      MSG msg;
      while (hwnd && GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    });
    std::unique_lock<std::mutex> hold(lock_);
    ready_changed_.wait(hold, [&] { return ready_; });
  }
  ~MenuWindow() {
    if (hwnd_) PostMessageA(hwnd_, kQuitRequest, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable ready_changed_;
  bool ready_ = false;
  HWND hwnd_ = nullptr;
};

TEST(X11WindowMenu, OpensFromTheKeyboardAndSendsTheChosenId) {
  MenuWindow win("Menu keys test");
  ASSERT_NE(win.hwnd(), nullptr);
  Observer o(ProcessServer().display());
  ::Window w = o.find("Menu keys test");
  ASSERT_NE(w, 0u);
  struct Case {
    const char* opener;
    std::vector<std::string> keys;
    int id;  // 0: nothing chosen
  };
  // The first entry ("Save image as...", id 4) is selected when it opens;
  // the ids of the others are 1, 2, 3; separators are skipped and the
  // selection wraps around.
  const Case cases[] = {
      {"Menu", {"Return"}, 4},
      {"shift+F10", {"Down", "Return"}, 1},
      {"alt+space", {"Down", "Down", "KP_Enter"}, 2},
      {"Menu", {"Up", "Return"}, 3},
      {"Menu", {"End", "Up", "Up", "Up", "Up", "Return"}, 3},
      {"Menu", {"Down", "Escape"}, 0},
  };
  for (const Case& c : cases) {
    Forget();
    ASSERT_EQ(Xdo({"windowfocus", "--sync", Id(w)}), 0);
    ASSERT_EQ(Xdo({"key", c.opener}), 0);
    ::Window popup = o.popup();
    ASSERT_NE(popup, 0u) << c.opener;
    std::vector<std::string> args{"key"};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    ASSERT_EQ(Xdo(args), 0);
    EXPECT_TRUE(Eventually([&] { return !o.viewable(popup); })) << c.opener;
    if (c.id) {
      ASSERT_TRUE(Eventually([] { return !SeenOf(WM_SYSCOMMAND).empty(); })) << c.opener;
      auto seen = SeenOf(WM_SYSCOMMAND);
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].wparam, static_cast<WPARAM>(c.id)) << c.opener;
    } else {
      // Once the window thread has nothing left to do, a command would have
      // been dispatched.
      ASSERT_TRUE(WaitWindowIdle(win.hwnd(), 5000));
      EXPECT_TRUE(SeenOf(WM_SYSCOMMAND).empty());
    }
  }
}

TEST(X11WindowMenu, WorksWithTheMouse) {
  MenuWindow win("Menu mouse test");
  Observer o(ProcessServer().display());
  ::Window w = o.find("Menu mouse test");
  ASSERT_NE(w, 0u);

  // A click on an entry chooses it. The menu is two separators of 8
  // pixels and four entries of equal height inside a 2-pixel border.
  ASSERT_EQ(Xdo({"windowfocus", "--sync", Id(w)}), 0);
  ASSERT_EQ(Xdo({"key", "Menu"}), 0);
  ::Window popup = o.popup();
  ASSERT_NE(popup, 0u);
  int px, py, pw, ph;
  ASSERT_TRUE(o.geometry(popup, &px, &py, &pw, &ph));
  const int entry = (ph - 2 * 2 - 2 * 8) / 4;
  const int third = 2 + 8 + 2 * entry + entry / 2;  // "Print 4.5" wide...", id 2
  ASSERT_EQ(
      Xdo({"mousemove", std::to_string(px + pw / 2), std::to_string(py + third), "click", "1"}), 0);
  ASSERT_TRUE(Eventually([] { return !SeenOf(WM_SYSCOMMAND).empty(); }));
  EXPECT_EQ(SeenOf(WM_SYSCOMMAND)[0].wparam, 2u);
  EXPECT_TRUE(Eventually([&] { return !o.viewable(popup); }));

  // A click outside closes it and chooses nothing.
  Forget();
  ASSERT_EQ(Xdo({"key", "Menu"}), 0);
  popup = o.popup();
  ASSERT_NE(popup, 0u);
  ASSERT_EQ(Xdo({"mousemove", "900", "700", "click", "1"}), 0);
  EXPECT_TRUE(Eventually([&] { return !o.viewable(popup); }));
  ASSERT_TRUE(WaitWindowIdle(win.hwnd(), 5000));
  EXPECT_TRUE(SeenOf(WM_SYSCOMMAND).empty());
}

TEST(X11Window, CloseRequestArrivesAsWmClose) {
  MenuWindow win("Close request test");
  Observer o(ProcessServer().display());
  ::Window w = o.find("Close request test");
  ASSERT_NE(w, 0u);
  Forget();
  ASSERT_EQ(RunCommand({HelperPath("sendclose"), Id(w)}), 0);
  EXPECT_TRUE(Eventually([] { return SeenOf(WM_CLOSE).size() == 1; }));
  EXPECT_TRUE(o.viewable(w));  // noted, not acted upon, by this window procedure
}

}  // namespace
