// Drawing a decoded image, or a picture's rows as they are decoded,
// stretched into a rectangle of a device context.
// Private to platform/picture. Depends on image.h and platform/gdi.
#pragma once

#include <cstdint>

#include "platform/picture/image.h"
#include "platform/types.h"

namespace platform::picture {

// Source columns x0..x1 and rows y0..y1 of the image, half-open; x1 < x0
// (or y1 < y0) takes them right to left (bottom to top), mirroring.
struct SourceRect {
  std::int64_t x0, y0, x1, y1;
};

// Draws `source` of `image` into the rectangle (x, y, width, height) of
// dc's logical coordinates (a negative width or height mirrors), clipped to
// dc's clip and bitmap. Enlarging repeats each source pixel as a block;
// shrinking averages the pixels each target pixel covers. Alpha blends
// over what the surface holds.
void DrawImage(HDC dc, const Image& image, SourceRect source, std::int64_t x, std::int64_t y,
               std::int64_t width, std::int64_t height);
// The same from a picture's rows, read as PictureRows says; the picture is
// never needed whole, and from a sequential source each row is read once.
void DrawRows(HDC dc, PictureRows& rows, SourceRect source, std::int64_t x, std::int64_t y,
              std::int64_t width, std::int64_t height);

}  // namespace platform::picture
