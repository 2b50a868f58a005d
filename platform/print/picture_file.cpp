// PNG, JPEG and GIF writers for saved pages. Each encodes into memory and
// the file is then written through a temporary beside it. libpng and
// libjpeg report errors by longjmp: the functions that set the jump point
// hold nothing that needs a destructor after it.
// Depends on libpng, libjpeg-turbo, giflib and atomic_file.h.
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

#include "platform/print/atomic_file.h"
#include "platform/print/picture_file.h"

namespace platform::print {

namespace {

// ---- PNG ------------------------------------------------------------------------
// Pages are mostly flat areas and repeated rows, which zlib's fastest level
// already finds without row filters (a page row is well inside its 32 KiB
// window); filtering bought 15 % smaller files at 30 % more time
// (bench/print has the figures).
constexpr int kPngLevel = 1;
constexpr int kPngFilters = PNG_FILTER_NONE;

// Carries the caller's two strings through libpng's C callbacks. The same object is registered
// twice, as the error pointer and as the output pointer.
struct PngSink {
  std::string* out;
  std::string* error;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->out->append(reinterpret_cast<const char*>(data), length);
}
// The output is a string in memory, so there is nothing to flush.
void PngFlush(png_structp) {}
// libpng requires that an error handler never return. The message is stored first, then the jump
// lands at the setjmp in EncodePng, which cleans up.
void PngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  *sink->error = message;
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Compresses the rows into `out` through PngWrite. On failure `out` may already hold part of a
// file, so only a true result makes its contents usable.
bool EncodePng(const PixelRows& picture, std::string* out, std::string* error) {
  PngSink sink{out, error};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngError, PngWarning);
  if (png == nullptr) {
    *error = "Out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // One cleanup serves two cases: the info structure could not be made, or a later libpng call
  // failed and jumped back here. The jump point must be set before the first call below that can
  // fail.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // PngError has already stored a reason if libpng failed; an empty string means the allocation
    // did. This relies on `error` being empty on entry.
    if (error->empty()) *error = "Out of memory";
    return false;
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  png_set_compression_level(png, kPngLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngFilters);
  // The file gets three 8-bit channels per pixel, although the rows in memory have four bytes; the
  // transformations set after the header bridge the two.
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  // Pixels are blue, green, red, unused in memory: drop the fourth byte and
  // swap the order on the way out, with no copy of the rows.
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_set_bgr(png);
  const auto* base = reinterpret_cast<const unsigned char*>(picture.pixels);
  for (int y = 0; y < picture.height; ++y) {
    // The row number is widened before the multiplication: 30000 rows of 80000 bytes make
    // 2,400,000,000, more than a 32-bit int holds. Stepping by the stride also skips any padding
    // at the end of a row.
    png_write_row(png, const_cast<png_bytep>(base + static_cast<std::size_t>(y) * picture.stride));
  }
  // Writes out what the compressor still holds and the closing chunk; without it the file would be
  // cut short.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// ---- JPEG ---------------------------------------------------------------------------
constexpr int kJpegQuality = 92;

// `manager` must stay the first member: JpegFail gets a pointer to it from libjpeg and casts that
// back to the whole structure.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which would end the process. The text is formatted before
// the jump, while the failing state is still intact, and EncodeJpeg passes it on.
void JpegFail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  cinfo->err->format_message(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

// Lets libjpeg compress into a buffer of its own and copies that to `out` only at the end, so a
// failure leaves `out` untouched.
bool EncodeJpeg(const PixelRows& picture, std::string* out, std::string* error) {
  if (picture.width > JPEG_MAX_DIMENSION || picture.height > JPEG_MAX_DIMENSION) {
    *error = "The picture is too large for the JPEG format";
    return false;
  }
  jpeg_compress_struct cinfo;
  JpegError fail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The handler goes in before jpeg_create_compress, since that call can itself report an error.
  cinfo.err = jpeg_std_error(&fail.manager);
  fail.manager.error_exit = JpegFail;
  if (setjmp(fail.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    *error = fail.message;
    return false;
  }
  jpeg_create_compress(&cinfo);
  // libjpeg allocates the buffer with malloc and enlarges it as needed, so it is released with
  // free. Pointer and size are final only after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = 4;
  // Describes blue, green, red and an ignored byte, so the rows are read in place. It has to be
  // set before jpeg_set_defaults, which chooses the file's colour space from it.
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const auto* base = reinterpret_cast<const unsigned char*>(picture.pixels);
  // libjpeg advances next_scanline itself as it takes rows, so the loop has no counter of its own.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(base + static_cast<std::size_t>(cinfo.next_scanline) * picture.stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  out->assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return true;
}

// ---- GIF ------------------------------------------------------------------------------

// The distinct colours of a picture, as long as there are at most 256: an
// open-addressed table of 1024 slots (never more than a quarter full).
class ColourTable {
 public:
  // The colour's index, adding it; -1 once a 257th colour turns up.
  int index_of(std::uint32_t colour) {
    // The top byte is not part of the colour; left in, two equal colours could take two entries.
    colour &= 0xFFFFFF;
    // Multiplicative hashing: the top 10 bits of the 32-bit product give a slot from 0 to 1023.
    // Colour 1, for example, lands in slot 632.
    std::uint32_t slot = (colour * 2654435761u) >> 22;
    while (true) {
      // A separate flag is needed because a key of 0 is a real colour, black.
      if (!used_[slot]) {
        // Tested only for a colour not yet in the table, so the 256 known ones are still found
        // when it is full. At least 768 slots stay free, so the search always ends.
        if (colours_.size() == 256) return -1;
        used_[slot] = true;
        keys_[slot] = colour;
        // Indices follow the order of first appearance, 0 to 255, and so fit a byte and match
        // positions in colours().
        index_[slot] = static_cast<std::uint8_t>(colours_.size());
        colours_.push_back(colour);
        return index_[slot];
      }
      if (keys_[slot] == colour) return index_[slot];
      // Tries the next slot, going from 1023 back to 0.
      slot = (slot + 1) & 1023;
    }
  }
  const std::vector<std::uint32_t>& colours() const { return colours_; }

 private:
  bool used_[1024] = {};
  std::uint32_t keys_[1024] = {};
  std::uint8_t index_[1024] = {};
  std::vector<std::uint32_t> colours_;
};

// giflib hands back the string given to EGifOpen as UserData; returning the full length reports
// that everything was written.
int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

// Exact indices for up to 256 colours; otherwise giflib's median-cut
// quantiser, which loses colours the format cannot hold.
bool GifIndices(const PixelRows& picture, std::vector<GifByteType>* indices,
                std::vector<GifColorType>* map) {
  const std::size_t w = static_cast<std::size_t>(picture.width);
  const std::size_t n = w * picture.height;
  indices->resize(n);
  auto table = std::make_unique<ColourTable>();
  bool exact = true;
  const auto* base = reinterpret_cast<const unsigned char*>(picture.pixels);
  for (int y = 0; y < picture.height && exact; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(base + std::size_t(y) * picture.stride);
    for (std::size_t x = 0; x < w; ++x) {
      const int i = table->index_of(row[x]);
      if (i < 0) {
        // Ends both loops: the break leaves this row and the outer condition stops the rest.
        exact = false;
        break;
      }
      (*indices)[y * w + x] = static_cast<GifByteType>(i);
    }
  }
  if (exact) {
    // Entries go out in index order, so index i in the picture means entry i of the map. 0xFF8000
    // becomes red 255, green 128, blue 0.
    for (const std::uint32_t c : table->colours()) {
      map->push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                      static_cast<GifByteType>(c)});
    }
    return true;
  }
  // The quantiser wants one plane per channel. It also rewrites the whole index buffer, so the
  // indices left by the abandoned exact pass do not matter.
  std::vector<GifByteType> r(n), g(n), b(n);
  for (int y = 0; y < picture.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(base + std::size_t(y) * picture.stride);
    for (std::size_t x = 0; x < w; ++x) {
      r[y * w + x] = static_cast<GifByteType>(row[x] >> 16);
      g[y * w + x] = static_cast<GifByteType>(row[x] >> 8);
      b[y * w + x] = static_cast<GifByteType>(row[x]);
    }
  }
  // Goes in as the largest palette allowed and comes back as the number of entries used, to which
  // the map is then cut.
  int size = 256;
  map->resize(256);
  if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(picture.height), &size,
                        r.data(), g.data(), b.data(), indices->data(), map->data()) == GIF_ERROR) {
    return false;
  }
  map->resize(static_cast<std::size_t>(size));
  return true;
}

bool EncodeGif(const PixelRows& picture, std::string* out, std::string* error) {
  // GIF stores width and height in 16 bits each.
  if (picture.width > 0xFFFF || picture.height > 0xFFFF) {
    *error = "The picture is too large for the GIF format";
    return false;
  }
  std::vector<GifByteType> indices;
  std::vector<GifColorType> colours;
  if (!GifIndices(picture, &indices, &colours)) {
    *error = "Out of memory";
    return false;
  }
  // A colour map holds a power of two entries, at least two.
  const int bits = GifBitSize(std::max<int>(static_cast<int>(colours.size()), 2));
  // Fills up with black entries that no pixel refers to: 5 colours need 3 bits and so 8 entries,
  // and a single colour still gets 1 bit and 2 entries.
  colours.resize(std::size_t{1} << bits, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  int code = 0;
  GifFileType* gif = EGifOpen(out, GifWrite, &code);
  if (map == nullptr || gif == nullptr) {
    GifFreeMapObject(map);
    if (gif != nullptr) EGifCloseFile(gif, &code);
    *error = GifErrorString(code != 0 ? code : E_GIF_ERR_NOT_ENOUGH_MEM);
    return false;
  }
  // The map is given for the whole screen; the null in the image descriptor makes the image use it
  // instead of one of its own.
  bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, bits, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < picture.height; ++y) {
    // The indices are packed without padding, so a row starts at y times the width, not the
    // stride.
    ok = EGifPutLine(gif, &indices[std::size_t(y) * picture.width], picture.width) == GIF_OK;
  }
  // Read before the close, which frees `gif`.
  if (!ok) code = gif->Error;
  GifFreeMapObject(map);
  int close_code = 0;
  // Closing writes the end of the file, so it can fail too. Its error is reported only when
  // nothing failed earlier, which keeps the first cause.
  if (EGifCloseFile(gif, &close_code) == GIF_ERROR && ok) {
    ok = false;
    code = close_code;
  }
  if (!ok) *error = GifErrorString(code);
  return ok;
}

// Folds only A to Z of the path, whatever the locale, so `ending` must be given in lower case:
// ".PNG" matches ".png". The length test comes first because the subtraction below it would wrap
// around for a short path.
bool EndsWith(std::string_view path, std::string_view ending) {
  if (path.size() < ending.size()) return false;
  const std::string_view tail = path.substr(path.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

}  // namespace

PictureFormat PictureFormatOf(std::string_view path) {
  if (EndsWith(path, ".png")) return PictureFormat::Png;
  if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg")) return PictureFormat::Jpeg;
  if (EndsWith(path, ".gif")) return PictureFormat::Gif;
  return PictureFormat::Bmp;
}

// Encodes the whole picture in memory before touching the disk, so an encoder's failure never
// reaches the file. Bmp, which PictureFormatOf also returns for unknown endings, is refused;
// callers must handle it themselves.
bool WritePicture(const std::string& path, PictureFormat format, const PixelRows& picture,
                  std::string* error) {
  if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) {
    *error = "There is no picture to save";
    return false;
  }
  std::string bytes;
  bool encoded = false;
  switch (format) {
    case PictureFormat::Png:
      encoded = EncodePng(picture, &bytes, error);
      break;
    case PictureFormat::Jpeg:
      encoded = EncodeJpeg(picture, &bytes, error);
      break;
    case PictureFormat::Gif:
      encoded = EncodeGif(picture, &bytes, error);
      break;
    case PictureFormat::Bmp:
      *error = "Bitmap files are written by the bitmap-file routines";
      return false;
  }
  return encoded && WriteFileAtomic(path, bytes, error);
}

}  // namespace platform::print
