// The frame around a titled window's client area where the window system
// does not tell: always on the headless backend, and on X11 when the window
// manager reports no frame extents. Depends on nothing.
#pragma once

namespace platform {

struct FrameMetrics {
  int caption;  // SM_CYCAPTION
  int frame_x;  // SM_CXDLGFRAME
  int frame_y;  // SM_CYDLGFRAME
};

// A 23-pixel caption and a 3-pixel dialog frame: a 640 by 480 client area is
// 646 by 509 outside.
inline constexpr FrameMetrics kDefaultFrame{23, 3, 3};

}  // namespace platform
