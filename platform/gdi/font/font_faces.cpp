// What every build of the font engine shares: the default and effective
// font of a device context, advances summed from glyphs, escapement steps,
// and the rules that turn a request into a face's name, size, rendering mode
// and metrics. Depends on font_engine.h only; the engine behind
// ResolveFontFace is font_engine.cpp (FreeType and fontconfig) or
// font_engine_web.cpp (stb_truetype).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/gdi/font/font_engine.h"
#include "platform/kernel/no_destructor.h"

namespace platform {

FontFace::FontFace(font::Typeface* typeface, FT_SizeRec_* size, font::RenderMode mode,
                   bool embolden, double x_ppem, double y_ppem, const font::Metrics& metrics,
                   std::string family, std::string style)
    : typeface_(typeface),
      size_(size),
      mode_(mode),
      embolden_(embolden),
      x_ppem_(x_ppem),
      y_ppem_(y_ppem),
      metrics_(metrics),
      family_(std::move(family)),
      style_(std::move(style)) {}

const font::Glyph* FontFace::Cached(char32_t code) {
  if (const std::optional<unsigned char> slot = UnicodeToCp1252(code))
    return published_[*slot].load(std::memory_order_acquire);
  auto found = others_.find(code);
  return found == others_.end() ? nullptr : found->second.get();
}

const font::Glyph& FontFace::Keep(char32_t code, std::unique_ptr<font::Glyph> glyph) {
  const font::Glyph* raw = glyph.get();
  if (const std::optional<unsigned char> slot = UnicodeToCp1252(code)) {
    store_[*slot] = std::move(glyph);
    published_[*slot].store(raw, std::memory_order_release);
  } else {
    others_.emplace(code, std::move(glyph));
  }
  return *raw;
}

long long FontFace::Advance(std::u32string_view text) {
  long long sum = 0;
  for (char32_t c : text) sum += glyph(c).advance;
  return sum;
}

long long FontFace::Advance(const char* text, int length) {
  return Advance(ReadText(std::string_view(text, static_cast<std::size_t>(length))));
}

namespace font {

// ===== Tables ================================================================

// Weights per thousand letters of English text, a..z then space. OS/2
// xAvgCharWidth changed meaning with table version 3 and differs between
// metric-compatible clones, so it is only the fallback.
double WeightedAverageWidth(const std::function<long(char)>& advance, double fallback) {
  static constexpr int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                       56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
  double sum = 0;
  for (int i = 0; i < 27; ++i) {
    long units = advance(i < 26 ? static_cast<char>('a' + i) : ' ');
    if (units < 0) return fallback;
    sum += kWeights[i] * static_cast<double>(units);
  }
  return sum / 1000.0;
}

std::vector<std::pair<int, int>> ParseGasp(const std::uint8_t* table, std::size_t length) {
  std::vector<std::pair<int, int>> ranges;
  if (table == nullptr || length < 4) return ranges;
  auto u16 = [table](std::size_t at) { return (table[at] << 8) | table[at + 1]; };
  std::size_t count = u16(2);
  for (std::size_t i = 0; i < count && 4 + 4 * i + 4 <= length; ++i)
    ranges.emplace_back(u16(4 + 4 * i), u16(6 + 4 * i));
  return ranges;
}

// ===== Requests ==============================================================

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

namespace {

// Face choosers never split a style out of a family name ("Courier New
// Bold" is no family at all), so trailing style words become weight and
// slant.
void SplitStyleSuffixes(std::string& name, int& weight, bool& italic) {
  for (bool again = true; again;) {
    again = false;
    std::string lower = Lower(name);
    for (auto [suffix, bold] : {std::pair{" bold", true}, std::pair{" italic", false}}) {
      std::size_t n = std::strlen(suffix);
      if (lower.size() > n && lower.compare(lower.size() - n, n, suffix) == 0) {
        name.erase(name.size() - n);
        if (bold)
          weight = std::max(weight, FW_BOLD);
        else
          italic = true;
        again = true;
        break;
      }
    }
  }
}

}  // namespace

FaceRequest ReadFaceRequest(const LOGFONTA& request) {
  FaceRequest r;
  r.name.assign(request.lfFaceName, strnlen(request.lfFaceName, sizeof request.lfFaceName));
  r.weight = request.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(request.lfWeight, 1000);
  r.italic = request.lfItalic != 0;
  SplitStyleSuffixes(r.name, r.weight, r.italic);
  r.lower = Lower(r.name);
  r.pitch_family = request.lfPitchAndFamily;
  return r;
}

// A variable-pitch "modern" request (as "Small Fonts" is made) wants a
// proportional face, not a monospaced one.
const char* GenericFamily(int pitch_family) {
  int pitch = pitch_family & 3;
  switch (pitch_family & 0xF0) {
    case FF_ROMAN:
      return "serif";
    case FF_SWISS:
      return "sans-serif";
    case FF_MODERN:
      return pitch == VARIABLE_PITCH ? "sans-serif" : "monospace";
    case FF_SCRIPT:
      return "cursive";
    case FF_DECORATIVE:
      return "fantasy";
    default:
      return pitch == FIXED_PITCH ? "monospace" : "sans-serif";
  }
}

// ===== Sizing and rendering mode =============================================

namespace {

constexpr int kGaspGridfit = 1, kGaspDoGray = 2, kGaspSymmetricGridfit = 4,
              kGaspSymmetricSmoothing = 8;
constexpr BYTE kNonAntialiasedQuality = 3, kAntialiasedQuality = 4;

// What the face's designers asked for at this size (its gasp table): mono
// with full hinting where a range grid-fits without smoothing, light
// antialiasing otherwise. Faces without bytecode (CFF) are always smoothed.
RenderMode ChooseMode(const FaceTables& t, double y_ppem, BYTE quality) {
  if (quality == kNonAntialiasedQuality) return RenderMode::kMono;
  if (quality >= kAntialiasedQuality) return RenderMode::kGray;
  if (!t.has_bytecode) return RenderMode::kGray;
  long ppem = std::lround(y_ppem);
  if (t.gasp.empty()) return ppem >= 9 && ppem < 18 ? RenderMode::kMono : RenderMode::kGray;
  for (auto [max_ppem, flags] : t.gasp) {
    if (ppem > max_ppem) continue;
    bool gray = flags & (kGaspDoGray | kGaspSymmetricSmoothing);
    bool gridfit = flags & (kGaspGridfit | kGaspSymmetricGridfit);
    return gridfit && !gray ? RenderMode::kMono : RenderMode::kGray;
  }
  return RenderMode::kGray;
}

int ClampPixels(LONG v) {
  long long a = v < 0 ? -static_cast<long long>(v) : v;
  return static_cast<int>(std::min<long long>(a, kMaxRequestPixels));
}

constexpr std::size_t kRecentFaces = 16;

}  // namespace

// Positive height: the cell (Windows ascent + descent); negative: the em;
// 0: the default cell. A width is the average character width.
Sizing SizeRequest(const FaceTables& t, const LOGFONTA& request) {
  Sizing s;
  double cell_units = t.win_ascent + t.win_descent;
  int h = ClampPixels(request.lfHeight);
  if (request.lfHeight < 0) {
    s.y_ppem = h;
    s.cell = std::max(1L, std::lround(cell_units * s.y_ppem / t.upem));
  } else {
    s.cell = h > 0 ? h : kDefaultCellHeight;
    s.y_ppem = s.cell * t.upem / cell_units;
  }
  s.width = ClampPixels(request.lfWidth);
  s.x_ppem = s.width > 0 ? s.width * t.upem / t.avg_units : s.y_ppem;
  s.x_ppem = std::clamp(s.x_ppem, 1.0, 4.0 * kMaxRequestPixels);
  s.y_ppem = std::clamp(s.y_ppem, 1.0, 4.0 * kMaxRequestPixels);
  s.mode = ChooseMode(t, s.y_ppem, request.lfQuality);
  return s;
}

// The cell is exactly the request, the ascent rounded and the descent
// whatever remains.
Metrics MeasureFace(const FaceTables& t, const Sizing& s, double real_x, double real_y,
                    int weight) {
  double cell_units = t.win_ascent + t.win_descent;
  Metrics m;
  m.height = s.cell;
  m.ascent = std::clamp(static_cast<int>(std::lround(t.win_ascent * real_y / t.upem)), 0, s.cell);
  m.descent = s.cell - m.ascent;
  m.internal_leading = std::max(0, s.cell - static_cast<int>(std::lround(real_y)));
  double gap = t.hhea_gap - (cell_units - (t.hhea_ascent - t.hhea_descent));
  m.external_leading = std::max(0, static_cast<int>(std::lround(gap * real_y / t.upem)));
  m.ave_char_width =
      s.width > 0 ? s.width : static_cast<int>(std::lround(t.avg_units * real_x / t.upem));
  m.max_char_width = static_cast<int>(std::lround(t.max_advance * real_x / t.upem));
  m.weight = weight;
  return m;
}

SizedFaces::Key SizedFaces::KeyFor(const Typeface* typeface, const Sizing& s, bool embolden,
                                   int weight) {
  return {
      typeface, std::lround(s.x_ppem * 64), std::lround(s.y_ppem * 64), s.cell, s.mode, embolden,
      weight};
}

std::shared_ptr<FontFace> SizedFaces::Find(const Key& key) const {
  auto found = sized_.find(key);
  return found == sized_.end() ? nullptr : found->second.lock();
}

void SizedFaces::Add(const Key& key, const std::shared_ptr<FontFace>& face) {
  for (auto it = sized_.begin(); it != sized_.end();)
    it = it->second.expired() ? sized_.erase(it) : std::next(it);
  sized_[key] = face;
}

std::shared_ptr<FontFace> SizedFaces::Touch(const std::shared_ptr<FontFace>& face) {
  auto pos = std::find(recent_.begin(), recent_.end(), face);
  if (pos != recent_.end()) recent_.erase(pos);
  recent_.push_front(face);
  if (recent_.size() <= kRecentFaces) return nullptr;
  std::shared_ptr<FontFace> evicted = std::move(recent_.back());
  recent_.pop_back();
  return evicted;
}

// ===== Escapement and the default font =======================================

int EscapementSteps(LONG escapement) {
  long long tenths = ((static_cast<long long>(escapement) % 3600) + 3600) % 3600;
  return static_cast<int>(((tenths + 450) / 900) % 4);
}

const Font& DefaultFont() {
  static NoDestructor<Font> font;
  static std::once_flag once;
  std::call_once(once, [] {
    Font& f = *font;
    f.stock = true;
    f.request = LOGFONTA{};
    f.request.lfHeight = kDefaultCellHeight;
    f.request.lfWeight = FW_BOLD;
    f.request.lfCharSet = DEFAULT_CHARSET;
    f.request.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(f.request.lfFaceName, "System");
    f.face = ResolveFontFace(f.request);
  });
  return *font;
}

const Font& EffectiveFont(HDC dc) {
  if (dc && dc->font && dc->font->face) return *dc->font;
  return DefaultFont();
}

}  // namespace font
}  // namespace platform
