// GIF streams of one picture or many (animations, as recordings make them):
// palettes for a block of pixels and a writer of images into a byte sink.
// Depends on the kernel layer; giflib stays inside gif_write.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/pixel_view.h"

struct GifFileType;  // giflib's
struct ColorMapObject;

namespace platform::encode {

// What happens to a block of more than 256 colours: giflib's median cut
// (close colours, slow), or a fixed 6 × 7 × 6 colour cube (fast, for the
// frames of an animation).
enum class Quantiser { kMedianCut, kColourCube };

// A block of pixels as palette indices (row by row, width × height) and its
// palette (0x00RRGGBB, at most 256): exact when the block has at most 256
// colours.
struct IndexedPixels {
  std::vector<std::uint8_t> indices;
  std::vector<std::uint32_t> colours;
};
// False with the last error set when memory runs out.
bool IndexColours(const PixelView& block, Quantiser quantiser, IndexedPixels* out);

class GifWriter {
 public:
  // Takes every byte of the stream, in order; false stops the writer.
  using Sink = std::function<bool(const void* data, std::size_t size)>;

  explicit GifWriter(Sink sink);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // The header and the logical screen (width and height at most 65535),
  // with `palette` as the screen's colour map when given; `loop`: the
  // application extension that makes viewers play it for ever.
  bool Start(int width, int height, bool loop, const std::vector<std::uint32_t>* palette);
  // One image at (x, y) of the screen with its own palette; a delay of 0 or
  // more (hundredths of a second) writes a graphics control block first.
  bool AddImage(const PixelView& block, int x, int y, int delay_cs, Quantiser quantiser);
  // An image already indexed, of width × height; `own_palette`: with its
  // palette, else in the screen's.
  bool AddIndexed(const IndexedPixels& image, int x, int y, int width, int height, int delay_cs,
                  bool own_palette);
  // The trailer. False when any step failed; the last error says why.
  bool Finish();

 private:
  bool Check(int status);
  bool MakeMap(const std::vector<std::uint32_t>& palette, ColorMapObject** map);
  GifFileType* gif_ = nullptr;
  Sink sink_;
  bool failed_ = false;
};

}  // namespace platform::encode
