// Reading a bitmap file into a packed DIB, through a bounded reader: every
// size the file gives is checked in 64-bit arithmetic against the format's
// rules and our limits before anything is allocated, and every read must
// deliver all its bytes. Depends on dib_internal.h and platform/kernel.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/dib_internal.h"
#include "platform/kernel/kernel.h"

namespace platform {
namespace {

using dib::load16;
using dib::load32;

constexpr std::uint32_t kBM = 0x4D42;

// Run-length data can take at most 2 bytes per pixel in literal runs, plus
// a 2-byte code per 255 pixels and per row: more than this is refused.
std::uint64_t max_coded_size(std::uint64_t width, std::uint64_t height) {
  return (2 * width + 2 * (width / 255 + 1) + 4) * height + 2;
}

// Frees a movable block unless released.
struct BlockOwner {
  HGLOBAL block = nullptr;
  ~BlockOwner() {
    if (block != nullptr) {
      while (GlobalUnlock(block)) {
      }
      GlobalFree(block);
    }
  }
  HGLOBAL release() {
    HGLOBAL b = block;
    block = nullptr;
    return b;
  }
};

class BytesSource : public DibByteSource {
 public:
  BytesSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool read_at(std::uint64_t offset, void* out, std::size_t n) override {
    if (data_ == nullptr || offset > size_ || n > size_ - offset) return false;
    if (n != 0) std::memcpy(out, data_ + offset, n);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Colour masks applied to every pixel (16-bit pixels become 24 bits, 32-bit
// ones the standard 32-bit layout), rows turned bottom-up.
void unmask_rows(const dib::DibFormat& f, const std::uint8_t* in, std::uint8_t* out,
                 std::uint64_t out_stride, int out_bits) {
  std::vector<std::uint32_t> row(static_cast<std::size_t>(f.width));
  dib::DibFormat one = f;
  one.height = 1;
  for (int y = 0; y < f.height; ++y) {
    dib::DecodeDib(one, in + static_cast<std::uint64_t>(y) * f.stride, row.data(), f.width);
    const int to = f.top_down ? f.height - 1 - y : y;
    std::uint8_t* d = out + static_cast<std::uint64_t>(to) * out_stride;
    std::memset(d, 0, out_stride);
    for (int x = 0; x < f.width; ++x) {
      const std::uint32_t p = row[x];
      if (out_bits == 24) {
        d[3 * x] = static_cast<std::uint8_t>(p);
        d[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
        d[3 * x + 2] = static_cast<std::uint8_t>(p >> 16);
      } else {
        dib::store32(d + 4 * x, p);
      }
    }
  }
}

}  // namespace

HGLOBAL ReadDIB(DibByteSource& source) {
  std::uint8_t file_header[14];
  if (!source.read_at(0, file_header, sizeof file_header)) return nullptr;
  if (load16(file_header) != kBM) return nullptr;
  const std::uint32_t off_bits = load32(file_header + 10);

  // The information header: its size first, then all of it (at most 124).
  std::uint8_t header[124] = {};
  if (!source.read_at(14, header, 4)) return nullptr;
  const std::uint32_t header_size = load32(header);
  if (!dib::known_header_size(header_size)) return nullptr;  // core headers too
  if (!source.read_at(14, header, header_size)) return nullptr;

  // Masks (after a 40-byte header) and the colour table, right after the
  // whole header.
  const std::uint32_t compression = load32(header + 16);
  const std::uint32_t used = load32(header + 32);
  const unsigned bits = load16(header + 14);
  const std::uint64_t masks_size = dib::mask_bytes(header_size, compression);
  const std::uint64_t allowed = bits <= 8 ? 1u << bits : 256;
  const std::uint64_t n = used != 0 ? used : (bits <= 8 ? allowed : 0);
  if (n > allowed) return nullptr;
  std::vector<std::uint8_t> info;
  info.resize(header_size + masks_size + 4 * n);
  std::memcpy(info.data(), header, header_size);
  if (!source.read_at(14 + static_cast<std::uint64_t>(header_size), info.data() + header_size,
                      info.size() - header_size)) {
    return nullptr;
  }
  // Check everything the header says, with no pixel data yet.
  dib::DibFormat f;
  DibRef probe{info.data(), info.size(), info.data(), 0};
  if (!dib::ParseDib(probe, &f, 0)) return nullptr;
  const bool coded = f.compression == BI_RLE8 || f.compression == BI_RLE4;
  const std::uint32_t size_image = load32(header + 20);
  std::uint64_t data_size = f.stride * static_cast<std::uint64_t>(f.height);
  if (coded) {
    if (size_image == 0 || size_image > max_coded_size(f.width, f.height)) return nullptr;
    data_size = size_image;
  } else if (size_image != 0 && size_image != data_size) {
    return nullptr;
  }
  const std::uint64_t data_at =
      off_bits != 0 ? off_bits : 14 + static_cast<std::uint64_t>(info.size());

  // What the block holds: the 40-byte header, the table, the rows in the
  // format we keep (masks applied, rows bottom-up).
  // Masks other than the standard ones (5-5-5, 8-8-8) are applied here.
  const bool unmask = !f.standard_masks;
  const int out_bits = unmask && f.bits == 16 ? 24 : f.bits;
  const std::uint64_t out_stride = dib::row_bytes(f.width, out_bits);
  const std::uint64_t out_data = coded ? data_size : out_stride * f.height;
  const std::uint64_t total = 40 + 4 * n + out_data;
  BlockOwner owner;
  owner.block = GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(total));
  if (owner.block == nullptr) return nullptr;
  auto* block = static_cast<std::uint8_t*>(GlobalLock(owner.block));
  if (block == nullptr) return nullptr;
  std::uint8_t* pixels = block + 40 + 4 * n;
  const bool direct = !unmask && !f.top_down;
  std::vector<std::uint8_t> staged;
  std::uint8_t* target = pixels;
  if (!direct) {
    try {
      staged.resize(static_cast<std::size_t>(data_size));
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    target = staged.data();
  }
  if (!source.read_at(data_at, target, static_cast<std::size_t>(data_size))) return nullptr;
  if (unmask) {
    unmask_rows(f, staged.data(), pixels, out_stride, out_bits);
  } else if (!direct) {
    for (int y = 0; y < f.height; ++y) {  // top-down rows turned bottom-up
      std::memcpy(pixels + static_cast<std::uint64_t>(f.height - 1 - y) * out_stride,
                  staged.data() + static_cast<std::uint64_t>(y) * f.stride, out_stride);
    }
  }

  BITMAPINFOHEADER out{};
  out.biSize = 40;
  out.biWidth = f.width;
  out.biHeight = f.height;
  out.biPlanes = 1;
  out.biBitCount = static_cast<WORD>(out_bits);
  out.biCompression = coded ? f.compression : BI_RGB;
  out.biSizeImage = static_cast<DWORD>(out_data);
  out.biXPelsPerMeter = static_cast<LONG>(load32(header + 24));
  out.biYPelsPerMeter = static_cast<LONG>(load32(header + 28));
  out.biClrUsed = static_cast<DWORD>(n);
  out.biClrImportant = std::min<DWORD>(load32(header + 36), static_cast<DWORD>(n));
  std::memcpy(block, &out, sizeof out);
  std::memcpy(block + 40, info.data() + header_size + masks_size, 4 * n);
  GlobalUnlock(owner.block);
  return owner.release();
}

HGLOBAL ReadDIBFromBytes(const std::uint8_t* data, std::size_t size) {
  BytesSource source(data, size);
  return ReadDIB(source);
}

}  // namespace platform
