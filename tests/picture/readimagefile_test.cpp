// readimagefile through the public interface on the headless backend: the
// stretch into the rectangle, upright; the whole-window refresh only when
// the active page is shown; the page's clip; files that draw nothing; the
// memory failure's message; the dialog's cancel; no current window.
// Depends on the public and testing headers and GoogleTest.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

std::string data(const char* name) {
  return std::string(VEK_PICTURE_DATA "/") + name;
}

// A 2 x 2 picture: red, green on top; blue, white below.
const std::string kQuad = data("quad.png");

class ReadImageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = initwindow(kWidth, kHeight, "pictures", 0, 0, false, false);
    ASSERT_GE(window_, 0);
  }
  void TearDown() override { closegraph(WINDOW_ALL); }

  // Active page pixels as RGB values (red in the low byte).
  static unsigned rgb(int x, int y) {
    return static_cast<unsigned>(converttorgb(getpixel(x, y))) & 0xFFFFFF;
  }
  // Whether the active page is black everywhere (palette index 0).
  static bool page_untouched() {
    for (int y = 0; y < kHeight; y += 3) {
      for (int x = 0; x < kWidth; x += 3) {
        if (getpixel(x, y) != BLACK) return false;
      }
    }
    return true;
  }

  int window_ = -1;
};

constexpr unsigned kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

TEST_F(ReadImageFile, StretchesIntoTheRectangleUpright) {
  readimagefile(kQuad.c_str(), 0, 0, 99, 49);
  EXPECT_EQ(rgb(0, 0), kRed);
  EXPECT_EQ(rgb(49, 24), kRed);
  EXPECT_EQ(rgb(50, 0), kGreen);
  EXPECT_EQ(rgb(99, 24), kGreen);
  EXPECT_EQ(rgb(0, 25), kBlue);
  EXPECT_EQ(rgb(99, 49), kWhite);
  // 100 x 50 exactly.
  EXPECT_EQ(getpixel(100, 0), BLACK);
  EXPECT_EQ(getpixel(0, 50), BLACK);
}

// The rectangle spans |right - left| + 1 by |bottom - top| + 1 from (left,
// top), whatever the order of the corners.
TEST_F(ReadImageFile, CornersGivenInReverseKeepTheTopLeftCorner) {
  readimagefile(kQuad.c_str(), 20, 10, 11, 7);  // 10 x 4 from (20, 10)
  EXPECT_EQ(rgb(20, 10), kRed);
  EXPECT_EQ(rgb(29, 13), kWhite);
  EXPECT_EQ(getpixel(30, 10), BLACK);
  EXPECT_EQ(getpixel(19, 10), BLACK);
}

TEST_F(ReadImageFile, DrawsInViewportCoordinatesUnderTheClip) {
  setviewport(100, 100, 149, 129, 1);
  readimagefile(kQuad.c_str(), -10, -10, 89, 39);  // 100 x 50 from (90, 90) on the page
  setviewport(0, 0, kWidth - 1, kHeight - 1, 0);
  EXPECT_EQ(getpixel(99, 100), BLACK);
  EXPECT_EQ(getpixel(100, 99), BLACK);
  EXPECT_EQ(rgb(100, 100), kRed);
  EXPECT_EQ(rgb(140, 100), kGreen);
  EXPECT_EQ(rgb(100, 128), kBlue);  // the lower half begins at row 115
  EXPECT_EQ(rgb(148, 128), kWhite);
  // The viewport's clip leaves out its right column and bottom row.
  EXPECT_EQ(getpixel(149, 100), BLACK);
  EXPECT_EQ(getpixel(100, 129), BLACK);
}

TEST_F(ReadImageFile, RefreshesTheWindowWhenTheActivePageIsShown) {
  ASSERT_TRUE(vektest::wait_idle(window_));
  // Refreshing off is not consulted by this whole-window refresh.
  setrefreshingvek(false);
  readimagefile(kQuad.c_str(), 0, 0, 99, 49);
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::screen_pixel(window_, 0, 0), kRed);
  EXPECT_EQ(vektest::screen_pixel(window_, 99, 49), kWhite);
}

TEST_F(ReadImageFile, NoRefreshWhenTheActivePageIsHidden) {
  ASSERT_TRUE(vektest::wait_idle(window_));
  const long paints = vektest::paint_count(window_);
  setactivepage(1);
  readimagefile(kQuad.c_str(), 0, 0, 99, 49);
  EXPECT_EQ(rgb(0, 0), kRed);
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::paint_count(window_), paints);
  EXPECT_EQ(vektest::screen_pixel(window_, 0, 0), 0u);
}

// Metafiles go to the metafile player through the same picture service:
// the samples of the player's own tests draw something inside the
// rectangle and nothing outside it.
TEST_F(ReadImageFile, MetafilesArePlayedIntoTheRectangle) {
  for (const char* name : {"shapes.wmf", "shapes.emf"}) {
    cleardevice();
    readimagefile((std::string(VEK_METAFILE_DATA "/") + name).c_str(), 10, 10, 109, 89);
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; y += 2) {
      for (int x = 0; x < kWidth; x += 2) {
        const bool in = x >= 10 && x <= 109 && y >= 10 && y <= 89;
        (in ? inside : outside) += getpixel(x, y) != BLACK;
      }
    }
    EXPECT_GT(inside, 0) << name;
    EXPECT_EQ(outside, 0) << name;
  }
}

TEST_F(ReadImageFile, FilesThatDrawNothing) {
  char folder[] = "/tmp/vek-pictures-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string empty = std::string(folder) + "/empty.png";
  const std::string text = std::string(folder) + "/notes.jpg";  // not a JPEG whatever its name
  std::fclose(std::fopen(empty.c_str(), "wb"));
  FILE* f = std::fopen(text.c_str(), "wb");
  std::fputs("not a picture\n", f);
  std::fclose(f);
  const std::string fifo = std::string(folder) + "/pipe.gif";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  ::testing::internal::CaptureStderr();
  for (const std::string& name :
       {std::string(folder) + "/missing.bmp", std::string(folder), empty, text, fifo}) {
    readimagefile(name.c_str(), 0, 0, kWidth - 1, kHeight - 1);
    EXPECT_TRUE(page_untouched()) << name;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  unlink(empty.c_str()), unlink(text.c_str()), unlink(fifo.c_str()), rmdir(folder);
}

TEST_F(ReadImageFile, AFileTooLargeToHoldSaysSo) {
  char name[] = "/tmp/vek-huge-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // Sparse: takes no space on the disk.
  ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
  close(fd);
  ::testing::internal::CaptureStderr();
  readimagefile(name, 0, 0, 99, 49);
  const std::string said = ::testing::internal::GetCapturedStderr();
  unlink(name);
  EXPECT_NE(said.find("Insufficient memory to read image"), std::string::npos) << said;
  EXPECT_TRUE(page_untouched());
}

TEST_F(ReadImageFile, WithNoNameTheDialogsAnswerIsDrawn) {
  vektest::answer_dialog(kQuad.c_str());
  readimagefile(nullptr, 0, 0, 99, 49);
  EXPECT_EQ(rgb(0, 0), kRed);
  EXPECT_EQ(rgb(99, 49), kWhite);
  EXPECT_EQ(vektest::dialog_answers_waiting(), 0);
}

TEST_F(ReadImageFile, ACancelledDialogDrawsNothing) {
  vektest::cancel_dialog();
  readimagefile(nullptr, 0, 0, 99, 49);
  EXPECT_TRUE(page_untouched());
}

TEST_F(ReadImageFile, ADialogWithNoAnswerWaitingIsCancelled) {
  ASSERT_TRUE(vektest::wait_idle(window_));
  const long paints = vektest::paint_count(window_);
  ::testing::internal::CaptureStderr();
  readimagefile(nullptr, 0, 0, 99, 49);  // headless, with no answer waiting
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(page_untouched());
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::paint_count(window_), paints);
}

TEST(ReadImageFileDeathTest, NoCurrentWindowEndsTheProgram) {
  EXPECT_EXIT(readimagefile(kQuad.c_str(), 0, 0, 99, 49), ::testing::ExitedWithCode(0),
              "no current window");
}

}  // namespace
