// text_internal.h: what other library modules need from the text module:
// the font builder and the alignment flags. Depends on winvek_internal.h.
#pragma once

#include "graphics/winvek_internal.h"

// Builds the font of the record's text settings and puts it on all four
// pages, freeing the font they held. Call with the drawing lock held.
void set_font(WindowData* data);

// The text-alignment flags of the record's justification and direction,
// without TA_UPDATECP.
platform::UINT VEK__TextAlignFlags(const WindowData* data);
