// What our own dialogs and the message box share: their colours, a dialog
// window of a fixed size centred on the screen (named, above the others,
// mapped and given the focus), and the raised button they draw.
// Depends on Xlib and x11_internal.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/user/x11/x11_internal.h"

namespace platform::x11 {

constexpr std::uint32_t kFace = 0xD4D0C8, kLight = 0xFFFFFF, kShadow = 0x808080, kDark = 0x404040,
                        kText = 0x000000;
constexpr int kMargin = 12, kButtonW = 75, kButtonH = 23;

// Creates the window on the root of `c`, maps it, waits (bounded) until it
// is viewable and asks for the focus: through the window manager when one
// runs, else directly. `title` is the caption as characters. Events:
// exposure, keys, buttons, structure.
Window OpenDialogWindow(Connection& c, int width, int height, const std::u32string& title);
// Frees the window and its GC (either may be 0), unless the process is
// exiting or the server has gone: then they are left to the end.
void CloseDialogWindow(Connection& c, Window win, GC gc);

// Fills a rectangle of `win` with an RGB colour.
void FillBox(Connection& c, Window win, GC gc, std::uint32_t rgb, int x, int y, int w, int h);

// A button with a centred label (Windows-1252), raised or pressed in.
void DrawButton(Connection& c, Window win, GC gc, const TextFont& font, const RECT& r,
                const std::string& label, bool pressed);

}  // namespace platform::x11
