// The library's one code page, Windows-1252: its bytes to and from Unicode
// and UTF-8, and how the library reads the text a program gives it (UTF-8
// or Windows-1252). Used by the font engine (glyph lookup), the X11 backend
// (keys typed, titles shown), message boxes, the printer and the headless
// script parser (text typed). Depends on the standard library only.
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
// Code points to UTF-8.
std::string EncodeUtf8(std::u32string_view text);

// ---- The text a program gives ------------------------------------------------
// Programs written for the code page hand over Windows-1252 bytes; source
// files written on Linux today hold UTF-8. A string that is valid UTF-8 and
// holds at least one multi-byte sequence is read as UTF-8 (Windows-1252
// text almost never is: it would need an accented capital or a symbol
// followed by the right one or two punctuation bytes); any other is
// Windows-1252, a character a byte. VEK_TEXT_ENCODING forces one reading:
// "utf-8" (malformed bytes then give U+FFFD) or "windows-1252".
enum class TextReading { kAuto, kUtf8, kCp1252 };
TextReading TextReadingInUse();  // from VEK_TEXT_ENCODING, read at each call
// Valid UTF-8 with at least one multi-byte sequence.
bool LooksLikeUtf8(std::string_view bytes);
// The code points of a program's text.
std::u32string ReadText(std::string_view bytes, TextReading reading = TextReadingInUse());
// A program's text as UTF-8, for what is shown outside the page (titles,
// message boxes, printed titles).
std::string TextToUtf8(std::string_view bytes);

}  // namespace platform
