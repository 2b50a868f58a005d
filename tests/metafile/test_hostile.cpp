// Hostile metafiles: cut short, sizes and counts that lie, endless saves,
// huge frames, transforms and bitmaps. Each either reads and plays a clean
// part or is refused; none may upset the sanitizers or hang (the test's time
// limit stands for "ends quickly"). Files are built here byte by byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/metafile/support.h"

namespace {

using namespace metatest;

// Plays onto a small page; the picture may be refused.
void Survive(const std::vector<std::uint8_t>& bytes) {
  // The results are dropped: a case passes when these calls return without a crash or a sanitizer
  // report, whatever they answer.
  picture::LooksLikeMetafile(bytes.data(), bytes.size());
  auto mf = picture::ParseMetafile(bytes.data(), bytes.size());
  if (!mf) return;
  picture::MetafileSize(*mf);
  gditest::Page page(64, 48);
  picture::PlayMetafile(*mf, page.dc(), RECT{0, 0, 64, 48});
  // Right and bottom lie far left of and above the origin, so the picture is mirrored. The
  // extents, -2000000060 and -2000000040, still fit in 32 bits, but their product with almost any
  // coordinate does not.
  picture::PlayMetafile(*mf, page.dc(), RECT{60, 40, -2000000000, -2000000000});
}

// As a count it wraps once multiplied by an element size (times 4 gives 0xFFFFFFFC in 32 bits);
// read as signed it is -1.
constexpr std::uint32_t kMax = 0xFFFFFFFF;

// The bytes come from a function, so a large file is built when its own test runs and not while
// the table is initialised.
struct Case {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
};

// Names must stay distinct after every character that is not a letter or digit becomes an
// underscore, since they serve as test names.
const Case kCases[] = {
    // sizes and counts that lie
    {"record size beyond the end",
     [] {
       // The record starts at byte 88, and 88 + 0x7FFFFFF0 is past the largest signed 32-bit
       // number, so an end computed in int would come out negative.
       return Emf({Rec(43, {0, 0, 50, 50}, 0x7FFFFFF0)});
     }},
    {"record size zero",
     [] {
       return Emf({Rec(43, {0, 0, 50, 50}, 0)});
     }},
    {"record size four",
     [] {
       // Four is less than the eight bytes of type and size. A walk that trusted it would take the
       // size word as the next record's type.
       return Emf({Words{43, 4, 0, 0, 50, 50}});
     }},
    {"record size odd",
     [] {
       // Going on by 9 from byte 88 would put the next record at 97, off any word boundary.
       return Emf({Rec(43, {0, 0, 50, 50}, 9), Rec(43, {1, 1, 9, 9})});
     }},
    {"record shorter than its fields",
     [] {
       // These sizes are true and the walk can pass over them; it is the fields a handler expects
       // that are absent.
       return Emf({Rec(43, {}), Rec(81, {1, 2}), Rec(84, {})});
     }},
    {"header size beyond the end",
     [] {
       auto b = Emf({});
       // The header's size, 88, becomes 0xFFFF in a file of 108 bytes.
       b[4] = 0xFF;
       b[5] = 0xFF;
       return b;
     }},
    {"polygon count huge",
     [] {
       return Emf({Rec(3, {0, 0, 0, 0, kMax, 1, 2})});
     }},
    {"16-bit polyline count huge",
     [] {
       // At four bytes a point, 0x40000000 points are 2^32 bytes, which is 0 in 32 bits: a length
       // check done in 32 bits would let the count through.
       return Emf({Rec(87, {0, 0, 0, 0, 0x40000000, 1})});
     }},
    {"poly-polygon counts overflow",
     [] {
       // Two polygons and three points in total. The counts 0xFFFFFFFF and 4 add up to 3 in 32
       // bits, so they agree with the total although the first runs far past the record.
       return Emf({Rec(8, {0, 0, 0, 0, 2, 3, kMax, 4, 0, 0, 9, 9, 0, 9})});
     }},
    {"poly-polygon count huge",
     [] {
       return Emf({Rec(91, {0, 0, 0, 0, kMax, kMax, 1})});
     }},
    {"text length huge",
     [] {
       // The record is 8 + 17 * 4 = 76 bytes long, so text at offset 76 starts exactly at its end.
       return Emf({Rec(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, kMax, 76, 0, 0, 0, 0, 0, 0x41})});
     }},
    {"text offsets beyond",
     [] {
       // Both offsets wrap when a length is added: 0xFFFFFFFE plus four bytes of text gives 2, and
       // 0xFFFFFFFC plus eight bytes of advances gives 4.
       return Emf({Rec(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 2, kMax - 1, 6, 0, 0, 9, 9, kMax - 3})});
     }},
    {"pen dash count huge",
     [] {
       // One dash length follows the huge count. Selecting the pen and drawing a line put it to
       // use if it was accepted.
       return Emf({Rec(95, {1, 0, 0, 0, 0, 0x10007, 3, 0, 0xFF, 0, kMax, 4}), Rec(37, {1}),
                   Rec(54, {50, 50})});
     }},
    {"region data size lying",
     [] {
       return Emf({Rec(75, {kMax, 5, 32, 1, 1, 16}), Rec(71, {0, 0, 9, 9, 1000, 1, 32})});
     }},
    {"polygons of a hundred thousand points",
     [] {
       // Nothing lies here; the load is in the work. The fixed seed gives the same tangle of
       // points, 0 to 99 each way, on every run.
       Words pts{0, 0, 0, 0, 100000};
       std::uint32_t seed = 1;
       for (int i = 0; i < 100000; ++i) {
         seed = seed * 1103515245 + 12345;
         pts.push_back(((seed >> 8) % 100) | (((seed >> 20) % 100) << 16));
       }
       // The same points are filled under both rules: the first polygon comes before the mode
       // record, the second after it. They then go through a path that is filled without having
       // been ended.
       Words even = Rec(86, pts), wind = Rec(86, pts);
       return Emf({even, Rec(19, {2}), wind, Rec(59, {}), Rec(87, pts), Rec(62, {0, 0, 0, 0})});
     }},
    // handles
    {"handles out of range",
     [] {
       // 0x80000063 has the stock object bit set but names number 99, which is no stock object.
       // The pen created at index kMax is selected before the rectangle is drawn.
       return Emf({Rec(37, {kMax}), Rec(37, {0x7FFFFFFF}), Rec(40, {kMax}), Rec(37, {0x80000063}),
                   Rec(38, {kMax, 0, 5, 0, 0xFF}), Rec(37, {kMax}), Rec(43, {0, 0, 50, 50})});
     }},
    {"a hundred thousand pens",
     [] {
       std::vector<Words> r;
       // The indices are sparse, up to 99999 * 7919 = 791892081, so a table sized by the highest
       // index would need hundreds of millions of entries.
       for (std::uint32_t i = 0; i < 100000; ++i) r.push_back(Rec(38, {i * 7919, 0, 1, 0, i}));
       r.push_back(Rec(37, {7919}));
       return Emf(r);
     }},
    // states
    {"endless saves", [] { return Emf(std::vector<Words>(300000, Rec(33, {}))); }},
    {"restores beyond the saves",
     [] {
       // As signed numbers these are the minimum, the maximum, -1 twice, 0 and 1, against a single
       // save. Negating the minimum does not fit in 32 bits.
       return Emf({Rec(33, {}), Rec(34, {0x80000000}), Rec(34, {0x7FFFFFFF}), Rec(34, {kMax}),
                   Rec(34, {kMax}), Rec(34, {0}), Rec(34, {1})});
     }},
    {"open path never ended",
     [] {
       std::vector<Words> r{Rec(59, {})};
       // 97 and 89 share no factor, so the points repeat only after 8633 lines and the path cannot
       // shrink to a few distinct ones.
       for (int i = 0; i < 10000; ++i)
         r.push_back(Rec(54, {std::uint32_t(i % 97), std::uint32_t(i % 89)}));
       r.push_back(Rec(64, {0, 0, 0, 0}));
       r.push_back(Rec(67, {5}));
       return Emf(r);
     }},
    // mapping
    {"huge frame",
     [] {
       // Right minus left is 2^32 - 1, too wide for a signed 32-bit extent.
       Frame f{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
               std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
       return Emf({Rec(42, {0, 0, 1000000, 1000000}),
                   Rec(43, {0x80000000, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF})},
                  f);
     }},
    {"empty frame and device",
     [] {
       // The frame has no width or height, and the device has no pixels and no millimetres, so
       // each ratio taken from them would divide by zero.
       Frame f{5, 5, 5, 5, 0, 0, 0, 0};
       return Emf({Rec(42, {0, 0, 10, 10})}, f);
     }},
    {"tiny frame, huge shapes",
     [] {
       // At 100 pixels to 10 mm, a frame of 0.01 mm is a tenth of a pixel; spread over 64 pixels,
       // it makes one unit 640 pixels.
       Frame f{0, 0, 1, 1};
       // The angle arc sweeps 1e30 degrees. Taking off 360 at a time would not end, because 1e30f
       // - 360 is still 1e30f.
       return Emf({Rec(95, {1, 0, 0, 0, 0, 0x10000, 0x7FFFFFFF, 0, 0xFF, 0, 0}), Rec(37, {1}),
                   Rec(42, {0x80000000, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF}),
                   Rec(47, {0x80000000, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF, 1, 2, 3, 4}),
                   Rec(44, {0x80000000, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF, kMax, kMax}),
                   Rec(41, {5, 5, 0x7FFFFFFF, F32(0), F32(1e30f)}),
                   Rec(4, {0, 0, 0, 0, 2, 0x80000000, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF})},
                  f);
     }},
    {"window and viewport extremes",
     [] {
       // The scale records hold 0/0, 1/0 and the smallest int over -1, whose quotient overflows.
       // Map mode 99 does not exist.
       return Emf({Rec(17, {8}), Rec(9, {1, 1}), Rec(11, {0x7FFFFFFF, 0x80000000}),
                   Rec(12, {0x7FFFFFFF, 0x7FFFFFFF}), Rec(31, {0x7FFFFFFF, 1, 0, 0}),
                   Rec(32, {1, 0, 0x80000000, kMax}), Rec(42, {0, 0, 10, 10}), Rec(17, {7}),
                   Rec(9, {0, 0}), Rec(43, {0, 0, 10, 10}), Rec(17, {99})});
     }},
    {"world transforms not finite",
     [] {
       // Besides NaN and infinity, a finite scale of 1e38 overflows a float once multiplied by the
       // coordinate 10. The all-zero matrix has no inverse, and 77 is no known way of combining.
       const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
       return Emf({Rec(35, {F32(nan), 0, 0, F32(1), 0, 0}),
                   Rec(35, {F32(1e38f), 0, 0, F32(1e38f), 0, 0}), Rec(42, {0, 0, 10, 10}),
                   Rec(36, {F32(inf), 0, 0, F32(1), 0, 0, 2}),
                   Rec(36, {F32(1e-38f), 0, 0, F32(1e-38f), 0, 0, 3}), Rec(43, {0, 0, 10, 10}),
                   Rec(36, {0, 0, 0, 0, 0, 0, 4}), Rec(36, {0, 0, 0, 0, 0, 0, 77})});
     }},
    {"fonts of every size",
     [] {
       // The smallest int as height has no positive counterpart, and 3600000 tenths of a degree
       // are a thousand full turns.
       Words font{1, 0x80000000, 0x7FFFFFFF, 3600000, 0, 5000, 0x01010101, 0};
       for (int i = 0; i < 16; ++i) font.push_back(0x00410041);  // no terminating zero
       // Three characters at 76 end at 82, so the advances start in the middle of a word: 1, 2 and
       // 3 are read as 65536, 131072 and 196608.
       Words text{0, 0, 0, 0, 1, 0, 0, 5, 5, 3, 76, 4, 0, 0, 9, 9, 82, 0x00420041, 0x0043, 1, 2, 3};
       return Emf({Rec(82, font), Rec(37, {1}), Rec(84, text), Rec(22, {1}), Rec(84, text)});
     }},
    // bitmaps
    {"bitmap wider than its bits",
     [] {
       // A row needs about 6.4 thousand million bytes, beyond 32 bits, and eight are there.
       return Emf({StretchDib(Info(0x7FFFFFFF, 1, 24), {0, 0})});
     }},
    {"bitmap of negative height",
     [] { return Emf({StretchDib(Info(4, std::numeric_limits<std::int32_t>::min(), 24), {0})}); }},
    {"bitmap header size lying",
     [] {
       Words info = Info(2, 2, 24);
       info[0] = kMax;
       return Emf({StretchDib(info, {0, 0, 0, 0})});
     }},
    {"bitmap offsets beyond",
     [] {
       Words r = StretchDib(Info(2, 2, 24), {0, 0, 0, 0});
       // With the 40 bytes of the header added, this offset wraps to 37, which looks like a place
       // inside the record.
       r[12] = kMax - 2;    // offBmiSrc
       r[14] = 0x7FFFFFFF;  // offBitsSrc
       return Emf({r});
     }},
    {"bitmap of odd depth",
     [] {
       return Emf({StretchDib(Info(2, 2, 7), {0, 0, 0, 0})});
     }},
    {"bitmap colour table huge",
     [] {
       return Emf({StretchDib(Info(2, 2, 8, 0, kMax), {0, 0})});
     }},
    {"coded bitmap huge, bits few",
     [] {
       // 65536 x 65536 pixels are 2^32, or 0 in 32 bits, so a buffer sized that way would be
       // empty.
       return Emf({StretchDib(Info(1 << 16, 1 << 16, 8, 1), {0x00FF00FF, 0x01000200})});
     }},
    {"coded bitmap running off",
     [] {
       // The runs are up to 255 pixels long in rows of four, and the data stops without an end
       // mark.
       return Emf({StretchDib(Info(4, 4, 4, 2), {0xFF02FFFF, 0x05FF0000, 0x00FF00FF})});
     }},
    {"bit fields with empty masks",
     [] {
       Words info = Info(2, 2, 32, 3);
       // The red mask has no bit to find, the green one fills the whole word, where a shift by its
       // width of 32 is undefined, and blue has the top bit alone.
       info.insert(info.end(), {0, 0xFFFFFFFF, 0x80000000});
       return Emf({StretchDib(info, {1, 2, 3, 4})});
     }},
    {"bitmap to a huge area",
     [] {
       Words r = StretchDib(Info(2, 2, 32), {1, 2, 3, 4});
       // A loop over every destination pixel would take some 2^62 steps, so the work has to be
       // bounded by the page.
       r[18] = 0x7FFFFFFF;  // cxDest
       r[19] = 0x7FFFFFFF;  // cyDest
       return Emf({r});
     }},
    {"pattern brush without bits",
     [] {
       // The record is 32 bytes long, so the bitmap header said to be at offset 32 starts at its
       // end.
       return Emf({Rec(94, {1, 0, 32, 40, 72, 0}), Rec(39, {2, 3, 0, 77}), Rec(37, {1}),
                   Rec(37, {2}), Rec(43, {0, 0, 50, 50})});
     }},
    // comments and records we do not draw
    {"comments and unknown records",
     [] {
       return Emf({Rec(70, {12, 0x2B464D45, 0x40014001, 12}), Rec(70, {kMax, 1}), Rec(78, {1, 2}),
                   Rec(0x7FFF, {}), Rec(118, {1, 2, 3}), Rec(43, {0, 0, 10, 10})});
     }},
    {"cut short everywhere",
     [] {
       auto b = ReadBytes(DataPath("clips.emf"));
       // An enhanced file's length is a multiple of four, so half of it is even and three more is
       // odd: the cut falls inside a record.
       b.resize(b.size() / 2 + 3);
       return b;
     }},
    // classic metafiles
    {"metafile record size zero",
     [] {
       auto b = Wmf({{0x041B, 10, 10, 0, 0}});
       // Byte 40 follows the 22-byte placeable and 18-byte standard headers: it is the low byte of
       // the first record's size, 7 words, which becomes 0 and would hold the walk in place.
       b[40] = 0;
       return b;
     }},
    {"metafile record size beyond",
     [] {
       auto b = Wmf({{0x041B, 10, 10, 0, 0}});
       // The top byte makes the size 0x7F000007 words; doubled to bytes it is 0xFE00000E, negative
       // as a signed int.
       b[43] = 0x7F;
       return b;
     }},
    {"metafile counts beyond",
     [] {
       return Wmf({{0x0324, 0xFFFF, 1, 2},
                   {0x0325, 200, 1, 2},
                   {0x0538, 0xFFFF, 3},
                   {0x0538, 2, 0xFFFF, 0xFFFF, 1, 1},
                   {0x0521, 0xFFFF, 0x4141},
                   {0x0A32, 5, 5, 0xFFFF, 6, 1, 2}});
     }},
    {"metafile records short",
     [] {
       // Three words is the smallest valid record, so the sizes pass, and a handler that reads a
       // parameter would take it from the next record.
       return Wmf({{0x041B},
                   {0x0817},
                   {0x02FA},
                   {0x02FB},
                   {0x02FC},
                   {0x06FF},
                   {0x0F43},
                   {0x0940},
                   {0x0B41},
                   {0x0D33},
                   {0x0142},
                   {0x0A32},
                   {0x061C},
                   {0x0127}});
     }},
    {"metafile object table full",
     [] {
       std::vector<std::vector<std::uint16_t>> r;
       // More pens than a 16-bit index can name. Creation records carry no index: an object takes
       // the lowest free slot, so the brush made after slot 3 is deleted belongs there.
       for (int i = 0; i < 70000; ++i) r.push_back({0x02FA, 0, 1, 0, 0xFF, 0});
       r.push_back({0x012D, 0xFFFF});
       r.push_back({0x01F0, 3});
       r.push_back({0x02FC, 0, 0xFF, 0, 0});
       r.push_back({0x012D, 3});
       r.push_back({0x041B, 100, 100, 0, 0});
       return Wmf(r);
     }},
    {"metafile box empty",
     [] {
       return Wmf({{0x041B, 100, 100, 0, 0}}, 0, 0);
     }},
    {"metafile window zero",
     [] {
       // Both scale denominators are zero, after a window extent of zero.
       return Wmf({{0x020C, 0, 0},
                   {0x0410, 0, 5, 0, 5},
                   {0x020B, 0x8000, 0x7FFF},
                   {0x041B, 100, 100, 0, 0}});
     }},
    {"metafile bitmaps lying",
     [] {
       return Wmf({{0x0F43, 0x20, 0xCC, 0, 2, 2, 0, 0, 9, 9, 0, 0, 40, 0, 0xFFFF, 0x7FFF},
                   {0x0940, 0x20, 0xCC, 0, 0, 9, 9, 0, 0, 12, 0, 2, 0, 2, 0},
                   {0x0B41, 0x20, 0xCC, 9, 9, 0, 0, 9, 9, 0, 0, 40, 0, 1, 0, 1, 0, 1, 8}});
     }},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Hostile : public testing::TestWithParam<Case> {};

// Nothing is asserted; as each case is a test of its own, a crash or hang points to the file that
// caused it.
TEST_P(Hostile, ReadsCleanlyOrNotAtAll) {
  Survive(GetParam().make());
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

// Every length of a real file: nothing is read beyond what is there.
TEST(HostileCut, EveryLengthOfTheSamples) {
  for (const char* name : {"shapes.emf", "shapes.wmf", "clips.emf", "clips.wmf", "text.emf"}) {
    const auto whole = ReadBytes(DataPath(name));
    // Steps of 5 shift the cut by one against four-byte words, so all four alignments occur. The
    // first length is 0, an empty file.
    for (std::size_t n = 0; n < whole.size(); n += 5) {
      // A copy of exactly n bytes, so that the sanitizer sees any read past it.
      std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(n));
      // Spare capacity is still allocated memory, where a read past the end could go unnoticed.
      part.shrink_to_fit();
      Survive(part);
    }
  }
}

// A record that lies about its size ends the walk: what came before it is
// drawn, nothing after it.
TEST(HostileCut, LyingSizeEndsThePicture) {
  // The second record claims 65536 bytes in a file of 180. The third is sound, but finding it
  // would mean trusting that size.
  const auto bytes = Emf(
      {Rec(43, {0, 0, 50, 100}), Rec(43, {50, 0, 100, 100}, 0x10000), Rec(43, {50, 0, 100, 100})});
  const Image img = Play(bytes, 100, 100);
  EXPECT_EQ(img.At(0, 50), 0u) << "the first rectangle's left edge";
  int black = 0;
  // Row 0 would hold the top edges of the later rectangles. The first one's right edge is column
  // 49, as its right bound is exclusive.
  for (int x = 50; x < 100; ++x) black += img.At(x, 0) == 0;
  EXPECT_EQ(black, 0) << "nothing of the later rectangles";
}

// Comments (EMF+ records travel in them) are passed over without being
// counted; a record we do not know is counted and the rest still drawn.
TEST(Skipped, CommentsPassUnknownRecordsCount) {
  int skipped = -1;
  const Image img =
      Play(Emf({Rec(70, {16, 0x2B464D45, 0x40014001, 12, 0}), Rec(0x7123, {1}), Rec(25, {0x0000FF}),
                Rec(39, {1, 0, 0x00FF00, 0}), Rec(37, {1}), Rec(43, {10, 10, 50, 50})}),
           100, 100, RECT{0, 0, 100, 100}, &skipped);
  // Play reports -1 for a file it cannot parse, so 1 also shows that this one was read.
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(img.At(30, 30), 0x00FF00u);
}

// A metafile with neither a placeable header nor a window: one unit a pixel.
TEST(Skipped, MetafileWithoutSizeDrawsOneUnitAPixel) {
  auto b = Wmf({{0x02FC, 0, 0xFF, 0, 0}, {0x012D, 0}, {0x041B, 40, 40, 20, 20}});
  // The placeable header is 22 bytes, a four-byte key and nine words; without it the 1000-unit box
  // is gone too. Scaled to that box, the rectangle would cover pixels 2 to 4 and miss (30, 30).
  const std::vector<std::uint8_t> bare(b.begin() + 22, b.end());
  const Image img = Play(bare, 100, 100);
  EXPECT_EQ(img.At(30, 30), 0xFF0000u);
  EXPECT_EQ(img.At(45, 45), 0xFFFFFFu);
}

}  // namespace
