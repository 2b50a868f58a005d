// Decoded pictures and the bounded byte reader the decoders share. Private to
// platform/picture. Depends on the standard library and pixel_view.h.
//
// Data layout. An Image holds rows of `width` pixels, top row first, with no
// padding; each pixel is a uint32 0xAARRGGBB with straight (not premultiplied)
// alpha, so its low 24 bits are already the drawing surfaces' pixel format.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/pixel_view.h"

namespace platform::picture {

// No decoder makes a picture larger than this: 65535 pixels a side and
// 2^26 pixels (256 MiB of pixels) in all, whatever a file declares.
constexpr std::int64_t kMaxSide = 65535;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
// The pixel limit in force: kMaxPixels, lowered only by the fuzz targets,
// which would otherwise spend their time clearing huge canvases.
inline std::int64_t g_max_pixels = kMaxPixels;

// A vector whose new elements are left uninitialised: the decoders write
// every pixel of a picture, or clear what a broken file leaves unwritten,
// and clearing megabytes first only to overwrite them costs as much as a
// good part of the decoding.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using PixelBuffer = std::vector<std::uint32_t, UninitializedAllocator<std::uint32_t>>;

struct Image {
  int width = 0;
  int height = 0;
  bool alpha = false;  // false: every pixel is opaque, the alpha byte is not read
  PixelBuffer pixels;

  std::uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
  const std::uint32_t* row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * width;
  }
  bool empty() const { return width <= 0 || height <= 0; }
  // The pixels as a view, for the code that fills or reads them.
  PixelView view() {
    return PixelView{pixels.data(), width, height,
                     static_cast<std::ptrdiff_t>(width) * 4,
                     alpha ? PixelFormat::kArgb : PixelFormat::kXrgb};
  }
  // Makes rows first..height-1 transparent (what a broken file left unset).
  void clear_rows_from(int first) {
    if (first >= height) return;
    std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(first) * width, pixels.end(), 0u);
    alpha = true;
  }
};

// A picture handed to the renderer a row at a time, so that a picture read
// straight from its file's bytes is never whole in memory. Rows are asked
// for in order: a sequential source (one that decodes as it goes) is asked
// for rows top to bottom, each at most once after the next one, though the
// row asked for last may be asked for again; any other source, in any order.
class PictureRows {
 public:
  virtual ~PictureRows() = default;
  int width = 0;
  int height = 0;
  // As Image::alpha. A sequential source whose file breaks part way sets it
  // as it reaches the break: the rows from there on are transparent.
  bool alpha = false;
  bool sequential = false;
  // Row y (0 = the top row), `width` pixels, valid until the next call.
  virtual const std::uint32_t* row(int y) = 0;
};

// The rows of a decoded picture, which it owns.
class ImageRows : public PictureRows {
 public:
  explicit ImageRows(Image image) : image_(std::move(image)) {
    width = image_.width, height = image_.height, alpha = image_.alpha;
  }
  const std::uint32_t* row(int y) override { return image_.row(y); }

 private:
  Image image_;
};

// True when a picture of this size may be made.
inline bool SizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= g_max_pixels;
}

enum class Fill { kClear, kUninitialized };

// An image of the given size, every pixel 0 (transparent) so that rows a
// broken file never delivers stay undrawn, or left unset for a decoder that
// clears what it does not write; nothing when the size is not allowed or
// the memory cannot be had.
inline std::optional<Image> MakeImage(std::int64_t width, std::int64_t height,
                                      Fill fill = Fill::kClear) {
  if (!SizeAllowed(width, height)) return std::nullopt;
  Image image;
  try {
    if (fill == Fill::kClear) {
      image.pixels.assign(static_cast<std::size_t>(width * height), 0u);
    } else {
      image.pixels.resize(static_cast<std::size_t>(width * height));
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  return image;
}

// A sequential source: rows decoded one after the other into one row of
// its own. A file that breaks part way leaves every row from the break on
// transparent.
class SequentialRows : public PictureRows {
 public:
  const std::uint32_t* row(int y) final {
    if (y == last_) return line_.data();
    if (y < next_) {
      // Rows already passed cannot come back (PictureRows says they are not
      // asked for): transparent rather than wrong.
      std::fill(line_.begin(), line_.end(), 0u);
      last_ = -1;
      return line_.data();
    }
    while (!broken_ && next_ <= y) {
      if (!next(line_.data())) {
        broken_ = true;
        alpha = true;
        std::fill(line_.begin(), line_.end(), 0u);
      }
      ++next_;
    }
    next_ = std::max(next_, y + 1);
    last_ = y;
    return line_.data();
  }
  // True once the file has broken.
  bool broken() const { return broken_; }

 protected:
  // Sizes the row; false when the size is not allowed or memory is short.
  bool start(std::int64_t w, std::int64_t h, bool has_alpha) {
    if (!SizeAllowed(w, h)) return false;
    try {
      line_.resize(static_cast<std::size_t>(w));
    } catch (const std::bad_alloc&) {
      return false;
    }
    width = static_cast<int>(w), height = static_cast<int>(h), alpha = has_alpha;
    sequential = true;
    return true;
  }
  // Decodes the next row into out[0, width); false when the file breaks.
  virtual bool next(std::uint32_t* out) = 0;

 private:
  PixelBuffer line_;
  int next_ = 0;
  int last_ = -1;
  bool broken_ = false;
};

// Every row of a picture, into an image of its own.
inline std::optional<Image> Collect(PictureRows* rows) {
  if (rows == nullptr) return std::nullopt;
  std::optional<Image> image = MakeImage(rows->width, rows->height, Fill::kUninitialized);
  if (!image) return std::nullopt;
  for (int y = 0; y < image->height; ++y) {
    std::memcpy(image->row(y), rows->row(y), static_cast<std::size_t>(image->width) * 4);
  }
  image->alpha = rows->alpha;
  return image;
}

// Reads little- and big-endian fields from a byte range without ever going
// past its end: every read reports whether the bytes were there.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t size() const { return size_; }
  std::size_t offset() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }
  bool seek(std::uint64_t offset) {
    if (offset > size_) return false;
    pos_ = static_cast<std::size_t>(offset);
    return true;
  }
  bool skip(std::uint64_t n) { return n <= remaining() && seek(pos_ + n); }
  // The next n bytes, or null when fewer remain.
  const std::uint8_t* take(std::uint64_t n) {
    if (n > remaining()) return nullptr;
    const std::uint8_t* p = data_ + pos_;
    pos_ += static_cast<std::size_t>(n);
    return p;
  }
  bool u8(std::uint8_t* v) { return read(v, 1, false); }
  bool u16le(std::uint16_t* v) { return read(v, 2, false); }
  bool u32le(std::uint32_t* v) { return read(v, 4, false); }
  bool u16be(std::uint16_t* v) { return read(v, 2, true); }
  bool u32be(std::uint32_t* v) { return read(v, 4, true); }
  bool i32le(std::int32_t* v) {
    std::uint32_t u;
    if (!u32le(&u)) return false;
    *v = static_cast<std::int32_t>(u);
    return true;
  }

 private:
  template <typename T>
  bool read(T* v, std::size_t n, bool big_endian) {
    const std::uint8_t* p = take(n);
    if (p == nullptr) return false;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = big_endian ? i : n - 1 - i;
      value = (value << 8) | p[at];
    }
    *v = static_cast<T>(value);
    return true;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace platform::picture
