// PNG pictures through libpng: every colour type and bit depth, the tRNS
// transparency, interlaced files. Sixteen-bit samples are scaled to eight
// bits; no gamma is applied, as picture viewers do not either.
// Depends on decoders.h and libpng.
#include <png.h>

#include <csetjmp>

#include "platform/picture/decoders.h"

namespace platform::picture {
namespace {

// Ancillary chunks a file may carry before libpng gives up on it (text and
// unknown chunks are otherwise kept without limit), and the largest chunk.
constexpr png_uint_32 kMaxCachedChunks = 1000;
constexpr png_alloc_size_t kMaxChunkBytes = 64u << 20;

struct Source {
  ByteReader bytes;
};

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  const std::uint8_t* p = source->bytes.take(n);
  if (p == nullptr) png_error(png, "truncated");
  std::memcpy(out, p, n);
}

[[noreturn]] void on_error(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Reader() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  ~Reader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
};

// The header and the transforms to 8-bit BGRA. No object with a destructor
// lives between setjmp and the libpng calls that may jump.
bool read_info(Reader& r, png_uint_32* width, png_uint_32* height, bool* alpha) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_user_limits(r.png, kMaxSide, kMaxSide);
  png_set_chunk_cache_max(r.png, kMaxCachedChunks);
  png_set_chunk_malloc_max(r.png, kMaxChunkBytes);
  // A bad checksum in an ancillary chunk drops the chunk, as viewers do.
  png_set_crc_action(r.png, PNG_CRC_DEFAULT, PNG_CRC_QUIET_USE);
  png_read_info(r.png, r.info);
  *width = png_get_image_width(r.png, r.info);
  *height = png_get_image_height(r.png, r.info);
  *alpha = (png_get_color_type(r.png, r.info) & PNG_COLOR_MASK_ALPHA) != 0 ||
           png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  png_set_expand(r.png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_scale_16(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_bgr(r.png);
  png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  return png_get_rowbytes(r.png, r.info) == png_size_t{*width} * 4;
}

// Rows are read one at a time for plain files (a broken file leaves the
// rows read so far), and as a whole image for interlaced ones.
bool read_rows(Reader& r, Image* image, png_bytepp rows, volatile int* done) {
  if (setjmp(png_jmpbuf(r.png))) return *done > 0;
  if (png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE) {
    png_read_image(r.png, rows);
    *done = image->height;
    return true;
  }
  for (int y = 0; y < image->height; ++y) {
    png_read_row(r.png, rows[y], nullptr);
    *done = y + 1;
  }
  return true;
}

}  // namespace

bool LooksLikePng(const std::uint8_t* data, std::size_t size) {
  return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

std::optional<Image> DecodePng(const std::uint8_t* data, std::size_t size) {
  if (!LooksLikePng(data, size)) return std::nullopt;
  Reader r;
  if (r.info == nullptr) return std::nullopt;
  Source source{ByteReader(data, size)};
  png_set_read_fn(r.png, &source, read_bytes);
  png_uint_32 width = 0, height = 0;
  bool alpha = false;
  if (!read_info(r, &width, &height, &alpha)) return std::nullopt;
  std::optional<Image> image = MakeImage(width, height, Fill::kUninitialized);
  if (!image) return std::nullopt;
  std::vector<png_bytep> rows(image->height);
  for (int y = 0; y < image->height; ++y) rows[y] = reinterpret_cast<png_bytep>(image->row(y));
  volatile int done = 0;
  if (!read_rows(r, &*image, rows.data(), &done)) return std::nullopt;
  // Rows never read stay transparent. An interlaced file fills the whole
  // picture in stages, so a broken one gives nothing rather than a part.
  image->alpha = alpha;
  image->clear_rows_from(done);
  return image;
}

}  // namespace platform::picture
