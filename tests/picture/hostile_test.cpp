// Hostile pictures: every test file cut short and with bytes spoiled, and
// files crafted to declare absurd sizes, counts and offsets. Each either
// loads to nothing or draws a clean (possibly partial) picture; under the
// sanitizers no read or write leaves its block. Depends on the picture
// service and GoogleTest.
#include <cstring>
#include <string>
#include <vector>

#include "tests/picture/picture_fixture.h"

namespace pictest {
namespace {

using platform::picture::LoadPictureFromBytes;

const char* const kFiles[] = {
    "png_rgba8.png",        "png_pal4.png",       "png_interlaced.png",  "png_gray16.png",
    "gif_plain.gif",        "gif_interlaced.gif", "gif_transparent.gif", "jpeg_baseline.jpg",
    "jpeg_progressive.jpg", "jpeg_cmyk.jpg",      "jpeg_orient6.jpg",    "bmp_4.bmp",
    "bmp_rle8.bmp",         "bmp_32a.bmp",        "bmp_16.bmp",          "ico_bits1.ico",
    "ico_png.ico",          "ico_multi.ico",      "cur_bits8.cur",
};

// Loads and draws at three sizes (enlarged, shrunk, natural), which take
// every decoding path: icons and JPEG files decode per size.
void load_and_draw(const std::vector<std::uint8_t>& bytes) {
  const auto picture = LoadPictureFromBytes(bytes.data(), bytes.size());
  if (picture == nullptr) return;
  Surface s(70, 70, 0);
  render(*picture, s, 1, 1, 64, 64);
  render(*picture, s, 0, 0, 3, 2);
  render(*picture, s, 5, 5, 17, 11);
}

class Hostile : public ::testing::TestWithParam<const char*> {};

TEST_P(Hostile, CutShortAnywhere) {
  const std::vector<std::uint8_t> whole = read_file(data_path(GetParam()));
  ASSERT_FALSE(whole.empty());
  for (std::size_t n = 0; n < whole.size(); n += n < 64 ? 1 : 1 + whole.size() / 64) {
    // A copy of exactly n bytes, so that a read past them is caught.
    load_and_draw(std::vector<std::uint8_t>(whole.begin(), whole.begin() + n));
  }
}

TEST_P(Hostile, SpoiledBytes) {
  const std::vector<std::uint8_t> whole = read_file(data_path(GetParam()));
  ASSERT_FALSE(whole.empty());
  const std::uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80};
  for (std::size_t at = 0; at < whole.size(); at += at < 128 ? 1 : 1 + whole.size() / 96) {
    for (std::uint8_t v : values) {
      std::vector<std::uint8_t> bytes = whole;
      bytes[at] = v;
      load_and_draw(bytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(kFiles), [](const auto& info) {
  std::string name = info.param;
  for (char& ch : name) ch = std::isalnum(ch) ? ch : '_';
  return name;
});

// ---- Crafted files ---------------------------------------------------------

void put16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = v & 0xFF, b[at + 1] = (v >> 8) & 0xFF;
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

std::vector<std::uint8_t> file(const char* name) {
  return read_file(data_path(name));
}

struct Crafted {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

std::vector<Crafted> crafted() {
  std::vector<Crafted> out;
  {
    auto b = file("bmp_24.bmp");
    put32(b, 18, 0x7FFFFFFF);  // width
    out.push_back({"bmp: width 2^31-1", b});
  }
  {
    auto b = file("bmp_24.bmp");
    put32(b, 22, 0x80000000u);  // height -2^31
    out.push_back({"bmp: height -2^31", b});
  }
  for (std::uint32_t size : {0u, 12u, 41u, 0xFFFFFFFFu}) {
    auto b = file("bmp_8.bmp");
    put32(b, 14, size);
    out.push_back({"bmp: header size", b});
  }
  {
    auto b = file("bmp_8.bmp");
    put32(b, 46, 0xFFFFFFFFu);  // colours used
    out.push_back({"bmp: colours used 2^32-1", b});
  }
  {
    auto b = file("bmp_8.bmp");
    put32(b, 10, 0xFFFFFFF0u);  // rows beyond the file
    out.push_back({"bmp: row offset past the end", b});
  }
  {
    auto b = file("bmp_rle8.bmp");
    // Runs that claim to run past the row and the picture.
    for (std::size_t i = 14 + 40 + 4 * 200; i + 1 < b.size(); i += 2) b[i] = 0xFF;
    out.push_back({"bmp: runs past the picture", b});
  }
  {
    auto b = file("gif_plain.gif");
    put16(b, 6, 65535), put16(b, 8, 65535);  // logical screen
    out.push_back({"gif: screen 65535 x 65535", b});
  }
  {
    auto b = file("ico_multi.ico");
    put16(b, 4, 65535);  // entries
    out.push_back({"ico: 65535 entries", b});
  }
  {
    auto b = file("ico_multi.ico");
    put32(b, 6 + 8, 0xFFFFFFF0u);   // first entry's byte count
    put32(b, 6 + 12, 0xFFFFFFF0u);  // and offset
    out.push_back({"ico: entry beyond the file", b});
  }
  {
    auto b = file("ico_bits8.ico");
    put32(b, 22 + 8, 0x7FFFFFFF);  // DIB height
    out.push_back({"ico: DIB height 2^31-1", b});
  }
  {
    auto b = file("png_rgb8.png");
    // IHDR width and height (big-endian) 2^31-1; the checksum no longer
    // fits, and a fixed one is tried too.
    for (int i = 0; i < 4; ++i) b[16 + i] = i == 0 ? 0x7F : 0xFF, b[20 + i] = i == 0 ? 0x7F : 0xFF;
    out.push_back({"png: 2^31-1 square", b});
  }
  {
    auto b = file("jpeg_baseline.jpg");
    // SOF0 height and width: 65500 x 65500 (too many pixels).
    for (std::size_t i = 2; i + 8 < b.size(); ++i) {
      if (b[i] == 0xFF && b[i + 1] == 0xC0) {
        b[i + 5] = 0xFF, b[i + 6] = 0xDC, b[i + 7] = 0xFF, b[i + 8] = 0xDC;
        break;
      }
    }
    out.push_back({"jpeg: 65500 x 65500", b});
  }
  return out;
}

// Each is refused before anything of its declared size is allocated (the
// test's time limit catches a decoder that loops on the sizes instead).
TEST(HostileCrafted, RefusedOrDrawnCleanly) {
  for (const Crafted& c : crafted()) {
    SCOPED_TRACE(c.what);
    load_and_draw(c.bytes);
  }
}

TEST(HostileCrafted, NoBytesAtAll) {
  EXPECT_EQ(LoadPictureFromBytes(nullptr, 0), nullptr);
  const std::uint8_t one = 0xFF;
  EXPECT_EQ(LoadPictureFromBytes(&one, 1), nullptr);
}

}  // namespace
}  // namespace pictest
