// Recording what a headless window shows: an animated GIF with a frame per
// paint (paced to at most a given rate, keeping the real delays between
// frames) or a PNG of the last picture. Encoding uses giflib and libpng.
// Depends on the standard library only; the session (session.cpp) feeds it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::headless {

using RecordClock = std::chrono::steady_clock;

// A picture as the window's screen holds it: rows of 0x00RRGGBB, top first.
struct PixelView {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes
};

class Recording {
 public:
  virtual ~Recording() = default;
  // Called for every paint, in order, with the time it was shown. The first
  // frame fixes the size of the recording; later frames are cut to it.
  virtual void add_frame(const PixelView& picture, RecordClock::time_point shown) = 0;
  // Writes what is still held and closes the file; `end` is when the last
  // picture stopped being shown. False with `error` set when writing failed
  // or nothing was ever shown. Later calls do nothing and return true.
  virtual bool finish(RecordClock::time_point end, std::string* error) = 0;
};

// By the path's extension: ".gif" (any case) records an animation paced to
// at most `max_fps` frames a second; ".png" keeps the last picture. Null with
// `error` set for another extension or a file that cannot be created.
std::unique_ptr<Recording> OpenRecording(const std::string& path, int max_fps, std::string* error);

// Writes one picture as an 8-bit RGB PNG. False with `error` set on failure.
bool WritePng(const std::string& path, const PixelView& picture, std::string* error);

}  // namespace platform::headless
