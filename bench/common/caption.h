// The font request of the demo's captions (font 3 at size 2: cell height 21,
// average width 12), for the benchmarks that draw the same face elsewhere.
// Depends on the platform layer's font request record.
#pragma once

#include <cstring>

#include "graphics/winvek_internal.h"

namespace bench {

inline platform::LOGFONTA CaptionRequest() {
  platform::LOGFONTA lf{};
  lf.lfHeight = 21;
  lf.lfWidth = 12;
  lf.lfWeight = platform::FW_NORMAL;
  lf.lfCharSet = platform::DEFAULT_CHARSET;
  lf.lfPitchAndFamily = platform::VARIABLE_PITCH;
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  return lf;
}

}  // namespace bench
