// The picture service: files, streams over movable blocks, and the picture
// objects for each kind of file. Raster formats that decode the same at any
// size are decoded once on loading; JPEG files (reduced-scale decoding) and
// icons (the entry closest to the size drawn) decode when drawn.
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

Stream::Stream(HGLOBAL block, bool delete_on_release)
    : block_(block), delete_on_release_(delete_on_release) {}

Stream::~Stream() {
  if (delete_on_release_ && block_ != nullptr) GlobalFree(block_);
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

class RasterPicture : public Picture {
 public:
  RasterPicture(LONG hm_width, LONG hm_height) : hm_width_(hm_width), hm_height_(hm_height) {}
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
    const std::optional<Image> decoded = Decode(cx < 0 ? -cx : cx, cy < 0 ? -cy : cy);
    const Image& image = decoded ? *decoded : image_;
    if (image.empty()) return E_FAIL;
    DrawImage(
        hdc, image,
        to_pixels(hm_width_, hm_height_, image.width, image.height, x_src, y_src, cx_src, cy_src),
        x, y, cx, cy);
    return S_OK;
  }

 protected:
  // Pictures that decode per size override this; the others keep image_.
  virtual std::optional<Image> Decode(std::int64_t, std::int64_t) const { return std::nullopt; }
  Image image_;

 private:
  LONG hm_width_, hm_height_;
};

class DecodedPicture : public RasterPicture {
 public:
  explicit DecodedPicture(Image image)
      : RasterPicture(PixelsToHimetric(image.width), PixelsToHimetric(image.height)) {
    image_ = std::move(image);
  }
};

class JpegPicture : public RasterPicture {
 public:
  JpegPicture(std::vector<std::uint8_t> bytes, const JpegInfo& info)
      : RasterPicture(PixelsToHimetric(info.width), PixelsToHimetric(info.height)),
        bytes_(std::move(bytes)) {}

 protected:
  std::optional<Image> Decode(std::int64_t w, std::int64_t h) const override {
    return DecodeJpeg(bytes_.data(), bytes_.size(), w, h);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

class IconPicture : public RasterPicture {
 public:
  IconPicture(std::vector<std::uint8_t> bytes, std::vector<IconEntry> entries, int width,
              int height)
      : RasterPicture(PixelsToHimetric(width), PixelsToHimetric(height)),
        bytes_(std::move(bytes)),
        entries_(std::move(entries)) {}

 protected:
  std::optional<Image> Decode(std::int64_t w, std::int64_t h) const override {
    const IconEntry& e = entries_[ChooseIconEntry(entries_, w, h)];
    return DecodeIconEntry(bytes_.data(), bytes_.size(), e);
  }

 private:
  std::vector<std::uint8_t> bytes_;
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

std::unique_ptr<Picture> load_icon(const std::uint8_t* data, std::size_t size) {
  std::vector<IconEntry> entries = ReadIconDirectory(data, size);
  if (entries.empty()) return nullptr;
  // The natural size is the largest entry's, as decoded (directories
  // cannot tell sizes above 256).
  const IconEntry& largest = entries[ChooseIconEntry(entries, kMaxSide, kMaxSide)];
  int width = 0, height = 0;
  {
    // Gone before the file's bytes are copied: never two pictures at once.
    const std::optional<Image> image = DecodeIconEntry(data, size, largest);
    if (!image) return nullptr;
    width = image->width, height = image->height;
  }
  return std::make_unique<IconPicture>(std::vector<std::uint8_t>(data, data + size),
                                       std::move(entries), width, height);
}

std::unique_ptr<Picture> decoded(std::optional<Image> image) {
  if (!image) return nullptr;
  return std::make_unique<DecodedPicture>(std::move(*image));
}

}  // namespace

std::unique_ptr<Picture> LoadPictureFromBytes(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) return nullptr;
  try {
    if (LooksLikePng(data, size)) return decoded(DecodePng(data, size));
    if (LooksLikeGif(data, size)) return decoded(DecodeGif(data, size));
    if (LooksLikeBmp(data, size)) return decoded(DecodeBmp(data, size));
    if (LooksLikeJpeg(data, size)) {
      const std::optional<JpegInfo> info = ReadJpegInfo(data, size);
      if (!info) return nullptr;
      return std::make_unique<JpegPicture>(std::vector<std::uint8_t>(data, data + size), *info);
    }
    if (LooksLikeMetafile(data, size)) {
      std::shared_ptr<const Metafile> metafile = ParseMetafile(data, size);
      if (metafile == nullptr) return nullptr;
      return std::make_unique<MetafilePicture>(std::move(metafile));
    }
    if (LooksLikeIcon(data, size)) return load_icon(data, size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return nullptr;
}

HRESULT OleLoadPicture(Stream* stream, LONG size, BOOL, std::unique_ptr<Picture>* picture) {
  if (stream == nullptr || picture == nullptr || size < 0) return E_INVALIDARG;
  picture->reset();
  const std::size_t have = GlobalSize(stream->block());
  const std::size_t bytes = std::min<std::size_t>(have, static_cast<std::size_t>(size));
  const auto* data = static_cast<const std::uint8_t*>(GlobalLock(stream->block()));
  if (data == nullptr && bytes > 0) return E_FAIL;
  *picture = LoadPictureFromBytes(data, bytes);
  GlobalUnlock(stream->block());
  return *picture != nullptr ? S_OK : E_FAIL;
}

}  // namespace platform::picture
