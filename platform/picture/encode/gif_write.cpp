// GIF streams: exact palettes for blocks of up to 256 colours (an
// open-addressed table), the two quantisers beyond that, and the image
// writer over giflib. Depends on giflib and the kernel layer.
#include "platform/picture/encode/gif_write.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "platform/kernel/kernel.h"

namespace platform::encode {
namespace {

// The distinct colours of a block, as long as there are at most 256: an
// open-addressed table of 1024 slots (never more than a quarter full).
class ColourTable {
 public:
  // The colour's index, adding it; -1 once a 257th colour turns up.
  int index_of(std::uint32_t colour) {
    // The top byte is dropped, so pixels that differ only there share one palette entry.
    colour &= 0xFFFFFF;
    // Multiplicative hashing: the top 10 bits of the 32-bit product give a slot from 0 to 1023.
    // Colour 1 lands in slot 632.
    std::uint32_t slot = (colour * 2654435761u) >> 22;
    while (true) {
      // A separate flag is needed because black is key 0, the same as an empty slot's key. The
      // search ends because at least 768 slots stay free.
      if (!used_[slot]) {
        if (colours_.size() == 256) return -1;
        used_[slot] = true;
        keys_[slot] = colour;
        index_[slot] = static_cast<std::uint8_t>(colours_.size());
        colours_.push_back(colour);
        return index_[slot];
      }
      if (keys_[slot] == colour) return index_[slot];
      slot = (slot + 1) & 1023;
    }
  }
  std::vector<std::uint32_t>& colours() { return colours_; }

 private:
  bool used_[1024] = {};
  std::uint32_t keys_[1024] = {};
  std::uint8_t index_[1024] = {};
  std::vector<std::uint32_t> colours_;
};

// Needs out->indices already sized to the block. On false the indices are partly overwritten, but
// the colours are untouched.
bool ExactIndices(const PixelView& block, IndexedPixels* out) {
  auto table = std::make_unique<ColourTable>();
  std::uint8_t* at = out->indices.data();
  for (int y = 0; y < block.height; ++y) {
    const std::uint32_t* row = block.row(y);
    for (int x = 0; x < block.width; ++x) {
      const int i = table->index_of(row[x]);
      if (i < 0) return false;
      *at++ = static_cast<std::uint8_t>(i);
    }
  }
  out->colours = std::move(table->colours());
  return true;
}

void CubeIndices(const PixelView& block, IndexedPixels* out) {
  out->colours.clear();
  // 6 reds, 7 greens and 6 blues make 252 colours. The nesting order must match the index formula
  // below: white has levels 5, 6 and 5, giving (5 * 7 + 6) * 6 + 5 = 251, the last entry.
  for (int ri = 0; ri < 6; ++ri)
    for (int gi = 0; gi < 7; ++gi)
      for (int bi = 0; bi < 6; ++bi)
        out->colours.push_back(static_cast<std::uint32_t>((ri * 255 / 5) << 16 |
                                                          (gi * 255 / 6) << 8 | (bi * 255 / 5)));
  std::uint8_t* at = out->indices.data();
  for (int y = 0; y < block.height; ++y) {
    const std::uint32_t* row = block.row(y);
    for (int x = 0; x < block.width; ++x) {
      const std::uint32_t c = row[x];
      // Adding 127 rounds to the nearest level: red 127 gives 762 / 255 = 2, and 128 gives 767 /
      // 255 = 3.
      const int ri = (((c >> 16) & 0xFF) * 5 + 127) / 255;
      const int gi = (((c >> 8) & 0xFF) * 6 + 127) / 255;
      const int bi = ((c & 0xFF) * 5 + 127) / 255;
      *at++ = static_cast<std::uint8_t>((ri * 7 + gi) * 6 + bi);
    }
  }
}

bool MedianCutIndices(const PixelView& block, IndexedPixels* out) {
  const std::size_t n = out->indices.size();
  std::vector<GifByteType> r(n), g(n), b(n);
  std::size_t i = 0;
  for (int y = 0; y < block.height; ++y) {
    const std::uint32_t* row = block.row(y);
    for (int x = 0; x < block.width; ++x, ++i) {
      r[i] = static_cast<GifByteType>(row[x] >> 16);
      g[i] = static_cast<GifByteType>(row[x] >> 8);
      b[i] = static_cast<GifByteType>(row[x]);
    }
  }
  // giflib takes the wanted number of colours here and writes back how many it made, so only that
  // many entries are copied below.
  int size = 256;
  std::vector<GifColorType> map(256);
  if (GifQuantizeBuffer(static_cast<unsigned>(block.width), static_cast<unsigned>(block.height),
                        &size, r.data(), g.data(), b.data(), out->indices.data(),
                        map.data()) == GIF_ERROR) {
    return false;
  }
  out->colours.clear();
  for (int k = 0; k < size; ++k) {
    out->colours.push_back(
        static_cast<std::uint32_t>(map[k].Red << 16 | map[k].Green << 8 | map[k].Blue));
  }
  return true;
}

// giflib expects the number of bytes written; returning 0 makes it report a write failure, which
// Check recognises.
int SinkWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* sink = static_cast<GifWriter::Sink*>(gif->UserData);
  return (*sink)(data, static_cast<std::size_t>(length)) ? length : 0;
}

bool Fail(const char* why) {
  SetLastErrorReason(ERROR_WRITE_FAULT, why);
  return false;
}

}  // namespace

bool IndexColours(const PixelView& block, Quantiser quantiser, IndexedPixels* out) {
  try {
    // Sized first, since all three methods write through the raw index buffer. The exact attempt
    // may leave it half filled, and the quantiser then overwrites it.
    out->indices.assign(static_cast<std::size_t>(block.width) * block.height, 0);
    if (ExactIndices(block, out)) return true;
    if (quantiser == Quantiser::kColourCube) {
      CubeIndices(block, out);
      return true;
    }
    return MedianCutIndices(block, out) || Fail("The colours could not be reduced to 256");
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

GifWriter::GifWriter(Sink sink) : sink_(std::move(sink)) {}

GifWriter::~GifWriter() {
  // Only a writer that was not finished gets here with an open stream. Closing may still call the
  // sink, which as a member is alive until this body ends.
  if (gif_ != nullptr) {
    int code = 0;
    EGifCloseFile(gif_, &code);
  }
}

// A failed write into the sink has set the last error already (the file
// system's words); giflib's own text is only for its own failures.
bool GifWriter::Check(int status) {
  // Failure is sticky: after the first one every later call gives false, and the first error text
  // is kept.
  if (status != GIF_ERROR || failed_) return !failed_;
  failed_ = true;
  if (gif_->Error != E_GIF_ERR_WRITE_FAILED) Fail(GifErrorString(gif_->Error));
  return false;
}

// A colour map holds a power of two entries, at least two.
bool GifWriter::MakeMap(const std::vector<std::uint32_t>& palette, ColorMapObject** map) {
  // Five colours need 3 bits, so the map has 8 entries and the last three stay black.
  const int bits = GifBitSize(std::max<int>(static_cast<int>(palette.size()), 2));
  std::vector<GifColorType> colours(std::size_t{1} << bits, GifColorType{0, 0, 0});
  for (std::size_t k = 0; k < palette.size() && k < colours.size(); ++k) {
    const std::uint32_t c = palette[k];
    colours[k] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                  static_cast<GifByteType>(c)};
  }
  *map = GifMakeMapObject(1 << bits, colours.data());
  if (*map != nullptr) return true;
  failed_ = true;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

bool GifWriter::Start(int width, int height, bool loop, const std::vector<std::uint32_t>* palette) {
  // GIF stores sizes in 16 bits, so 65535 is the largest side.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
    failed_ = true;
    return Fail("The picture is too large for the GIF format");
  }
  int code = 0;
  // giflib keeps the address of sink_, so this object must stay where it is while the stream is
  // open.
  gif_ = EGifOpen(&sink_, SinkWrite, &code);
  if (gif_ == nullptr) {
    failed_ = true;
    return Fail(GifErrorString(code));
  }
  // The 89a header: the control blocks of an animation need it.
  EGifSetGifVersion(gif_, loop);
  ColorMapObject* map = nullptr;
  // Without a palette the file gets no global map, and each image must then bring its own.
  if (palette != nullptr && !MakeMap(*palette, &map)) return false;
  const int bits = map != nullptr ? map->BitsPerPixel : 8;
  const bool ok = Check(EGifPutScreenDesc(gif_, width, height, bits, 0, map));
  GifFreeMapObject(map);
  if (!ok || !loop) return ok;
  static const GifByteType kApp[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // The 1 is the sub-block's number; the two zero bytes are the repeat count, and zero means to
  // loop forever.
  static const GifByteType kLoop[] = {1, 0, 0};
  return Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE)) &&
         Check(EGifPutExtensionBlock(gif_, sizeof kApp, kApp)) &&
         Check(EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop)) &&
         Check(EGifPutExtensionTrailer(gif_));
}

bool GifWriter::AddImage(const PixelView& block, int x, int y, int delay_cs, Quantiser quantiser) {
  if (failed_ || gif_ == nullptr) return false;
  IndexedPixels ix;
  if (!IndexColours(block, quantiser, &ix)) {
    failed_ = true;
    return false;
  }
  return AddIndexed(ix, x, y, block.width, block.height, delay_cs, true);
}

bool GifWriter::AddIndexed(const IndexedPixels& image, int x, int y, int width, int height,
                           int delay_cs, bool own_palette) {
  if (failed_ || gif_ == nullptr) return false;
  ColorMapObject* map = nullptr;
  // With own_palette false the indices refer to the palette given to Start, so they must have been
  // made from the same colours.
  if (own_palette && !MakeMap(image.colours, &map)) return false;
  bool ok = true;
  // A negative delay leaves out the control block, as a still picture needs none. Otherwise it has
  // to be written before the image it applies to.
  if (delay_cs >= 0) {
    GraphicsControlBlock gcb{};
    // Each image stays on screen under the next, so a later one may cover just the part that
    // changed.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay_cs;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const std::size_t ext_len = EGifGCBToExtension(&gcb, ext);
    ok = Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_len), ext));
  }
  ok = ok && Check(EGifPutImageDesc(gif_, x, y, width, height, false, map));
  for (int row = 0; ok && row < height; ++row) {
    ok = Check(EGifPutLine(
        gif_, const_cast<GifPixelType*>(&image.indices[static_cast<std::size_t>(row) * width]),
        width));
  }
  GifFreeMapObject(map);
  return ok;
}

bool GifWriter::Finish() {
  // If an earlier step failed, its error is left in place instead of being replaced by this one.
  if (gif_ == nullptr) return !failed_ && Fail("The GIF stream was never started");
  int code = 0;
  const int status = EGifCloseFile(gif_, &code);
  // Cleared even when closing failed, so the destructor does not close the stream a second time.
  gif_ = nullptr;
  if (status == GIF_ERROR && !failed_) {
    failed_ = true;
    if (code != E_GIF_ERR_WRITE_FAILED) Fail(GifErrorString(code));
  }
  return !failed_;
}

bool EncodeGif(const PixelView& picture, std::string* out) {
  GifWriter writer([out](const void* data, std::size_t size) {
    // The exception is caught here because it must not pass through giflib's C code.
    try {
      out->append(static_cast<const char*>(data), size);
      return true;
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  });
  if (picture.width > 0xFFFF || picture.height > 0xFFFF) {
    return Fail("The picture is too large for the GIF format");
  }
  IndexedPixels ix;
  // The palette becomes the global map, so the image is added without its own. A failure midway
  // can leave part of a stream appended to `out`.
  return IndexColours(picture, Quantiser::kMedianCut, &ix) &&
         writer.Start(picture.width, picture.height, false, &ix.colours) &&
         writer.AddIndexed(ix, 0, 0, picture.width, picture.height, -1, false) && writer.Finish();
}

}  // namespace platform::encode
