// Windows asked for near the integer limits of screen coordinates, under
// Xvfb: the backend's sums of position and frame wrap around as the window
// core's do (the sanitizer builds stop at an overflowing sum), and the
// outer rectangle keeps the size a window placed plainly has.
// Depends on the library, its internal window record and the test kit.
#include "tests/x11/server_environment.h"

#include <climits>

#include "graphics/winvek.h"
#include "graphics/winvek_internal.h"
#include "platform/user/user.h"

namespace {

testing::Environment* const kEnv =
    testing::AddGlobalTestEnvironment(new x11test::ServerEnvironment(false));

// The outer size of the current window, the sums wrapped.
std::pair<int, int> OuterSize() {
  platform::RECT r{};
  EXPECT_TRUE(platform::GetWindowRect(vek::VEK__GetWindowDataPtr()->hwnd, &r));
  const auto span = [](int from, int to) {
    return static_cast<int>(static_cast<unsigned>(to) - static_cast<unsigned>(from));
  };
  return {span(r.left, r.right), span(r.top, r.bottom)};
}

TEST(X11Position, AWindowNearTheIntegerLimitsKeepsItsSize) {
  for (const char* title : {"titled", ""}) {
    ASSERT_GE(initwindow(100, 80, title, 100, 100), 0);
    const std::pair<int, int> plain = OuterSize();
    closegraph();
    for (int corner : {INT_MAX - 2, INT_MIN + 1}) {
      ASSERT_GE(initwindow(100, 80, title, corner, corner), 0) << title << " at " << corner;
      EXPECT_EQ(OuterSize(), plain) << title << " at " << corner;
      closegraph();
    }
  }
}

}  // namespace
