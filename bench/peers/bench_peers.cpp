// The drawing calls beside the libraries a user would pick instead: every
// figure through the public interface on a headless 640 x 480 window, and
// the same drawing with cairo, SDL2_gfx (software renderer) and libgd on
// their own 640 x 480 surfaces. Seven rounds; in each, every pairing times
// ours and then the peer. The ratio printed is the median over the rounds of
// peer time / our time, so a figure above 1 means we are faster.
// Depends on the public header, the font engine (to name the face we draw
// text in), cairo, SDL2, SDL2_gfx and libgd.
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <cairo.h>
#include <gd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench/common/caption.h"
#include "graphics/winvek.h"
#include "graphics/winvek_internal.h"
#include "platform/gdi/font/font_engine.h"

using namespace platform;

namespace {

// Fixed-seed tables of positions are built first, then each figure gets one Side for our call and
// one Pairing per peer, whose closures draw table entry i. main calibrates both sides of a pairing
// to a batch of similar length, then times the two batches back to back in every round and keeps
// the quotient. Colours, line widths and fill styles live in the window and in the peers' surfaces
// and are shared by the figures, so a side that depends on them sets them in its untimed setup.
// The closures refer to main's tables, surfaces and scratch variables, which therefore have to
// outlive the pairings.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTable = 4096;  // positions per figure, a power of two
constexpr int kRounds = 7;
// Target length of one timed batch. Calibrate accepts a measurement from a quarter of this on and
// scales the count up from there.
constexpr double kBatchSeconds = 0.02;
constexpr const char* kText = "The quick brown fox!";  // 20 characters

struct Spot {
  int x, y, x2, y2;  // (x2, y2): 100 pixels away at a random angle
};

// Positions that keep a figure reaching `margin` pixels from its spot inside.
std::vector<Spot> Spots(int margin, unsigned seed) {
  // The seed alone fixes the sequence, so the same positions come back on each run. With margin
  // 52, x falls in 52..587 and y in 52..427, so a reach of 52 pixels ends at column 639 and row
  // 479 at most.
  std::mt19937 rng(seed);
  std::vector<Spot> v;
  for (int i = 0; i < kTable; ++i) {
    const int x = margin + static_cast<int>(rng() % (kWidth - 2 * margin));
    const int y = margin + static_cast<int>(rng() % (kHeight - 2 * margin));
    const double a = (rng() % 3600) * 3.141592653589793 / 1800;
    // Rounding half the offset and doubling it keeps both offsets even, so Segments can halve them
    // without loss. At 60 degrees the halves are 25 and 43, the stored offsets 50 and 86.
    v.push_back({x, y, x + static_cast<int>(std::lround(50 * std::cos(a))) * 2,
                 y + static_cast<int>(std::lround(50 * std::sin(a))) * 2});
  }
  return v;
}

// Segments of about 100 pixels centred on their spots.
struct Segment {
  int x1, y1, x2, y2;
};
std::vector<Segment> Segments() {
  std::vector<Segment> v;
  // Half a segment reaches 50 pixels from its centre; the other 2 pixels of margin are room for
  // the thickness of the width 5 lines.
  for (const Spot& s : Spots(52, 1)) {
    const int dx = (s.x2 - s.x) / 2, dy = (s.y2 - s.y) / 2;
    v.push_back({s.x - dx, s.y - dy, s.x + dx, s.y + dy});
  }
  return v;
}

// Ten vertices in a 200 x 200 box.
std::vector<std::vector<int>> Polygons() {
  std::vector<std::vector<int>> v;
  // Vertices lie from 100 pixels before the spot to 99 after it, which a margin of 105 keeps on
  // the page.
  const std::vector<Spot> spots = Spots(105, 3);
  for (int k = 0; k < kTable; ++k) {
    // A generator of its own for each polygon: its shape depends on k only, not on how many
    // numbers were drawn for the polygons before it.
    std::mt19937 rng(static_cast<unsigned>(k));
    std::vector<int> p(20);
    for (int j = 0; j < 10; ++j) {
      p[2 * j] = spots[k].x - 100 + static_cast<int>(rng() % 200);
      p[2 * j + 1] = spots[k].y - 100 + static_cast<int>(rng() % 200);
    }
    v.push_back(std::move(p));
  }
  return v;
}

// ---- The surfaces -----------------------------------------------------------------

struct Cairo {
  // Members are initialised in the order they are declared, so the surface exists when the context
  // is made on it. The destructor goes the other way round.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  Cairo() {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Yellow is the resting colour. Figures that switch the source set it back to yellow before
    // their call ends, because pixels, lines, bars and circles draw without setting it.
    cairo_set_source_rgb(cr, 1, 1, 0);
    // A square cap adds half the line width at both ends. A line of width 1 between two pixel
    // centres then covers its end pixels in full.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  }
  ~Cairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

struct Sdl {
  // The renderer draws into this surface's memory, so it is destroyed before the surface.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  // Null on failure; main tests it before any figure is registered.
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ~Sdl() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

struct Gd {
  gdImagePtr im = gdImageCreateTrueColor(kWidth, kHeight);
  ~Gd() { gdImageDestroy(im); }
};

constexpr Uint32 kSdlYellow = 0xFF00FFFFu;  // 0xAABBGGRR
// Alpha FF, blue FF, green 80, red 80: the 128, 128, 255 of kGdBlue with its colour bytes in the
// opposite order.
constexpr Uint32 kSdlBlue = 0xFFFF8080u;
const int kGdYellow = gdTrueColor(255, 255, 0);
const int kGdBlue = gdTrueColor(128, 128, 255);

// ---- Timing -------------------------------------------------------------------------

using Op = std::function<void(int)>;  // draws with table entry i

// The mask wraps i around the table, which works because kTable is a power of two: 5,000 calls
// draw entries 0..4095 and then 0..903. The cost of calling through std::function is part of the
// time on both sides.
double SecondsFor(const Op& op, long n) {
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) op(static_cast<int>(i & (kTable - 1)));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Calls per batch: enough for kBatchSeconds on this machine. Measured three
// times, keeping the fastest: a stall in one measurement (another process,
// the window's first paint) would otherwise leave a batch of a few calls
// whose time is that of one stall.
long Calibrate(const Op& op) {
  // The lower bound of 1 matters for very slow calls: if 16 of them take a second, the scaled
  // count truncates to 0, and TimeBatch would divide by it.
  long best = 1;
  for (int pass = 0; pass < 3; ++pass) {
    // Quadruples the count until a run lasts 5 ms, then scales it to the target. At 1 us a call,
    // 4,096 calls take 4.1 ms and are too few; 16,384 take 16.4 ms and give 20,000. The fastest
    // pass is the one with the largest count, hence the maximum.
    for (long n = 16;; n *= 4) {
      const double t = SecondsFor(op, n);
      if (t >= kBatchSeconds / 4) {
        best = std::max(best, static_cast<long>(n * kBatchSeconds / t));
        break;
      }
    }
  }
  return best;
}

// Takes a copy, so the caller's values stay in round order. The list must not be empty. Seven
// values give the fourth smallest; an even count gives the upper of the two middle ones.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Side {
  std::string name;
  Op setup;  // before each batch, untimed (may be empty)
  Op draw;
  // Calls per batch; 0 means not calibrated yet, which main checks because several pairings share
  // one of our sides.
  long n = 0;
  std::vector<double> ns;  // per call, one per round
};

// Needs a calibrated n. The setup runs again before every batch because the sides timed in between
// have changed the shared drawing state.
double TimeBatch(Side& s) {
  if (s.setup) s.setup(0);
  const double ns = SecondsFor(s.draw, s.n) * 1e9 / static_cast<double>(s.n);
  s.ns.push_back(ns);
  return ns;
}

struct Pairing {
  std::string figure;
  // Points into main's vector of our sides and owns nothing. All pairings of a figure point to the
  // same Side.
  Side* ours;
  Side peer;
  std::vector<double> ratios;
};

// ---- Our window ------------------------------------------------------------------------

void OpenWindow() {
  // The last argument 0 leaves a value already in the environment alone, so another backend can be
  // chosen from outside.
  setenv("VEK_BACKEND", "headless", 0);
  if (initwindow(kWidth, kHeight, "peers", 0, 0, false, false) < 0) std::abort();
}

// Sets the whole state the shape figures rely on: the line figure leaves a thickness of 5 behind,
// the text figures other colours and the flood fill another fill colour.
void OurDefaults(int thickness) {
  setcolor(YELLOW);
  setfillstyle(SOLID_FILL, LIGHTBLUE);
  setlinestyle(SOLID_LINE, 0, thickness);
  setwritemode(COPY_PUT);
}

}  // namespace

// Registers the figures, drops those not asked for, calibrates, runs the rounds and prints.
// Returns 1 if SDL gives no software renderer.
int main(int argc, char** argv) {
  // --quick: three rounds; any other argument keeps only the figures whose
  // names contain it.
  bool quick = false;
  // Given several names, the last one wins.
  const char* only = nullptr;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--quick") == 0) {
      quick = true;
    } else {
      only = argv[a];
    }
  }
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  OpenWindow();
  Cairo cairo;
  Sdl sdl;
  Gd gd;
  if (sdl.renderer == nullptr) {
    std::fprintf(stderr, "SDL software renderer: %s\n", SDL_GetError());
    return 1;
  }

  // Each margin matches the reach of its figures: none for single pixels, 51 for boxes and
  // ellipses that reach 50, 101 for circles of radius 100.
  const std::vector<Spot> pixels = Spots(0, 5);
  const std::vector<Segment> segments = Segments();
  const std::vector<Spot> boxes = Spots(51, 7);
  const std::vector<Spot> circles = Spots(101, 9);
  const std::vector<std::vector<int>> polygons = Polygons();
  // The same vertices in the layouts the peers take, separate 16-bit x and y arrays for SDL2_gfx
  // and points for libgd, converted here so that no batch pays for it.
  std::vector<std::vector<Sint16>> poly_x(kTable), poly_y(kTable);
  std::vector<std::vector<gdPoint>> poly_gd(kTable);
  for (int k = 0; k < kTable; ++k) {
    for (int j = 0; j < 10; ++j) {
      poly_x[k].push_back(static_cast<Sint16>(polygons[k][2 * j]));
      poly_y[k].push_back(static_cast<Sint16>(polygons[k][2 * j + 1]));
      poly_gd[k].push_back(gdPoint{polygons[k][2 * j], polygons[k][2 * j + 1]});
    }
  }
  std::vector<Spot> texts;
  {
    std::mt19937 rng(11);
    for (int i = 0; i < kTable; ++i) {
      // Leaves at least 320 columns and 30 rows from the start point for the text.
      texts.push_back({static_cast<int>(rng() % (kWidth - 320)),
                       static_cast<int>(rng() % (kHeight - 30)), 0, 0});
    }
  }

  // The face our sans text draws in (font 3 at size 2: cell height 21),
  // given to cairo and libgd at the same pixel size.
  const auto face = font::ResolveFontFace(bench::CaptionRequest());
  const std::string face_file = face->file();
  const double ppem = face->y_ppem();
  // Cairo and libgd place text by its baseline, our call by the top of the cell; adding the ascent
  // to y converts one to the other.
  const int ascent = face->metrics().ascent, cell = face->metrics().height;

  // For the yardsticks that are no library: one uncontended lock and one memory access per pixel,
  // and plain memset rows for the bar.
  std::mutex bare_lock;
  std::vector<std::uint32_t> bare_page(kWidth * kHeight);
  std::vector<std::uint8_t> memset_page(kWidth * kHeight * 4);
  cairo_surface_flush(cairo.surface);

  // Our sides, one per figure, each timed beside every peer of its figure.
  std::vector<Side> ours;
  // Pairings keep pointers to these elements, so the vector must not reallocate. Eleven figures
  // are added below; going past 16 needs a larger reserve.
  ours.reserve(16);
  auto add_ours = [&](const char* name, Op setup, Op draw) -> Side* {
    ours.push_back(Side{name, std::move(setup), std::move(draw), 0, {}});
    return &ours.back();
  };
  std::vector<Pairing> pairings;
  // Copies the figure's name from our side, so the filter and the result table can work on
  // pairings alone.
  auto pair = [&](Side* o, const char* peer, Op setup, Op draw) {
    pairings.push_back(
        Pairing{o->name, o, Side{peer, std::move(setup), std::move(draw), 0, {}}, {}});
  };
  auto thin = [](int) { OurDefaults(1); };

  Side* o = add_ours("putpixel", thin, [&](int i) { putpixel(pixels[i].x, pixels[i].y, i & 15); });
  // A nullptr setup becomes an empty Op, which is tested for before it is called.
  pair(o, "cairo", nullptr, [&](int i) {
    cairo_rectangle(cairo.cr, pixels[i].x, pixels[i].y, 1, 1);
    cairo_fill(cairo.cr);
  });
  pair(o, "SDL2_gfx", nullptr,
       [&](int i) { pixelColor(sdl.renderer, pixels[i].x, pixels[i].y, kSdlYellow); });
  pair(o, "libgd", nullptr,
       [&](int i) { gdImageSetPixel(gd.im, pixels[i].x, pixels[i].y, i * 0x010203); });
  pair(o, "lock+store", nullptr, [&](int i) {
    std::lock_guard<std::mutex> hold(bare_lock);
    bare_page[pixels[i].y * kWidth + pixels[i].x] = static_cast<std::uint32_t>(i);
  });

  // Volatile, so the compiler has to keep the pixel reads whose results nobody uses.
  volatile int sink = 0;
  o = add_ours("getpixel", nullptr, [&](int i) { sink = getpixel(pixels[i].x, pixels[i].y); });
  pair(o, "libgd", nullptr,
       [&](int i) { sink = gdImageGetTrueColorPixel(gd.im, pixels[i].x, pixels[i].y); });
  pair(o, "lock+load", nullptr, [&](int i) {
    std::lock_guard<std::mutex> hold(bare_lock);
    sink = static_cast<int>(bare_page[pixels[i].y * kWidth + pixels[i].x]);
  });

  // Width 1 against SDL2_gfx's plain line, width 5 against its thick line.
  static const std::string kLineNames[2] = {"line 100 px, width 1", "line 100 px, width 5"};
  for (int width : {1, 5}) {
    // The width is captured by value because the loop variable is gone by the time the closures
    // run; what they take by reference belongs to main.
    o = add_ours(
        kLineNames[width == 5].c_str(), [width](int) { OurDefaults(width); },
        [&](int i) { line(segments[i].x1, segments[i].y1, segments[i].x2, segments[i].y2); });
    pair(
        o, "cairo", [&, width](int) { cairo_set_line_width(cairo.cr, width); },
        [&](int i) {
          // Whole coordinates are pixel corners in cairo, so the centre of pixel (x, y) is half a
          // unit further on both axes.
          cairo_move_to(cairo.cr, segments[i].x1 + 0.5, segments[i].y1 + 0.5);
          cairo_line_to(cairo.cr, segments[i].x2 + 0.5, segments[i].y2 + 0.5);
          cairo_stroke(cairo.cr);
        });
    pair(o, "SDL2_gfx", nullptr, [&, width](int i) {
      const Segment& g = segments[i];
      if (width == 1) {
        lineColor(sdl.renderer, g.x1, g.y1, g.x2, g.y2, kSdlYellow);
      } else {
        thickLineColor(sdl.renderer, g.x1, g.y1, g.x2, g.y2, width, kSdlYellow);
      }
    });
    pair(
        o, "libgd", [&, width](int) { gdImageSetThickness(gd.im, width); },
        [&](int i) {
          gdImageLine(gd.im, segments[i].x1, segments[i].y1, segments[i].x2, segments[i].y2,
                      kGdYellow);
        });
  }

  o = add_ours("bar 100 x 100", thin, [&](int i) {
    bar(boxes[i].x - 50, boxes[i].y - 50, boxes[i].x + 50, boxes[i].y + 50);
  });
  pair(o, "cairo", nullptr, [&](int i) {
    cairo_rectangle(cairo.cr, boxes[i].x - 50, boxes[i].y - 50, 100, 100);
    cairo_fill(cairo.cr);
  });
  // SDL2_gfx and libgd count both corners as inside, so -50 to 49 makes 100 columns; cairo takes a
  // width and a height instead.
  pair(o, "SDL2_gfx", nullptr, [&](int i) {
    boxColor(sdl.renderer, boxes[i].x - 50, boxes[i].y - 50, boxes[i].x + 49, boxes[i].y + 49,
             kSdlBlue);
  });
  pair(o, "libgd", nullptr, [&](int i) {
    gdImageFilledRectangle(gd.im, boxes[i].x - 50, boxes[i].y - 50, boxes[i].x + 49,
                           boxes[i].y + 49, kGdBlue);
  });
  pair(o, "memset", nullptr, [&](int i) {
    // Byte address of the box's top left pixel, at 4 bytes a pixel: a box centred on (100, 60)
    // starts at (10 * 640 + 50) * 4 = 25,800. A box row is 400 bytes, a page row 2,560.
    std::uint8_t* p = memset_page.data() + ((boxes[i].y - 50) * kWidth + boxes[i].x - 50) * 4;
    for (int r = 0; r < 100; ++r) std::memset(p + r * kWidth * 4, i & 0xFF, 400);
  });

  o = add_ours("fillellipse r 50", thin,
               [&](int i) { fillellipse(boxes[i].x, boxes[i].y, 50, 50); });
  pair(
      o, "cairo", [&](int) { cairo_set_line_width(cairo.cr, 1); },
      [&](int i) {
        // Starts without a current point, so the arc is not joined to an earlier one by a line.
        cairo_new_sub_path(cairo.cr);
        cairo_arc(cairo.cr, boxes[i].x + 0.5, boxes[i].y + 0.5, 50, 0, 2 * M_PI);
        cairo_set_source_rgb(cairo.cr, 0.5, 0.5, 1);
        // Filling normally clears the path; preserving it lets the stroke below draw the outline
        // of the same shape.
        cairo_fill_preserve(cairo.cr);
        cairo_set_source_rgb(cairo.cr, 1, 1, 0);
        cairo_stroke(cairo.cr);
      });
  pair(o, "SDL2_gfx", nullptr, [&](int i) {
    filledEllipseColor(sdl.renderer, boxes[i].x, boxes[i].y, 50, 50, kSdlBlue);
    ellipseColor(sdl.renderer, boxes[i].x, boxes[i].y, 50, 50, kSdlYellow);
  });
  pair(
      o, "libgd", [&](int) { gdImageSetThickness(gd.im, 1); },
      [&](int i) {
        // libgd takes full width and height rather than radii: 2 * 50 + 1 = 101 here, and 201 for
        // the circle of radius 100.
        gdImageFilledEllipse(gd.im, boxes[i].x, boxes[i].y, 101, 101, kGdBlue);
        gdImageEllipse(gd.im, boxes[i].x, boxes[i].y, 101, 101, kGdYellow);
      });

  o = add_ours("circle r 100", thin, [&](int i) { circle(circles[i].x, circles[i].y, 100); });
  pair(
      o, "cairo", [&](int) { cairo_set_line_width(cairo.cr, 1); },
      [&](int i) {
        cairo_new_sub_path(cairo.cr);
        cairo_arc(cairo.cr, circles[i].x + 0.5, circles[i].y + 0.5, 100, 0, 2 * M_PI);
        cairo_stroke(cairo.cr);
      });
  pair(o, "SDL2_gfx", nullptr,
       [&](int i) { circleColor(sdl.renderer, circles[i].x, circles[i].y, 100, kSdlYellow); });
  pair(
      o, "libgd", [&](int) { gdImageSetThickness(gd.im, 1); },
      [&](int i) { gdImageEllipse(gd.im, circles[i].x, circles[i].y, 201, 201, kGdYellow); });

  o = add_ours("fillpoly 10 vertices", thin, [&](int i) { fillpoly(10, polygons[i].data()); });
  pair(
      o, "cairo",
      [&](int) {
        cairo_set_line_width(cairo.cr, 1);
        // Random vertices make edges cross, so the fill rule decides which regions are painted.
        cairo_set_fill_rule(cairo.cr, CAIRO_FILL_RULE_EVEN_ODD);
      },
      [&](int i) {
        const std::vector<int>& p = polygons[i];
        cairo_move_to(cairo.cr, p[0] + 0.5, p[1] + 0.5);
        for (int k = 1; k < 10; ++k) cairo_line_to(cairo.cr, p[2 * k] + 0.5, p[2 * k + 1] + 0.5);
        cairo_close_path(cairo.cr);
        cairo_set_source_rgb(cairo.cr, 0.5, 0.5, 1);
        cairo_fill_preserve(cairo.cr);
        cairo_set_source_rgb(cairo.cr, 1, 1, 0);
        cairo_stroke(cairo.cr);
      });
  pair(o, "SDL2_gfx", nullptr, [&](int i) {
    filledPolygonColor(sdl.renderer, poly_x[i].data(), poly_y[i].data(), 10, kSdlBlue);
    polygonColor(sdl.renderer, poly_x[i].data(), poly_y[i].data(), 10, kSdlYellow);
  });
  pair(
      o, "libgd", [&](int) { gdImageSetThickness(gd.im, 1); },
      [&](int i) {
        gdImageFilledPolygon(gd.im, poly_gd[i].data(), 10, kGdBlue);
        gdImagePolygon(gd.im, poly_gd[i].data(), 10, kGdYellow);
      });

  // Sans text at cell height 21 beside cairo and libgd in the same face at
  // the same pixel size (opaque cell first, as we draw it); the default font
  // beside SDL2_gfx's built-in 8 x 8 font.
  auto text_in = [&](const char* name, int font, int size) {
    // Font and size are captured by value, since these parameters no longer exist when the setup
    // runs.
    return add_ours(
        name,
        [font, size](int) {
          settextstyle(font, HORIZ_DIR, size);
          setcolor(YELLOW);
          setbkcolor(BLUE);
        },
        [&](int i) { outtextxy(texts[i].x, texts[i].y, kText); });
  };
  o = text_in("outtextxy 20 chars, sans", 3, 2);
  // Written by the setup and read by the draw call, which needs the advance as the width of the
  // opaque cell.
  cairo_text_extents_t ext{};
  pair(
      o, "cairo",
      [&](int) {
        cairo_select_font_face(cairo.cr, face->family().c_str(), CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, face->x_ppem(), face->y_ppem());
        cairo_set_font_matrix(cairo.cr, &m);
        cairo_text_extents(cairo.cr, kText, &ext);
      },
      [&](int i) {
        cairo_set_source_rgb(cairo.cr, 0, 0, 1);
        cairo_rectangle(cairo.cr, texts[i].x, texts[i].y, ext.x_advance, cell);
        cairo_fill(cairo.cr);
        cairo_set_source_rgb(cairo.cr, 1, 1, 0);
        cairo_move_to(cairo.cr, texts[i].x, texts[i].y + ascent);
        cairo_show_text(cairo.cr, kText);
      });
  int gd_box[8] = {};
  pair(
      o, "libgd",
      [&](int) {
        // Without an image libgd only measures. gd_box[2] is then the right edge of the text from
        // an origin of 0. Sizes are in points at 96 dots per inch, so 16 pixels become 12 points.
        gdImageStringFT(nullptr, gd_box, kGdYellow, face_file.c_str(), ppem * 72.0 / 96.0, 0, 0, 0,
                        kText);
      },
      [&](int i) {
        gdImageFilledRectangle(gd.im, texts[i].x, texts[i].y, texts[i].x + gd_box[2] - 1,
                               texts[i].y + cell - 1, gdTrueColor(0, 0, 255));
        gdImageStringFT(gd.im, nullptr, kGdYellow, face_file.c_str(), ppem * 72.0 / 96.0, 0,
                        texts[i].x, texts[i].y + ascent, kText);
      });
  o = text_in("outtextxy 20 chars, default font", 0, 1);
  pair(o, "SDL2_gfx", nullptr,
       [&](int i) { stringColor(sdl.renderer, texts[i].x, texts[i].y, kText, kSdlYellow); });

  // The whole page, which holds no pixel of the border colour, filled in
  // alternate colours so that every call paints every pixel.
  o = add_ours(
      "floodfill whole page",
      [](int) {
        setbkcolor(BLACK);
        cleardevice();
      },
      [](int i) {
        setfillstyle(SOLID_FILL, (i & 1) != 0 ? LIGHTBLUE : LIGHTGREEN);
        floodfill(kWidth / 2, kHeight / 2, WHITE);
      });
  // gdImageFill spreads over the colour it finds at the start point and knows no border colour, so
  // the setup gives the page a single colour.
  pair(
      o, "libgd",
      [&](int) { gdImageFilledRectangle(gd.im, 0, 0, kWidth - 1, kHeight - 1, kGdBlue); },
      [&](int i) {
        gdImageFill(gd.im, kWidth / 2, kHeight / 2, (i & 1) != 0 ? kGdYellow : kGdBlue);
      });

  if (only != nullptr) {
    // Runs before calibration, so figures left out cost no time. The match is a case-sensitive
    // part of the name: "fill" keeps fillellipse, fillpoly and floodfill.
    std::erase_if(pairings,
                  [&](const Pairing& p) { return p.figure.find(only) == std::string::npos; });
  }
  for (Pairing& p : pairings) {
    if (p.ours->setup) p.ours->setup(0);
    // Our side is calibrated with the first pairing that uses it and keeps that count for the
    // others.
    if (p.ours->n == 0) p.ours->n = Calibrate(p.ours->draw);
    if (p.peer.setup) p.peer.setup(0);
    p.peer.n = Calibrate(p.peer.draw);
  }
  // Our times per pairing. The list inside our Side mixes the batches of all its pairings, so it
  // cannot serve for a single line of the table.
  std::vector<std::vector<double>> ours_ns(pairings.size());
  const int rounds = quick ? 3 : kRounds;
  for (int round = 0; round < rounds; ++round) {
    // Going through all pairings within a round spreads slow changes of the machine's speed over
    // all figures, and the two halves of a ratio are taken right after each other.
    for (std::size_t k = 0; k < pairings.size(); ++k) {
      Pairing& p = pairings[k];
      const double mine = TimeBatch(*p.ours);
      ours_ns[k].push_back(mine);
      p.ratios.push_back(TimeBatch(p.peer) / mine);
    }
  }

  std::printf("\n%-34s %-11s %12s %12s %8s\n", "figure", "peer", "ours ns", "peer ns", "peer/ours");
  std::vector<std::string> peers;
  for (std::size_t k = 0; k < pairings.size(); ++k) {
    const Pairing& p = pairings[k];
    // The last column is the median of the per-round ratios, so it can differ from the quotient of
    // the two medians beside it.
    std::printf("%-34s %-11s %12.1f %12.1f %8.2f\n", p.figure.c_str(), p.peer.name.c_str(),
                Median(ours_ns[k]), Median(p.peer.ns), Median(p.ratios));
    if (std::find(peers.begin(), peers.end(), p.peer.name) == peers.end()) {
      peers.push_back(p.peer.name);
    }
  }
  std::printf("\ngeometric mean of peer/ours (getpixel left out):\n");
  for (const std::string& name : peers) {
    double log_sum = 0;
    int count = 0;
    for (const Pairing& p : pairings) {
      if (p.peer.name != name || p.figure == "getpixel") continue;
      // Averaging logarithms weighs a gain and an equal loss alike: ratios of 2 and 0.5 come out
      // as 1.
      log_sum += std::log(Median(p.ratios));
      ++count;
    }
    // A peer paired with getpixel only has no figures left to average.
    if (count > 0)
      std::printf("  %-11s %6.2f over %d figures\n", name.c_str(), std::exp(log_sum / count),
                  count);
  }
  for (const Pairing& p : pairings) {
    if (p.figure == "bar 100 x 100" && p.peer.name == "memset") {
      const double bytes = 100.0 * 100 * 4;
      // Bytes per nanosecond are GB/s: 40,000 bytes in 4,000 ns is 10. Our figure is the median
      // over the batches of all the bar's pairings.
      std::printf("\nbar 100 x 100: ours %.2f GB/s, memset %.2f GB/s\n", bytes / Median(p.ours->ns),
                  bytes / Median(p.peer.ns));
    }
  }
  closegraph(WINDOW_ALL);
  return 0;
}
