// text_internal.h: what other library modules need from the text module:
// the reset of a window's text settings (for graphdefaults) and the font
// builder. Depends on winvek_internal.h.
#pragma once

#include "graphics/winvek_internal.h"

// Puts a record's text fields back to the defaults: font 0, direction 0,
// size 1, justification left and top, user factors 1, and the alignment mode
// "not yet applied" (2). Leaves the pages' font and alignment as they are.
void VEK__ResetText(WindowData* data);

// Builds the font of the record's text settings and puts it on all four
// pages, freeing the font they held. Call with the drawing lock held.
void set_font(WindowData* data);

// The text-alignment flags of the record's justification and direction,
// without TA_UPDATECP.
platform::UINT VEK__TextAlignFlags(const WindowData* data);
