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

// An interlaced file fills the whole picture in stages, so a broken one
// gives nothing rather than a part. No object with a destructor lives
// between setjmp and png_read_image.
bool read_interlaced(Reader& r, Image* image, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_image(r.png, rows);
  return true;
}

// A plain file's rows, read one at a time as they are drawn.
class PngRows : public SequentialRows {
 public:
  PngRows(const std::uint8_t* data, std::size_t size) : source_{ByteReader(data, size)} {}
  // False when the file is not one we read or its picture is not allowed.
  bool open(bool* interlaced) {
    if (reader_.info == nullptr) return false;
    png_set_read_fn(reader_.png, &source_, read_bytes);
    png_uint_32 w = 0, h = 0;
    bool has_alpha = false;
    if (!read_info(reader_, &w, &h, &has_alpha)) return false;
    *interlaced = png_get_interlace_type(reader_.png, reader_.info) != PNG_INTERLACE_NONE;
    return start(w, h, has_alpha);
  }
  Reader& reader() { return reader_; }

 protected:
  bool next(std::uint32_t* out) override {
    if (setjmp(png_jmpbuf(reader_.png))) return false;
    png_read_row(reader_.png, reinterpret_cast<png_bytep>(out), nullptr);
    return true;
  }

 private:
  Reader reader_;
  Source source_;
};

}  // namespace

bool LooksLikePng(const std::uint8_t* data, std::size_t size) {
  return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

std::unique_ptr<PictureRows> ReadPngRows(const std::uint8_t* data, std::size_t size) {
  if (!LooksLikePng(data, size)) return nullptr;
  auto rows = std::make_unique<PngRows>(data, size);
  bool interlaced = false;
  if (!rows->open(&interlaced)) return nullptr;
  if (interlaced) {
    std::optional<Image> image = MakeImage(rows->width, rows->height, Fill::kUninitialized);
    if (!image) return nullptr;
    std::vector<png_bytep> at(image->height);
    for (int y = 0; y < image->height; ++y) at[y] = reinterpret_cast<png_bytep>(image->row(y));
    if (!read_interlaced(rows->reader(), &*image, at.data())) return nullptr;
    image->alpha = rows->alpha;
    return std::make_unique<ImageRows>(std::move(*image));
  }
  // A file whose first row cannot be read is no picture at all.
  rows->row(0);
  if (rows->broken()) return nullptr;
  return rows;
}

std::optional<Image> DecodePng(const std::uint8_t* data, std::size_t size) {
  return Collect(ReadPngRows(data, size).get());
}

}  // namespace platform::picture
