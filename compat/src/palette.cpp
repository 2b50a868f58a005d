// The palette calls of graphics.h: they read and change the sixteen entries
// behind the colour numbers 0 to 15 (VEK__Colors). A change applies to what
// is drawn afterwards; pixels already drawn keep their colour, and a pen or
// brush already made keeps the colour it was made with.
// Depends on the library's internal header and compat/graphics.h.
#include <algorithm>

#include "compat/graphics.h"
#include "graphics/winvek_internal.h"

namespace {

using vek::VEK__Colors;

platform::COLORREF Entry(int i) {
  return VEK__Colors[i].load(std::memory_order_relaxed);
}
void SetRgb(int i, platform::COLORREF rgb) {
  VEK__Colors[i].store(rgb, std::memory_order_relaxed);
}

// The hardware colour numbers of the default palette, and the values the
// library gives those entries by default (graphdefaults): the default
// colours map onto the library's own, any other number onto the 64-colour
// scale of two bits a primary.
constexpr signed char kDefaultCodes[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
constexpr platform::COLORREF kDefaultRgb[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF8080, 0x80FF80, 0xFFFF80, 0x8080FF, 0xFF80FF, 0x00FFFF, 0xFFFFFF,
};

// The code last given to each entry with setpalette or setallpalette.
signed char codes[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

palettetype default_palette = {16, {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}};

platform::COLORREF CodeToRgb(int code) {
  for (int i = 0; i < 16; ++i) {
    if (kDefaultCodes[i] == code) return kDefaultRgb[i];
  }
  // Bits 2, 1, 0: red, green, blue at two thirds; bits 5, 4, 3 at one third.
  auto level = [code](int strong, int weak) {
    return static_cast<platform::COLORREF>(((code >> strong) & 1) * 0xAA +
                                           ((code >> weak) & 1) * 0x55);
  };
  return level(2, 5) | (level(1, 4) << 8) | (level(0, 3) << 16);
}

// Records a refused argument for graphresult when there is a window to
// hold it; the palette itself belongs to no window.
void Refuse() {
  if (getcurrentwindow() != WINDOW_NONE) vek::VEK__GetWindowDataPtr()->errorCode = grError;
}

bool SetEntry(int colornum, int color) {
  if (colornum < 0 || colornum > 15) return false;
  if (color >= 0 && color <= 63) {
    codes[colornum] = static_cast<signed char>(color);
    SetRgb(colornum, CodeToRgb(color));
    return true;
  }
  if (IS_RGB_COLOR(color)) {
    SetRgb(colornum, static_cast<platform::COLORREF>(color) & 0xFFFFFFu);
    return true;
  }
  return false;
}

}  // namespace

void getpalette(palettetype* palette) {
  if (palette == nullptr) return;
  palette->size = 16;
  for (int i = 0; i < 16; ++i) {
    // graphdefaults puts the default values back without telling us.
    if (Entry(i) == kDefaultRgb[i] && CodeToRgb(codes[i]) != kDefaultRgb[i]) {
      codes[i] = kDefaultCodes[i];
    }
    palette->colors[i] = codes[i];
  }
}

palettetype* getdefaultpalette() {
  return &default_palette;
}

int getpalettesize() {
  return 16;
}

void setpalette(int colornum, int color) {
  if (!SetEntry(colornum, color)) Refuse();
}

// Entries given as -1 stay as they are.
void setallpalette(const palettetype* palette) {
  if (palette == nullptr) return;
  const int n = std::min<int>(palette->size, 16);
  for (int i = 0; i < n; ++i) {
    if (palette->colors[i] != -1 && !SetEntry(i, palette->colors[i])) Refuse();
  }
}

void setrgbpalette(int colornum, int red, int green, int blue) {
  if (colornum < 0 || colornum > 15) return Refuse();
  SetRgb(colornum, static_cast<platform::COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) |
                                                   ((blue & 0xFF) << 16)));
}
