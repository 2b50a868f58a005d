// The library's one code page, Windows-1252: its bytes to and from Unicode
// and UTF-8. Used by the font engine (glyph lookup), the X11 backend (keys
// typed, titles shown) and the headless script parser (text typed).
// Depends on the standard library only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The code point of a Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the C1 controls of the same
// number, so that every byte survives a trip through Unicode and back.
char32_t Cp1252ToUnicode(unsigned char byte);
// The byte of a code point, or nothing when the code page has none.
std::optional<unsigned char> UnicodeToCp1252(char32_t code);
// Windows-1252 bytes to UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);
// Splits UTF-8 into code points; each malformed sequence, overlong form,
// surrogate or value past U+10FFFF gives one U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace platform
