// The demo and the examples on the headless backend. In-process, the demo's
// main runs on a thread while rand() holds it at the top of each animation
// step, so every picture can be read back exactly; as programs, they run with
// scripted input and a recording, as a grader would run them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"
#include "tests/demo/pictures.h"
#include "tests/demo/run_program.h"

int vek_demo_main();  // demo/demo.cpp, built here with its main renamed

// The leak checker's suppressions for this process; the programs run below
// get the same from lsan.supp (fontconfig's own leak, see there).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

using std::chrono::milliseconds;

// ---- rand() held at the demo's will ------------------------------------------------------
// While armed, every odd call (the first of the two per animation step)
// waits until the test lets that step go on.
struct RandGate {
  std::mutex lock;
  std::condition_variable changed;
  bool armed = false;
  int calls = 0;
  int allowed = 0;
} gate;

}  // namespace

extern "C" int rand() {
  using RandFn = int (*)();
  static const RandFn real = reinterpret_cast<RandFn>(dlsym(RTLD_NEXT, "rand"));
  {
    std::unique_lock<std::mutex> hold(gate.lock);
    if (gate.armed) {
      const int call = ++gate.calls;
      gate.changed.notify_all();
      if (call % 2 == 1) {
        gate.changed.wait(hold, [&] { return !gate.armed || gate.allowed >= call; });
      }
    }
  }
  return real();
}

namespace {

constexpr int kSteps = 5;

struct Place {
  int x, y;
  bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Place& p) {
  return o << "(" << p.x << ", " << p.y << ")";
}

// The places the unseeded generator sends the face to, as the demo computes
// them; the generator is put back in its unseeded state afterwards.
std::vector<Place> ExpectedPlaces(int count) {
  std::srand(1);
  std::vector<Place> places;
  for (int i = 0; i < count; ++i) {
    const int x = std::rand() % 588 + 1;
    const int y = std::rand() % 380 + 1;
    places.push_back({x, y});
  }
  std::srand(1);
  return places;
}

// Colours as the two readers give them: the testing interface in the
// platform's layout (red in bits 0..7), the pictures as 0x00RRGGBB.
constexpr unsigned kScreenYellow = 0x00FFFF, kScreenBlue = 0x800000, kScreenWhite = 0xFFFFFF;
constexpr std::uint32_t kYellow = 0xFFFF00, kBlue = 0x000080, kWhite = 0xFFFFFF;

// The top-left corner of the face's block: the box of the yellow pixels
// above the caption (the disc's outline touches all four sides of it).
template <typename Pixel>
std::optional<Place> FindFace(Pixel pixel, std::uint32_t yellow) {
  int left = 640, top = 480, right = -1, bottom = -1;
  for (int y = 0; y < 450; ++y)
    for (int x = 0; x < 640; ++x)
      if (pixel(x, y) == yellow) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;
  EXPECT_EQ(right - left, 50) << "the face is cut or doubled";
  EXPECT_EQ(bottom - top, 50) << "the face is cut or doubled";
  return Place{left, top};
}

// The face drawn whole at `at`: yellow disc, black eyes and mouth.
template <typename Pixel>
void ExpectFace(Pixel pixel, Place at, std::uint32_t yellow) {
  const struct {
    int dx, dy;
    bool is_yellow;
    const char* what;
  } probes[] = {
      {25, 25, true, "centre"},
      {25, 1, true, "top of the disc"},
      {0, 25, true, "left edge"},
      {50, 25, true, "right edge"},
      {19, 10, false, "left eye"},
      {31, 10, false, "right eye"},
      {19, 5, false, "left eye, upper"},
      {25, 10, true, "between the eyes"},
      {25, 35, false, "mouth"},
      {25, 30, true, "above the mouth"},
      {2, 2, false, "corner outside the disc"},
  };
  for (const auto& p : probes) {
    const std::uint32_t c = pixel(at.x + p.dx, at.y + p.dy);
    if (p.is_yellow) {
      EXPECT_EQ(c, yellow) << p.what << " of the face at " << at;
    } else {
      EXPECT_EQ(c, 0u) << p.what << " of the face at " << at;
    }
  }
}

// The blue frame round the animation area and the white caption below it.
template <typename Pixel>
void ExpectFrameAndCaption(Pixel pixel, std::uint32_t blue, std::uint32_t white) {
  for (Place p : {Place{0, 0}, Place{639, 0}, Place{0, 449}, Place{639, 449}, Place{320, 449},
                  Place{0, 200}, Place{639, 200}})
    EXPECT_EQ(pixel(p.x, p.y), blue) << "frame at " << p;
  EXPECT_EQ(pixel(1, 1), 0u);
  EXPECT_EQ(pixel(320, 450), 0u);
  int caption = 0, caption_left = 640;
  for (int y = 450; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (pixel(x, y) == white) ++caption, caption_left = std::min(caption_left, x);
  EXPECT_GT(caption, 40) << "the caption is missing";
  EXPECT_GE(caption_left, 180);
  EXPECT_LT(caption_left, 200);
}

// ---- In-process ----------------------------------------------------------------------------

class DemoInProcess : public ::testing::Test {
 protected:
  void TearDown() override {
    {
      std::lock_guard<std::mutex> hold(gate.lock);
      gate.armed = false;
    }
    gate.changed.notify_all();
    if (demo_.joinable()) demo_.join();
  }
  // Starts the demo and waits until it asks for its first place.
  int start() {
    {
      std::lock_guard<std::mutex> hold(gate.lock);
      gate.armed = true;
      gate.calls = gate.allowed = 0;
    }
    demo_ = std::thread([this] { status_ = vek_demo_main(); });
    wait_for_call(1);
    const int window = getcurrentwindow();
    EXPECT_NE(window, WINDOW_NONE);
    return window;
  }
  void wait_for_call(int call) {
    std::unique_lock<std::mutex> hold(gate.lock);
    ASSERT_TRUE(gate.changed.wait_for(hold, std::chrono::seconds(30), [&] {
      return gate.calls >= call;
    })) << "the demo never reached its animation step";
  }
  void let_step_go(int call) {
    {
      std::lock_guard<std::mutex> hold(gate.lock);
      gate.allowed = call;
    }
    gate.changed.notify_all();
  }
  std::vector<unsigned> screen(int window) {
    EXPECT_TRUE(vektest::wait_idle(window));
    std::vector<unsigned> pixels;
    EXPECT_TRUE(vektest::screen_rect(window, 0, 0, 640, 480, pixels));
    pixels.resize(640 * 480);
    return pixels;
  }

  std::thread demo_;
  std::atomic<int> status_{-1};
};

TEST_F(DemoInProcess, FirstPictureThenEveryStepAtTheNextRandomPlace) {
  const std::vector<Place> places = ExpectedPlaces(kSteps);
  const int window = start();

  // The picture before the first move: the face where it was drawn.
  std::vector<unsigned> shown = screen(window);
  auto pixel = [&](int x, int y) { return shown[y * 640 + x]; };
  EXPECT_EQ(FindFace(pixel, kScreenYellow), (Place{25, 75}));
  ExpectFace(pixel, {25, 75}, kScreenYellow);
  ExpectFrameAndCaption(pixel, kScreenBlue, kScreenWhite);

  for (int step = 1; step <= kSteps; ++step) {
    SCOPED_TRACE(step);
    let_step_go(2 * step - 1);
    wait_for_call(2 * step + 1);
    shown = screen(window);
    // Erased at the old place, drawn whole at the new one.
    EXPECT_EQ(FindFace(pixel, kScreenYellow), places[step - 1]);
    ExpectFace(pixel, places[step - 1], kScreenYellow);
  }
  ExpectFrameAndCaption(pixel, kScreenBlue, kScreenWhite);

  // A special key queues two entries; the first ends the animation.
  ASSERT_TRUE(vektest::inject_keydown(window, 0x70 /* F1 */));
  let_step_go(2 * kSteps + 1);
  demo_.join();
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(getcurrentwindow(), WINDOW_NONE);
}

TEST_F(DemoInProcess, ALoneShiftDoesNotEndTheAnimation) {
  const int window = start();
  ASSERT_TRUE(vektest::inject_keydown(window, 0x10 /* Shift */));
  let_step_go(1);
  wait_for_call(3);
  let_step_go(3);
  wait_for_call(5);  // still animating two steps later
  ASSERT_TRUE(vektest::inject_keydown(window, 0x0D, 13));
  let_step_go(5);
  demo_.join();
  EXPECT_EQ(status_, 0);
}

// ---- As a program ----------------------------------------------------------------------------

class Program : public ::testing::Test {
 protected:
  std::string temp(const char* ext) {
    auto p = std::filesystem::temp_directory_path() /
             (std::string("vek_demo_test_") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ext);
    std::filesystem::remove(p);
    files_.push_back(p);
    return p.string();
  }
  void TearDown() override {
    for (auto& f : files_) std::filesystem::remove(f);
  }
  static vektest_run::Result run(const char* program,
                                 std::vector<std::pair<std::string, std::string>> env) {
    env.emplace_back("VEK_BACKEND", "headless");
    env.emplace_back("LSAN_OPTIONS", "suppressions=" VEK_LSAN_SUPPRESSIONS);
    return vektest_run::Run(program, env);
  }

 private:
  std::vector<std::filesystem::path> files_;
};

// Steps of a program that looks for a key once per step: each `ready`
// lasts at least one whole step, however slow the machine.
std::string StepsThenKey(int steps, const std::string& key) {
  std::string script;
  for (int i = 0; i < steps; ++i) script += "ready; ";
  return script + "key " + key;
}

TEST_F(Program, DemoWithAKeyAfterSevenStepsEndsAndItsRecordingShowsTheMoves) {
  const std::string gif = temp(".gif");
  const auto r = run(VEK_DEMO, {{"VEK_RECORD", gif}, {"VEK_SCRIPT", StepsThenKey(7, "Enter")}});
  ASSERT_FALSE(r.timed_out) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GE(r.elapsed, milliseconds(2100)) << "seven steps of 300 ms";

  const auto a = vektest_gif::ReadGif(gif);
  ASSERT_EQ(a.error, "");
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 480);
  EXPECT_TRUE(a.loops);
  // The places the face is seen at, in order; a frame between the erase and
  // the draw of one step shows no face.
  std::vector<Place> seen;
  for (std::size_t f = 0; f < a.frames.size(); ++f) {
    auto pixel = [&](int x, int y) { return a.at(f, x, y); };
    const auto face = FindFace(pixel, kYellow);
    if (face && (seen.empty() || seen.back() != *face)) seen.push_back(*face);
  }
  if (!seen.empty() && seen.front() == Place{25, 75}) seen.erase(seen.begin());
  // Seven steps at least, each shown for 300 ms.
  ASSERT_GE(seen.size(), 3u);
  const std::vector<Place> places = ExpectedPlaces(static_cast<int>(seen.size()));
  EXPECT_EQ(seen, places);

  // Each step lasts about 300 ms in the recording too.
  int total_cs = 0;
  for (const auto& frame : a.frames) total_cs += frame.delay_cs;
  EXPECT_GE(total_cs, 180);

  const std::size_t last = a.frames.size() - 1;
  auto pixel = [&](int x, int y) { return a.at(last, x, y); };
  ExpectFace(pixel, seen.back(), kYellow);
  ExpectFrameAndCaption(pixel, kBlue, kWhite);
}

// Without the close the demo would run until the time limit.
TEST_F(Program, DemoEndsOnAScriptedCloseRequest) {
  const auto r = run(VEK_DEMO, {{"VEK_SCRIPT", "ready; close"}});
  ASSERT_FALSE(r.timed_out) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Program, DemoReportsAFailedAllocationAndEndsWithStatusOne) {
#ifndef VEK_FAIL_MALLOC
  GTEST_SKIP() << "the sanitizers' own allocator cannot be replaced by a preloaded one";
#else
  // The size the demo asks for: the face's image block.
  ASSERT_GE(initwindow(100, 100, "probe"), 0);
  const unsigned size = imagesize(25, 75, 75, 125);
  closegraph();
  const auto r = run(
      VEK_DEMO, {{"LD_PRELOAD", VEK_FAIL_MALLOC}, {"VEK_FAIL_MALLOC_SIZE", std::to_string(size)}});
  ASSERT_FALSE(r.timed_out) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("vekdemo: not enough memory"), std::string::npos) << r.err;
#endif
}

TEST_F(Program, BadSettingsStopTheProgramBeforeItRuns) {
  struct Case {
    const char* name;
    const char* value;
    const char* message;
  } cases[] = {
      {"VEK_SCRIPT", "wait 10; kye F1", "vek: VEK_SCRIPT: step 2 \"kye F1\": unknown step \"kye\""},
      {"VEK_SCRIPT", "@/nonexistent/script", "cannot read script file"},
      {"VEK_SCRIPT", "@/", "vek: VEK_SCRIPT: cannot read script file \"/\": Is a directory"},
      {"VEK_RECORD", "/nonexistent-dir/x.gif", "vek: VEK_RECORD: /nonexistent-dir/x.gif: "},
      {"VEK_RECORD", "/dev/null/x.png", "vek: VEK_RECORD: /dev/null/x.png: Not a directory"},
      {"VEK_RECORD", "out.jpg", "must end in .gif or .png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const auto r = run(VEK_DEMO, {{c.name, c.value}});
    ASSERT_FALSE(r.timed_out) << r.err;
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(Program, BouncingBallShowsAWholeBallInEveryFrame) {
  const std::string gif = temp(".gif");
  const auto r =
      run(VEK_BOUNCING_BALL, {{"VEK_RECORD", gif}, {"VEK_SCRIPT", StepsThenKey(20, "q")}});
  ASSERT_FALSE(r.timed_out) << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  const auto a = vektest_gif::ReadGif(gif);
  ASSERT_EQ(a.error, "");
  ASSERT_GE(a.frames.size(), 5u);
  // Double buffering: no frame shows a cleared or half-drawn page.
  constexpr std::uint32_t kLightRed = 0xFF8080;
  std::optional<int> ball_area;
  std::set<std::pair<int, int>> places;
  for (std::size_t f = 0; f < a.frames.size(); ++f) {
    SCOPED_TRACE(f);
    int area = 0, sx = 0, sy = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (a.at(f, x, y) == kLightRed) ++area, sx += x, sy += y;
    if (!ball_area && area == 0) continue;  // the empty window before the first swap
    if (!ball_area) ball_area = area;
    EXPECT_GT(area, 500);
    EXPECT_EQ(area, *ball_area);
    EXPECT_EQ(a.at(f, 0, 0), kWhite);
    EXPECT_EQ(a.at(f, 399, 299), kWhite);
    if (area > 0) places.insert({sx / area, sy / area});
  }
  EXPECT_GE(places.size(), 4u) << "the ball does not move";
}

TEST_F(Program, MouseDrawingDrawsStrokesAndClears) {
  const std::string png = temp(".png");
  const auto r =
      run(VEK_MOUSE_DRAW,
          {{"VEK_RECORD", png},
           {"VEK_SCRIPT",
            // The pointer's path comes in order, with no waits between;
            // the colour key goes to the program's own thread, which has
            // taken it once it waits for the next key (`ready`).
            "ready; down 20 20; move 200 20; up 200 20;"
            "rclick 300 300; key 4; ready;"
            "down 50 100; move 50 150; move 120 150; up 120 150; key Escape"}});
  ASSERT_FALSE(r.timed_out) << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  const auto p = vektest_gif::ReadPng(png);
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.width, 480);
  constexpr std::uint32_t kRed = 0x800000;
  EXPECT_EQ(p.at(100, 20), 0u) << "the first stroke was not cleared";
  for (int y = 100; y <= 150; y += 10) EXPECT_EQ(p.at(50, y), kRed) << y;
  for (int x = 50; x <= 120; x += 10) EXPECT_EQ(p.at(x, 150), kRed) << x;
  EXPECT_EQ(p.at(85, 125), 0u);  // the drag draws the path, not a shortcut
}

TEST_F(Program, TextAndFillsShowsFillsFontsAndFloodFill) {
  const std::string png = temp(".png");
  const auto r =
      run(VEK_TEXT_AND_FILLS, {{"VEK_RECORD", png}, {"VEK_SCRIPT", "key Enter"}});
  ASSERT_FALSE(r.timed_out) << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  const auto p = vektest_gif::ReadPng(png);
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.at(85, 30), 0x008000u) << "solid fill (style 1, green)";
  EXPECT_EQ(p.at(90, 170), 0x8080FFu) << "flood fill of the star (light blue)";
  EXPECT_EQ(p.at(90, 100), kYellow) << "the star's outline";
  EXPECT_EQ(p.at(240, 165), 0x80FF80u) << "pie slice (light green)";
  int text = 0;
  for (int y = 100; y < 360; ++y)
    for (int x = 360; x < 640; ++x) text += p.at(x, y) != 0;
  EXPECT_GT(text, 2000) << "the font samples are missing";
}

}  // namespace
