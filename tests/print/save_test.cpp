// Saving pages with writeimagefile and the window menu: the save dialog's
// name rules, given names, the clamped block and its extra column and row,
// the bitmap file's bytes, PNG/JPEG/GIF read back by their own libraries,
// what a replaced file keeps (its link, its mode), and failures that leave
// the old file whole and say why.
#include <gif_lib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>

#include "tests/print/print_fixture.h"

// After the library's headers: it defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace printtest {
namespace {

using Save = PageWindow;

// A picture read back: rows of RGB (red in bits 0..7).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

Picture ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rows(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr)) return p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i < rows.size(); i += 3) {
    p.rgb.push_back(rows[i] | (rows[i + 1] << 8) | (rows[i + 2] << 16));
  }
  return p;
}

// `sampling`, when given, receives each component's sampling factors (h, v).
Picture ReadJpeg(const std::string& path, std::vector<std::pair<int, int>>* sampling = nullptr) {
  Picture p;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return p;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  for (int c = 0; sampling != nullptr && c < cinfo.num_components; ++c) {
    sampling->emplace_back(cinfo.comp_info[c].h_samp_factor, cinfo.comp_info[c].v_samp_factor);
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  p.width = static_cast<int>(cinfo.output_width);
  p.height = static_cast<int>(cinfo.output_height);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(p.width) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
    for (int x = 0; x < p.width; ++x) {
      p.rgb.push_back(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return p;
}

Picture ReadGif(const std::string& path) {
  Picture p;
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr) return p;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap != nullptr) {
    p.width = gif->SWidth;
    p.height = gif->SHeight;
    const SavedImage& image = gif->SavedImages[0];
    for (int i = 0; i < p.width * p.height; ++i) {
      const GifColorType c = gif->SColorMap->Colors[image.RasterBits[i]];
      p.rgb.push_back(c.Red | (c.Green << 8) | (c.Blue << 16));
    }
  }
  DGifCloseFile(gif, &code);
  return p;
}

int Channel(std::uint32_t c, int shift) {
  return static_cast<int>((c >> shift) & 0xFF);
}

// ---- Names -------------------------------------------------------------------------------

// The dialog's answer of n characters: ".BMP" is added up to 255 characters
// unless the fourth-last is a dot; from 256 on the name stays as it is.
TEST_F(Save, DialogNamesFollowTheExtensionRules) {
  const std::string base = dir_.path().string() + "/";
  const auto of_length = [&](std::size_t n) { return base + std::string(n - base.size(), 'n'); };
  struct Case {
    std::string answer;
    std::string written;
  } cases[] = {
      {base + "picture", base + "picture.BMP"}, {base + "photo.bmp", base + "photo.bmp"},
      {base + "a.jpeg", base + "a.jpeg.BMP"},   {base + "abc", base + "abc.BMP"},
      {base + "shot.png", base + "shot.png"},   {of_length(255), of_length(255) + ".BMP"},
      {of_length(256), of_length(256)},
  };
  for (const Case& c : cases) {
    vektest::answer_dialog(c.answer.c_str());
    writeimagefile(nullptr, 0, 0, 9, 9, true, nullptr);
    EXPECT_EQ(vektest::dialog_answers_waiting(), 0);
    EXPECT_TRUE(fs::exists(c.written)) << c.answer.size() << " characters: " << c.answer;
    fs::remove(c.written);
  }
}

TEST_F(Save, CancelledDialogWritesNothing) {
  vektest::cancel_dialog();
  writeimagefile(nullptr, 0, 0, 9, 9, true, nullptr);
  EXPECT_EQ(vektest::dialog_answers_waiting(), 0);
  EXPECT_TRUE(Names(dir_.path()).empty());
}

// A given name is used exactly; its ending picks the format.
TEST_F(Save, GivenNamesAreWrittenExactlyInTheirFormat) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> magic;
  } cases[] = {
      {"noext", {'B', 'M'}},           {"picture.BMP", {'B', 'M'}},
      {"notes.jpg.txt", {'B', 'M'}},   {"a.jpeg", {0xFF, 0xD8, 0xFF}},
      {"b.JPG", {0xFF, 0xD8, 0xFF}},   {"c.PNG", {0x89, 'P', 'N', 'G'}},
      {"d.Gif", {'G', 'I', 'F', '8'}},
  };
  std::vector<std::string> expected;
  testing::internal::CaptureStderr();  // a dialog would say it had no answer
  for (const Case& c : cases) {
    writeimagefile((dir_ / c.name).c_str(), 0, 0, 20, 10, true, nullptr);
    const auto bytes = ReadBytes(dir_ / c.name);
    ASSERT_GE(bytes.size(), c.magic.size()) << c.name;
    EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), bytes.begin())) << c.name;
    expected.push_back(c.name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Names(dir_.path()), expected);  // nothing added, no temporary left
}

// ---- The block ------------------------------------------------------------------------------

TEST_F(Save, RectangleIsClampedToThePage) {
  DrawPicture();
  struct Case {
    int left, top, right, bottom;
    int x0, y0, width, height;  // the page block expected
  } cases[] = {
      {0, 0, INT_MAX, INT_MAX, 0, 0, 641, 481},
      {700, 10, 800, 20, 639, 10, 2, 11},
      {-5, -5, 3, 2, 0, 0, 4, 3},
      {INT_MIN, 470, 5, INT_MAX, 0, 470, 6, 11},
      {10, 20, 4, 12, 10, 20, 7, 9},  // corners given the other way round
  };
  for (const Case& c : cases) {
    const std::string name = dir_ / "block.bmp";
    writeimagefile(name.c_str(), c.left, c.top, c.right, c.bottom, true, nullptr);
    const BmpFile bmp{ReadBytes(name)};
    SCOPED_TRACE(testing::Message()
                 << "(" << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom << ")");
    ASSERT_EQ(bmp.width(), c.width);
    ASSERT_EQ(bmp.height(), c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const int px = c.x0 + x, py = c.y0 + y;
        // Beyond the page the block holds black.
        const std::uint32_t want = px < kWidth && py < kHeight ? PictureAt(px, py) : 0;
        ASSERT_EQ(bmp.pixel(x, y), want) << "at (" << x << ", " << y << ")";
      }
    }
  }
}

// A 24-bit file: 14-byte file header, 40-byte information header, rows of
// 3 bytes a pixel padded to 4, the bottom row first.
TEST_F(Save, BitmapFileBytes) {
  DrawPicture();
  const std::string name = dir_ / "b.bmp";
  writeimagefile(name.c_str(), 0, 0, 50, 50, true, nullptr);
  const auto b = ReadBytes(name);
  ASSERT_EQ(b.size(), 8010u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), 8010u);  // bfSize
  EXPECT_EQ(Le32(b, 6), 0u);     // reserved
  EXPECT_EQ(Le32(b, 10), 54u);   // bfOffBits
  EXPECT_EQ(Le32(b, 14), 40u);   // biSize
  EXPECT_EQ(Le32(b, 18), 51u);
  EXPECT_EQ(Le32(b, 22), 51u);
  EXPECT_EQ(b[26] | (b[27] << 8), 1);   // planes
  EXPECT_EQ(b[28] | (b[29] << 8), 24);  // bits per pixel
  EXPECT_EQ(Le32(b, 30), 0u);           // no compression
  EXPECT_EQ(Le32(b, 34), 7956u);        // 51 rows of 156 bytes
  // The last row of the file is the top row of the block: red at its left.
  const std::size_t top_row = 54 + 156 * 50;
  EXPECT_EQ(b[top_row], 0x00);
  EXPECT_EQ(b[top_row + 1], 0x00);
  EXPECT_EQ(b[top_row + 2], 0xFF);
  EXPECT_EQ(b[54 + 153], 0);  // padding after 51 pixels
  EXPECT_EQ(b[54 + 154], 0);
  EXPECT_EQ(b[54 + 155], 0);
}

// The bitmap-file routines read the file back and write the very same bytes.
TEST_F(Save, BitmapFileRoundTripsThroughTheBitmapFileRoutines) {
  DrawPicture();
  const std::string saved = dir_ / "saved.bmp";
  writeimagefile(saved.c_str(), 3, 5, 700, 600, true, nullptr);
  HANDLE dib = LoadDIB(saved.c_str());
  ASSERT_NE(dib, nullptr);
  const std::string again = dir_ / "again.bmp";
  EXPECT_EQ(SaveDIB(dib, again.c_str()), 0);
  DestroyDIB(dib);
  EXPECT_EQ(ReadBytes(saved), ReadBytes(again));
}

// ---- Other formats
// -------------------------------------------------------------------------------

TEST_F(Save, PngAndGifReadBackExactlyJpegClosely) {
  DrawPicture();
  for (const char* name : {"p.png", "g.gif", "j.jpg"}) {
    writeimagefile((dir_ / name).c_str(), 0, 0, kWidth - 1, kHeight - 1, true, nullptr);
  }
  for (const Picture& p : {ReadPng(dir_ / "p.png"), ReadGif(dir_ / "g.gif")}) {
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(p.at(x, y), PictureAt(x, y)) << x << ", " << y;
    }
  }
  // Colour at full resolution (4:4:4): drawings of thin coloured lines keep
  // their colours.
  std::vector<std::pair<int, int>> sampling;
  const Picture j = ReadJpeg(dir_ / "j.jpg", &sampling);
  EXPECT_EQ(sampling, (std::vector<std::pair<int, int>>(3, {1, 1})));
  ASSERT_EQ(j.width, kWidth);
  ASSERT_EQ(j.height, kHeight);
  long total = 0;
  int worst = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(Channel(j.at(x, y), shift) - Channel(PictureAt(x, y), shift));
        total += d;
        worst = std::max(worst, d);
      }
    }
  }
  EXPECT_LT(static_cast<double>(total) / (kWidth * kHeight * 3), 2.0);
  EXPECT_LT(worst, 32);  // the lone corner pixels too, with colour at full resolution
}

// More colours than a GIF palette holds: the picture is quantised, still
// whole and the right size.
TEST_F(Save, GifOfManyColoursIsQuantised) {
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) putpixel(x, y, COLOR(x * 4, y * 4, (x + y) * 2));
  }
  writeimagefile((dir_ / "many.gif").c_str(), 0, 0, 63, 63, true, nullptr);
  const Picture p = ReadGif(dir_ / "many.gif");
  ASSERT_EQ(p.width, 64);
  ASSERT_EQ(p.height, 64);
  int worst = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      worst = std::max(worst, std::abs(Channel(p.at(x, y), 0) - x * 4));
    }
  }
  EXPECT_LT(worst, 48);
}

// ---- Failures ----------------------------------------------------------------------------------

TEST_F(Save, SaveIntoMissingFolderSaysWhy) {
  for (const char* name : {"missing/a.bmp", "missing/a.png"}) {
    testing::internal::CaptureStderr();
    writeimagefile((dir_ / name).c_str(), 0, 0, 9, 9, true, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error:"), std::string::npos) << err;
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
    EXPECT_NE(err.find(name), std::string::npos) << err;
  }
  EXPECT_TRUE(Names(dir_.path()).empty());
}

// A name that is a pipe (or a device) is not replaced by a plain file: the
// save is refused with its reason, and the node stays what it was.
TEST_F(Save, SaveOverAPipeIsRefusedAndThePipeStays) {
  const fs::path pipe = dir_ / "pipe.png";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  testing::internal::CaptureStderr();
  writeimagefile(pipe.c_str(), 0, 0, 9, 9, true, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Not a regular file"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"pipe.png"}));
}

// A write that fails half-way (here: the file-size limit) leaves the old
// file as it was and no temporary behind.
TEST_F(Save, FailedWriteLeavesTheOldFileWhole) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) putpixel(x, y, COLOR(x * 7 + y, y * 13 + x, x ^ y));
  }
  std::signal(SIGXFSZ, SIG_IGN);
  for (const char* name : {"old.bmp", "old.png", "old.jpg"}) {
    { std::ofstream(dir_ / name) << "the old file"; }
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    testing::internal::CaptureStderr();
    writeimagefile((dir_ / name).c_str(), 0, 0, kWidth - 1, kHeight - 1, true, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_NE(err.find("Error:"), std::string::npos) << name;
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    const auto bytes = ReadBytes(dir_ / name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the old file") << name;
  }
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"old.bmp", "old.jpg", "old.png"}));
}

// ---- What a replaced file keeps -------------------------------------------------------

// In every format: a save through a symbolic link replaces the file it
// points to and the link stays; a replaced file keeps its mode (0600 stays
// private); a name with a second hard link gets a new file, and the other
// name keeps the old contents.
TEST_F(Save, ReplacedFilesKeepTheirLinkAndMode) {
  for (const char* ext : {".bmp", ".png", ".jpg", ".gif"}) {
    SCOPED_TRACE(ext);
    const fs::path real = dir_ / (std::string("real") + ext);
    const fs::path link = dir_ / (std::string("link") + ext);
    const fs::path other = dir_ / (std::string("other") + ext);
    { std::ofstream(real) << "old"; }
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    fs::create_symlink(real.filename(), link);
    fs::create_hard_link(real, other);

    writeimagefile(link.c_str(), 0, 0, 9, 9, true, nullptr);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_GT(fs::file_size(real), 3u);
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const auto old = ReadBytes(other);
    EXPECT_EQ(std::string(old.begin(), old.end()), "old");
  }
}

// Temporary files that a killed process left (our pattern, a process that
// is gone) are removed at the next save into their folder; those of a
// process that still runs, and other hidden files, stay.
TEST_F(Save, StaleTemporariesOfDeadProcessesAreRemoved) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string dead = ".a.png.vek-" + std::to_string(child) + "-0.tmp";
  const std::string living = ".a.png.vek-" + std::to_string(getppid()) + "-3.tmp";
  for (const std::string& name : {dead, living, std::string(".hidden.vek-x-1.tmp")}) {
    std::ofstream(dir_ / name) << "part";
  }
  writeimagefile((dir_ / "a.png").c_str(), 0, 0, 9, 9, true, nullptr);
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{living, ".hidden.vek-x-1.tmp", "a.png"}));
}

// ---- The window menu
// --------------------------------------------------------------------------------

// "Save image as..." asks for a name and saves the visual page whole, one
// column and one row beyond it.
TEST_F(Save, MenuSavesTheVisualPageOneLarger) {
  DrawPicture();  // on page 0, the visual page
  setactivepage(1);
  setfillstyle(SOLID_FILL, LIGHTRED);
  bar(0, 0, kWidth, kHeight);
  vektest::answer_dialog((dir_ / "menu").c_str());
  ASSERT_TRUE(vektest::inject_syscommand(window_, 4));
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::dialog_answers_waiting(), 0);
  const BmpFile bmp{ReadBytes(dir_ / "menu.BMP")};
  ASSERT_EQ(bmp.width(), 641);
  ASSERT_EQ(bmp.height(), 481);
  for (int y = 0; y < 481; y += 3) {
    for (int x = 0; x < 641; x += 3) {
      const std::uint32_t want = x < kWidth && y < kHeight ? PictureAt(x, y) : 0;
      ASSERT_EQ(bmp.pixel(x, y), want) << x << ", " << y;
    }
  }
  EXPECT_EQ(bmp.pixel(kWidth - 1, kHeight - 1), PictureAt(kWidth - 1, kHeight - 1));
}

TEST_F(Save, MenuSaveCancelledWritesNothing) {
  vektest::cancel_dialog();
  ASSERT_TRUE(vektest::inject_syscommand(window_, 4));
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::dialog_answers_waiting(), 0);
  EXPECT_TRUE(Names(dir_.path()).empty());
}

}  // namespace
}  // namespace printtest
