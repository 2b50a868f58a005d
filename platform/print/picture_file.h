// Saved pictures in the formats their names ask for: PNG (libpng), JPEG
// (libjpeg-turbo, quality 92) and GIF (giflib; an exact palette when the
// picture has at most 256 colours). Every file is replaced only when it is
// complete. Depends on the standard library only; the codecs stay inside
// picture_file.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::print {

enum class PictureFormat { Bmp, Png, Jpeg, Gif };

// By the name's ending, in any letter case: .png, .jpg or .jpeg, .gif;
// every other name is a bitmap file.
PictureFormat PictureFormatOf(std::string_view path);

// Rows of 0x00RRGGBB pixels, top row first, `stride` bytes apart.
struct PixelRows {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// Writes the picture as PNG, JPEG or GIF (not Bmp). False with `error` set
// to the reason; the old file, if any, is then left as it was.
bool WritePicture(const std::string& path, PictureFormat format, const PixelRows& picture,
                  std::string* error);

}  // namespace platform::print
