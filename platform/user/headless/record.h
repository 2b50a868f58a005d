// Recording what a headless window shows: an animated GIF with a frame per
// paint (paced to at most a given rate, keeping the real delays between
// frames) or a PNG of the last picture, written by the picture writers
// (platform/picture/encode) through the kernel's atomic writer.
// Depends on the kernel and encode layers; the session (session.cpp) feeds it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pixel_view.h"

namespace platform::headless {

using RecordClock = std::chrono::steady_clock;

class Recording {
 public:
  virtual ~Recording() = default;
  // Called for every paint, in order, with the time it was shown (rows of
  // 0x00RRGGBB as the window's screen holds them). The first frame fixes
  // the size of the recording; later frames are cut to it.
  virtual void add_frame(const PixelView& picture, RecordClock::time_point shown) = 0;
  // Writes what is still held and puts the file in place; `end` is when the
  // last picture stopped being shown. False with the last error set (its
  // reason names the path) when writing failed or nothing was ever shown.
  // Later calls do nothing and return true.
  virtual bool finish(RecordClock::time_point end) = 0;
};

// By the path's extension: ".gif" (any case) records an animation paced to
// at most `max_fps` frames a second; ".png" keeps the last picture. Null
// with the last error set (its reason names the path) for another extension
// or a path that cannot become a file (a folder, a missing folder or one
// that cannot be written in). Nothing is created until the first write.
std::unique_ptr<Recording> OpenRecording(const std::string& path, int max_fps);

}  // namespace platform::headless
