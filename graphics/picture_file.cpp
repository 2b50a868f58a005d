// picture_file.cpp: reading picture files onto the active page. The file is
// read whole into a movable block, a picture is loaded from a stream over
// that block, and the picture is rendered in the frame of a drawing with a
// whole-window refresh. Depends on the hub (winvek_internal.h),
// platform/picture and platform/dialog.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "graphics/page_output.h"
#include "platform/dialog/dialog.h"
#include "platform/picture/picture.h"

namespace vek {

using namespace platform;
using platform::picture::Picture;

namespace {

// Files above this size are refused as too large to hold: the picture
// loader counts bytes in a signed 32-bit number.
constexpr std::uint64_t kMaxPictureFile = 0x7FFFFFFF;

}  // namespace

dialog::FileRequest OpenPictureRequest() {
  dialog::FileRequest request;
  request.mode = dialog::FileMode::Open;
  // The classic entry first; then every kind of file the picture service
  // reads (the format is told from the contents), and every file.
  request.filters = {
      {"Image files (*.bmp, *.gif, *.jpg, *.ico, *.emf, *.wmf)",
       {"*.BMP", "*.GIF", "*.JPG", "*.ICO", "*.EMF", "*.WMF"}},
      {"All pictures (*.bmp, *.gif, *.jpg, *.jpeg, *.png, *.ico, *.cur, *.emf, *.wmf)",
       {"*.BMP", "*.GIF", "*.JPG", "*.JPEG", "*.PNG", "*.ICO", "*.CUR", "*.EMF", "*.WMF"}},
      {"All files", {"*"}}};
  request.must_exist = true;
  return request;
}

namespace {

// Loads a picture from a whole file read into a movable block first; null
// when the file cannot be read or holds no picture we know.
std::unique_ptr<Picture> readipicture(const char* fileName) {
  std::optional<picture::ReadOnlyFile> file = picture::ReadOnlyFile::Open(fileName);
  if (!file) return nullptr;
  std::uint64_t size = 0;
  if (!file->Size(&size)) return nullptr;
  HGLOBAL block = size <= kMaxPictureFile
                      ? GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(size))
                      : nullptr;
  if (block == nullptr) {
    file.reset();
    ShowErrorBox("Insufficient memory to read image");
    return nullptr;
  }
  void* bytes = GlobalLock(block);
  if (bytes == nullptr && size > 0) {
    file.reset();
    GlobalFree(block);
    return nullptr;
  }
  std::uint64_t read = 0;
  const bool ok = file->Read(bytes, size, &read);
  GlobalUnlock(block);
  file.reset();
  if (!ok || read < size) {
    GlobalFree(block);
    return nullptr;
  }
  std::unique_ptr<picture::Stream> stream;
  const picture::HRESULT made = picture::CreateStreamOnHGlobal(block, TRUE, &stream);
  if (stream == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  if (picture::FAILED(made)) return nullptr;  // releasing the stream frees the block
  std::unique_ptr<Picture> loaded;
  const picture::HRESULT status =
      picture::OleLoadPicture(stream.get(), static_cast<LONG>(size), FALSE, &loaded);
  stream.reset();
  return picture::SUCCEEDED(status) ? std::move(loaded) : nullptr;
}

}  // namespace

}  // namespace vek

void readimagefile(const char* fileName, int left, int top, int right, int bottom) {
  std::string chosen;
  if (fileName == nullptr) {
    std::optional<std::string> answer = platform::dialog::AskFile(vek::OpenPictureRequest());
    if (!answer) return;
    chosen = std::move(*answer);
    fileName = chosen.c_str();
  }
  std::unique_ptr<vek::Picture> picture = vek::readipicture(fileName);
  if (picture == nullptr) return;

  vek::DrawWhole([&](vek::WindowData&, vek::PageLock& lock) {
    platform::picture::OLE_XSIZE_HIMETRIC width = 0;
    platform::picture::OLE_YSIZE_HIMETRIC height = 0;
    picture->get_Width(&width);
    picture->get_Height(&height);
    // The picture's vertical axis points up: from its height, a negative
    // extent draws it upright.
    const std::int64_t cx = std::llabs(std::int64_t{right} - left) + 1;
    const std::int64_t cy = std::llabs(std::int64_t{bottom} - top) + 1;
    picture->Render(lock.dc(), left, top, cx, cy, 0, height, width, -height, nullptr);
  });
}
