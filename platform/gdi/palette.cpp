// Logical palettes, the system palette of our true-colour screen, the colour
// tables that conversions to 8 bits or fewer write, and the nearest-colour
// lookup behind them. Depends on dib_internal.h and raster/target.h.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/gdi/dib.h"
#include "platform/gdi/dib_internal.h"
#include "platform/gdi/raster/target.h"
#include "platform/kernel/kernel.h"

namespace platform {
namespace {

// The 20 static colours: indexes 0-9 and 246-255 of the system palette, and
// the default palette in that order.
constexpr PALETTEENTRY kStatic[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

// The 16 standard colours of a 4-bit table.
constexpr PALETTEENTRY kSixteen[16] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};

// System palette: static colours 0-9, a 6x6x6 cube (10-225), 20 greys
// (226-245), static colours 10-19 at 246-255.
struct SystemPalette {
  PALETTEENTRY entries[256];
  SystemPalette() {
    for (int i = 0; i < 10; ++i) entries[i] = kStatic[i];
    int n = 10;
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 6; ++g) {
        for (int b = 0; b < 6; ++b) {
          // Channel steps of 51 run from 0 to 255. Blue changes fastest, so level (r, g, b) lands
          // at 10 + 36r + 6g + b: (5, 5, 5) is entry 225.
          entries[n++] = PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                      static_cast<BYTE>(b * 51), 0};
        }
      }
    }
    for (int i = 1; i <= 20; ++i) {
      // Black and white are left out, being static colours already: the greys run from 255 / 21 =
      // 12 to 20 * 255 / 21 = 242.
      const auto v = static_cast<BYTE>(i * 255 / 21);
      entries[n++] = PALETTEENTRY{v, v, v, 0};
    }
    for (int i = 10; i < 20; ++i) entries[n++] = kStatic[i];
  }
};
const SystemPalette& system_palette() {
  static const SystemPalette palette;
  return palette;
}

// Compared by address, because the stock palette is given no entries when it is set up: its
// colours come from kStatic.
bool is_default(HPALETTE palette) {
  return palette == GetStockObject(DEFAULT_PALETTE);
}

std::uint32_t pixel_of(const PALETTEENTRY& e) {
  return (static_cast<std::uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
}

}  // namespace

// ===== Palettes ==============================================================

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (palette == nullptr || palette->palNumEntries == 0) return nullptr;
  try {
    auto made = std::make_unique<Palette>();
    // The array runs past its declared length: the caller must supply palNumEntries entries behind
    // the header. They are copied.
    made->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return static_cast<HPALETTE>(raster::adopt_object(std::move(made)));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force_background) {
  if (dc == nullptr || palette == nullptr) return nullptr;
  // The default palette is tested first because stock objects are not in the registry. A stale
  // handle has to stop here, as SelectObject reads the object's kind.
  if (!is_default(palette) && !raster::is_live_object(palette)) return nullptr;
  return static_cast<HPALETTE>(SelectObject(dc, palette));
}

UINT RealizePalette(HDC dc) {
  return dc == nullptr ? GDI_ERROR : 0;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  const std::vector<PALETTEENTRY> all = dib::EntriesOf(palette);
  if (entries == nullptr) return static_cast<UINT>(all.size());
  if (start >= all.size()) return 0;
  // start is below the size here, so the subtraction cannot wrap: start 15 and count 10 on the 20
  // default entries copy 5.
  const UINT n = std::min<UINT>(count, static_cast<UINT>(all.size()) - start);
  std::copy_n(all.begin() + start, n, entries);
  return n;
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries) {
  if (entries == nullptr) return 256;
  if (start >= 256) return 0;
  const UINT n = std::min<UINT>(count, 256 - start);
  std::copy_n(system_palette().entries + start, n, entries);
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  const std::vector<PALETTEENTRY> all = dib::EntriesOf(palette);
  if (all.empty()) return CLR_INVALID;
  std::vector<std::uint32_t> colors;
  for (const PALETTEENTRY& e : all) colors.push_back(pixel_of(e));
  dib::NearestColor nearest(colors.data(), static_cast<int>(colors.size()));
  return nearest.index(ColorToPixel(color));
}

namespace dib {

std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette) {
  if (palette == nullptr) return {};
  if (is_default(palette)) return std::vector<PALETTEENTRY>(kStatic, kStatic + 20);
  // Liveness is tested before kind is read, because the memory of a deleted palette must not be
  // touched.
  if (!raster::is_live_object(palette) || palette->kind != GdiKind::Palette) return {};
  return palette->entries;
}

void TableFor(HPALETTE palette, int bits, ColorTable* out) {
  *out = ColorTable{};
  out->size = 1 << bits;
  if (palette == nullptr || is_default(palette)) {
    // Any depth but 8 reads kSixteen, so bits must be at most 4 there or the loop would run past
    // its 16 colours.
    const PALETTEENTRY* from = bits == 8 ? system_palette().entries : kSixteen;
    out->count = out->size;
    for (int i = 0; i < out->size; ++i) out->rgb[i] = pixel_of(from[i]);
    // The second of the sixteen is dark red, so a two-colour table has its last entry set to
    // white.
    if (bits == 1) out->rgb[1] = 0xFFFFFF;
    return;
  }
  const std::vector<PALETTEENTRY> all = EntriesOf(palette);
  out->count = std::min<int>(out->size, static_cast<int>(all.size()));
  for (int i = 0; i < out->count; ++i) out->rgb[i] = pixel_of(all[i]);
  if (out->count == 0) {  // a deleted palette: black and white, as for the default
    out->count = std::min(out->size, 2);
    out->rgb[out->count - 1] = 0xFFFFFF;
  }
}

// ===== Nearest colour ========================================================

namespace {

// Least distance from v to the range lo..hi, 0 inside it: 10 to 0..7 gives 3.
int channel_distance(int v, int lo, int hi) {
  return v < lo ? lo - v : v > hi ? v - hi : 0;
}
// Distance from v to the farther end of the range: 10 to 0..7 gives 10, and 2 gives 5.
int farthest(int v, int lo, int hi) {
  return std::max(v - lo, hi - v);
}

}  // namespace

// One cell stands for each colour of 5 bits per channel, 2^15 in all, and is filled on first use.
// The colours are cut to 256 so that an index fits a byte; a count of 0 or less leaves a single
// black entry.
NearestColor::NearestColor(const std::uint32_t* colors, int count)
    : colors_(colors, colors + std::clamp(count, 1, 256)), cells_(32768, kUnbuilt) {
  if (count <= 0) colors_[0] = 0;
}

// The reference lasts until the next call on the same thread with other colours, which replaces
// the instance. Each thread has its own, so filling cells needs no lock.
NearestColor& NearestColor::For(const std::uint32_t* colors, int count) {
  // Conversions come in runs with one palette (a header-only call, then
  // the rows; every row of a picture): the cells filled by one call serve
  // the next.
  thread_local std::unique_ptr<NearestColor> last;
  const int n = std::clamp(count, 1, 256);
  if (last == nullptr || last->colors_.size() != static_cast<std::size_t>(n) ||
      !std::equal(last->colors_.begin(), last->colors_.end(), colors)) {
    last = std::make_unique<NearestColor>(colors, n);
  }
  return *last;
}

std::uint8_t NearestColor::search(std::uint32_t pixel, const std::uint8_t* list, int n) const {
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  int best = list[0];
  int best_d = 1 << 30;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t c = colors_[list[i]];
    const int dr = r - static_cast<int>((c >> 16) & 0xFF);
    const int dg = g - static_cast<int>((c >> 8) & 0xFF);
    const int db = b - static_cast<int>(c & 0xFF);
    const int d = dr * dr + dg * dg + db * db;
    // Equal distances go to the lower index, so the answer does not depend on the order of the
    // list.
    if (d < best_d || (d == best_d && list[i] < best)) {
      best = list[i];
      best_d = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// A cell holds the colours (r5*8 .. r5*8+7) x (g ...) x (b ...). An entry can
// be nearest for one of them only if its least distance to the cell is no
// more than the smallest greatest distance of any entry; when that leaves
// one entry, it is nearest for the whole cell.
void NearestColor::build(std::uint32_t key) {
  const int r0 = static_cast<int>((key >> 10) & 31) * 8, g0 = static_cast<int>((key >> 5) & 31) * 8,
            b0 = static_cast<int>(key & 31) * 8;
  const int n = static_cast<int>(colors_.size());
  int dmin[256];
  int bound = 1 << 30;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t c = colors_[i];
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    const int lr = channel_distance(r, r0, r0 + 7), lg = channel_distance(g, g0, g0 + 7),
              lb = channel_distance(b, b0, b0 + 7);
    dmin[i] = lr * lr + lg * lg + lb * lb;
    const int fr = farthest(r, r0, r0 + 7), fg = farthest(g, g0, g0 + 7),
              fb = farthest(b, b0, b0 + 7);
    bound = std::min(bound, fr * fr + fg * fg + fb * fb);
  }
  std::uint8_t candidates[256];
  int k = 0;
  for (int i = 0; i < n; ++i) {
    // With the colours black and white and key 0 (channels 0 to 7), black sets the bound 3 * 49 =
    // 147 and the least distance of white is 3 * 248 * 248 = 184512, so black alone remains. The
    // entry that set the bound passes its own test, so k is at least 1; equality stays in for
    // search to settle ties.
    if (dmin[i] <= bound) candidates[k++] = static_cast<std::uint8_t>(i);
  }
  if (k == 1) {
    cells_[key] = candidates[0];
    return;
  }
  // Values below 256 are a colour index; from 256 up they number a candidate list. At most 32768
  // lists plus 256 still fits 16 bits.
  cells_[key] = static_cast<std::uint16_t>(256 + list_at_.size());
  list_at_.push_back(static_cast<std::uint32_t>(lists_.size()));
  // Stored as k - 1 so that 256 candidates fit a byte; slow adds the 1 back.
  lists_.push_back(static_cast<std::uint8_t>(k - 1));
  lists_.insert(lists_.end(), candidates, candidates + k);
}

// The cell must be unbuilt or have a list: one already settled to a single index would make the
// subtraction below negative.
std::uint8_t NearestColor::slow(std::uint32_t pixel, std::uint32_t key) {
  if (cells_[key] == kUnbuilt) {
    build(key);
    if (cells_[key] < 256) return static_cast<std::uint8_t>(cells_[key]);
  }
  // Taken after build, which may have moved lists_ while growing it.
  const std::uint8_t* list = lists_.data() + list_at_[cells_[key] - 256];
  return search(pixel, list + 1, list[0] + 1);
}

}  // namespace dib
}  // namespace platform
