// Saving a 1920 by 1080 page: writeimagefile as BMP beside a plain write()
// of the same bytes, and as PNG beside libpng's fastest setting on the same
// pixels. Each pair runs in the same process.
// Depends on the public header, libpng, POSIX and Google Benchmark.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/page.h"
#include "graphics/winvek.h"

namespace {

using bench::DrawPage;
using bench::kHeight;
using bench::kWidth;

struct Page {
  Page()
      : dir(std::filesystem::temp_directory_path() /
            ("vek-bench-save-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir);
    window = initwindow(kWidth, kHeight, "Bench page", 0, 0, false, false);
    DrawPage();
    std::vector<unsigned char> block(imagesize(0, 0, kWidth - 1, kHeight - 1));
    getimage(0, 0, kWidth - 1, kHeight - 1, block.data());
    pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
    std::memcpy(pixels.data(), block.data() + 32, pixels.size() * 4);
  }
  ~Page() {
    closegraph(WINDOW_ALL);
    std::filesystem::remove_all(dir);
  }
  std::string path(const char* name) const { return (dir / name).string(); }

  std::filesystem::path dir;
  int window = -1;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB rows, as the page holds them
};

Page& page() {
  static Page p;
  return p;
}

void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB_file"] = static_cast<double>(bytes) / 1e6;
}

// ---- BMP ---------------------------------------------------------------------------

void BM_WriteImageFileBmp(benchmark::State& state) {
  const std::string name = page().path("page.bmp");
  for (auto _ : state) writeimagefile(name.c_str(), 0, 0, kWidth - 1, kHeight - 1, true, nullptr);
  SetBytes(state, std::filesystem::file_size(name));
}
BENCHMARK(BM_WriteImageFileBmp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes, written with one write() to the same folder.
void BM_PlainWriteBmpBytes(benchmark::State& state) {
  const std::string name = page().path("page.bmp");
  writeimagefile(name.c_str(), 0, 0, kWidth - 1, kHeight - 1, true, nullptr);
  std::vector<char> bytes(std::filesystem::file_size(name));
  FILE* in = std::fopen(name.c_str(), "rb");
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
  std::fclose(in);
  const std::string copy = page().path("plain.bmp");
  for (auto _ : state) {
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), got));
    ::close(fd);
  }
  SetBytes(state, got);
}
BENCHMARK(BM_PlainWriteBmpBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- PNG ---------------------------------------------------------------------------

void BM_WriteImageFilePng(benchmark::State& state) {
  const std::string name = page().path("page.png");
  for (auto _ : state) writeimagefile(name.c_str(), 0, 0, kWidth - 1, kHeight - 1, true, nullptr);
  SetBytes(state, std::filesystem::file_size(name));
}
BENCHMARK(BM_WriteImageFilePng)->Unit(benchmark::kMillisecond)->UseRealTime();

// libpng on its own at its fastest: zlib level 1, no filtering, the page's
// rows handed over as they are (filler dropped, blue and red swapped).
void BM_LibpngFastest(benchmark::State& state) {
  const std::string name = page().path("fastest.png");
  const Page& p = page();
  for (auto _ : state) {
    FILE* out = std::fopen(name.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
    for (int y = 0; y < kHeight; ++y) {
      png_write_row(png, reinterpret_cast<png_const_bytep>(&p.pixels[std::size_t(y) * kWidth]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
  }
  SetBytes(state, std::filesystem::file_size(name));
}
BENCHMARK(BM_LibpngFastest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
