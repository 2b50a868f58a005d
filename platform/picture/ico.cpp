// Icons (.ico) and cursors (.cur): the directory of entries, the choice of
// the entry closest to the size drawn, and each entry's picture (a PNG, or
// a DIB with its AND mask). Depends on decoders.h.
#include <algorithm>
#include <cstdlib>

#include "platform/picture/decoders.h"

namespace platform::picture {

// Header: reserved 0, type (1 icon, 2 cursor), entry count; at least one
// entry follows.
bool LooksLikeIcon(const std::uint8_t* data, std::size_t size) {
  return size >= 22 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) &&
         data[3] == 0 && (data[4] | data[5]) != 0;
}

std::vector<IconEntry> ReadIconDirectory(const std::uint8_t* data, std::size_t size) {
  std::vector<IconEntry> entries;
  if (!LooksLikeIcon(data, size)) return entries;
  ByteReader r(data, size);
  std::uint16_t count = 0;
  r.skip(4);
  r.u16le(&count);
  for (unsigned i = 0; i < count; ++i) {
    std::uint8_t w = 0, h = 0, colors = 0, reserved = 0;
    std::uint16_t planes = 0, bits = 0;
    IconEntry e;
    if (!r.u8(&w) || !r.u8(&h) || !r.u8(&colors) || !r.u8(&reserved) || !r.u16le(&planes) ||
        !r.u16le(&bits) || !r.u32le(&e.bytes) || !r.u32le(&e.offset)) {
      break;
    }
    e.width = w == 0 ? 256 : w;
    e.height = h == 0 ? 256 : h;
    // Cursors keep the hot spot where icons keep planes and bits.
    e.bits = data[2] == 1 ? bits : 0;
    if (e.bytes == 0 || e.offset > size || e.bytes > size - e.offset) continue;
    entries.push_back(e);
  }
  return entries;
}

std::size_t ChooseIconEntry(const std::vector<IconEntry>& entries, std::int64_t target_width,
                            std::int64_t target_height) {
  const std::int64_t want = std::max(target_width, target_height);
  std::size_t best = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const IconEntry& a = entries[i];
    const IconEntry& b = entries[best];
    const std::int64_t sa = std::max(a.width, a.height), sb = std::max(b.width, b.height);
    const std::int64_t da = std::llabs(sa - want), db = std::llabs(sb - want);
    if (da < db || (da == db && (sa > sb || (sa == sb && a.bits > b.bits)))) best = i;
  }
  return best;
}

std::unique_ptr<PictureRows> ReadIconEntryRows(const std::uint8_t* data, std::size_t size,
                                               const IconEntry& entry) {
  if (entry.offset > size || entry.bytes > size - entry.offset) return nullptr;
  const std::uint8_t* bytes = data + entry.offset;
  if (LooksLikePng(bytes, entry.bytes)) return ReadPngRows(bytes, entry.bytes);
  return ReadIconDibRows(bytes, entry.bytes);
}

std::optional<Image> DecodeIconEntry(const std::uint8_t* data, std::size_t size,
                                     const IconEntry& entry) {
  return Collect(ReadIconEntryRows(data, size, entry).get());
}

}  // namespace platform::picture
