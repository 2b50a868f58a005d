// Test helpers: decode an animated GIF with giflib into whole pictures, one
// per frame (each frame's rectangle drawn over the picture before it), with
// the frame delays; read a PNG with libpng. Pixels are 0x00RRGGBB.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vektest_gif {

// Turns a recording on disk back into pixel arrays that a test can compare with what was drawn.
// Both readers report a failed open or decode through the error string and return no pictures and
// a size of 0 by 0. Callers look at error first, because the at() accessors index row by row with
// no bounds check. A GIF frame holds the whole canvas, so it can be read without the frames before
// it.
struct Frame {
  std::vector<std::uint32_t> pixels;
  int delay_cs = 0;
};

struct Animation {
  int width = 0, height = 0;
  bool loops = false;
  std::vector<Frame> frames;
  std::string error;  // empty when the file decoded
  std::uint32_t at(std::size_t frame, int x, int y) const {
    return frames[frame].pixels[static_cast<std::size_t>(y) * width + x];
  }
};

inline Animation ReadGif(const std::string& path) {
  Animation a;
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (!gif) {
    a.error = GifErrorString(code);
    return a;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    // The message is read before the close, which frees gif.
    a.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &code);
    return a;
  }
  a.width = gif->SWidth;
  a.height = gif->SHeight;
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(a.width) * a.height, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = image.ExtensionBlocks[e];
      // The name has no terminating zero, so its length is checked before it is read.
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::string(reinterpret_cast<char*>(b.Bytes), 11) == "NETSCAPE2.0")
        a.loops = true;
    }
    // Zeroed first, so a frame without a control block gets a delay of 0.
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const GifColorType c = map->Colors[image.RasterBits[y * d.Width + x]];
        // On a canvas 40 wide, pixel (2, 1) of a rectangle at Left 10, Top 5 lands at 6 * 40 + 12
        // = 252.
        canvas[static_cast<std::size_t>(d.Top + y) * a.width + d.Left + x] =
            (c.Red << 16) | (c.Green << 8) | c.Blue;
      }
    }
    a.frames.push_back({canvas, gcb.DelayTime});
  }
  DGifCloseFile(gif, &code);
  return a;
}

struct Png {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::string error;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline Png ReadPng(const std::string& path) {
  Png p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    p.error = image.message;
    return p;
  }
  image.format = PNG_FORMAT_RGB;
  // PNG_IMAGE_SIZE depends on the format, so the format is set first. RGB takes three bytes a
  // pixel.
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    p.error = image.message;
    return p;
  }
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    p.pixels.push_back((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
  return p;
}

}  // namespace vektest_gif
