// Pure helpers of the X11 backend: key symbols to virtual keys and
// characters. No X11 header here, so tests can use them on their own.
// Depends on platform/types.h, the code page (platform/gdi/font/code_page.h),
// native_input.h and the standard library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi/font/code_page.h"
#include "platform/types.h"
#include "platform/user/native_input.h"

namespace platform::x11 {

// ---- Keys ---------------------------------------------------------------------
// The virtual key of a key symbol (0 when it has none we use). Keypad keys
// map by what they do: KP_Home is VK_HOME, KP_Begin (keypad 5 with Num Lock
// off) is VK_CLEAR, KP_5 is VK_NUMPAD5.
WPARAM KeysymToVirtualKey(unsigned long keysym);

// ---- Characters ----------------------------------------------------------------
// (Windows-1252 and UTF-8 conversions: platform/gdi/font/code_page.h.)
// The Unicode code point a key symbol types (Latin-1 and Unicode key symbols,
// the euro sign), or 0. Used only when no input method is available.
char32_t KeysymToUnicode(unsigned long keysym);

// ---- Shared with every backend (platform/user/native_input.h) -----------------
using platform::DoubleClickDetector;
using platform::IsCharacterlessKey;

}  // namespace platform::x11
