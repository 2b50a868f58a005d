// DIB and bitmap-file speed on a 1920x1080 page copy, each figure beside its
// reference: BitmapToDIB against memcpy of the DIB's bytes, SaveDIB against
// a plain write of those bytes to a file in the same folder, LoadDIB against
// a plain read of the file, GetDIBits to 8 bits with a 256-colour palette
// against GetDIBits to 24 bits. Depends on the public header, the drawing
// layer (bitmaps, GetDIBits) and Google Benchmark.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/winvek.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr std::size_t kDibBytes = 40 + std::size_t{kW} * 3 * kH;

// A page as a program draws it: bands of flat colour, a smooth gradient, a
// few sharp edges.
HBITMAP page() {
  static HBITMAP made = [] {
    HBITMAP b = platform::CreateBitmap(kW, kH, 1, 32, nullptr);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        std::uint32_t p;
        if (y < kH / 3) {
          p = (x / 240 % 2) ? 0xFFFF55 : 0x0000AA;
        } else {
          p = ((x * 255 / kW) << 16) | ((y * 255 / kH) << 8) | ((x + y) / 12 & 0xFF);
        }
        b->row(y)[x] = p;
      }
    }
    return b;
  }();
  return made;
}

std::string folder() {
  static const std::string path = [] {
    char name[] = "/tmp/vek_bench_dib_XXXXXX";
    return std::string(mkdtemp(name));
  }();
  return path;
}

void BM_BitmapToDIB(benchmark::State& state) {
  for (auto _ : state) {
    HANDLE dib = BitmapToDIB(page(), nullptr);
    benchmark::DoNotOptimize(dib);
    DestroyDIB(dib);
  }
  state.SetBytesProcessed(state.iterations() * kDibBytes);
}
BENCHMARK(BM_BitmapToDIB)->Unit(benchmark::kMillisecond);

// Reference: copying the DIB's bytes into a fresh block.
void BM_Memcpy(benchmark::State& state) {
  std::vector<char> from(kDibBytes, 1);
  for (auto _ : state) {
    char* to = static_cast<char*>(std::malloc(kDibBytes));
    std::memcpy(to, from.data(), kDibBytes);
    benchmark::DoNotOptimize(to);
    std::free(to);
  }
  state.SetBytesProcessed(state.iterations() * kDibBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_SaveDIB(benchmark::State& state) {
  HANDLE dib = BitmapToDIB(page(), nullptr);
  const std::string name = folder() + "/saved.bmp";
  for (auto _ : state) {
    if (SaveDIB(dib, name.c_str()) != 0) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(state.iterations() * (kDibBytes + 14));
  DestroyDIB(dib);
}
BENCHMARK(BM_SaveDIB)->Unit(benchmark::kMillisecond);

// Reference: creating a file in the same folder and writing the bytes.
void BM_Write(benchmark::State& state) {
  std::vector<char> bytes(kDibBytes + 14, 1);
  const std::string name = folder() + "/plain.bin";
  for (auto _ : state) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("write failed");
    }
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

void BM_LoadDIB(benchmark::State& state) {
  HANDLE dib = BitmapToDIB(page(), nullptr);
  const std::string name = folder() + "/load.bmp";
  SaveDIB(dib, name.c_str());
  DestroyDIB(dib);
  for (auto _ : state) {
    HANDLE loaded = LoadDIB(name.c_str());
    if (loaded == nullptr) state.SkipWithError("load failed");
    DestroyDIB(loaded);
  }
  state.SetBytesProcessed(state.iterations() * (kDibBytes + 14));
}
BENCHMARK(BM_LoadDIB)->Unit(benchmark::kMillisecond);

// Reference: opening the file and reading it whole into fresh memory.
void BM_Read(benchmark::State& state) {
  const std::string name = folder() + "/load.bmp";
  for (auto _ : state) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    char* to = static_cast<char*>(std::malloc(st.st_size));
    if (::read(fd, to, st.st_size) != st.st_size) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(to);
    std::free(to);
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * (kDibBytes + 14));
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

// GetDIBits with a 256-colour palette selected (a 6x6x6 cube, greys and
// some reds), to 8 bits and, as the reference, to 24 bits.
void GetDibits(benchmark::State& state, int bits) {
  std::vector<std::uint8_t> record(8 + 4 * 256);
  auto* lp = reinterpret_cast<platform::LOGPALETTE*>(record.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    const int v = i < 216 ? i : 0;
    lp->palPalEntry[i] =
        i < 216 ? platform::PALETTEENTRY{static_cast<platform::BYTE>(v / 36 * 51),
                                         static_cast<platform::BYTE>(v / 6 % 6 * 51),
                                         static_cast<platform::BYTE>(v % 6 * 51), 0}
                : platform::PALETTEENTRY{static_cast<platform::BYTE>((i - 216) * 6),
                                         static_cast<platform::BYTE>((i - 216) * 6),
                                         static_cast<platform::BYTE>((i - 216) * 6), 0};
  }
  HPALETTE palette = platform::CreatePalette(lp);
  HDC dc = platform::CreateCompatibleDC(nullptr);
  HPALETTE old = platform::SelectPalette(dc, palette, platform::FALSE);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info{};
  info.h = BITMAPINFOHEADER{40, kW, kH, 1, static_cast<std::uint16_t>(bits), BI_RGB, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> out(static_cast<std::size_t>((kW * bits + 31) / 32 * 4) * kH);
  for (auto _ : state) {
    platform::GetDIBits(dc, page(), 0, kH, out.data(), reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
  platform::SelectPalette(dc, old, platform::FALSE);
  platform::DeleteDC(dc);
  platform::DeleteObject(palette);
}
void BM_GetDIBits8(benchmark::State& state) {
  GetDibits(state, 8);
}
void BM_GetDIBits24(benchmark::State& state) {
  GetDibits(state, 24);
}
BENCHMARK(BM_GetDIBits8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDIBits24)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder());
  return 0;
}
