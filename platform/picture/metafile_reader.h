// A bounded little-endian reader over one record of a metafile: every read
// names an offset within the record and yields zero (and marks the reader
// failed) when any of its bytes lies outside. Nothing here can run past the
// record it was given. Depends on the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::picture::detail {

class ByteView {
 public:
  ByteView() = default;
  ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }
  bool failed() const { return failed_; }

  // Whether [offset, offset + count * unit) lies inside, in 64-bit sums.
  bool Has(std::uint64_t offset, std::uint64_t count, std::uint64_t unit = 1) const {
    if (unit != 0 && count > (UINT64_MAX / 2) / unit) return false;
    const std::uint64_t bytes = count * unit;
    return offset <= size_ && bytes <= size_ - offset;
  }

  std::uint8_t U8(std::uint64_t at) const {
    std::uint8_t v = 0;
    Read(at, &v, 1);
    return v;
  }
  std::uint16_t U16(std::uint64_t at) const {
    std::uint8_t b[2] = {};
    Read(at, b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::int16_t I16(std::uint64_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(std::uint64_t at) const {
    std::uint8_t b[4] = {};
    Read(at, b, 4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  std::int32_t I32(std::uint64_t at) const { return static_cast<std::int32_t>(U32(at)); }
  float F32(std::uint64_t at) const {
    const std::uint32_t bits = U32(at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

  // The part [offset, offset + size), or an empty failed view.
  ByteView Sub(std::uint64_t offset, std::uint64_t size) const {
    if (!Has(offset, size)) {
      failed_ = true;
      return ByteView();
    }
    return ByteView(data_ + offset, static_cast<std::size_t>(size));
  }

 private:
  void Read(std::uint64_t at, std::uint8_t* out, std::size_t n) const {
    if (!Has(at, n)) {
      failed_ = true;
      return;
    }
    std::memcpy(out, data_ + at, n);
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  mutable bool failed_ = false;
};

}  // namespace platform::picture::detail
