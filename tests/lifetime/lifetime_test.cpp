// Windows that close never take the program down, and the last picture is
// never lost: the cases of lifetime_program.cpp, each run as a child process
// on the headless backend, many times where the fault would be a race.
// Every run must end by itself, with its expected status and without a
// sanitizer report (the same tests run under AddressSanitizer and
// ThreadSanitizer builds).
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/demo/pictures.h"
#include "tests/lifetime/child.h"

namespace {

using lifetime::Child;
using lifetime::SanitizerSpoke;

constexpr const char* kNoWindow =
    "Drawing operation was attempted when there was no current window.";
constexpr int kLimitMs = 30000;
constexpr std::uint32_t kRed = 0x800000;  // palette RED as the PNG holds it

struct Outcome {
  int status;
  std::string err;
};

Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv{LIFETIME_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> all_env{"VEK_BACKEND=headless"};
  all_env.insert(all_env.end(), env.begin(), env.end());
  Child child(argv, all_env);
  const int status = child.wait(kLimitMs);
  return {status, child.err()};
}

std::string Describe(const std::vector<std::string>& args, int run) {
  std::string d = "run " + std::to_string(run) + ":";
  for (const auto& a : args) d += " " + a;
  return d;
}

// `runs` runs of one case: each ends with `status` (never hangs), says
// `said` on stderr when given, and no sanitizer speaks.
void ExpectRuns(const std::vector<std::string>& args, int runs, int status,
                const char* said = nullptr, const std::vector<std::string>& env = {}) {
  for (int run = 0; run < runs; ++run) {
    const Outcome o = Run(args, env);
    ASSERT_NE(o.status, -1) << Describe(args, run) << ": hangs\n" << o.err;
    ASSERT_EQ(o.status, status) << Describe(args, run) << "\n" << o.err;
    ASSERT_FALSE(SanitizerSpoke(o.err)) << Describe(args, run) << "\n" << o.err;
    if (said != nullptr) {
      ASSERT_NE(o.err.find(said), std::string::npos) << Describe(args, run) << "\n" << o.err;
    }
  }
}

class Lifetime : public testing::Test {
 protected:
  std::string Path(const char* ext) {
    auto p = std::filesystem::temp_directory_path() /
             (std::string("vek_lifetime_") +
              testing::UnitTest::GetInstance()->current_test_info()->name() + ext);
    files_.push_back(p);
    std::filesystem::remove(p);
    return p.string();
  }
  void TearDown() override {
    for (auto& f : files_) std::filesystem::remove(f);
  }
  std::vector<std::filesystem::path> files_;
};

// The first row of the table: a close request while the program draws,
// with any drawing call.
TEST_F(Lifetime, CloseRequestWhileDrawingEndsWithStatusZero) {
  for (const char* mode : {"text", "pixel", "line", "bar", "image", "mixed"}) {
    ExpectRuns({"close-drawing", mode, "self"}, 5, 0);
  }
}

// The same as a user reports it: a scripted close box, with a recording on.
TEST_F(Lifetime, ScriptedCloseBoxWhileDrawingKeepsTheRecording) {
  const std::string png = Path(".png");
  ExpectRuns({"close-drawing", "mixed"}, 5, 0, nullptr,
             {"VEK_SCRIPT=wait 150; close", "VEK_RECORD=" + png});
  const vektest_gif::Png picture = vektest_gif::ReadPng(png);
  EXPECT_EQ(picture.error, "");
  EXPECT_EQ(picture.width, 200);
}

// closegraph from a mouse handler while getch waits: getch stops waiting on
// the closed window and goes on as a getch called then, with no current
// window (the message, status 0), instead of hanging or using freed memory.
TEST_F(Lifetime, ClosegraphFromAHandlerEndsAWaitingGetch) {
  ExpectRuns({"handler-closegraph"}, 10, 0, kNoWindow);
}

// The drawing thread either finishes its call on the window or meets the
// closed window as a call after the close would: the message, status 0.
TEST_F(Lifetime, ClosegraphWhileAnotherThreadDraws) {
  ExpectRuns({"closegraph-while-drawing"}, 20, 0, kNoWindow);
}

// Each call of the text thread keeps the window it looked up: opening
// other windows meanwhile (which makes them current) never splits a call
// between two windows, so the lock is never left held and closegraph
// returns.
TEST_F(Lifetime, CallsOnOneWindowWhileOthersOpen) {
  ExpectRuns({"draw-while-opening"}, 5, 0);
}

TEST_F(Lifetime, QueriesWhileWindowsOpen) {
  ExpectRuns({"query-while-opening"}, 3, 0);
}

// The recording is the visual page as it stands at the end, by every road
// out: the bar was drawn with refreshing off, so only the last picture
// shows it.
TEST_F(Lifetime, RecordingHoldsTheLastPictureHoweverTheProgramEnds) {
  for (const char* way : {"closegraph", "return", "exit", "closebox"}) {
    const std::string png = Path(".png");
    ExpectRuns({"record", way}, 1, 0, nullptr, {"VEK_RECORD=" + png});
    const vektest_gif::Png picture = vektest_gif::ReadPng(png);
    ASSERT_EQ(picture.error, "") << way;
    ASSERT_EQ(picture.width, 64) << way;
    EXPECT_EQ(picture.at(30, 20), kRed) << way;
    EXPECT_EQ(picture.at(2, 2), 0u) << way;
  }
  const std::string gif = Path(".gif");
  ExpectRuns({"record", "closegraph"}, 1, 0, nullptr, {"VEK_RECORD=" + gif});
  const vektest_gif::Animation animation = vektest_gif::ReadGif(gif);
  ASSERT_FALSE(animation.frames.empty());
  EXPECT_EQ(animation.frames.back().pixels[20 * 64 + 30], kRed);
}

// A recorded program ended by a signal, as graders end programs that never
// stop: the file is written, then the process ends as the signal ends it.
TEST_F(Lifetime, EndingSignalsFinishTheRecordingFirst) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string png = Path(".png");
    Child child({LIFETIME_PROGRAM, "record", "signal"},
                {"VEK_BACKEND=headless", "VEK_RECORD=" + png});
    std::string line;
    ASSERT_TRUE(child.read_line(line, kLimitMs));
    ASSERT_EQ(line, "ready");
    kill(child.pid(), sig);
    EXPECT_EQ(child.wait(kLimitMs), 128 + sig) << child.err();
    EXPECT_FALSE(SanitizerSpoke(child.err())) << child.err();
    const vektest_gif::Png picture = vektest_gif::ReadPng(png);
    ASSERT_EQ(picture.error, "") << "signal " << sig;
    EXPECT_EQ(picture.at(30, 20), kRed) << "signal " << sig;
  }
}

TEST_F(Lifetime, WindowsNearTheIntegerLimitsOpen) {
  ExpectRuns({"position"}, 1, 0);
}

// Threads drawing, one opening and closing windows, clicks whose handler
// draws and close requests, for a bounded time; then a close request ends
// the process. Clean under ThreadSanitizer.
TEST_F(Lifetime, Stress) {
  ExpectRuns({"stress", "1500"}, 2, 0);
}

}  // namespace
