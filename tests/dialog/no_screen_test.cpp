// A backend with no screen coordinates and no dialogs of its own, installed
// before the library's first use: windows stand at the origin whatever
// position was asked for, the cursor is read relative to that origin, and
// the picture and print dialogs take scripted answers (or are cancelled
// with one line) instead of waiting for a dialog nobody can show.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/windows.h"
#include "graphics/winvek.h"
#include "graphics/winvek_internal.h"
#include "graphics/winvek_testing.h"
#include "platform/build_config.h"
#include "platform/user/backend.h"

namespace {

constexpr int kFrame = 3, kCaption = 20;

// Pixels in memory, and a position the core must not believe.
class BareWindow : public platform::NativeWindow {
 public:
  BareWindow(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w) * h) {}
  void show() override {}
  platform::PixelView begin_paint() override {
    return platform::PixelView{pixels_.data(), w_, h_, static_cast<std::ptrdiff_t>(w_) * 4};
  }
  void end_paint(const platform::RECT&) override {}
  platform::RECT outer_rect() override { return platform::RECT{-5000, 777, -4000, 900}; }

 private:
  int w_, h_;
  std::vector<std::uint32_t> pixels_;
};

class BareLink : public platform::SleepingThreadLink {
 public:
  std::unique_ptr<platform::NativeWindow> create_window(
      const platform::NativeWindowRequest& r) override {
    return std::make_unique<BareWindow>(std::max(1, r.client_width), std::max(1, r.client_height));
  }
};

// Declares nothing: every flag of BackendCaps is false.
class BareBackend : public platform::Backend {
 public:
  const char* name() const override { return "bare"; }
  platform::BackendCaps capabilities() const override { return {}; }
  std::unique_ptr<platform::ThreadLink> connect() override { return std::make_unique<BareLink>(); }
  int metric(int index) override {
    switch (index) {
      case platform::SM_CXDLGFRAME:
      case platform::SM_CYDLGFRAME:
        return kFrame;
      case platform::SM_CYCAPTION:
        return kCaption;
      default:
        return 0;
    }
  }
};

std::string TempDir() {
  char dir[] = "/tmp/vek_noscreen_XXXXXX";
  return ::mkdtemp(dir) != nullptr ? dir : "";
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

TEST(NoScreen, WindowsStandAtTheOriginAndDialogsTakeScriptedAnswers) {
  ASSERT_TRUE(platform::UseBackend(std::make_unique<BareBackend>()));
  ASSERT_FALSE(platform::UseBackend(std::make_unique<BareBackend>())) << "chosen twice";
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());

  // The position asked for is accepted and ignored; the size is the client
  // area with the frame and caption the metrics give.
  const int window = initwindow(200, 150, "no screen", 100, 100);
  ASSERT_GE(window, 0);
  platform::RECT outer{};
  ASSERT_TRUE(platform::GetWindowRect(vek::VEK__GetWindowDataPtr()->hwnd, &outer));
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  EXPECT_EQ(outer.right - outer.left, 200 + 2 * kFrame);
  EXPECT_EQ(outer.bottom - outer.top, 150 + kCaption + 2 * kFrame);

  // The cursor relative to the same origin: frame, caption, client point.
  ASSERT_TRUE(vektest::inject_mouse(window, platform::WM_MOUSEMOVE, 5, 7));
  ASSERT_TRUE(vektest::wait_idle(window));
  POINT cursor{};
  ASSERT_TRUE(GetCursorPos(&cursor));
  EXPECT_EQ(cursor.x, kFrame + 5);
  EXPECT_EQ(cursor.y, kFrame + kCaption + 7);

  // The save and open dialogs take the queued answers.
  setfillstyle(SOLID_FILL, RED);
  bar(0, 0, 40, 40);
  const std::string saved = dir + "/saved.bmp";
  vektest::answer_dialog(saved.c_str());
  writeimagefile(nullptr, 0, 0, 39, 39);
  ASSERT_TRUE(Exists(saved));
  cleardevice();
  vektest::answer_dialog(saved.c_str());
  readimagefile(nullptr, 10, 10, 49, 49);
  EXPECT_EQ(getpixel(20, 20), RED);

  // With no answer waiting, each is cancelled with one line; printing
  // either asks the same way or says that this build has none.
  struct Case {
    const char* what;
    void (*call)();
    std::string line;
  };
  const Case cases[] = {
      {"readimagefile", [] { readimagefile(nullptr, 0, 0, 9, 9); },
       "vek: no answer is waiting for the \"Open\" dialog (no screen); it is cancelled\n"},
      {"writeimagefile", [] { writeimagefile(nullptr, 0, 0, 9, 9); },
       "vek: no answer is waiting for the \"Save As\" dialog (no screen); it is cancelled\n"},
      {"printimage", [] { printimage(); },
       VEK_HAVE_PRINT
           ? "vek: no answer is waiting for the print dialog (no screen); it is cancelled\n"
           : "Error: printing is not available in this build\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    c.call();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.what;
  }

  // The window menu's print entry, on the window's own thread.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(vektest::inject_syscommand(window, 1));
  ASSERT_TRUE(vektest::wait_idle(window));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), cases[2].line);

  closegraph();
  std::remove(saved.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
