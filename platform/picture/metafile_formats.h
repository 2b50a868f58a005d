// The two record formats: headers read into plain descriptions, and the
// record walks that feed the player. Shared by metafile.cpp, emf_play.cpp
// and wmf_play.cpp. Depends on metafile_player.h and metafile_reader.h.
#pragma once

#include <optional>

#include "platform/gdi/dib.h"
#include "platform/picture/image.h"
#include "platform/picture/metafile_player.h"
#include "platform/picture/metafile_reader.h"

namespace platform::picture::detail {

struct EmfHeader {
  DBox bounds;                        // device pixels of the reference device
  DBox frame;                         // hundredths of a millimetre
  double device_w = 0, device_h = 0;  // reference device, pixels
  double mm_w = 0, mm_h = 0;          // reference device, millimetres
};
bool ReadEmfHeader(const ByteView& file, EmfHeader* out);
// Plays every record after the header until the end record or the first
// record whose size does not fit.
void PlayEmf(const ByteView& file, const EmfHeader& header, Player& player);

struct WmfHeader {
  bool placeable = false;
  DBox bbox;                  // placeable: the picture's box in logical units
  int inch = 1440;            // placeable: logical units per inch
  std::uint64_t records = 0;  // offset of the first record
  bool has_window = false;    // the first window origin and extent found
  DBox window;
};
bool ReadWmfHeader(const ByteView& file, WmfHeader* out);
void PlayWmf(const ByteView& file, const WmfHeader& header, Player& player);

// The bitmap of a record, decoded by the drawing layer's DIB decoder
// (0x00RRGGBB), and whether its rows are stored bottom-up; nothing for
// anything it does not read.
std::optional<Image> DecodeDibImage(const DibRef& dib, bool* bottom_up = nullptr);

// Brush from a bitmap's top-left 8 x 8 pixels: a two-colour pattern, or the
// bitmap's mean colour when it has more colours than the drawing layer's
// patterns hold. `mono` takes dark pixels as clear bits (the text colour).
BrushDesc PatternBrush(const PixelView& image, bool mono);

}  // namespace platform::picture::detail
