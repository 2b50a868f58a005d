// Image blocks through the public interface: sizes, the header getimage
// writes, the five put operations, clipping, and buffers whose header cannot
// be trusted.
// Depends on drawing_fixture.h.
#include <climits>
#include <cstdint>
#include <cstring>

#include "tests/drawing/drawing_fixture.h"

namespace drawtest {
namespace {

using Images = Window;

template <typename T>
T field(const std::vector<std::uint8_t>& block, std::size_t at) {
  T v;
  std::memcpy(&v, block.data() + at, sizeof v);
  return v;
}

template <typename T>
void set_field(std::vector<std::uint8_t>& block, std::size_t at, T v) {
  std::memcpy(block.data() + at, &v, sizeof v);
}

TEST_F(Images, SizesAndHeader) {
  EXPECT_EQ(imagesize(0, 0, 0, 0), 36u);
  EXPECT_EQ(imagesize(25, 75, 75, 125), 10436u);
  EXPECT_EQ(imagesize(75, 125, 25, 75), 10436u);
  EXPECT_EQ(imagesize(-5, -5, 5, 5), 32u + 11 * 44);
  // Too large for a 32-bit size: 0, and getimage then writes nothing.
  EXPECT_EQ(imagesize(INT_MIN, 0, INT_MAX, 0), 0u);
  EXPECT_EQ(imagesize(0, 0, 40000, 40000), 0u);
  std::vector<std::uint8_t> untouched(64, 0xAB);
  getimage(0, 0, 40000, 40000, untouched.data());
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(64, 0xAB));

  std::vector<std::uint8_t> block(imagesize(25, 75, 75, 125));
  getimage(25, 75, 75, 125, block.data());
  EXPECT_EQ(field<std::int32_t>(block, 0), 0);
  EXPECT_EQ(field<std::int32_t>(block, 4), 51);
  EXPECT_EQ(field<std::int32_t>(block, 8), 51);
  EXPECT_EQ(field<std::int32_t>(block, 12), 204);
  EXPECT_EQ(field<std::uint16_t>(block, 16), 1);
  EXPECT_EQ(field<std::uint16_t>(block, 18), 32);
  EXPECT_EQ(field<void*>(block, 24), block.data() + 32);
}

TEST_F(Images, ReversedCornersTakeTheBlockAtTheFirstCorner) {
  putpixel(100, 100, RED);
  putpixel(50, 50, GREEN);
  std::vector<std::uint8_t> block(imagesize(100, 100, 50, 50));
  getimage(100, 100, 50, 50, block.data());
  putimage(300, 300, block.data(), COPY_PUT);
  EXPECT_EQ(getpixel(300, 300), RED);
  EXPECT_EQ(count(GREEN, 300, 300, 350, 350), 0);
}

// One pixel of each put operation over a known page pixel.
TEST_F(Images, PutOperations) {
  const int source = COLOR(0x0F, 0xF0, 0x33);
  const int page = COLOR(0x55, 0x0F, 0xF0);
  putpixel(0, 0, source);
  std::vector<std::uint8_t> block(imagesize(0, 0, 0, 0));
  getimage(0, 0, 0, 0, block.data());
  const struct {
    int op;
    int expected;
  } cases[] = {
      {COPY_PUT, source},
      {XOR_PUT, COLOR(0x0F ^ 0x55, 0xF0 ^ 0x0F, 0x33 ^ 0xF0)},
      {OR_PUT, COLOR(0x0F | 0x55, 0xF0 | 0x0F, 0x33 | 0xF0)},
      {AND_PUT, COLOR(0x0F & 0x55, 0xF0 & 0x0F, 0x33 & 0xF0)},
      {NOT_PUT, COLOR(0xF0, 0x0F, 0xCC)},
      {5, page},
      {-1, page},
      {INT_MAX, page},
  };
  for (const auto& c : cases) {
    putpixel(10, 10, page);
    putimage(10, 10, block.data(), c.op);
    EXPECT_EQ(getpixel(10, 10), c.expected) << "op " << c.op;
  }
}

TEST_F(Images, ExclusiveOrPutTwiceRestoresAndClipsToTheViewport) {
  stripes();
  std::vector<std::uint8_t> block(imagesize(0, 0, 99, 99));
  getimage(30, 40, 129, 139, block.data());
  const Snapshot before = snapshot();
  putimage(200, 100, block.data(), XOR_PUT);
  EXPECT_FALSE(same_page(snapshot(), before));
  putimage(200, 100, block.data(), XOR_PUT);
  EXPECT_TRUE(same_page(snapshot(), before));

  setbkcolor(BLACK);
  cleardevice();
  setfillstyle(SOLID_FILL, WHITE);
  bar(0, 0, 100, 100);
  getimage(0, 0, 99, 99, block.data());
  cleardevice();
  setviewport(100, 100, 150, 150, 1);
  putimage(-50, -50, block.data(), COPY_PUT);  // only the part in the viewport
  setviewport(0, 0, kWidth, kHeight, 0);
  EXPECT_EQ(count(WHITE), 50 * 50);
  EXPECT_EQ(count(WHITE, 100, 100, 149, 149), 50 * 50);
}

// The pixel rows are read from the buffer itself, so a copied buffer (whose
// stored pointer still names the original) puts its own pixels.
TEST_F(Images, CopiedBufferPutsItsOwnPixels) {
  putpixel(0, 0, RED);
  std::vector<std::uint8_t> original(imagesize(0, 0, 0, 0));
  getimage(0, 0, 0, 0, original.data());
  std::vector<std::uint8_t> copy = original;
  putpixel(0, 0, BLUE);
  getimage(0, 0, 0, 0, original.data());
  original.assign(original.size(), 0);  // the old rows are gone
  putimage(5, 5, copy.data(), COPY_PUT);
  EXPECT_EQ(getpixel(5, 5), RED);
  // Rows off a 4-byte boundary are read all the same.
  std::vector<std::uint8_t> shifted(copy.size() + 1);
  std::memcpy(shifted.data() + 1, copy.data(), copy.size());
  putimage(6, 5, shifted.data() + 1, COPY_PUT);
  EXPECT_EQ(getpixel(6, 5), RED);
}

TEST_F(Images, ImpossibleHeadersDrawNothing) {
  std::vector<std::uint8_t> good(imagesize(0, 0, 9, 9));
  setfillstyle(SOLID_FILL, YELLOW);
  bar(0, 0, 10, 10);
  getimage(0, 0, 9, 9, good.data());
  const struct {
    const char* what;
    std::int32_t width, height, stride;
  } cases[] = {
      {"negative width", -10, 10, 40}, {"negative height", 10, -10, 40},
      {"zero width", 0, 10, 40},       {"rows too short", 10, 10, 39},
      {"negative rows", 10, 10, -40},  {"size beyond 32 bits", 10, 0x7FFFFFFF, 40},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bad = good;
    set_field(bad, 4, c.width);
    set_field(bad, 8, c.height);
    set_field(bad, 12, c.stride);
    putimage(100, 100, bad.data(), COPY_PUT);
    EXPECT_EQ(count(YELLOW, 90, 90, 130, 130), 0) << c.what;
  }
  putimage(100, 100, nullptr, COPY_PUT);

  // Longer rows than the block needs are accepted and read row by row, in
  // place or (off a 4-byte boundary) through a copy.
  for (int offset : {0, 1}) {
    std::vector<std::uint8_t> padded(offset + 32 + 10 * 48, 0);
    std::uint8_t* block = padded.data() + offset;
    std::memcpy(block, good.data(), 32);
    const std::int32_t stride = 48;
    std::memcpy(block + 12, &stride, 4);
    for (int y = 0; y < 10; ++y) std::memcpy(block + 32 + y * 48, &good[32 + y * 40], 40);
    putimage(100, 100 + 20 * offset, block, COPY_PUT);
    EXPECT_EQ(count(YELLOW, 90, 90 + 20 * offset, 130, 110 + 20 * offset), 100) << offset;
  }
}

}  // namespace
}  // namespace drawtest
