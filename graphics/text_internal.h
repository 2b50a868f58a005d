// text_internal.h: what the text module offers other library modules: the
// font builder and the alignment flags. Depends on the hub.
#pragma once

#include "graphics/winvek_internal.h"

namespace vek {

// Builds the font of the record's text settings and puts it on all four
// pages, freeing the font they held. Call with the drawing lock held.
void set_font(WindowData& w);

// The text-alignment flags of the record's justification and direction,
// without TA_UPDATECP.
platform::UINT VEK__TextAlignFlags(const WindowData& w);

}  // namespace vek
