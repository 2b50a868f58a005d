// readimagefile of 1920 x 1080 pictures into a 640 x 480 rectangle of a
// headless window, beside the codec libraries decoding the same files in
// full on their own (libjpeg-turbo, libpng, giflib), in the same run. The
// files are made at start-up in a temporary folder: a photo-like picture
// (smooth gradients with grain), JPEG at quality 90, PNG 24-bit, GIF with
// a 256-colour palette. With --peak-memory, the peak memory of reading the
// largest picture of each format instead (see peak_memory below).
// Depends on the public header, the codec libraries, Google Benchmark.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// The timing mode reads generated files through readimagefile and, as a reference, decodes the
// same bytes with each codec library. Its files are made by the first call of files(), outside the
// timed loops, and deleted when the process exits; one window serves all benchmarks. The
// peak-memory mode uses neither: it writes its own larger files and runs each reading in a forked
// child, so that the memory of one format cannot show in the figure of another. The picture
// generator and the PNG, JPEG and GIF writers serve both modes.
constexpr int kW = 1920, kH = 1080;

// Returns packed RGB rows, top row first. The seed is fixed, so the same size and grain setting
// give the same picture each time.
std::vector<unsigned char> photo(bool with_grain = true, int width = kW, int height = kH) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  unsigned seed = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      // Grain runs from -4 to 4. It is taken from the upper bits because the low bits of such a
      // generator repeat after short periods.
      const int grain = with_grain ? static_cast<int>((seed >> 16) % 9) - 4 : 0;
      unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      // Grain can push a value out of range at the edges: at x = 1919 red is 254, and a grain of 4
      // makes 258, stored as 255; at x = 0 a grain of -4 is stored as 0.
      auto clamp = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); };
      p[0] = clamp(x * 255 / width + grain);
      p[1] = clamp(y * 255 / height + grain);
      p[2] = clamp(((x + y) / 7) % 256 + grain);
    }
  }
  return rgb;
}

void write_jpeg(const std::string& path, const std::vector<unsigned char>& rgb, int width = kW,
                int height = kH) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The standard handler prints a message and exits the process on a fatal error, so no result is
  // checked below.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&c, f);
  c.image_width = width, c.image_height = height, c.input_components = 3, c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so they come after it; the quality then
  // replaces the default tables.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (c.next_scanline < c.image_height) {
    // The row type is not const, but the compressor only reads from it.
    JSAMPROW row = const_cast<unsigned char*>(&rgb[std::size_t{c.next_scanline} * width * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

void write_png(const std::string& path, const std::vector<unsigned char>& rgb, int width = kW,
               int height = kH) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width, image.height = height, image.format = PNG_FORMAT_RGB;
  // The first 0 keeps 8-bit samples as they are, the second means rows packed without padding, and
  // the null says there is no colour map.
  png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}

// 3-3-2 bits of red, green and blue: a 256-colour palette.
void write_gif(const std::string& path, const std::vector<unsigned char>& rgb, int width = kW,
               int height = kH) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i) {
    // An index holds red in its top three bits, then three of green and two of blue, each
    // stretched to 0..255. Index 174 is 5, 3, 2 and becomes 182, 109, 170.
    colors[i].Red = static_cast<GifByteType>((i >> 5) * 255 / 7);
    colors[i].Green = static_cast<GifByteType>(((i >> 2) & 7) * 255 / 7);
    colors[i].Blue = static_cast<GifByteType>((i & 3) * 255 / 3);
  }
  ColorMapObject* map = GifMakeMapObject(256, colors);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  // Not interlaced, so rows go out from top to bottom; without a map of its own the image uses the
  // screen's.
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  std::vector<GifPixelType> line(width);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      // Keeps the top bits of each colour, in the order the palette was built: 180, 110, 130 gives
      // 5, 3, 2 and so index 174.
      line[x] = static_cast<GifPixelType>((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | (p[2] >> 6));
    }
    EGifPutLine(gif, line.data(), width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
}

struct Files {
  std::string folder, jpeg, jpeg_smooth, png, gif;
  Files() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/vek-bench-picture-XXXXXX";
    folder = mkdtemp(dir);
    jpeg = folder + "/photo.jpg", png = folder + "/photo.png", gif = folder + "/photo.gif";
    jpeg_smooth = folder + "/smooth.jpg";
    write_jpeg(jpeg_smooth, photo(false));
    // One picture for all three formats, so their files differ in coding only.
    const std::vector<unsigned char> rgb = photo();
    write_jpeg(jpeg, rgb);
    write_png(png, rgb);
    write_gif(gif, rgb);
  }
  ~Files() {
    // rmdir removes empty folders only, so the files go first.
    unlink(jpeg.c_str()), unlink(png.c_str()), unlink(gif.c_str()), unlink(jpeg_smooth.c_str());
    rmdir(folder.c_str());
  }
};

// Created on the first call and destroyed at normal exit, which removes the folder. Callers fetch
// the path before their timed loop, so writing the files is not measured.
const Files& files() {
  static Files f;
  return f;
}

// A file that cannot be opened gives an empty vector.
std::vector<unsigned char> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ensure_window() {
  // The static makes initwindow run once per process, however many benchmarks run and however
  // often each is repeated.
  static const int window = initwindow(640, 480, "bench", 0, 0, false, false);
  (void)window;
}

void read_into_640x480(benchmark::State& state, const std::string& path) {
  ensure_window();
  for (auto _ : state) readimagefile(path.c_str(), 0, 0, 639, 479);
  // Read after the loop, so it adds nothing to the time; the unit is 1,024 bytes.
  state.counters["file_kB"] = static_cast<double>(bytes_of(path).size()) / 1024;
}

// ---- libjpeg-turbo: the full-size decode from memory --------------------------

void BM_ReadImageFile_Jpeg(benchmark::State& state) {
  read_into_640x480(state, files().jpeg);
}

void full_jpeg_decode(benchmark::State& state, const std::string& path) {
  const std::vector<unsigned char> bytes = bytes_of(path);
  // Allocated once, outside the loop, so the reference times decoding and not the allocation of
  // the output. It fits files of kW x kH with three components, as written by write_jpeg's default
  // size.
  std::vector<unsigned char> rgb(std::size_t{kW} * kH * 3);
  for (auto _ : state) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), bytes.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    // output_scanline moves on with each row read; it gives both the target row and the end of the
    // loop.
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = &rgb[std::size_t{d.output_scanline} * kW * 3];
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // Makes the compiler treat the decoded pixels as used.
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
    // Set after the header is read, because that step fills in the file's own format; the value
    // here asks for RGB rows. The finishing call releases the reader's state.
    image.format = PNG_FORMAT_RGB;
    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    benchmark::DoNotOptimize(rgb.data());
  }
}

// ---- giflib: the decode alone (DGifSlurp) -----------------------------------------

void BM_ReadImageFile_Gif(benchmark::State& state) {
  read_into_640x480(state, files().gif);
}

// Read position over bytes owned by the caller, passed to giflib as its user data.
struct Memory {
  const std::vector<unsigned char>* bytes;
  std::size_t at;
};
// giflib's read callback. It hands out at most what is left: with 100 bytes, 90 of them read, a
// request for 20 returns 10, and at the end 0.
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
    // Opening already reads the header through the callback, so m must be set up before and live
    // until the file is closed.
    GifFileType* gif = DGifOpen(&m, read_memory, &error);
    // Decodes every image of the file into SavedImages, which closing frees; each pass therefore
    // starts from nothing.
    DGifSlurp(gif);
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
}

// Benchmarks run in the order registered, so each reading is printed directly above its reference.
BENCHMARK(BM_ReadImageFile_Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_LibjpegFullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImageFile_JpegSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_LibjpegFullDecodeSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImageFile_Png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_LibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImageFile_Gif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_GiflibDecode)->Unit(benchmark::kMillisecond);

// ---- Peak memory of the largest picture of each format -----------------------
// `bench_picture --peak-memory` reads an 8192 x 8192 picture (the library's
// picture-size limit, 256 MiB of 32-bit pixels) of each format into
// 640 x 480, each in a child process of its own, and reports the child's
// peak resident size (getrusage through wait4) beside that of a child that
// only opens the window.

constexpr int kPeakSide = 8192;

// Writes the low byte first, as these formats want, whatever the byte order of the machine.
void put16(std::FILE* f, unsigned v) {
  std::fputc(v & 0xFF, f), std::fputc((v >> 8) & 0xFF, f);
}
void put32(std::FILE* f, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) std::fputc((v >> (8 * i)) & 0xFF, f);
}
// The 40-byte header that starts a DIB. The image size is written as 0, which uncompressed rows
// allow; the run-length writer needs the real size and puts out its own header.
void info_header(std::FILE* f, int width, int height, int bits, std::uint32_t compression,
                 std::uint32_t colors) {
  put32(f, 40), put32(f, width), put32(f, height), put16(f, 1), put16(f, bits);
  put32(f, compression), put32(f, 0), put32(f, 0), put32(f, 0), put32(f, colors), put32(f, 0);
}
void bitmap_file_header(std::FILE* f, std::uint32_t size, std::uint32_t rows_at) {
  // The low byte goes first, so 0x4D42 lands in the file as the letters BM.
  put16(f, 0x4D42), put32(f, size), put32(f, 0), put32(f, rows_at);
}
// 32-bit rows of a gradient, bottom-up, with an opaque alpha byte.
void gradient_rows(std::FILE* f, int side) {
  std::vector<std::uint32_t> row(static_cast<std::size_t>(side));
  // Counts down because the first row in the file is the bottom row of the picture.
  for (int y = side - 1; y >= 0; --y) {
    for (int x = 0; x < side; ++x) {
      // Alpha, red, green and blue from the top byte down; on a little-endian machine the bytes
      // lie in the file as blue, green, red, alpha, the order of a 32-bit DIB.
      row[x] = 0xFF000000u | (x * 255 / side) << 16 | (y * 255 / side) << 8 | ((x + y) / 7 % 256);
    }
    std::fwrite(row.data(), 4, row.size(), f);
  }
}

void write_bmp32(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const std::uint32_t data = std::uint32_t{kPeakSide} * kPeakSide * 4;
  // The rows start at 54: 14 bytes of file header and 40 of info header.
  bitmap_file_header(f, 54 + data, 54);
  info_header(f, kPeakSide, kPeakSide, 32, 0, 0);
  gradient_rows(f, kPeakSide);
  std::fclose(f);
}

// Run-length coded 8 bits: every row runs of 255 pixels of one colour.
void write_bmp_rle8(const std::string& path) {
  std::vector<unsigned char> codes;
  for (int y = 0; y < kPeakSide; ++y) {
    for (int x = 0; x < kPeakSide; x += 255) {
      // 8192 is no multiple of 255: a row has 32 full runs, 8,160 pixels, and a last one of 32.
      // The colour index changes from run to run and every 64 rows.
      codes.push_back(static_cast<unsigned char>(std::min(255, kPeakSide - x)));
      codes.push_back(static_cast<unsigned char>((x / 255 + y / 64) % 256));
    }
    // A count of 0 is an escape: 0, 0 ends a row, and 0, 1 after the last row ends the picture.
    codes.push_back(0), codes.push_back(0);
  }
  codes.push_back(0), codes.push_back(1);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // File header, info header and 256 palette entries of 4 bytes: the codes start at 1,078.
  const std::uint32_t rows_at = 14 + 40 + 1024;
  bitmap_file_header(f, rows_at + static_cast<std::uint32_t>(codes.size()), rows_at);
  put32(f, 40), put32(f, kPeakSide), put32(f, kPeakSide), put16(f, 1), put16(f, 8);
  put32(f, 1), put32(f, static_cast<std::uint32_t>(codes.size()));
  put32(f, 0), put32(f, 0), put32(f, 256), put32(f, 0);
  // A grey palette: entry i has the value i in red, green and blue.
  for (int i = 0; i < 256; ++i) put32(f, static_cast<std::uint32_t>(i * 0x010101));
  std::fwrite(codes.data(), 1, codes.size(), f);
  std::fclose(f);
}

// An icon of one 32-bit entry of 8192 x 8192 (its directory says 256): the
// colour rows, then the AND mask.
void write_ico32(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // One bit per pixel: 1,024 bytes a row, 8,388,608 in all.
  const std::uint32_t mask = std::uint32_t{kPeakSide} / 8 * kPeakSide;
  const std::uint32_t dib = 40 + std::uint32_t{kPeakSide} * kPeakSide * 4 + mask;
  put16(f, 0), put16(f, 1), put16(f, 1);
  // Width, height, colour count and a reserved byte, all 0; a side of 0 stands for 256. The
  // picture follows at 22, after 6 bytes of header and 16 for this entry.
  put32(f, 0), put16(f, 1), put16(f, 32), put32(f, dib), put32(f, 22);
  // An icon's DIB header gives twice the height, because it counts the colour rows and the mask
  // rows together.
  info_header(f, kPeakSide, 2 * kPeakSide, 32, 0, 0);
  gradient_rows(f, kPeakSide);
  // A mask bit of 0 leaves its pixel opaque, so the whole icon is drawn.
  const std::vector<unsigned char> zeros(mask);
  std::fwrite(zeros.data(), 1, zeros.size(), f);
  std::fclose(f);
}

struct Peak {
  long max_rss_kb = 0;
  double seconds = 0;
};

// Runs `work` in a child process; its peak resident size and wall time.
template <typename Work>
Peak in_child(Work work) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    work();
    // Skips exit handlers, static destructors and the flushing of stdio, so text still buffered
    // from the parent is not printed a second time.
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  // Waits for this child and gets the usage of it alone, where getrusage for children would give
  // the largest of all children so far.
  wait4(pid, &status, 0, &usage);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return {usage.ru_maxrss, took.count()};
}

int peak_memory() {
  char dir[] = "/tmp/vek-bench-peak-XXXXXX";
  const std::string folder = mkdtemp(dir);
  const struct {
    const char* format;
    std::string path;
  } files[] = {{"BMP 32-bit", folder + "/big32.bmp"}, {"BMP RLE8", folder + "/big_rle8.bmp"},
               {"ICO 32-bit", folder + "/big32.ico"}, {"PNG 24-bit", folder + "/big.png"},
               {"JPEG q90", folder + "/big.jpg"},     {"GIF 256", folder + "/big.gif"}};
  // The RGB picture alone takes 201 MB. Building it in a child keeps the parent small, and the
  // children measured later start as copies of the parent. The indices follow the order of the
  // table above.
  in_child([&] {
    write_bmp32(files[0].path);
    write_bmp_rle8(files[1].path);
    write_ico32(files[2].path);
    const std::vector<unsigned char> rgb = photo(true, kPeakSide, kPeakSide);
    write_png(files[3].path, rgb, kPeakSide, kPeakSide);
    write_jpeg(files[4].path, rgb, kPeakSide, kPeakSide);
    write_gif(files[5].path, rgb, kPeakSide, kPeakSide);
  });
  const Peak base = in_child([] { initwindow(640, 480, "peak", 0, 0, false, false); });
  // 8192 * 8192 * 4 bytes, about 268 MB: the unit of the "in pictures" column.
  const double picture_mb = double{kPeakSide} * kPeakSide * 4 / 1e6;
  std::printf("%d x %d pictures (%.0f MB of 32-bit pixels) read into 640 x 480\n", kPeakSide,
              kPeakSide, picture_mb);
  std::printf("window alone: %.0f MB peak\n", base.max_rss_kb / 1e3);
  std::printf("%-11s %10s %10s %14s %12s %8s\n", "format", "file MB", "peak MB", "peak-window MB",
              "in pictures", "seconds");
  for (const auto& file : files) {
    const Peak p = in_child([&] {
      initwindow(640, 480, "peak", 0, 0, false, false);
      readimagefile(file.path.c_str(), 0, 0, 639, 479);
    });
    // What reading adds to a bare window. 537 MB over the window's peak would show as 2.00
    // pictures.
    const double over = (p.max_rss_kb - base.max_rss_kb) / 1e3;
    struct stat st {};
    stat(file.path.c_str(), &st);
    std::printf("%-11s %10.1f %10.0f %14.0f %12.2f %8.2f\n", file.format,
                st.st_size / 1e6, p.max_rss_kb / 1e3, over, over / picture_mb,
                p.seconds);
    // Frees the disk space as soon as a format is measured and leaves the folder empty for rmdir.
    unlink(file.path.c_str());
  }
  rmdir(folder.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the benchmark library reads the arguments, and only as the first argument. No
  // window or timing file exists yet, so the children fork from a small process.
  if (argc > 1 && std::strcmp(argv[1], "--peak-memory") == 0) return peak_memory();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
