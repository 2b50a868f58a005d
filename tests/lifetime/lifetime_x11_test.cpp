// The close box on X11: a program that draws without pause, under Xvfb with
// a window manager, has its window's close box clicked (xdotool); with the
// close flag set the process must end with status 0, many times in a row.
// Depends on the X11 test kit, xdotool and lifetime_program.
#include "tests/x11/server_environment.h"

#include <string>

#include "tests/x11/testkit.h"

using namespace x11test;

namespace {

testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new ServerEnvironment(true));

TEST(LifetimeX11, ClickingTheCloseBoxWhileDrawingEndsTheProgramWithStatusZero) {
  for (int run = 0; run < 4; ++run) {
    Child program({LIFETIME_PROGRAM, "close-drawing", "mixed"});
    std::string line;
    ASSERT_TRUE(program.read_line(line, kLongWaitMs)) << "run " << run;
    ASSERT_EQ(line, "ready");
    Observer o(ProcessServer().display());
    const Window w = o.find_of("Lifetime close", program.pid());
    ASSERT_NE(w, 0u);
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<long> frame;  // left, right, top, bottom
    ASSERT_TRUE(Eventually([&] {
      frame = o.cardinals(w, "_NET_FRAME_EXTENTS");
      return frame.size() == 4 && o.geometry(w, &x, &y, &width, &height);
    }));
    // The close box is the last button of the title bar, at its right end.
    const int box_x = x + width + static_cast<int>(frame[1]) - 10;
    const int box_y = y - static_cast<int>(frame[2]) / 2;
    ASSERT_EQ(Xdo({"mousemove", std::to_string(box_x), std::to_string(box_y), "click", "1"}), 0)
        << box_x << "," << box_y;
    EXPECT_EQ(program.wait(kLongWaitMs), 0) << "run " << run;
  }
}

}  // namespace
