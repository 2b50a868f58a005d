// Scaled windows under Xvfb (no window manager), each in a probe process of
// its own since the scale is chosen once per process: the screen shows each
// page pixel as an N by N block of its exact colour while the program keeps
// its own size, pixels and read-back; clicks and the wheel reach it divided
// by N; the scale comes from Xft.dpi unless VEK_SCALE names a valid one.
// Depends on the test kit, the scale probe and xdotool.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "platform/user/frame_metrics.h"
#include "tests/x11/scale_pattern.h"
#include "tests/x11/server_environment.h"
#include "tests/x11/testkit.h"

// After the test kit: Xlib's macros would break Google Test's.
#include <X11/Xatom.h>

using namespace x11test;

namespace {

testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new ServerEnvironment(false));

// A running scale probe: its window, what it reported, and what it wrote on
// stderr before it was ready.
struct Probe {
  std::unique_ptr<Child> child;
  std::vector<std::string> complaints;
  int width = 0, height = 0, max_width = 0, same = 0;
  Window win = 0;
  int x = 0, y = 0, shown_w = 0, shown_h = 0;

  // `scale` is VEK_SCALE's value; empty: not set.
  explicit Probe(Observer& o, const std::string& scale) {
    child = std::make_unique<Child>(
        std::vector<std::string>{"sh", "-c", "exec \"$0\" scale 2>&1", HelperPath("x11_probe")},
        std::vector<std::string>{"VEK_SCALE=" + scale});
    std::string line;
    while (child->read_line(line, 10000)) {
      if (line.rfind("ready ", 0) == 0) {
        std::istringstream(line.substr(6)) >> width >> height >> max_width >> same;
        win = o.find_of("Probe scale", child->pid());
        if (win) o.geometry(win, &x, &y, &shown_w, &shown_h);
        return;
      }
      complaints.push_back(line);
    }
  }
  // The screen's scale: how much wider than the page the window is shown.
  int scale() const { return width > 0 ? shown_w / width : 0; }
  // Killed, not asked to quit: a key sent to a window that closes on it
  // can reach the next probe's window instead.
  ~Probe() { child->kill_now(); }
};

TEST(X11Scale, ScreenShowsEachPagePixelAsABlockAndTheProgramKeepsItsSize) {
  const platform::FrameMetrics fm = platform::kDefaultFrame;
  for (int n : {2, 3}) {
    Observer o(ProcessServer().display());
    Probe p(o, std::to_string(n));
    ASSERT_NE(p.win, 0u) << "scale " << n;
    // The program sees its own size, a screen n times smaller, and its own
    // pixels when it reads the screen back.
    EXPECT_EQ(p.width, kScaleW);
    EXPECT_EQ(p.height, kScaleH);
    EXPECT_EQ(p.max_width, 1024 / n - 2 * fm.frame_x) << "scale " << n;
    EXPECT_EQ(p.same, 1) << "scale " << n;
    // The window: n times the size, at n times the place.
    EXPECT_EQ(p.shown_w, n * kScaleW);
    EXPECT_EQ(p.shown_h, n * kScaleH);
    EXPECT_EQ(p.x, n * (30 + fm.frame_x));
    EXPECT_EQ(p.y, n * (40 + fm.caption + fm.frame_y));
    // Exact colours, block for block: no smoothing, nothing shifted.
    std::vector<std::uint32_t> shot;
    std::size_t wrong = 0;
    Eventually([&] {
      shot = o.grab(p.win, 0, 0, p.shown_w, p.shown_h);
      wrong = 0;
      for (int y = 0; y < p.shown_h; ++y) {
        for (int x = 0; x < p.shown_w; ++x) {
          wrong += shot[static_cast<std::size_t>(y) * p.shown_w + x] != ScalePattern(x / n, y / n);
        }
      }
      return wrong == 0;
    });
    EXPECT_EQ(wrong, 0u) << "scale " << n << ": screen pixels not their page pixel's colour";
  }
}

TEST(X11Scale, ClicksAndTheWheelReachTheProgramDivided) {
  constexpr int n = 3;
  Observer o(ProcessServer().display());
  Probe p(o, std::to_string(n));
  ASSERT_NE(p.win, 0u);
  ASSERT_EQ(p.scale(), n);
  struct Case {
    int screen_x, screen_y;  // in the window
    int x, y;                // what the program sees
  };
  // The first, a middle and the last screen pixel of page pixels: any
  // rounding other than down shows at one of them.
  for (const Case& c : {Case{0, 0, 0, 0}, Case{n * 5 + 2, n * 7 + 1, 5, 7},
                        Case{n * kScaleW - 1, n * kScaleH - 1, kScaleW - 1, kScaleH - 1}}) {
    ASSERT_EQ(Xdo({"mousemove", "--window", Id(p.win), std::to_string(c.screen_x),
                   std::to_string(c.screen_y), "click", "1"}),
              0);
    std::string line;
    ASSERT_TRUE(p.child->read_line(line, 5000));
    EXPECT_EQ(line, "down " + std::to_string(c.x) + " " + std::to_string(c.y))
        << "at " << c.screen_x << ", " << c.screen_y;
  }
  // The wheel reports screen coordinates: those of the program's screen.
  ASSERT_EQ(Xdo({"mousemove", "--window", Id(p.win), "7", "8", "click", "4"}), 0);
  std::string line;
  ASSERT_TRUE(p.child->read_line(line, 5000));
  EXPECT_EQ(line, "wheel " + std::to_string((p.x + 7) / n) + " " + std::to_string((p.y + 8) / n));
}

// Sets the server's resources (RESOURCE_MANAGER, what xrdb writes) while alive.
class Resources {
 public:
  Resources(Observer& o, const std::string& text) : o_(o) {
    XChangeProperty(o.dpy(), DefaultRootWindow(o.dpy()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    o.sync();
  }
  ~Resources() {
    XDeleteProperty(o_.dpy(), DefaultRootWindow(o_.dpy()), XA_RESOURCE_MANAGER);
    o_.sync();
  }

 private:
  Observer& o_;
};

TEST(X11Scale, XftDpiChoosesTheScaleUnlessVekScaleNamesAValidOne) {
  struct Case {
    const char* resources;
    const char* setting;
    int scale;
    bool complaint;
  };
  const Case cases[] = {
      {"Xft.dpi:\t192\n", "", 2, false}, {"Xft.antialias: 1\nXft.dpi: 288\n", "", 3, false},
      {"Xft.dpi: 96\n", "", 1, false},   {"Xft.dpi: 192\n", "1", 1, false},
      {"Xft.dpi: 192\n", "5", 2, true},  {"Xft.dpi: 192\n", "abc", 2, true},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.resources) + " VEK_SCALE=" + c.setting;
    Observer o(ProcessServer().display());
    Resources set(o, c.resources);
    Probe p(o, c.setting);
    ASSERT_NE(p.win, 0u) << what;
    EXPECT_EQ(p.scale(), c.scale) << what;
    EXPECT_EQ(p.width, kScaleW) << what;
    if (c.complaint) {
      ASSERT_EQ(p.complaints.size(), 1u) << what;
      EXPECT_EQ(p.complaints[0], "vek: VEK_SCALE=" + std::string(c.setting) +
                                     " is not a whole number from 1 to 4; choosing as without it");
    } else {
      EXPECT_TRUE(p.complaints.empty()) << what << ": " << p.complaints[0];
    }
  }
}

}  // namespace
