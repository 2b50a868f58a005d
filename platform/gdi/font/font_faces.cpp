// What every build of the font engine shares: the default and effective
// font of a device context, advances summed from glyphs, and escapement
// steps. Depends on font_engine.h only; the engine behind ResolveFontFace is
// font_engine.cpp (FreeType and fontconfig) or font_engine_web.cpp.
#include <cstring>
#include <mutex>

#include "platform/gdi/font/font_engine.h"
#include "platform/kernel/no_destructor.h"

namespace platform {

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
