// The picture service: files, streams over movable blocks, and the picture
// objects for each kind of file. Raster pictures keep their file's bytes
// (shared with the stream's block, never copied from it) and decode when
// drawn: PNG, GIF and bitmap rows straight into the renderer, JPEG files at
// a reduced scale, icons the entry closest to the size drawn.
// Depends on picture.h, decoders.h, render.h, metafile.h, platform/kernel.
#include "platform/picture/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/picture/decoders.h"
#include "platform/picture/metafile.h"
#include "platform/picture/render.h"

namespace platform::picture {

// ---- Files ------------------------------------------------------------------

// Only regular files: a folder cannot be read as a picture, and a pipe or
// device could block the caller for ever (opened without waiting, then
// refused).
std::optional<ReadOnlyFile> ReadOnlyFile::Open(const char* path) {
  if (path == nullptr) return std::nullopt;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return ReadOnlyFile(fd);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReadOnlyFile::Size(std::uint64_t* size) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool ReadOnlyFile::Read(void* out, std::uint64_t bytes, std::uint64_t* read) const {
  auto* p = static_cast<char*>(out);
  std::uint64_t done = 0;
  while (done < bytes) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes - done, 1u << 30));
    const ssize_t n = ::pread(fd_, p + done, chunk, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *read = done;
      return false;
    }
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<std::uint64_t>(n);
  }
  *read = done;
  return true;
}

// ---- Streams ------------------------------------------------------------------

struct Stream::Block {
  Block(HGLOBAL handle, bool owned) : handle(handle), owned(owned) {}
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  HGLOBAL handle;
  bool owned;
  ~Block() {
    if (owned && handle != nullptr) GlobalFree(handle);
  }
};

Stream::Stream(HGLOBAL block, bool delete_on_release)
    : block_(std::make_shared<Block>(block, delete_on_release)) {}

Stream::~Stream() = default;

HGLOBAL Stream::block() const {
  return block_->handle;
}

bool Stream::owns_block() const {
  return block_->owned;
}

std::shared_ptr<const std::uint8_t> Stream::Share() const {
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block_->handle));
  if (bytes == nullptr) return nullptr;
  // The lock is undone before the block can be freed: the share owns a
  // share of the block.
  struct Lock {
    explicit Lock(std::shared_ptr<Block> block) : block(std::move(block)) {}
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { GlobalUnlock(block->handle); }
    std::shared_ptr<Block> block;
  };
  auto lock = std::make_shared<Lock>(block_);
  return std::shared_ptr<const std::uint8_t>(std::move(lock), bytes);
}

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL delete_on_release,
                              std::unique_ptr<Stream>* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  // Without a block the stream makes its own, empty one.
  if (block == nullptr) {
    block = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (block == nullptr) return E_OUTOFMEMORY;
    delete_on_release = TRUE;
  }
  *stream = std::make_unique<Stream>(block, delete_on_release != FALSE);
  return S_OK;
}

// ---- Pictures -----------------------------------------------------------------
namespace {

// Maps a source rectangle in picture units (vertical axis up) onto the
// pixels of an image decoded at width x height.
SourceRect to_pixels(LONG hm_width, LONG hm_height, int width, int height, LONG x_src, LONG y_src,
                     LONG cx_src, LONG cy_src) {
  auto scale = [](std::int64_t v, std::int64_t pixels, std::int64_t units) {
    const std::int64_t p = v * pixels;
    return p >= 0 ? (p + units / 2) / units : -((-p + units / 2) / units);
  };
  const std::int64_t top = std::int64_t{hm_height} - y_src;
  const std::int64_t bottom = std::int64_t{hm_height} - (std::int64_t{y_src} + cy_src);
  return {scale(x_src, width, hm_width), scale(top, height, hm_height),
          scale(std::int64_t{x_src} + cx_src, width, hm_width), scale(bottom, height, hm_height)};
}

// A file's bytes, shared by the picture and whatever holds the file.
struct FileBytes {
  std::shared_ptr<const std::uint8_t> data;
  std::size_t size = 0;
};

// Raster pictures draw from the file's bytes, decoding as they draw: rows
// straight into the renderer where the format allows, so that neither the
// file nor the picture is ever held twice.
class RasterPicture : public Picture {
 public:
  RasterPicture(FileBytes bytes, int width, int height)
      : bytes_(std::move(bytes)),
        hm_width_(PixelsToHimetric(width)),
        hm_height_(PixelsToHimetric(height)) {}
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* w) const override {
    if (w == nullptr) return E_INVALIDARG;
    *w = hm_width_;
    return S_OK;
  }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* h) const override {
    if (h == nullptr) return E_INVALIDARG;
    *h = hm_height_;
    return S_OK;
  }
  HRESULT Render(HDC hdc, std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy,
                 LONG x_src, LONG y_src, LONG cx_src, LONG cy_src, const RECT*) const override {
    if (hdc == nullptr || hm_width_ <= 0 || hm_height_ <= 0) return E_INVALIDARG;
    try {
      const std::unique_ptr<PictureRows> rows =
          Rows(bytes_.data.get(), bytes_.size, cx < 0 ? -cx : cx, cy < 0 ? -cy : cy);
      if (rows == nullptr || rows->width <= 0 || rows->height <= 0) return E_FAIL;
      DrawRows(hdc, *rows,
               to_pixels(hm_width_, hm_height_, rows->width, rows->height, x_src, y_src, cx_src,
                         cy_src),
               x, y, cx, cy);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 protected:
  // The picture's rows for drawing at w x h pixels.
  virtual std::unique_ptr<PictureRows> Rows(const std::uint8_t* data, std::size_t size,
                                            std::int64_t w, std::int64_t h) const = 0;

 private:
  FileBytes bytes_;
  LONG hm_width_, hm_height_;
};

using RowReader = std::unique_ptr<PictureRows> (*)(const std::uint8_t*, std::size_t);

// PNG, GIF and bitmap files: the same rows at any size.
class FilePicture : public RasterPicture {
 public:
  FilePicture(FileBytes bytes, RowReader read, int width, int height)
      : RasterPicture(std::move(bytes), width, height), read_(read) {}

 protected:
  std::unique_ptr<PictureRows> Rows(const std::uint8_t* data, std::size_t size, std::int64_t,
                                    std::int64_t) const override {
    return read_(data, size);
  }

 private:
  RowReader read_;
};

// JPEG files decode at the smallest scale that covers the size drawn.
class JpegPicture : public RasterPicture {
 public:
  JpegPicture(FileBytes bytes, const JpegInfo& info)
      : RasterPicture(std::move(bytes), info.width, info.height) {}

 protected:
  std::unique_ptr<PictureRows> Rows(const std::uint8_t* data, std::size_t size, std::int64_t w,
                                    std::int64_t h) const override {
    std::optional<Image> image = DecodeJpeg(data, size, w, h);
    if (!image) return nullptr;
    return std::make_unique<ImageRows>(std::move(*image));
  }
};

// Icons and cursors draw the entry closest to the size drawn.
class IconPicture : public RasterPicture {
 public:
  IconPicture(FileBytes bytes, std::vector<IconEntry> entries, int width, int height)
      : RasterPicture(std::move(bytes), width, height), entries_(std::move(entries)) {}

 protected:
  std::unique_ptr<PictureRows> Rows(const std::uint8_t* data, std::size_t size, std::int64_t w,
                                    std::int64_t h) const override {
    return ReadIconEntryRows(data, size, entries_[ChooseIconEntry(entries_, w, h)]);
  }

 private:
  std::vector<IconEntry> entries_;
};

class MetafilePicture : public Picture {
 public:
  explicit MetafilePicture(std::shared_ptr<const Metafile> metafile)
      : metafile_(std::move(metafile)), size_(MetafileSize(*metafile_)) {}
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* w) const override {
    if (w == nullptr) return E_INVALIDARG;
    *w = size_.cx;
    return S_OK;
  }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* h) const override {
    if (h == nullptr) return E_INVALIDARG;
    *h = size_.cy;
    return S_OK;
  }
  // The whole frame is played into the rectangle; the player scales it.
  HRESULT Render(HDC hdc, std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy, LONG,
                 LONG, LONG, LONG, const RECT*) const override {
    if (hdc == nullptr) return E_INVALIDARG;
    POINT origin{0, 0};
    GetViewportOrgEx(hdc, &origin);
    auto clamp = [](std::int64_t v) {
      return static_cast<LONG>(std::clamp<std::int64_t>(v, -(1LL << 30), 1LL << 30));
    };
    const RECT target{clamp(x + origin.x), clamp(y + origin.y), clamp(x + origin.x + cx),
                      clamp(y + origin.y + cy)};
    PlayMetafile(*metafile_, hdc, target);
    return S_OK;
  }

 private:
  std::shared_ptr<const Metafile> metafile_;
  SIZE size_;
};

std::unique_ptr<Picture> load_icon(FileBytes bytes) {
  std::vector<IconEntry> entries = ReadIconDirectory(bytes.data.get(), bytes.size);
  if (entries.empty()) return nullptr;
  // The natural size is the largest entry's, as read (directories cannot
  // tell sizes above 256).
  const IconEntry& largest = entries[ChooseIconEntry(entries, kMaxSide, kMaxSide)];
  const std::unique_ptr<PictureRows> rows =
      ReadIconEntryRows(bytes.data.get(), bytes.size, largest);
  if (rows == nullptr) return nullptr;
  return std::make_unique<IconPicture>(std::move(bytes), std::move(entries), rows->width,
                                       rows->height);
}

// A picture drawn from rows read afresh each time; opened once here to
// check the file and learn the picture's size.
std::unique_ptr<Picture> load_rows(FileBytes bytes, RowReader read) {
  const std::unique_ptr<PictureRows> rows = read(bytes.data.get(), bytes.size);
  if (rows == nullptr) return nullptr;
  return std::make_unique<FilePicture>(std::move(bytes), read, rows->width, rows->height);
}

std::unique_ptr<Picture> load(FileBytes bytes) {
  const std::uint8_t* data = bytes.data.get();
  const std::size_t size = bytes.size;
  if (data == nullptr || size == 0) return nullptr;
  try {
    if (LooksLikePng(data, size)) return load_rows(std::move(bytes), ReadPngRows);
    if (LooksLikeGif(data, size)) return load_rows(std::move(bytes), ReadGifRows);
    if (LooksLikeBmp(data, size)) return load_rows(std::move(bytes), ReadBmpRows);
    if (LooksLikeJpeg(data, size)) {
      const std::optional<JpegInfo> info = ReadJpegInfo(data, size);
      if (!info) return nullptr;
      return std::make_unique<JpegPicture>(std::move(bytes), *info);
    }
    if (LooksLikeMetafile(data, size)) {
      std::shared_ptr<const Metafile> metafile = ParseMetafile(data, size);
      if (metafile == nullptr) return nullptr;
      return std::make_unique<MetafilePicture>(std::move(metafile));
    }
    if (LooksLikeIcon(data, size)) return load_icon(std::move(bytes));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Picture> LoadPictureFromBytes(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) return nullptr;
  try {
    auto copy = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    return load(FileBytes{std::shared_ptr<const std::uint8_t>(copy, copy->data()), size});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT OleLoadPicture(Stream* stream, LONG size, BOOL, std::unique_ptr<Picture>* picture) {
  if (stream == nullptr || picture == nullptr || size < 0) return E_INVALIDARG;
  picture->reset();
  const std::size_t have = GlobalSize(stream->block());
  const std::size_t bytes = std::min<std::size_t>(have, static_cast<std::size_t>(size));
  if (!stream->owns_block()) {
    // The caller may free the block once the stream is gone: a copy.
    const auto* data = static_cast<const std::uint8_t*>(GlobalLock(stream->block()));
    if (data == nullptr && bytes > 0) return E_FAIL;
    *picture = LoadPictureFromBytes(data, bytes);
    GlobalUnlock(stream->block());
  } else {
    std::shared_ptr<const std::uint8_t> shared = stream->Share();
    if (shared == nullptr && bytes > 0) return E_FAIL;
    *picture = load(FileBytes{std::move(shared), bytes});
  }
  return *picture != nullptr ? S_OK : E_FAIL;
}

}  // namespace platform::picture
