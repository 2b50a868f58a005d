// Recording what a headless window shows: the pacing of a GIF's frames and
// the PNG of the last picture behind OpenRecording. The encoding is the
// picture writers' (platform/picture/encode); nothing of the window services.
//
// Pacing: a GIF frame's delay is known only when the next picture replaces
// it, so one frame is always held back. Pictures that come sooner than the
// frame interval after the held one wait as "pending" (a newer one replaces
// an older one) and are shown at the earliest slot the rate allows, so the
// last picture of a burst of paints is never lost.
//
// Files: a GIF is streamed into an atomic file from its first frame on (a
// file with no name until the recording is finished, so that the path
// never holds an empty or cut-short recording and a killed program leaves
// nothing); a PNG is written whole when the recording is finished.
#include "platform/user/headless/record.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/kernel/file.h"
#include "platform/kernel/kernel.h"
#include "platform/picture/encode/encode.h"
#include "platform/picture/encode/gif_write.h"

namespace platform::headless {
namespace {

using std::chrono::milliseconds;

// Delays under 2 centiseconds are shown as 10 by most viewers.
constexpr int kMinDelayCs = 2;
constexpr int kMaxDelayCs = 65535;

struct Picture {
  std::vector<std::uint32_t> pixels;  // width_ * height_ of the recording
  RecordClock::time_point shown;
};

// Copies `view` into a picture of width by height, cutting what lies outside
// and leaving black what the view does not cover.
Picture CopyPicture(const PixelView& view, int width, int height, RecordClock::time_point shown) {
  Picture p{std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0), shown};
  const int w = std::min(width, view.width);
  const int h = std::min(height, view.height);
  for (int y = 0; y < h; ++y) {
    std::memcpy(&p.pixels[static_cast<std::size_t>(y) * width], view.row(y),
                w * sizeof(std::uint32_t));
  }
  return p;
}

struct Rect {
  int x, y, w, h;
};

// The smallest rectangle holding every pixel that differs; empty (w == 0)
// when the pictures are equal.
Rect ChangedRect(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                 int width, int height) {
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* ra = &a[static_cast<std::size_t>(y) * width];
    const std::uint32_t* rb = &b[static_cast<std::size_t>(y) * width];
    if (std::memcmp(ra, rb, width * sizeof(std::uint32_t)) == 0) continue;
    int l = 0;
    while (ra[l] == rb[l]) ++l;
    int r = width - 1;
    while (ra[r] == rb[r]) --r;
    left = std::min(left, l);
    right = std::max(right, r);
    top = std::min(top, y);
    bottom = y;
  }
  if (right < 0) return {0, 0, 0, 0};
  return {left, top, right - left + 1, bottom - top + 1};
}

// Bytes of a GIF held before they go to the file: few writes, little memory.
constexpr std::size_t kFlushBytes = 64 * 1024;

// The reason of the last error, with the path in front.
void SetPathError(const std::string& path, DWORD code, const std::string& why) {
  SetLastErrorReason(code, path + ": " + why);
}

class GifRecording final : public Recording {
 public:
  GifRecording(std::string path, int max_fps)
      : path_(std::move(path)), interval_(milliseconds(1000 / max_fps)) {}
  ~GifRecording() override { finish(RecordClock::now()); }

  void add_frame(const PixelView& picture, RecordClock::time_point shown) override {
    if (finished_ || failed_) return;
    if (!started_) {
      start(picture, shown);
      return;
    }
    accept(CopyPicture(picture, width_, height_, shown));
  }

  bool finish(RecordClock::time_point end) override {
    if (finished_) return true;
    finished_ = true;
    if (!started_ && !failed_) fail(ERROR_INVALID_DATA, "no picture was shown");
    if (started_ && !failed_) {
      if (has_pending_) {
        pending_.shown = std::max(pending_.shown, held_.shown + interval_);
        advance(std::move(pending_));
        has_pending_ = false;
      }
      write_frame(held_, std::max(end, held_.shown));
    }
    if (!failed_ && !(writer_->Finish() && flush() && file_.Commit())) fail_from_last_error();
    writer_.reset();
    // A recording that failed leaves no file: the old one, if any, stays.
    if (failed_) SetPathError(path_, error_code_, error_);
    return !failed_;
  }

 private:
  void fail(DWORD code, const std::string& why) {
    if (failed_) return;
    failed_ = true;
    error_code_ = code;
    error_ = why;
  }
  void fail_from_last_error() { fail(GetLastError(), LastErrorReason()); }

  // The bytes held so far go to the file.
  bool flush() {
    const bool ok = file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }
  bool take(const void* data, std::size_t size) {
    try {
      buffer_.append(static_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    return buffer_.size() < kFlushBytes || flush();
  }

  // The file is made with the first picture, and the stream's start goes to
  // it at once.
  void start(const PixelView& picture, RecordClock::time_point shown) {
    started_ = true;
    width_ = std::clamp(picture.width, 1, 65535);
    height_ = std::clamp(picture.height, 1, 65535);
    origin_ = shown;
    held_ = CopyPicture(picture, width_, height_, shown);
    writer_ = std::make_unique<encode::GifWriter>(
        [this](const void* data, std::size_t size) { return take(data, size); });
    if (!file_.Open(path_) || !writer_->Start(width_, height_, true, nullptr) || !flush()) {
      fail_from_last_error();
    }
  }

  void accept(Picture&& next) {
    if (has_pending_ && next.shown - held_.shown >= interval_) {
      pending_.shown = std::max(pending_.shown, held_.shown + interval_);
      advance(std::move(pending_));
      has_pending_ = false;
    }
    if (next.shown - held_.shown >= interval_) {
      advance(std::move(next));
    } else {
      pending_ = std::move(next);
      has_pending_ = true;
    }
  }

  // `next` replaces the held frame, which is written with its delay now known.
  void advance(Picture&& next) {
    if (next.pixels == held_.pixels) return;  // the held frame just lasts longer
    write_frame(held_, next.shown);
    held_ = std::move(next);
  }

  // Only what changed since the frames written so far goes in, with its own
  // palette: exact up to 256 colours, else the fast colour cube.
  void write_frame(const Picture& frame, RecordClock::time_point until) {
    if (failed_) return;
    // Delays are rounded on the running total, so rounding never drifts.
    const long until_cs =
        (std::chrono::duration_cast<milliseconds>(until - origin_).count() + 5) / 10;
    const int delay = static_cast<int>(std::clamp(
        until_cs - written_cs_, static_cast<long>(kMinDelayCs), static_cast<long>(kMaxDelayCs)));
    written_cs_ += delay;

    Rect r{0, 0, width_, height_};
    if (!canvas_.empty()) {
      r = ChangedRect(canvas_, frame.pixels, width_, height_);
      if (r.w == 0) r = {0, 0, 1, 1};
    }
    const std::size_t first = static_cast<std::size_t>(r.y) * width_ + r.x;
    const PixelView changed{const_cast<std::uint32_t*>(&frame.pixels[first]), r.w, r.h,
                            static_cast<std::ptrdiff_t>(width_) * 4};
    if (!writer_->AddImage(changed, r.x, r.y, delay, encode::Quantiser::kColourCube)) {
      return fail_from_last_error();
    }

    if (canvas_.empty()) canvas_.assign(frame.pixels.size(), 0);
    for (int y = r.y; y < r.y + r.h; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * width_ + r.x;
      std::memcpy(&canvas_[at], &frame.pixels[at], r.w * sizeof(std::uint32_t));
    }
  }

  std::string path_;
  RecordClock::duration interval_;
  AtomicFile file_;
  std::string buffer_;
  std::unique_ptr<encode::GifWriter> writer_;
  bool started_ = false, finished_ = false, failed_ = false;
  DWORD error_code_ = ERROR_SUCCESS;
  std::string error_;
  int width_ = 0, height_ = 0;
  RecordClock::time_point origin_;
  long written_cs_ = 0;
  Picture held_, pending_;
  bool has_pending_ = false;
  std::vector<std::uint32_t> canvas_;  // what the frames written so far show
};

class PngRecording final : public Recording {
 public:
  explicit PngRecording(std::string path) : path_(std::move(path)) {}
  ~PngRecording() override { finish(RecordClock::now()); }

  void add_frame(const PixelView& picture, RecordClock::time_point shown) override {
    if (finished_) return;
    width_ = picture.width;
    height_ = picture.height;
    last_ = CopyPicture(picture, width_, height_, shown);
  }

  bool finish(RecordClock::time_point) override {
    if (finished_) return true;
    finished_ = true;
    if (width_ <= 0 || height_ <= 0) {
      SetPathError(path_, ERROR_INVALID_DATA, "no picture was shown");
      return false;
    }
    const PixelView view{last_.pixels.data(), width_, height_,
                         static_cast<std::ptrdiff_t>(width_) * 4};
    if (encode::WritePicture(path_, encode::PictureFormat::kPng, view)) return true;
    SetPathError(path_, GetLastError(), LastErrorReason());
    return false;
  }

 private:
  std::string path_;
  bool finished_ = false;
  int width_ = 0, height_ = 0;
  Picture last_;
};

}  // namespace

// The path is checked at once, so that one that cannot be written is known
// before the program runs; the file itself comes with the first write.
std::unique_ptr<Recording> OpenRecording(const std::string& path, int max_fps) {
  const encode::PictureFormat format = encode::PictureFormatOf(path);
  if (format != encode::PictureFormat::kGif && format != encode::PictureFormat::kPng) {
    SetPathError(path, ERROR_INVALID_PARAMETER, "the recording must end in .gif or .png");
    return nullptr;
  }
  if (!CanWriteFile(path)) {
    SetPathError(path, GetLastError(), LastErrorReason());
    return nullptr;
  }
  try {
    if (format == encode::PictureFormat::kPng) return std::make_unique<PngRecording>(path);
    return std::make_unique<GifRecording>(path, std::clamp(max_fps, 1, 50));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

}  // namespace platform::headless
