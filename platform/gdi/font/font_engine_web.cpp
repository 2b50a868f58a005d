// The font engine of the browser build, which has no FreeType or fontconfig
// yet: no request finds a face, so fonts are made without one (as for a face
// the desktop cannot find), text draws nothing and measures 0.
// Depends on font_engine.h only.
#include "platform/gdi/font/font_engine.h"

#include "platform/kernel/kernel.h"

namespace platform {

namespace font {
struct Typeface {
  std::string file;
};
}  // namespace font

FontFace::~FontFace() = default;

const std::string& FontFace::file() const {
  return typeface_->file;
}

const font::Glyph& FontFace::Render(char32_t) {
  static const font::Glyph kEmpty;
  return kEmpty;
}

namespace font {

std::shared_ptr<FontFace> ResolveFontFace(const LOGFONTA&) {
  SetLastErrorReason(ERROR_FILE_NOT_FOUND, "the browser build has no fonts yet");
  return nullptr;
}

std::string AliasFilePath() {
  return {};
}

}  // namespace font
}  // namespace platform
