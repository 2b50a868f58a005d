// Recording a window's pictures: GIF pacing and delays, exact colours and the
// fallback palette, PNG output, the failures a user can cause, what a
// replaced file keeps, and a recording killed half-way.
#include "platform/user/headless/record.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/kernel/kernel.h"

#include "tests/demo/pictures.h"

namespace ph = platform::headless;
namespace fs = std::filesystem;
using platform::LastErrorReason;
using std::chrono::milliseconds;

namespace {

// Feeds hand-made pictures with made-up times to a recorder, then decodes the file and compares
// pixels, delays and folder contents. The usual path is OpenRecording, add_frame for the pictures,
// finish with the end time, then ReadGif or ReadPng. Times are offsets from one start point, so
// exact delays can be checked without sleeping. The fixture gives a test its own folder, where
// names() also shows leftovers. Two tests fork; their children must end by _exit or a signal, or
// they would run the fixture's cleanup on the parent's folder.
struct Picture {
  int width, height;
  std::vector<std::uint32_t> pixels;
  Picture(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(w * h, fill) {}
  // Lends the pixels without copying them, so the Picture must outlive the view. The const_cast is
  // needed because the view takes a pointer to non-const pixels. A row is width * 4 bytes long.
  platform::PixelView view() const {
    return {const_cast<std::uint32_t*>(pixels.data()), width, height, width * 4};
  }
  // Fills from x up to but not including x + w, and likewise down: box(1, 1, 5, 5, c) covers
  // columns and rows 1 to 5. There is no clipping, so the box must lie inside the picture.
  Picture& box(int x, int y, int w, int h, std::uint32_t c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) pixels[j * width + i] = c;
    return *this;
  }
};

// Each test in a folder of its own.
class RecordTest : public ::testing::Test {
 protected:
  RecordTest() {
    std::string pattern = (fs::temp_directory_path() / "vek-record-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs a writable string. If it
    // fails, dir_ stays empty.
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~RecordTest() override {
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    fs::remove_all(dir_, ignored);
  }
  std::string path(const char* name) { return (dir_ / ("rec" + std::string(name))).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir_)) all.push_back(e.path().filename());
    // The directory iterator gives no fixed order; sorting lets tests compare the whole list.
    std::sort(all.begin(), all.end());
    return all;
  }
  const ph::RecordClock::time_point t0 = ph::RecordClock::now();
  ph::RecordClock::time_point at(int ms) const { return t0 + milliseconds(ms); }

  fs::path dir_;
};

TEST_F(RecordTest, GifKeepsRealDelaysAndShowsTheLastPictureOfABurst) {
  const std::string file = path(".gif");
  auto rec = ph::OpenRecording(file, 30);
  ASSERT_TRUE(rec) << LastErrorReason();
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
  ASSERT_TRUE(rec->finish(at(1000))) << LastErrorReason();

  const auto gif = vektest_gif::ReadGif(file);
  ASSERT_EQ(gif.error, "");
  EXPECT_TRUE(gif.loops);
  EXPECT_EQ(gif.width, 40);
  EXPECT_EQ(gif.height, 30);
  ASSERT_EQ(gif.frames.size(), 3u);
  // b waits for the first slot the 30 a second rate allows (33 ms).
  EXPECT_EQ(gif.frames[0].delay_cs, 3);
  // b is shown from its slot at 33 ms until c at 500 ms: 50 - 3 = 47 hundredths. c then lasts
  // until finish at 1000 ms, so the three delays add up to the full 100.
  EXPECT_EQ(gif.frames[1].delay_cs, 47);
  EXPECT_EQ(gif.frames[2].delay_cs, 50);
  EXPECT_EQ(gif.frames[0].pixels, black.pixels);
  EXPECT_EQ(gif.frames[1].pixels, b.pixels);
  EXPECT_EQ(gif.frames[2].pixels, c.pixels);
}

TEST_F(RecordTest, GifFrameRateIsCapped) {
  const std::string file = path(".gif");
  auto rec = ph::OpenRecording(file, 10);
  ASSERT_TRUE(rec) << LastErrorReason();
  // 100 different pictures in one second at 10 frames a second at most.
  for (int i = 0; i < 100; ++i) {
    Picture p(16, 16);
    // The white pixel moves on with i, for example to (1, 1) for i = 17. No two pictures are
    // alike, so none can be dropped as a repeat.
    p.box(i % 16, i / 16 % 16, 1, 1, 0xFFFFFF);
    rec->add_frame(p.view(), at(i * 10));
  }
  ASSERT_TRUE(rec->finish(at(1500))) << LastErrorReason();
  const auto gif = vektest_gif::ReadGif(file);
  ASSERT_EQ(gif.error, "");
  // Slots at 0, 100 and so on up to 1000 ms allow at most 11 frames.
  EXPECT_LE(gif.frames.size(), 11u);
  EXPECT_GE(gif.frames.size(), 9u);
  int total = 0;
  for (const auto& f : gif.frames) {
    EXPECT_GE(f.delay_cs, 10);
    total += f.delay_cs;
  }
  EXPECT_EQ(total, 150);  // rounding never drifts from the real time
  // The picture added at 990 ms waits for the slot at 1000 ms and stays until finish at 1500 ms.
  EXPECT_EQ(gif.frames.back().delay_cs, 50);
}

TEST_F(RecordTest, GifColoursAreExactUpTo256AndCloseBeyond) {
  for (int colours : {256, 4096}) {
    SCOPED_TRACE(colours);
    const std::string file = path(".gif");
    auto rec = ph::OpenRecording(file, 30);
    ASSERT_TRUE(rec) << LastErrorReason();
    Picture p(64, 64);
    for (int i = 0; i < 64 * 64; ++i) {
      const int k = i % colours;
      // With 256 colours the low byte is k * 3 modulo 256, which differs for each k, so the
      // palette is exactly full. With 4096, the three 4-bit parts of k become channels in steps of
      // 17: k = 0x123 gives red 51, green 34, blue 17. The 64 by 64 pixels then hold each colour
      // once.
      p.pixels[i] = colours <= 256
                        ? (k * 0x010203u & 0xFFFFFF)
                        : ((k & 15) * 17 << 16) | (((k >> 4) & 15) * 17 << 8) | ((k >> 8) * 17);
    }
    rec->add_frame(p.view(), at(0));
    ASSERT_TRUE(rec->finish(at(100))) << LastErrorReason();
    const auto gif = vektest_gif::ReadGif(file);
    ASSERT_EQ(gif.frames.size(), 1u);
    for (int i = 0; i < 64 * 64; ++i) {
      const std::uint32_t want = p.pixels[i], got = gif.frames[0].pixels[i];
      if (colours <= 256) {
        ASSERT_EQ(got, want) << i;
      } else {
        // Each channel is compared on its own and may be off by up to 26 of 255.
        for (int shift : {0, 8, 16})
          ASSERT_LE(std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)), 26) << i;
      }
    }
  }
}

TEST_F(RecordTest, LaterPicturesOfAnotherSizeAreCutToTheFirst) {
  const std::string file = path(".gif");
  auto rec = ph::OpenRecording(file, 30);
  ASSERT_TRUE(rec) << LastErrorReason();
  // The Picture is a temporary that dies at the end of this statement, so the recorder cannot rely
  // on the view afterwards.
  rec->add_frame(Picture(8, 6).view(), at(0));
  rec->add_frame(Picture(20, 20, 0xFF0000).view(), at(100));
  rec->add_frame(Picture(4, 4, 0x00FF00).view(), at(200));
  ASSERT_TRUE(rec->finish(at(300))) << LastErrorReason();
  const auto gif = vektest_gif::ReadGif(file);
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.width, 8);
  // (7, 5) is the last pixel of the 8 by 6 recording, so the larger picture must fill it to the
  // corner.
  EXPECT_EQ(gif.at(1, 7, 5), 0xFF0000u);
  EXPECT_EQ(gif.at(2, 3, 3), 0x00FF00u);
  EXPECT_EQ(gif.at(2, 7, 5), 0u);  // not covered by the small picture
}

TEST_F(RecordTest, PngHoldsTheLastPicture) {
  // The upper-case extension must select PNG as well.
  const std::string file = path(".PNG");
  auto rec = ph::OpenRecording(file, 30);
  ASSERT_TRUE(rec) << LastErrorReason();
  Picture first(5, 3, 0x123456), last(5, 3, 0x000000);
  last.box(1, 1, 2, 1, 0xFF8000);
  rec->add_frame(first.view(), at(0));
  // This comes 10 ms after the first picture and finish follows at 20 ms, both inside one 33 ms
  // slot. The file must hold this picture all the same.
  rec->add_frame(last.view(), at(10));
  ASSERT_TRUE(rec->finish(at(20))) << LastErrorReason();

  const auto png = vektest_gif::ReadPng(file);
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.width, 5);
  ASSERT_EQ(png.height, 3);
  EXPECT_EQ(png.pixels, last.pixels);
}

TEST_F(RecordTest, FailuresAreReportedWithThePath) {
  EXPECT_FALSE(ph::OpenRecording("/tmp/out.bmp", 30));
  EXPECT_NE(LastErrorReason().find(".gif or .png"), std::string::npos) << LastErrorReason();

  // A path that cannot become a file is known at once, for both kinds, and
  // nothing is made.
  { std::ofstream(dir_ / "file") << "x"; }
  // The folders carry accepted extensions, so the refusal must come from their being folders.
  fs::create_directory(dir_ / "folder.gif");
  fs::create_directory(dir_ / "folder.png");
  struct Case {
    std::string path;
    const char* why;
  } cases[] = {
      {"/nonexistent-dir/out.gif", "No such file or directory"},
      {"/nonexistent-dir/out.png", "No such file or directory"},
      {(dir_ / "folder.gif").string(), "Is a directory"},
      {(dir_ / "folder.png").string(), "Is a directory"},
      {(dir_ / "file/out.gif").string(), "Not a directory"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ph::OpenRecording(c.path, 30)) << c.path;
    EXPECT_EQ(LastErrorReason(), c.path + ": " + c.why);
  }
  // Only the entries made above may remain, so a refused open leaves no temporary file either.
  EXPECT_EQ(names(), (std::vector<std::string>{"file", "folder.gif", "folder.png"}));

  for (const char* ext : {".gif", ".png"}) {
    const std::string file = path(ext);
    auto rec = ph::OpenRecording(file, 30);
    ASSERT_TRUE(rec) << LastErrorReason();
    // Opening succeeds here; with no picture added, it is finish that fails.
    EXPECT_FALSE(rec->finish(at(0)));
    EXPECT_EQ(LastErrorReason(), file + ": no picture was shown");
    EXPECT_FALSE(fs::exists(file)) << "a file that is no picture was left";
  }
}

// A folder the process may not write in is refused at once too. Root may
// write anywhere, so there the check runs in a child that gives up root.
TEST_F(RecordTest, AFolderWithoutWritePermissionIsRefused) {
  const auto read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::create_directory(dir_ / "locked");
  fs::permissions(dir_ / "locked", read_only);
  // mkdtemp makes the folder private to its owner. The child needs to pass through it under
  // another user id, or the refusal would come from this folder instead of "locked". The owner
  // keeps write permission for the cleanup.
  fs::permissions(dir_, read_only | fs::perms::owner_write);
  const std::string file = (dir_ / "locked/rec.gif").string();
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first, since after setuid the process may no longer change it. Status 3 tells
    // a failed switch from a wrong answer, which is 1.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const bool refused =
        !ph::OpenRecording(file, 30) && LastErrorReason() == file + ": Permission denied";
    _exit(refused ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
}

// Nothing is in the folder until the recording is finished, then only the
// whole file.
TEST_F(RecordTest, TheFileAppearsWholeWhenFinished) {
  for (const char* ext : {".gif", ".png"}) {
    const std::string file = path(ext);
    auto rec = ph::OpenRecording(file, 30);
    ASSERT_TRUE(rec) << LastErrorReason();
    rec->add_frame(Picture(4, 3).view(), at(0));
    rec->add_frame(Picture(4, 3, 0xFF).view(), at(100));
    EXPECT_FALSE(fs::exists(file)) << ext << ": only a finished file is in place";
    ASSERT_TRUE(rec->finish(at(200))) << LastErrorReason();
    EXPECT_GT(fs::file_size(file), 0u) << ext;
    EXPECT_EQ(names(), std::vector<std::string>{fs::path(file).filename()});
    // Removed so that the next round's names() again finds a single file.
    fs::remove(file);
  }
}

// A recording over a link replaces the link's target; over a private file
// it stays private.
TEST_F(RecordTest, ARecordingKeepsTheLinkAndModeOfTheFileItReplaces) {
  for (const char* ext : {".gif", ".png"}) {
    SCOPED_TRACE(ext);
    const fs::path real = path(ext);
    const fs::path link = dir_ / (std::string("link") + ext);
    { std::ofstream(real) << "old"; }
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    // The link holds just the file name, which is resolved relative to the link's own folder.
    fs::create_symlink(real.filename(), link);
    auto rec = ph::OpenRecording(link.string(), 30);
    ASSERT_TRUE(rec) << LastErrorReason();
    rec->add_frame(Picture(4, 3, 0x00FF00).view(), at(0));
    ASSERT_TRUE(rec->finish(at(100))) << LastErrorReason();
    EXPECT_TRUE(fs::is_symlink(link));
    // The old content was 3 bytes, so a larger size shows that the target was replaced through the
    // link.
    EXPECT_GT(fs::file_size(real), 3u);
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
}

// A program killed with SIGKILL while it records leaves nothing in the
// folder, and the old recording stays as it was. The child says when it has
// written frames; no timing is relied on.
TEST_F(RecordTest, AKilledRecordingLeavesNothingBehind) {
  const std::string file = path(".gif");
  { std::ofstream(file) << "the old recording"; }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    // At 50 a second slots are 20 ms apart, and the pictures come 40 ms apart, so each has a slot
    // of its own.
    auto rec = ph::OpenRecording(file, 50);
    if (!rec) _exit(1);
    for (int i = 0;; ++i) {
      Picture p(200, 150);
      // The remainders keep the 10 by 10 box inside: x ends at 199 at most, y at 149. The changing
      // place and colour make each picture differ from the one before.
      p.box(i % 190, (i * 7) % 140, 10, 10, 0xFF0000 + i);
      rec->add_frame(p.view(), at(i * 40));
      if (i == 300) (void)!write(ready[1], "r", 1);  // some 300 frames streamed
    }
  }
  ASSERT_GT(child, 0);
  // With the parent's write end closed, the pipe hangs up if the child exits early, and poll does
  // not wait out its minute.
  close(ready[1]);
  pollfd wait_for{ready[0], POLLIN, 0};
  // A hang-up also makes poll return 1. A child that left by itself is caught below, where
  // WIFSIGNALED is false for it.
  const bool recording = poll(&wait_for, 1, 60000) == 1;
  // The child's loop has no end, so it is killed and reaped before any check can leave the test.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]);
  ASSERT_TRUE(recording) << "the child never started recording";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(names(), std::vector<std::string>{"rec.gif"});
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old recording");
}

}  // namespace
