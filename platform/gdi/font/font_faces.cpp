// What every build of the font engine shares: the default and effective
// font of a device context, advances summed from glyphs, and escapement
// steps. Depends on font_engine.h only; the engine behind ResolveFontFace is
// font_engine.cpp (FreeType and fontconfig) or font_engine_web.cpp.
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

long long FontFace::Advance(std::u32string_view text) {
  long long sum = 0;
  for (char32_t c : text) sum += glyph(c).advance;
  return sum;
}

long long FontFace::Advance(const char* text, int length) {
  return Advance(ReadText(std::string_view(text, static_cast<std::size_t>(length))));
}

namespace font {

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
