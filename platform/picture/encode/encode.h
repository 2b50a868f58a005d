// Picture files written from a block of pixels: bitmap files (24-bit, and
// the packed DIBs of the bitmap-file routines), PNG (libpng), JPEG
// (libjpeg-turbo, quality 92, colour at full resolution) and GIF (giflib; an
// exact palette when the picture has at most 256 colours). Used by saved
// pages, bitmap files and recordings. Every file goes through the kernel's
// atomic writer. Depends on the kernel layer only; the codecs stay inside
// the .cpp files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/kernel/file.h"
#include "platform/pixel_view.h"

namespace platform::encode {

enum class PictureFormat { kBmp, kPng, kJpeg, kGif };

// By the name's ending, in any letter case: .png, .jpg or .jpeg, .gif;
// every other name is a bitmap file.
PictureFormat PictureFormatOf(std::string_view path);

// Writes `picture` to `path` in `format`, replacing the old file only when
// complete. False with the last error set (the old file is then as it was).
bool WritePicture(const std::string& path, PictureFormat format, const PixelView& picture);

// Each appends a whole file of its format to `out`. False with the last
// error set.
bool EncodePng(const PixelView& picture, std::string* out);
bool EncodeJpeg(const PixelView& picture, std::string* out);
bool EncodeGif(const PixelView& picture, std::string* out);

// ---- Bitmap files -----------------------------------------------------------
// The one writer of bitmap files: the 14-byte file header, then `dib_head`
// (a packed DIB's information header and colour table), then `image_bytes`
// bytes of pixels that `write_image` writes into the open file. False with
// the last error set, also for a file of 4 GiB or more.
bool WriteBitmapFile(const std::string& path, std::string_view dib_head, std::uint64_t image_bytes,
                     const std::function<bool(AtomicFile& file)>& write_image);

// `picture` as a 24-bit bitmap file (information header with biSizeImage,
// no colour table, rows bottom first, each padded to 4 bytes), converted a
// band at a time.
bool WriteBmp(const std::string& path, const PixelView& picture);

}  // namespace platform::encode
