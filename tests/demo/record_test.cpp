// Recording a window's pictures: GIF pacing and delays, exact colours and the
// fallback palette, PNG output, and the failures a user can cause.
#include "platform/user/headless/record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/demo/pictures.h"

namespace ph = platform::headless;
using std::chrono::milliseconds;

namespace {

struct Picture {
  int width, height;
  std::vector<std::uint32_t> pixels;
  Picture(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(w * h, fill) {}
  ph::PixelView view() const { return {pixels.data(), width, height, width * 4}; }
  Picture& box(int x, int y, int w, int h, std::uint32_t c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) pixels[j * width + i] = c;
    return *this;
  }
};

class RecordTest : public ::testing::Test {
 protected:
  std::string path(const char* name) {
    auto p = std::filesystem::temp_directory_path() /
             (std::string("vek_record_") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + name);
    files_.push_back(p);
    return p.string();
  }
  void TearDown() override {
    for (auto& f : files_) std::filesystem::remove(f);
  }
  const ph::RecordClock::time_point t0 = ph::RecordClock::now();
  ph::RecordClock::time_point at(int ms) const { return t0 + milliseconds(ms); }

 private:
  std::vector<std::filesystem::path> files_;
};

TEST_F(RecordTest, GifKeepsRealDelaysAndShowsTheLastPictureOfABurst) {
  const std::string file = path(".gif");
  std::string error;
  auto rec = ph::OpenRecording(file, 30, &error);
  ASSERT_TRUE(rec) << error;
  const Picture black(40, 30);
  Picture a = black, b = black, c = black;
  a.box(1, 1, 5, 5, 0xFFFF00);
  b.box(10, 10, 5, 5, 0xFFFF00);  // replaces a before a's slot comes
  c = b;
  c.box(20, 20, 4, 4, 0x0000AA);
  rec->add_frame(black.view(), at(0));
  rec->add_frame(a.view(), at(10));
  rec->add_frame(b.view(), at(20));
  rec->add_frame(b.view(), at(300));  // the same picture again: no frame of its own
  rec->add_frame(c.view(), at(500));
  ASSERT_TRUE(rec->finish(at(1000), &error)) << error;

  const auto gif = vektest_gif::ReadGif(file);
  ASSERT_EQ(gif.error, "");
  EXPECT_TRUE(gif.loops);
  EXPECT_EQ(gif.width, 40);
  EXPECT_EQ(gif.height, 30);
  ASSERT_EQ(gif.frames.size(), 3u);
  // b waits for the first slot the 30 a second rate allows (33 ms).
  EXPECT_EQ(gif.frames[0].delay_cs, 3);
  EXPECT_EQ(gif.frames[1].delay_cs, 47);
  EXPECT_EQ(gif.frames[2].delay_cs, 50);
  EXPECT_EQ(gif.frames[0].pixels, black.pixels);
  EXPECT_EQ(gif.frames[1].pixels, b.pixels);
  EXPECT_EQ(gif.frames[2].pixels, c.pixels);
}

TEST_F(RecordTest, GifFrameRateIsCapped) {
  const std::string file = path(".gif");
  std::string error;
  auto rec = ph::OpenRecording(file, 10, &error);
  ASSERT_TRUE(rec) << error;
  // 100 different pictures in one second at 10 frames a second at most.
  for (int i = 0; i < 100; ++i) {
    Picture p(16, 16);
    p.box(i % 16, i / 16 % 16, 1, 1, 0xFFFFFF);
    rec->add_frame(p.view(), at(i * 10));
  }
  ASSERT_TRUE(rec->finish(at(1500), &error)) << error;
  const auto gif = vektest_gif::ReadGif(file);
  ASSERT_EQ(gif.error, "");
  EXPECT_LE(gif.frames.size(), 11u);
  EXPECT_GE(gif.frames.size(), 9u);
  int total = 0;
  for (const auto& f : gif.frames) {
    EXPECT_GE(f.delay_cs, 10);
    total += f.delay_cs;
  }
  EXPECT_EQ(total, 150);  // rounding never drifts from the real time
  EXPECT_EQ(gif.frames.back().delay_cs, 50);
}

TEST_F(RecordTest, GifColoursAreExactUpTo256AndCloseBeyond) {
  for (int colours : {256, 4096}) {
    SCOPED_TRACE(colours);
    const std::string file = path(".gif");
    std::string error;
    auto rec = ph::OpenRecording(file, 30, &error);
    ASSERT_TRUE(rec) << error;
    Picture p(64, 64);
    for (int i = 0; i < 64 * 64; ++i) {
      const int k = i % colours;
      p.pixels[i] = colours <= 256
                        ? (k * 0x010203u & 0xFFFFFF)
                        : ((k & 15) * 17 << 16) | (((k >> 4) & 15) * 17 << 8) | ((k >> 8) * 17);
    }
    rec->add_frame(p.view(), at(0));
    ASSERT_TRUE(rec->finish(at(100), &error)) << error;
    const auto gif = vektest_gif::ReadGif(file);
    ASSERT_EQ(gif.frames.size(), 1u);
    for (int i = 0; i < 64 * 64; ++i) {
      const std::uint32_t want = p.pixels[i], got = gif.frames[0].pixels[i];
      if (colours <= 256) {
        ASSERT_EQ(got, want) << i;
      } else {
        for (int shift : {0, 8, 16})
          ASSERT_LE(std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)), 26) << i;
      }
    }
  }
}

TEST_F(RecordTest, LaterPicturesOfAnotherSizeAreCutToTheFirst) {
  const std::string file = path(".gif");
  std::string error;
  auto rec = ph::OpenRecording(file, 30, &error);
  ASSERT_TRUE(rec) << error;
  rec->add_frame(Picture(8, 6).view(), at(0));
  rec->add_frame(Picture(20, 20, 0xFF0000).view(), at(100));
  rec->add_frame(Picture(4, 4, 0x00FF00).view(), at(200));
  ASSERT_TRUE(rec->finish(at(300), &error)) << error;
  const auto gif = vektest_gif::ReadGif(file);
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.width, 8);
  EXPECT_EQ(gif.at(1, 7, 5), 0xFF0000u);
  EXPECT_EQ(gif.at(2, 3, 3), 0x00FF00u);
  EXPECT_EQ(gif.at(2, 7, 5), 0u);  // not covered by the small picture
}

TEST_F(RecordTest, PngHoldsTheLastPicture) {
  const std::string file = path(".PNG");
  std::string error;
  auto rec = ph::OpenRecording(file, 30, &error);
  ASSERT_TRUE(rec) << error;
  Picture first(5, 3, 0x123456), last(5, 3, 0x000000);
  last.box(1, 1, 2, 1, 0xFF8000);
  rec->add_frame(first.view(), at(0));
  rec->add_frame(last.view(), at(10));
  ASSERT_TRUE(rec->finish(at(20), &error)) << error;

  const auto png = vektest_gif::ReadPng(file);
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.width, 5);
  ASSERT_EQ(png.height, 3);
  EXPECT_EQ(png.pixels, last.pixels);
}

TEST_F(RecordTest, FailuresAreReportedWithThePath) {
  std::string error;
  EXPECT_FALSE(ph::OpenRecording("/tmp/out.bmp", 30, &error));
  EXPECT_NE(error.find(".gif or .png"), std::string::npos) << error;

  // A path that cannot be written is known at once, for both kinds.
  for (const char* bad : {"/nonexistent-dir/out.gif", "/nonexistent-dir/out.png"}) {
    error.clear();
    EXPECT_FALSE(ph::OpenRecording(bad, 30, &error));
    EXPECT_NE(error.find(std::string(bad) + ": "), std::string::npos) << error;
  }

  for (const char* ext : {".gif", ".png"}) {
    const std::string file = path(ext);
    auto rec = ph::OpenRecording(file, 30, &error);
    ASSERT_TRUE(rec) << error;
    error.clear();
    EXPECT_FALSE(rec->finish(at(0), &error));
    EXPECT_NE(error.find("no picture was shown"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(file)) << "a file that is no picture was left";
  }
}

// The path holds nothing while the recording runs and the whole file once
// it is finished; no temporary file stays behind.
TEST_F(RecordTest, TheFileAppearsWholeWhenFinished) {
  for (const char* ext : {".gif", ".png"}) {
    const std::string file = path(ext);
    std::string error;
    auto rec = ph::OpenRecording(file, 30, &error);
    ASSERT_TRUE(rec) << error;
    rec->add_frame(Picture(4, 3).view(), at(0));
    rec->add_frame(Picture(4, 3).view(), at(100));
    EXPECT_FALSE(std::filesystem::exists(file)) << ext << ": only a finished file is in place";
    ASSERT_TRUE(rec->finish(at(200), &error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 0u) << ext;
    const auto dir = std::filesystem::path(file).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      EXPECT_EQ(entry.path().string().find(file + ".part"), std::string::npos)
          << "left behind: " << entry.path();
    }
  }
}

}  // namespace
