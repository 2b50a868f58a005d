// The picture service: a stream over a movable memory block, a picture
// loaded from such a stream (BMP, GIF, JPEG, PNG, icons and cursors,
// metafiles, recognised by their bytes), its natural size in hundredths of
// a millimetre, and its rendering stretched into a rectangle of a device
// context under that context's clip. Also the read-only file the loader
// reads from. Depends on platform/gdi and platform/kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/types.h"

namespace platform::picture {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr bool SUCCEEDED(HRESULT hr) {
  return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
  return hr < 0;
}

// Pictures measure in hundredths of a millimetre; a raster picture's pixel
// counts as 1/96 inch, so 96 pixels make 2540 units.
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;
constexpr LONG PixelsToHimetric(std::int64_t pixels) {
  return static_cast<LONG>((pixels * 2540 + 48) / 96);
}

// ---- Files ------------------------------------------------------------------
// A file opened for reading, only if it exists; closed when destroyed.
class ReadOnlyFile {
 public:
  // Nothing when the file cannot be opened (missing, unreadable, a folder).
  static std::optional<ReadOnlyFile> Open(const char* path);
  ~ReadOnlyFile();
  ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  // Its size in bytes; false when it cannot be read.
  bool Size(std::uint64_t* size) const;
  // Reads up to `bytes` from the start; `*read` tells how many came.
  bool Read(void* out, std::uint64_t bytes, std::uint64_t* read) const;

 private:
  explicit ReadOnlyFile(int fd) : fd_(fd) {}
  int fd_;
};

// ---- Streams ------------------------------------------------------------------
// A stream over a movable memory block; with delete-on-release it owns the
// block and frees it once the stream and every share of its bytes are gone.
class Stream {
 public:
  Stream(HGLOBAL block, bool delete_on_release);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  HGLOBAL block() const;
  bool owns_block() const;
  // The block's first `size` bytes, locked while any share of them lives:
  // a picture loaded from a stream that owns its block keeps its file's
  // bytes this way rather than a copy, as a picture holds on to its stream.
  // Null when the block cannot be locked.
  std::shared_ptr<const std::uint8_t> Share() const;

 private:
  struct Block;
  std::shared_ptr<Block> block_;
};
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL delete_on_release,
                              std::unique_ptr<Stream>* stream);

// ---- Pictures -----------------------------------------------------------------
class Picture {
 public:
  virtual ~Picture() = default;
  virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) const = 0;
  virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) const = 0;
  // Draws the part of the picture at (x_src, y_src) extending (cx_src,
  // cy_src), in picture units whose vertical axis points up (so y_src =
  // height with cy_src = -height is the whole picture upright), into the
  // rectangle (x, y, cx, cy) of hdc's logical coordinates, under hdc's clip.
  // Enlarging repeats each picture pixel as a block; shrinking averages.
  // Transparent parts blend over what hdc holds. `bounds` is for
  // metafiles drawn into metafiles and is not used.
  virtual HRESULT Render(HDC hdc, std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy,
                         OLE_XSIZE_HIMETRIC x_src, OLE_YSIZE_HIMETRIC y_src,
                         OLE_XSIZE_HIMETRIC cx_src, OLE_YSIZE_HIMETRIC cy_src,
                         const RECT* bounds) const = 0;
};

// Loads a picture from the first `size` bytes of the stream's block.
// `keep_original_format` is accepted for form's sake: pictures keep nothing
// but what drawing needs.
HRESULT OleLoadPicture(Stream* stream, LONG size, BOOL keep_original_format,
                       std::unique_ptr<Picture>* picture);

// The same from bytes in memory (the fuzz targets and benchmarks use this).
std::unique_ptr<Picture> LoadPictureFromBytes(const std::uint8_t* data, std::size_t size);

}  // namespace platform::picture
