// A block of pixels saved in the format its file's name asks for: encoded
// into memory, then written through the kernel's atomic writer (bitmap
// files are converted and written a band at a time). Depends on the kernel
// layer and the encoders of this folder.
#include <new>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/picture/encode/encode.h"

namespace platform::encode {
namespace {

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
  if (EndsWith(path, ".png")) return PictureFormat::kPng;
  if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg")) return PictureFormat::kJpeg;
  if (EndsWith(path, ".gif")) return PictureFormat::kGif;
  return PictureFormat::kBmp;
}

bool WritePicture(const std::string& path, PictureFormat format, const PixelView& picture) {
  if (picture.empty()) {
    SetLastErrorReason(ERROR_INVALID_PARAMETER, "There is no picture to save");
    return false;
  }
  if (format == PictureFormat::kBmp) return WriteBmp(path, picture);
  std::string bytes;
  try {
    const bool encoded = format == PictureFormat::kPng    ? EncodePng(picture, &bytes)
                         : format == PictureFormat::kJpeg ? EncodeJpeg(picture, &bytes)
                                                          : EncodeGif(picture, &bytes);
    return encoded && WriteFileAtomic(path, bytes);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

}  // namespace platform::encode
