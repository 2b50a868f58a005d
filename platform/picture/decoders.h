// The picture decoders: each recognises its format by the leading bytes and
// turns a whole file in memory into an Image, or fails without reading past
// the bytes given. PNG, GIF, bitmaps and icon entries also read as rows
// (Read*Rows) for drawing straight from the file's bytes, which must then
// outlive the rows; Decode* is every row of those collected.
// Private to platform/picture.
// Depends on image.h; each decoder's source includes its codec library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/picture/image.h"

namespace platform::picture {

// ---- JPEG (libjpeg-turbo) ---------------------------------------------------
bool LooksLikeJpeg(const std::uint8_t* data, std::size_t size);
struct JpegInfo {
  int width = 0;  // as drawn: after the EXIF orientation
  int height = 0;
  int orientation = 1;  // EXIF 1..8
};
// Reads the headers only.
std::optional<JpegInfo> ReadJpegInfo(const std::uint8_t* data, std::size_t size);
// Decodes upright. With a target size (as drawn), decodes at the smallest of
// libjpeg's 1/2, 1/4 and 1/8 scales that still covers the target, so a
// picture shown at half its size or less is never decoded in full.
std::optional<Image> DecodeJpeg(const std::uint8_t* data, std::size_t size,
                                std::int64_t target_width = 0, std::int64_t target_height = 0);
// EXIF orientation from an APP1 segment's bytes (after the marker length),
// 1 when there is none or it is unreadable.
int ExifOrientation(const std::uint8_t* app1, std::size_t size);
// Turns an image decoded as stored into its upright form.
Image Orient(Image image, int orientation);

// ---- PNG (libpng) -----------------------------------------------------------
bool LooksLikePng(const std::uint8_t* data, std::size_t size);
// Null also when not even the first row can be read; an interlaced file is
// decoded whole first (its rows come in stages).
std::unique_ptr<PictureRows> ReadPngRows(const std::uint8_t* data, std::size_t size);
std::optional<Image> DecodePng(const std::uint8_t* data, std::size_t size);

// ---- GIF (giflib): the first frame ------------------------------------------
bool LooksLikeGif(const std::uint8_t* data, std::size_t size);
// An interlaced frame is decoded whole first.
std::unique_ptr<PictureRows> ReadGifRows(const std::uint8_t* data, std::size_t size);
std::optional<Image> DecodeGif(const std::uint8_t* data, std::size_t size);

// ---- Icons and cursors (.ico, .cur) -----------------------------------------
bool LooksLikeIcon(const std::uint8_t* data, std::size_t size);
struct IconEntry {
  int width = 0;  // from the directory (0 there means 256)
  int height = 0;
  int bits = 0;
  std::uint32_t offset = 0;
  std::uint32_t bytes = 0;
};
// The directory, with entries whose data lie outside the file dropped;
// empty when the file is not an icon or holds no usable entry.
std::vector<IconEntry> ReadIconDirectory(const std::uint8_t* data, std::size_t size);
// Index of the entry closest to a target size (the larger side counts; ties
// go to the larger entry, then to more bits per pixel).
std::size_t ChooseIconEntry(const std::vector<IconEntry>& entries, std::int64_t target_width,
                            std::int64_t target_height);
// One entry's picture: a PNG, or a DIB of twice the height holding the
// colours and then the AND mask.
std::unique_ptr<PictureRows> ReadIconEntryRows(const std::uint8_t* data, std::size_t size,
                                               const IconEntry& entry);
std::optional<Image> DecodeIconEntry(const std::uint8_t* data, std::size_t size,
                                     const IconEntry& entry);

// ---- Bitmaps (.bmp) ---------------------------------------------------------
bool LooksLikeBmp(const std::uint8_t* data, std::size_t size);
// Run-length coded bitmaps are decoded whole first (their codes paint the
// picture in one pass).
std::unique_ptr<PictureRows> ReadBmpRows(const std::uint8_t* data, std::size_t size);
std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size);

// An icon entry's DIB: header, colour table, colour rows of half the
// height the header gives, then the AND mask (transparent where set,
// unless 32-bit colours carry alpha of their own).
std::unique_ptr<PictureRows> ReadIconDibRows(const std::uint8_t* dib, std::size_t size);

}  // namespace platform::picture
