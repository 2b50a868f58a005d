// Windows-1252 to and from Unicode and UTF-8: one table for the library,
// one UTF-8 decoder, and the rule that tells a program's UTF-8 text from
// its Windows-1252 text. Depends on code_page.h only.
#include "platform/gdi/font/code_page.h"

#include <strings.h>

#include <cstdlib>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// 0x80..0x9F; everything else is Latin-1. The undefined bytes keep their C1
// control (0x0081, 0x008D, 0x008F, 0x0090, 0x009D).
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One UTF-8 sequence at `*i`: its code point, or nothing when it is
// malformed, overlong, a surrogate or past U+10FFFF. `*i` moves past the
// sequence, or past the bytes that broke it (to resynchronise there).
std::optional<char32_t> NextUtf8(std::string_view s, std::size_t* i) {
  const auto b = static_cast<unsigned char>(s[*i]);
  int extra;
  char32_t c;
  if (b < 0x80) {
    extra = 0, c = b;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1, c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2, c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3, c = b & 0x07;
  } else {
    ++*i;
    return std::nullopt;
  }
  std::size_t j = 1;
  for (; j <= static_cast<std::size_t>(extra); ++j) {
    if (*i + j >= s.size() || (static_cast<unsigned char>(s[*i + j]) & 0xC0) != 0x80) break;
    c = (c << 6) | (s[*i + j] & 0x3F);
  }
  if (j <= static_cast<std::size_t>(extra)) {
    *i += j;  // truncated: resynchronise at the byte that broke it
    return std::nullopt;
  }
  *i += extra + 1;
  static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

std::optional<unsigned char> UnicodeToCp1252(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<unsigned char>(code);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == code) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) AppendUtf8(Cp1252ToUnicode(b), &out);
  return out;
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) out += NextUtf8(s, &i).value_or(kReplacement);
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(c, &out);
  return out;
}

TextReading TextReadingInUse() {
  const char* forced = std::getenv("VEK_TEXT_ENCODING");
  if (forced == nullptr) return TextReading::kAuto;
  if (strcasecmp(forced, "utf-8") == 0 || strcasecmp(forced, "utf8") == 0) {
    return TextReading::kUtf8;
  }
  if (strcasecmp(forced, "windows-1252") == 0 || strcasecmp(forced, "cp1252") == 0) {
    return TextReading::kCp1252;
  }
  return TextReading::kAuto;
}

bool LooksLikeUtf8(std::string_view bytes) {
  bool multibyte = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t start = i;
    if (!NextUtf8(bytes, &i)) return false;
    multibyte |= i - start > 1;
  }
  return multibyte;
}

std::u32string ReadText(std::string_view bytes, TextReading reading) {
  const bool utf8 =
      reading == TextReading::kUtf8 || (reading == TextReading::kAuto && LooksLikeUtf8(bytes));
  if (utf8) return DecodeUtf8(bytes);
  std::u32string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) out += Cp1252ToUnicode(b);
  return out;
}

std::string TextToUtf8(std::string_view bytes) {
  return EncodeUtf8(ReadText(bytes));
}

}  // namespace platform
