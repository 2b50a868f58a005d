// Text speed, each figure beside its reference in the same run:
//   outtextxy (headless window, shown) and TextOutA (bare memory page) of a
//   20-character string at cell height 21, beside cairo_show_text of the
//   same string in the same face at the same pixel size;
//   the first text output of a fresh process (fontconfig start included),
//   beside the first cairo_show_text of a fresh process.
// Depends on the library, the platform layer, cairo and Google Benchmark.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/caption.h"
#include "graphics/winvek.h"
#include "graphics/winvek_internal.h"
#include "platform/gdi/font/font_engine.h"

extern char** environ;
using namespace platform;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr const char* kText = "The quick brown fox!";  // 20 characters
constexpr int kLength = 20;

struct Point {
  int x, y;
};
// Fixed pseudo-random positions where the text fits the page.
const std::vector<Point>& positions() {
  static std::vector<Point> table;
  if (table.empty()) {
    unsigned seed = 4711;
    for (int i = 0; i < 1024; ++i) {
      seed = seed * 1103515245u + 12345u;
      int x = static_cast<int>((seed >> 8) % (kWidth - 320));
      seed = seed * 1103515245u + 12345u;
      int y = static_cast<int>((seed >> 8) % (kHeight - 30));
      table.push_back({x, y});
    }
  }
  return table;
}

void BM_Outtextxy(benchmark::State& state) {
  initwindow(kWidth, kHeight, "bench", 0, 0, false, false);
  settextstyle(3, 0, 2);
  setcolor(YELLOW);
  setbkcolor(BLUE);
  const auto& p = positions();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& at = p[i++ & 1023];
    outtextxy(at.x, at.y, kText);
  }
  closegraph(WINDOW_ALL);
  state.SetItemsProcessed(state.iterations());
}

void BM_TextOutA_Page(benchmark::State& state) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  LOGFONTA lf = bench::CaptionRequest();
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetTextColor(dc, RGB(255, 255, 0));
  SetBkColor(dc, RGB(0, 0, 255));
  const auto& p = positions();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& at = p[i++ & 1023];
    TextOutA(dc, at.x, at.y, kText, kLength);
  }
  SelectObject(dc, old_font);
  font::DeleteFont(font);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  state.SetItemsProcessed(state.iterations());
}

// Same face file, same x and y pixel scales as our font, default cairo
// rendering options, opaque cell first as we draw it.
void BM_CairoShowText(benchmark::State& state) {
  auto face = font::ResolveFontFace(bench::CaptionRequest());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, face->family().c_str(), CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, face->x_ppem(), face->y_ppem());
  cairo_set_font_matrix(cr, &m);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, kText, &ext);
  const int ascent = face->metrics().ascent, height = face->metrics().height;
  const auto& p = positions();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& at = p[i++ & 1023];
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, at.x, at.y, ext.x_advance, height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 0);
    cairo_move_to(cr, at.x, at.y + ascent);
    cairo_show_text(cr, kText);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(state.iterations());
}

// ---- First text output of a process -----------------------------------------

double Micros(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

int FirstVekText() {
  setenv("VEK_BACKEND", "headless", 1);
  initwindow(kWidth, kHeight, "first", 0, 0, false, false);
  auto t0 = std::chrono::steady_clock::now();
  outtextxy(10, 10, kText);
  auto t1 = std::chrono::steady_clock::now();
  std::printf("%f\n", Micros(t0, t1));
  closegraph(WINDOW_ALL);
  return 0;
}

int FirstCairoText() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  auto t0 = std::chrono::steady_clock::now();
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 14.3);
  cairo_move_to(cr, 10, 23);
  cairo_show_text(cr, kText);
  cairo_surface_flush(surface);
  auto t1 = std::chrono::steady_clock::now();
  std::printf("%f\n", Micros(t0, t1));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return 0;
}

// Runs this program again with `mode` and reads the microseconds it prints.
double RunChild(const char* mode) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, const_cast<char*>(mode), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[64];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
  close(fds[0]);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return out.empty() ? -1 : std::atof(out.c_str());
}

void FirstText(benchmark::State& state, const char* mode) {
  for (auto _ : state) {
    double us = RunChild(mode);
    if (us < 0) {
      state.SkipWithError("child failed");
      break;
    }
    state.SetIterationTime(us / 1e6);
  }
}
void BM_FirstTextOutput(benchmark::State& state) {
  FirstText(state, "--first-vek");
}
void BM_FirstCairoText(benchmark::State& state) {
  FirstText(state, "--first-cairo");
}

}  // namespace

BENCHMARK(BM_Outtextxy);
BENCHMARK(BM_TextOutA_Page);
BENCHMARK(BM_CairoShowText);
BENCHMARK(BM_FirstTextOutput)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstCairoText)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--first-vek") == 0) return FirstVekText();
  if (argc == 2 && std::strcmp(argv[1], "--first-cairo") == 0) return FirstCairoText();
  setenv("VEK_BACKEND", "headless", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
