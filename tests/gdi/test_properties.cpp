// Properties over many random shapes: drawing twice in exclusive-or mode
// restores the surface, and a clip only masks a shape, never changes it.
// Shapes, pen widths 1 to 9, every dash list the library makes, brushes of
// every kind, clips and origins are drawn from a seeded generator; a failure
// names its seed.
// Depends on gdi.h and the test fixture.
#include <functional>
#include <random>

#include "tests/gdi/fixture.h"

namespace gditest {
namespace {

// The built-in tables and the dash lists of a range of user patterns
// (0x00FF, 0xFF00, 0x0F0F, 0xF0F0, 0x3333, 0x5555, 0xAAAA, 0x8001, 0).
const std::vector<std::vector<DWORD>> kDashLists = {
    {16, 0},
    {3, 4},
    {3, 4, 7, 4},
    {7, 4},
    {15, 0},
    {7, 9},
    {7, 8},
    {3, 5, 3, 5},
    {3, 5, 3, 4},
    {1, 3, 1, 3, 1, 3, 1, 3},
    {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2},
    {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 1},
    {0, 15, 0, 0},
    {0, 16},
};

// Source of all randomness in a test. Everything is drawn from one generator, so a seed replays
// its scene only while the order of the draws stays the same; an added or moved draw changes all
// that follow.
struct Scene {
  std::mt19937 rng;
  explicit Scene(unsigned seed) : rng(seed) {}
  // Both bounds are included, so an index into a table needs size - 1 as its upper bound.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  COLORREF Color() { return static_cast<COLORREF>(rng() & 0xFFFFFF); }
  // Points reach 20 pixels past each side, so on a page 64 wide x runs from -20 to 84 and shapes
  // often cross the edges.
  POINT Point(const Page& p) { return POINT{Int(-20, p.width() + 20), Int(-20, p.height() + 20)}; }

  // Writes straight into the bitmap, past the clip and raster mode. On a random background a stray
  // or missing write shows up where a plain one could hide it.
  void Noise(Page& page) {
    for (int y = 0; y < page.height(); ++y) {
      for (int x = 0; x < page.width(); ++x) page.bitmap()->row(y)[x] = rng() & 0xFFFFFF;
    }
  }

  // Pen, brush and colours on the page.
  void Style(Page& page) {
    const std::vector<DWORD>& dashes = kDashLists[Int(0, static_cast<int>(kDashLists.size()) - 1)];
    page.Pen(GeometricPen(Int(1, 9), Color(), dashes));
    switch (Int(0, 3)) {
      case 0:
        page.Brush(CreateSolidBrush(Color()));
        break;
      case 1:
        page.Brush(CreateHatchBrush(Int(0, 5), Color()));
        break;
      case 2: {
        std::uint8_t rows[16] = {};
        // Each row of a monochrome bitmap is padded to two bytes; the 8 pixels sit in the first,
        // so the odd bytes stay zero.
        for (int i = 0; i < 16; i += 2) rows[i] = static_cast<std::uint8_t>(rng());
        HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
        page.Brush(CreatePatternBrush(mono));
        DeleteObject(mono);
        break;
      }
      default:
        SelectObject(page.dc(), GetStockObject(NULL_BRUSH));
        break;
    }
    // A pattern brush takes both colours and a hatch takes the background for its gaps, so these
    // matter beyond the pen and brush.
    SetTextColor(page.dc(), Color());
    SetBkColor(page.dc(), Color());
  }

  // One random drawing call; returns its description.
  std::function<std::string(HDC)> Shape(const Page& page) {
    // The kind and all points are drawn before the switch, so the kind does not affect how many
    // numbers are used up.
    const int kind = Int(0, 6);
    std::vector<POINT> pts(static_cast<std::size_t>(Int(2, 8)));
    for (POINT& p : pts) p = Point(page);
    const POINT a = Point(page), b = Point(page), c = Point(page), d = Point(page);
    switch (kind) {
      case 0:
        // Captured by value: the closure outlives these locals and must repeat the identical call,
        // on the same page or another.
        return [=](HDC dc) {
          MoveToEx(dc, a.x, a.y, nullptr);
          LineTo(dc, b.x, b.y);
          return std::string("LineTo");
        };
      case 1:
        return [=](HDC dc) {
          Polyline(dc, pts.data(), static_cast<int>(pts.size()));
          return std::string("Polyline");
        };
      case 2:
        return [=](HDC dc) {
          Polygon(dc, pts.data(), static_cast<int>(pts.size()));
          return std::string("Polygon");
        };
      case 3:
        return [=](HDC dc) {
          // The corners are not sorted, so the box may be inside out or flat.
          Rectangle(dc, a.x, a.y, b.x, b.y);
          return std::string("Rectangle");
        };
      case 4:
        return [=](HDC dc) {
          Ellipse(dc, a.x, a.y, b.x, b.y);
          return std::string("Ellipse");
        };
      case 5:
        return [=](HDC dc) {
          Arc(dc, a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
          return std::string("Arc");
        };
      default:
        return [=](HDC dc) {
          Pie(dc, a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
          return std::string("Pie");
        };
    }
  }

  // Sizes may be 0, giving an empty clip, and the box may hang over the page: x0 = 40 with width
  // 40 ends at 80. The context keeps its own copy of the region, so the handle can be deleted.
  void Clip(HDC dc) {
    const int x0 = Int(-5, 40), y0 = Int(-5, 30);
    HRGN r = CreateRectRgn(x0, y0, x0 + Int(0, 40), y0 + Int(0, 30));
    SelectClipRgn(dc, r);
    DeleteObject(r);
  }
};

TEST(Property, DrawingTwiceInExclusiveOrRestoresTheSurface) {
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    Scene scene(seed);
    Page page(64, 48);
    scene.Noise(page);
    scene.Style(page);
    if (scene.Int(0, 1)) scene.Clip(page.dc());
    SetViewportOrgEx(page.dc(), scene.Int(-8, 8), scene.Int(-8, 8), nullptr);
    SetROP2(page.dc(), R2_XORPEN);
    // Taken after the noise and before any drawing. Applying the same ink twice gives back the old
    // value: 0x56 ^ 0xFF is 0xA9, and 0xA9 ^ 0xFF is 0x56.
    const std::vector<std::uint32_t> before = page.Pixels();
    auto draw = scene.Shape(page);
    const std::string what = draw(page.dc());
    draw(page.dc());
    ASSERT_EQ(page.Pixels(), before) << what << ", seed " << seed;
  }
}

TEST(Property, ClippingOnlyMasksTheShape) {
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    Scene scene(seed);
    Page free(64, 48), clipped(64, 48);
    scene.Noise(free);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) clipped.bitmap()->row(y)[x] = free.At(x, y);
    }
    const std::vector<std::uint32_t> before = free.Pixels();
    // Styling advances the generator, so it is rewound before the second page; both pages then
    // match, and the later draws continue from one state.
    std::mt19937 again = scene.rng;  // same styles on both pages
    scene.Style(free);
    scene.rng = again;
    scene.Style(clipped);
    const int ox = scene.Int(-8, 8), oy = scene.Int(-8, 8);
    SetViewportOrgEx(free.dc(), ox, oy, nullptr);
    SetViewportOrgEx(clipped.dc(), ox, oy, nullptr);
    const int rop = scene.Int(0, 1) ? R2_XORPEN : R2_COPYPEN;
    SetROP2(free.dc(), rop);
    SetROP2(clipped.dc(), rop);
    scene.Clip(clipped.dc());
    auto draw = scene.Shape(free);
    const std::string what = draw(free.dc());
    draw(clipped.dc());
    // GetClipRgn fills an existing region, so an empty one is made first. Its rectangle is copied
    // out before the handle is deleted.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    GetClipRgn(clipped.dc(), probe);
    const RECT c = probe->rect;
    DeleteObject(probe);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        // The right and bottom edges are outside the clip. Inside, the clipped page must equal the
        // free one; outside, it must still hold the noise from before drawing.
        const bool in = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        const std::uint32_t want = in ? free.At(x, y) : before[y * 64 + x];
        ASSERT_EQ(clipped.At(x, y), want) << what << ", seed " << seed << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace gditest
