// Playing a metafile of 10,000 drawing records (rectangles, ellipses,
// polylines and triangles) onto a 640 x 480 page, as an enhanced metafile and
// as a metafile, beside drawing the same shapes with the drawing layer's own
// calls onto the same page: the difference is what reading the records, the
// mapping and the object table cost. The files are made here, one logical
// unit per pixel. Depends on the metafile player, gdi.h and Google Benchmark.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/picture/metafile.h"

namespace {

using namespace platform;

constexpr int kW = 640, kH = 480, kShapes = 10000;

struct Shape {
  int kind;  // 0 rectangle, 1 ellipse, 2 polyline, 3 triangle
  int x, y, w, h;
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = [] {
    std::vector<Shape> v;
    std::mt19937 rng(7);
    for (int i = 0; i < kShapes; ++i) {
      v.push_back(Shape{i % 4, static_cast<int>(rng() % (kW - 40)),
                        static_cast<int>(rng() % (kH - 40)), 4 + static_cast<int>(rng() % 36),
                        4 + static_cast<int>(rng() % 36)});
    }
    return v;
  }();
  return shapes;
}

struct Bytes {
  std::vector<std::uint8_t> b;
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U16(std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void Rec(std::uint32_t type, std::initializer_list<std::uint32_t> params) {
    U32(type);
    U32(static_cast<std::uint32_t>(8 + 4 * params.size()));
    for (std::uint32_t p : params) U32(p);
  }
  void WRec(std::uint32_t fn, std::initializer_list<std::uint32_t> words) {
    U32(static_cast<std::uint32_t>(3 + words.size()));
    U16(fn);
    for (std::uint32_t w : words) U16(w);
  }
};

// Frame of 640 x 480 pixels on a reference device of 96 per inch.
std::vector<std::uint8_t> MakeEmf() {
  Bytes e;
  e.Rec(1, {0, 0, kW - 1, kH - 1, 0,  0,  kW * 2540 / 96, kH * 2540 / 96, 0x464D4520, 0x10000, 0, 0,
            3, 0, 0,      0,      kW, kH, kW * 254 / 960, kH * 254 / 960});
  e.Rec(38, {1, 0, 1, 0, 0x000000});  // pen
  e.Rec(39, {2, 0, 0x00DCFF, 0});     // brush
  e.Rec(37, {1});
  e.Rec(37, {2});
  for (const Shape& s : Shapes()) {
    const std::uint32_t l = s.x, t = s.y, r = s.x + s.w, b = s.y + s.h;
    switch (s.kind) {
      case 0:
        e.Rec(43, {l, t, r, b});
        break;
      case 1:
        e.Rec(42, {l, t, r, b});
        break;
      case 2:
        e.Rec(87, {l, t, r, b, 3, l | t << 16, r | b << 16, l | b << 16});
        break;
      default:
        e.Rec(86, {l, t, r, b, 3, l | t << 16, r | t << 16, (l + s.w / 2) | b << 16});
    }
  }
  e.Rec(14, {0, 16, 20});
  return e.b;
}

std::vector<std::uint8_t> MakeWmf() {
  Bytes w;
  w.U32(0x9AC6CDD7);
  for (std::uint32_t v : {0u, 0u, 0u, std::uint32_t(kW), std::uint32_t(kH), 96u, 0u, 0u, 0u})
    w.U16(v);
  for (std::uint32_t v : {1u, 9u, 0x300u, 0u, 0u, 2u, 0u, 0u, 0u}) w.U16(v);
  w.WRec(0x020B, {0, 0});
  w.WRec(0x020C, {kH, kW});
  w.WRec(0x02FA, {0, 1, 0, 0, 0});    // pen
  w.WRec(0x02FC, {0, 0xDCFF, 0, 0});  // brush
  w.WRec(0x012D, {0});
  w.WRec(0x012D, {1});
  for (const Shape& s : Shapes()) {
    const std::uint32_t l = s.x, t = s.y, r = s.x + s.w, b = s.y + s.h;
    switch (s.kind) {
      case 0:
        w.WRec(0x041B, {b, r, t, l});
        break;
      case 1:
        w.WRec(0x0418, {b, r, t, l});
        break;
      case 2:
        w.WRec(0x0325, {3, l, t, r, b, l, b});
        break;
      default:
        w.WRec(0x0324, {3, l, t, r, t, l + s.w / 2, b});
    }
  }
  w.WRec(0, {});
  return w.b;
}

struct Page {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, kW, kH);
  HGDIOBJ old = SelectObject(dc, bmp);
  ~Page() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

void Play(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  Page page;
  auto mf = picture::ParseMetafile(bytes.data(), bytes.size());
  if (!mf) {
    state.SkipWithError("the metafile did not parse");
    return;
  }
  for (auto _ : state) {
    picture::PlayMetafile(*mf, page.dc, RECT{0, 0, kW, kH});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_PlayEnhancedMetafile(benchmark::State& state) {
  Play(state, MakeEmf());
}
void BM_PlayMetafile(benchmark::State& state) {
  Play(state, MakeWmf());
}

// The reference: the same shapes with the drawing layer's calls. Boxes leave
// out their right column and bottom row, as the records' boxes do.
void BM_DrawSameShapesDirectly(benchmark::State& state) {
  Page page;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(255, 220, 0));
  HGDIOBJ old_pen = SelectObject(page.dc, pen), old_brush = SelectObject(page.dc, brush);
  for (auto _ : state) {
    for (const Shape& s : Shapes()) {
      const int l = s.x, t = s.y, r = s.x + s.w, b = s.y + s.h;
      switch (s.kind) {
        case 0:
          Rectangle(page.dc, l, t, r - 1, b - 1);
          break;
        case 1:
          Ellipse(page.dc, l, t, r - 1, b - 1);
          break;
        case 2: {
          const POINT p[3] = {{l, t}, {r, b}, {l, b}};
          Polyline(page.dc, p, 3);
          break;
        }
        default: {
          const POINT p[3] = {{l, t}, {r, t}, {l + s.w / 2, b}};
          Polygon(page.dc, p, 3);
        }
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
  SelectObject(page.dc, old_pen);
  SelectObject(page.dc, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

BENCHMARK(BM_DrawSameShapesDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayEnhancedMetafile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayMetafile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
