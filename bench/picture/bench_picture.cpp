// readimagefile of 1920 x 1080 pictures into a 640 x 480 rectangle of a
// headless window, beside the codec libraries decoding the same files in
// full on their own (libjpeg-turbo, libpng, giflib), in the same run. The
// files are made at start-up in a temporary folder: a photo-like picture
// (smooth gradients with grain), JPEG at quality 90, PNG 24-bit, GIF with
// a 256-colour palette.
// Depends on the public header, the codec libraries, Google Benchmark.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include "graphics/winvek.h"

namespace {

constexpr int kW = 1920, kH = 1080;

std::vector<unsigned char> photo(bool with_grain = true) {
  std::vector<unsigned char> rgb(std::size_t{kW} * kH * 3);
  unsigned seed = 7;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = with_grain ? static_cast<int>((seed >> 16) % 9) - 4 : 0;
      unsigned char* p = &rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
      auto clamp = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); };
      p[0] = clamp(x * 255 / kW + grain);
      p[1] = clamp(y * 255 / kH + grain);
      p[2] = clamp(((x + y) / 7) % 256 + grain);
    }
  }
  return rgb;
}

void write_jpeg(const std::string& path, const std::vector<unsigned char>& rgb) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&c, f);
  c.image_width = kW, c.image_height = kH, c.input_components = 3, c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(&rgb[std::size_t{c.next_scanline} * kW * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

void write_png(const std::string& path, const std::vector<unsigned char>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kW, image.height = kH, image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}

// 3-3-2 bits of red, green and blue: a 256-colour palette.
void write_gif(const std::string& path, const std::vector<unsigned char>& rgb) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i) {
    colors[i].Red = static_cast<GifByteType>((i >> 5) * 255 / 7);
    colors[i].Green = static_cast<GifByteType>(((i >> 2) & 7) * 255 / 7);
    colors[i].Blue = static_cast<GifByteType>((i & 3) * 255 / 3);
  }
  ColorMapObject* map = GifMakeMapObject(256, colors);
  EGifPutScreenDesc(gif, kW, kH, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, kW, kH, false, nullptr);
  std::vector<GifPixelType> line(kW);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
      line[x] = static_cast<GifPixelType>((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | (p[2] >> 6));
    }
    EGifPutLine(gif, line.data(), kW);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
}

struct Files {
  std::string folder, jpeg, jpeg_smooth, png, gif;
  Files() {
    char dir[] = "/tmp/vek-bench-picture-XXXXXX";
    folder = mkdtemp(dir);
    jpeg = folder + "/photo.jpg", png = folder + "/photo.png", gif = folder + "/photo.gif";
    jpeg_smooth = folder + "/smooth.jpg";
    write_jpeg(jpeg_smooth, photo(false));
    const std::vector<unsigned char> rgb = photo();
    write_jpeg(jpeg, rgb);
    write_png(png, rgb);
    write_gif(gif, rgb);
  }
  ~Files() {
    unlink(jpeg.c_str()), unlink(png.c_str()), unlink(gif.c_str()), unlink(jpeg_smooth.c_str());
    rmdir(folder.c_str());
  }
};

const Files& files() {
  static Files f;
  return f;
}

std::vector<unsigned char> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ensure_window() {
  static const int window = initwindow(640, 480, "bench", 0, 0, false, false);
  (void)window;
}

void read_into_640x480(benchmark::State& state, const std::string& path) {
  ensure_window();
  for (auto _ : state) readimagefile(path.c_str(), 0, 0, 639, 479);
  state.counters["file_kB"] = static_cast<double>(bytes_of(path).size()) / 1024;
}

// ---- libjpeg-turbo: the full-size decode from memory --------------------------

void BM_ReadImageFile_Jpeg(benchmark::State& state) {
  read_into_640x480(state, files().jpeg);
}

void full_jpeg_decode(benchmark::State& state, const std::string& path) {
  const std::vector<unsigned char> bytes = bytes_of(path);
  std::vector<unsigned char> rgb(std::size_t{kW} * kH * 3);
  for (auto _ : state) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), bytes.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = &rgb[std::size_t{d.output_scanline} * kW * 3];
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(rgb.data());
  }
}

void BM_Reference_LibjpegFullDecode(benchmark::State& state) {
  full_jpeg_decode(state, files().jpeg);
}

// The same without the grain: entropy decoding, which no scale saves, weighs
// less, and the reduced scale shows.
void BM_ReadImageFile_JpegSmooth(benchmark::State& state) {
  read_into_640x480(state, files().jpeg_smooth);
}
void BM_Reference_LibjpegFullDecodeSmooth(benchmark::State& state) {
  full_jpeg_decode(state, files().jpeg_smooth);
}

// ---- libpng: the decode alone (rows of RGB) --------------------------------------

void BM_ReadImageFile_Png(benchmark::State& state) {
  read_into_640x480(state, files().png);
}

void BM_Reference_LibpngDecode(benchmark::State& state) {
  const std::vector<unsigned char> bytes = bytes_of(files().png);
  std::vector<unsigned char> rgb(std::size_t{kW} * kH * 3);
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
    image.format = PNG_FORMAT_RGB;
    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    benchmark::DoNotOptimize(rgb.data());
  }
}

// ---- giflib: the decode alone (DGifSlurp) -----------------------------------------

void BM_ReadImageFile_Gif(benchmark::State& state) {
  read_into_640x480(state, files().gif);
}

struct Memory {
  const std::vector<unsigned char>* bytes;
  std::size_t at;
};
int read_memory(GifFileType* gif, GifByteType* out, int n) {
  auto* m = static_cast<Memory*>(gif->UserData);
  const std::size_t len = std::min<std::size_t>(n, m->bytes->size() - m->at);
  std::memcpy(out, m->bytes->data() + m->at, len);
  m->at += len;
  return static_cast<int>(len);
}

void BM_Reference_GiflibDecode(benchmark::State& state) {
  const std::vector<unsigned char> bytes = bytes_of(files().gif);
  for (auto _ : state) {
    Memory m{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&m, read_memory, &error);
    DGifSlurp(gif);
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
}

BENCHMARK(BM_ReadImageFile_Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_LibjpegFullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImageFile_JpegSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_LibjpegFullDecodeSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImageFile_Png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_LibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImageFile_Gif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_GiflibDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
