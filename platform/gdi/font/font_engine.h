// The font engine behind CreateFontA, TextOutA and the text queries: resolves
// a LOGFONTA request to a face through fontconfig (with our private alias
// file), sizes it to a cell height and an average width, and keeps rendered
// glyphs per face, size and rendering mode. Depends on gdi.h; FreeType and
// fontconfig stay inside font_engine.cpp, stb_truetype (the browser build's
// engine) inside font_engine_web.cpp; the rules they share are font_faces.cpp.
#pragma once

#include <array>
#include <atomic>
#include <compare>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/font/code_page.h"
#include "platform/gdi/gdi.h"

struct FT_SizeRec_;

namespace platform {

class FontFace;

namespace font {

// kMono: full TrueType hinting and 1-bit coverage (what a face's gasp table
// asks for at small sizes); kGray: light hinting and 8-bit coverage.
enum class RenderMode : std::uint8_t { kMono, kGray };

// An upright glyph bitmap. `left` and `top` place its top-left pixel
// relative to the pen on the baseline (top counts up from the baseline);
// coverage is rows x width bytes, 0 (none) to 255 (full).
struct Glyph {
  int width = 0;
  int rows = 0;
  int left = 0;
  int top = 0;
  int advance = 0;  // whole pixels along the baseline
  std::vector<std::uint8_t> coverage;
};

struct Metrics {
  int height = 0;  // the cell: ascent + descent
  int ascent = 0;
  int descent = 0;
  int internal_leading = 0;
  int external_leading = 0;
  int ave_char_width = 0;
  int max_char_width = 0;
  int weight = 0;
};

struct Typeface;  // one opened font file (internal to the engine)

// What the sizing rules read from a face's tables, in font units. Every
// engine fills one per opened file; the rules themselves are shared.
struct FaceTables {
  int upem = 2048;
  int win_ascent = 0, win_descent = 0;  // OS/2; hhea or the bounding box when absent
  int hhea_ascent = 0, hhea_descent = 0, hhea_gap = 0;
  double avg_units = 0;  // the classic weighted average of a..z and space
  int max_advance = 0;
  bool has_bytecode = false;
  std::vector<std::pair<int, int>> gasp;  // (highest ppem, behaviour flags)
};

// The weighted average width from the advances of a..z and space (in font
// units; `advance` answers a negative number for a letter the face lacks),
// or `fallback` when one is missing.
double WeightedAverageWidth(const std::function<long(char)>& advance, double fallback);
// The ranges of a gasp table's bytes; none when they are too short.
std::vector<std::pair<int, int>> ParseGasp(const std::uint8_t* table, std::size_t length);

// A request in the terms faces are chosen by: the name with trailing style
// words ("Courier New Bold") split off into weight and slant.
struct FaceRequest {
  std::string name;
  std::string lower;  // the name in lower case
  int weight;
  bool italic;
  int pitch_family;
};
FaceRequest ReadFaceRequest(const LOGFONTA& request);
std::string Lower(std::string s);
// The generic family that backs a face name up, by the pitch-and-family byte.
const char* GenericFamily(int pitch_family);

// The sizes a request asks of a face: the cell, the requested average width
// (0 when none), the scale in pixels per em and the rendering mode.
struct Sizing {
  int cell = 0;
  int width = 0;
  double x_ppem = 0, y_ppem = 0;
  RenderMode mode = RenderMode::kGray;
};
Sizing SizeRequest(const FaceTables& t, const LOGFONTA& request);
// The text metrics of a face at the scale the engine really set up.
Metrics MeasureFace(const FaceTables& t, const Sizing& s, double real_x, double real_y, int weight);

// The sized faces an engine has made, by what makes them differ, and the
// few it keeps alive. Used under the engine's lock.
class SizedFaces {
 public:
  struct Key {
    const Typeface* typeface;
    long x26, y26;
    int cell;
    RenderMode mode;
    bool embolden;
    int weight;
    auto operator<=>(const Key&) const = default;
  };
  // The key of a face sized by `s` (the scale in 1/64 pixel, as FreeType
  // keeps it).
  static Key KeyFor(const Typeface* typeface, const Sizing& s, bool embolden, int weight);
  std::shared_ptr<FontFace> Find(const Key& key) const;
  void Add(const Key& key, const std::shared_ptr<FontFace>& face);
  // Marks `face` as the latest used; answers the face that falls out of the
  // kept few, which the caller releases after its lock (its destructor may lock).
  std::shared_ptr<FontFace> Touch(const std::shared_ptr<FontFace>& face);

 private:
  std::map<Key, std::weak_ptr<FontFace>> sized_;
  // Programs switch between a few styles over and over; keeping the last
  // faces alive saves re-rendering their glyphs every time.
  std::deque<std::shared_ptr<FontFace>> recent_;
};

// The cell height of a request with height 0, and of a page that holds no
// font: close to what a desktop's system font gives.
constexpr int kDefaultCellHeight = 16;
// Requests are clamped to this many pixels: beyond it one glyph bitmap alone
// would take megabytes, and no page is that large anyway.
constexpr int kMaxRequestPixels = 1024;

// The escapement in quarter turns (0 to 3). Text turns in 90-degree steps
// only: any other escapement takes the nearest step (450 and above goes up).
// The orientation is not read: glyphs always stand upright on the turned
// baseline, as they do when both angles are equal.
int EscapementSteps(LONG escapement);

// Glyphs are looked up by the code page's one conversion.
using platform::Cp1252ToUnicode;
using platform::UnicodeToCp1252;

}  // namespace font

// A resolved face at one size in one rendering mode, shared by every Font
// that asks for the same thing. Thread-safe: glyph lookups are lock-free
// once a glyph is cached; rendering a new one takes the engine's lock.
class FontFace {
 public:
  FontFace(font::Typeface* typeface, FT_SizeRec_* size, font::RenderMode mode, bool embolden,
           double x_ppem, double y_ppem, const font::Metrics& metrics, std::string family,
           std::string style);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const font::Metrics& metrics() const { return metrics_; }
  const std::string& family() const { return family_; }
  const std::string& style() const { return style_; }
  const std::string& file() const;
  font::RenderMode mode() const { return mode_; }
  bool embolden() const { return embolden_; }
  double x_ppem() const { return x_ppem_; }
  double y_ppem() const { return y_ppem_; }

  // The glyph of one code point, rendered on first use and kept for the
  // life of the face. The characters of the code page are found without a
  // lock; any other goes through the engine's lock.
  const font::Glyph& glyph(char32_t code) {
    if (const std::optional<unsigned char> slot = UnicodeToCp1252(code)) {
      const font::Glyph* g = published_[*slot].load(std::memory_order_acquire);
      if (g != nullptr) return *g;
    }
    return Render(code);
  }
  // Sum of the advances of the code points: the same glyphs TextOutA draws.
  long long Advance(std::u32string_view text);
  // The same for a program's text, read as ReadText reads it.
  long long Advance(const char* text, int length);

 private:
  // Render is each engine's; it holds the engine's lock around Cached,
  // drawing the glyph and Keep.
  const font::Glyph& Render(char32_t code);
  // The glyph of `code` rendered before, or null.
  const font::Glyph* Cached(char32_t code);
  // Stores and publishes a newly rendered glyph.
  const font::Glyph& Keep(char32_t code, std::unique_ptr<font::Glyph> glyph);

  font::Typeface* typeface_;  // lives as long as the engine
  FT_SizeRec_* size_;
  font::RenderMode mode_;
  bool embolden_;
  double x_ppem_, y_ppem_;
  font::Metrics metrics_;
  std::string family_, style_;
  std::array<std::unique_ptr<font::Glyph>, 256> store_;  // by Windows-1252 byte
  std::array<std::atomic<const font::Glyph*>, 256> published_{};
  std::unordered_map<char32_t, std::unique_ptr<font::Glyph>> others_;  // under the engine's lock
};

namespace font {

// The face for a request, or null when fontconfig finds no usable face at
// all. Faces are shared: equal requests give the same object.
std::shared_ptr<FontFace> ResolveFontFace(const LOGFONTA& request);

// The font a device context uses when it holds none (or a stock font
// without a face): "System", bold, cell height 16.
const Font& DefaultFont();

// The font TextOutA and the queries use for `dc`.
const Font& EffectiveFont(HDC dc);

// Frees a font made by CreateFontA / CreateFontIndirectA; false for any
// other handle and for a font that a device context still holds.
bool DeleteFont(HFONT font);
// Hands a font over: it is freed, some time after no device context holds
// it any more, without a DeleteFont (for fonts whose contexts are deleted
// elsewhere, as pages are when a window closes).
void ReleaseWhenUnselected(HFONT font);

// Where the alias file was loaded from (empty when none was found).
std::string AliasFilePath();

}  // namespace font
}  // namespace platform
