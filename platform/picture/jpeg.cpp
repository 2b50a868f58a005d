// JPEG pictures through libjpeg-turbo: baseline, progressive, greyscale and
// CMYK (Adobe's inverted form too), turned upright by the EXIF orientation,
// decoded at a reduced scale when drawn at half the size or less.
// Depends on decoders.h and libjpeg.
#include <csetjmp>
#include <cstdio>
#include <utility>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/picture/decoders.h"

namespace platform::picture {
namespace {

// A file with more scans than this is hostile: each progressive scan costs a
// pass over the whole coefficient buffer, and a few bytes can declare
// thousands of them.
constexpr int kMaxScans = 256;
// What libjpeg may allocate for one picture (coefficient buffers of large
// progressive files included).
constexpr long kMaxMemory = 512L << 20;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void error_exit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
// Warnings (corrupt data, premature end) go unreported: the picture is
// drawn as far as it could be decoded.
void output_message(j_common_ptr) {}

void progress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) error_exit(cinfo);
}

// One decompressor over a block of bytes, destroyed on every path.
struct Decompressor {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  jpeg_progress_mgr monitor{};
  Decompressor() {
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = error_exit;
    err.pub.output_message = output_message;
    monitor.progress_monitor = progress;
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

// Everything that may longjmp happens in these two C-style steps; they hold
// no object with a destructor, so a jump out of libjpeg skips nothing.
bool read_header(Decompressor& d, const std::uint8_t* data, std::size_t size, int* orientation) {
  if (setjmp(d.err.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  d.cinfo.mem->max_memory_to_use = kMaxMemory;
  d.cinfo.progress = &d.monitor;
  jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  *orientation = 1;
  for (jpeg_saved_marker_ptr m = d.cinfo.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1) {
      const int o = ExifOrientation(m->data, m->data_length);
      if (o != 1) {
        *orientation = o;
        break;
      }
    }
  }
  return true;
}

// Decodes into `image` (already of the output size). Rows decoded before an
// error stay; the rest stay transparent. False when not even the decoder
// could start.
bool read_pixels(Decompressor& d, Image* image, bool cmyk, bool inverted_cmyk,
                 std::vector<std::uint8_t>* cmyk_row) {
  volatile bool started = false;
  if (setjmp(d.err.jump)) return started;
  jpeg_start_decompress(&d.cinfo);
  started = true;
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    const int y = static_cast<int>(d.cinfo.output_scanline);
    std::uint32_t* out = image->row(y);
    if (!cmyk) {
      JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
      if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) break;
      continue;
    }
    JSAMPROW row = cmyk_row->data();
    if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) break;
    for (int x = 0; x < image->width; ++x) {
      const std::uint8_t* p = row + 4 * x;
      unsigned c = p[0], m = p[1], yl = p[2], k = p[3];
      if (!inverted_cmyk) c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
      // Inverted form: each byte is the paper left uncovered.
      const unsigned r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (yl * k + 127) / 255;
      out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

// The smallest 1/2, 1/4 or 1/8 scale whose output still covers the target.
unsigned scale_for(JDIMENSION width, JDIMENSION height, std::int64_t tw, std::int64_t th) {
  if (tw <= 0 || th <= 0) return 1;
  unsigned denom = 1;
  while (denom < 8) {
    const std::int64_t next = denom * 2;
    const std::int64_t w = (std::int64_t{width} + next - 1) / next;
    const std::int64_t h = (std::int64_t{height} + next - 1) / next;
    if (w < tw || h < th) break;
    denom *= 2;
  }
  return denom;
}

}  // namespace

bool LooksLikeJpeg(const std::uint8_t* data, std::size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::optional<JpegInfo> ReadJpegInfo(const std::uint8_t* data, std::size_t size) {
  if (!LooksLikeJpeg(data, size)) return std::nullopt;
  Decompressor d;
  int orientation = 1;
  if (!read_header(d, data, size, &orientation)) return std::nullopt;
  if (!SizeAllowed(d.cinfo.image_width, d.cinfo.image_height)) return std::nullopt;
  JpegInfo info;
  const bool turned = orientation >= 5;
  info.width = static_cast<int>(turned ? d.cinfo.image_height : d.cinfo.image_width);
  info.height = static_cast<int>(turned ? d.cinfo.image_width : d.cinfo.image_height);
  info.orientation = orientation;
  return info;
}

std::optional<Image> DecodeJpeg(const std::uint8_t* data, std::size_t size,
                                std::int64_t target_width, std::int64_t target_height) {
  if (!LooksLikeJpeg(data, size)) return std::nullopt;
  Decompressor d;
  int orientation = 1;
  if (!read_header(d, data, size, &orientation)) return std::nullopt;
  if (!SizeAllowed(d.cinfo.image_width, d.cinfo.image_height)) return std::nullopt;
  // The target is given as drawn; the file is stored before turning.
  if (orientation >= 5) std::swap(target_width, target_height);

  const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  d.cinfo.scale_num = 1;
  d.cinfo.scale_denom =
      scale_for(d.cinfo.image_width, d.cinfo.image_height, target_width, target_height);
  // A picture decoded smaller is shrunk further when drawn: plain chroma
  // upsampling (merged with the colour conversion) loses nothing visible.
  if (d.cinfo.scale_denom > 1) d.cinfo.do_fancy_upsampling = FALSE;
  jpeg_calc_output_dimensions(&d.cinfo);
  std::optional<Image> image =
      MakeImage(d.cinfo.output_width, d.cinfo.output_height, Fill::kUninitialized);
  if (!image) return std::nullopt;
  std::vector<std::uint8_t> cmyk_row;
  if (cmyk) cmyk_row.resize(static_cast<std::size_t>(image->width) * 4);
  // Photoshop's CMYK files (with the Adobe marker) store inverted values.
  if (!read_pixels(d, &*image, cmyk, d.cinfo.saw_Adobe_marker, &cmyk_row)) return std::nullopt;
  // The pad byte of BGRX output is 0xFF, so decoded rows read as opaque;
  // rows a broken file never delivered are made transparent.
  image->alpha = false;
  image->clear_rows_from(static_cast<int>(d.cinfo.output_scanline));
  return Orient(std::move(*image), orientation);
}

// APP1: "Exif\0\0", then a TIFF header (byte order, 42, offset of the first
// directory) and the first directory, whose tag 0x0112 is the orientation.
int ExifOrientation(const std::uint8_t* app1, std::size_t size) {
  static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (size < 6 || std::memcmp(app1, kExif, 6) != 0) return 1;
  ByteReader tiff(app1 + 6, size - 6);
  std::uint16_t order = 0, magic = 0;
  if (!tiff.u16le(&order)) return 1;
  const bool big = order == 0x4D4D;
  if (!big && order != 0x4949) return 1;
  auto u16 = [&](std::uint16_t* v) { return big ? tiff.u16be(v) : tiff.u16le(v); };
  auto u32 = [&](std::uint32_t* v) { return big ? tiff.u32be(v) : tiff.u32le(v); };
  std::uint32_t first = 0;
  if (!u16(&magic) || magic != 42 || !u32(&first) || !tiff.seek(first)) return 1;
  std::uint16_t count = 0;
  if (!u16(&count)) return 1;
  for (unsigned i = 0; i < count; ++i) {
    std::uint16_t tag = 0, type = 0, value = 0;
    std::uint32_t n = 0;
    // A short value sits in the first two bytes of the four-byte field.
    if (!u16(&tag) || !u16(&type) || !u32(&n) || !u16(&value) || !tiff.skip(2)) return 1;
    if (tag == 0x0112 && type == 3 && n >= 1) return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

// Orientation n says where the stored rows go: 2 mirrors, 3 turns half way,
// 4 flips, 5 transposes, 6 turns a quarter clockwise, 7 transverses, 8 turns
// a quarter anticlockwise.
Image Orient(Image image, int orientation) {
  if (orientation <= 1 || orientation > 8) return image;
  const int w = image.width, h = image.height;
  const bool turned = orientation >= 5;
  Image out;
  out.width = turned ? h : w;
  out.height = turned ? w : h;
  out.alpha = image.alpha;
  out.pixels.resize(image.pixels.size());
  for (int y = 0; y < out.height; ++y) {
    std::uint32_t* row = out.row(y);
    for (int x = 0; x < out.width; ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x, sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y, sy = x;
          break;
        case 6:
          sx = y, sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y, sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y, sy = x;
          break;
      }
      row[x] = image.row(sy)[sx];
    }
  }
  return out;
}

}  // namespace platform::picture
