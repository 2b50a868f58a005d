// Recording what a headless window shows: the GIF and PNG encoders behind
// OpenRecording. Uses giflib and libpng; nothing of the window services.
//
// Pacing: a GIF frame's delay is known only when the next picture replaces
// it, so one frame is always held back. Pictures that come sooner than the
// frame interval after the held one wait as "pending" (a newer one replaces
// an older one) and are shown at the earliest slot the rate allows, so the
// last picture of a burst of paints is never lost.
//
// Files: a recording is written to a temporary file beside its path and
// renamed into place when it is finished, so that the path never holds an
// empty or cut-short recording.
#include "platform/user/headless/record.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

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
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(view.pixels) +
                                               static_cast<std::size_t>(y) * view.stride);
    std::memcpy(&p.pixels[static_cast<std::size_t>(y) * width], row, w * sizeof(std::uint32_t));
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

// A rectangle of a picture as palette indices with its colour table: exact
// when it has at most 256 colours, else on a 6 x 7 x 6 colour cube.
struct IndexedRect {
  std::vector<GifByteType> indices;
  std::vector<GifColorType> colors;
};

IndexedRect IndexRect(const std::vector<std::uint32_t>& pixels, int width, const Rect& r) {
  IndexedRect out;
  out.indices.resize(static_cast<std::size_t>(r.w) * r.h);
  std::unordered_map<std::uint32_t, GifByteType> index;
  bool exact = true;
  std::size_t n = 0;
  for (int y = r.y; y < r.y + r.h && exact; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      const std::uint32_t c = pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF;
      auto it = index.find(c);
      if (it == index.end()) {
        if (index.size() == 256) {
          exact = false;
          break;
        }
        it = index.emplace(c, static_cast<GifByteType>(index.size())).first;
        out.colors.push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                              static_cast<GifByteType>(c)});
      }
      out.indices[n++] = it->second;
    }
  }
  if (exact) return out;

  out.colors.clear();
  for (int ri = 0; ri < 6; ++ri)
    for (int gi = 0; gi < 7; ++gi)
      for (int bi = 0; bi < 6; ++bi)
        out.colors.push_back({static_cast<GifByteType>(ri * 255 / 5),
                              static_cast<GifByteType>(gi * 255 / 6),
                              static_cast<GifByteType>(bi * 255 / 5)});
  n = 0;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      const std::uint32_t c = pixels[static_cast<std::size_t>(y) * width + x];
      const int ri = (((c >> 16) & 0xFF) * 5 + 127) / 255;
      const int gi = (((c >> 8) & 0xFF) * 6 + 127) / 255;
      const int bi = ((c & 0xFF) * 5 + 127) / 255;
      out.indices[n++] = static_cast<GifByteType>((ri * 7 + gi) * 6 + bi);
    }
  }
  return out;
}

// A temporary file beside `path`, created for writing (0666 less the umask:
// a recording is made to be shared). Its descriptor, or -1 with errno set.
int CreateTemporary(const std::string& path, std::string* temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = path + ".part" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Puts a finished temporary file in place, or removes it.
bool PutInPlace(const std::string& temporary, const std::string& path, bool keep,
                std::string* error) {
  if (!keep) {
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  if (error) *error = path + ": " + std::strerror(errno);
  std::remove(temporary.c_str());
  return false;
}

class GifRecording final : public Recording {
 public:
  GifRecording(GifFileType* gif, std::string path, std::string temporary, int max_fps)
      : gif_(gif),
        path_(std::move(path)),
        temporary_(std::move(temporary)),
        interval_(milliseconds(1000 / max_fps)) {}
  ~GifRecording() override {
    std::string ignored;
    finish(RecordClock::now(), &ignored);
  }

  void add_frame(const PixelView& picture, RecordClock::time_point shown) override {
    if (finished_ || failed_) return;
    if (!started_) {
      start(picture, shown);
      return;
    }
    accept(CopyPicture(picture, width_, height_, shown));
  }

  bool finish(RecordClock::time_point end, std::string* error) override {
    if (finished_) return true;
    finished_ = true;
    if (!started_ && !failed_) fail("no picture was shown");
    if (started_ && !failed_) {
      if (has_pending_) {
        pending_.shown = std::max(pending_.shown, held_.shown + interval_);
        advance(std::move(pending_));
        has_pending_ = false;
      }
      write_frame(held_, std::max(end, held_.shown));
    }
    int code = 0;
    if (EGifCloseFile(gif_, &code) == GIF_ERROR && !failed_) fail(GifErrorString(code));
    gif_ = nullptr;
    // Without a single frame the file is no GIF at all: better none.
    if (failed_ && error) *error = path_ + ": " + error_;
    const bool placed = PutInPlace(temporary_, path_, started_ && !failed_, error);
    return !failed_ && placed;
  }

 private:
  void fail(const char* why) {
    if (failed_) return;
    failed_ = true;
    error_ = why ? why : "GIF encoder error";
  }
  bool check(int status) {
    if (status == GIF_ERROR) fail(GifErrorString(gif_->Error));
    return !failed_;
  }

  void start(const PixelView& picture, RecordClock::time_point shown) {
    started_ = true;
    width_ = std::clamp(picture.width, 1, 65535);
    height_ = std::clamp(picture.height, 1, 65535);
    origin_ = shown;
    held_ = CopyPicture(picture, width_, height_, shown);
    EGifSetGifVersion(gif_, true);
    if (!check(EGifPutScreenDesc(gif_, width_, height_, 8, 0, nullptr))) return;
    // Loop for ever: the application extension that viewers look for.
    static const GifByteType kApp[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE)) &&
        check(EGifPutExtensionBlock(gif_, sizeof kApp, kApp)) &&
        check(EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop)) &&
        check(EGifPutExtensionTrailer(gif_));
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
    IndexedRect ix = IndexRect(frame.pixels, width_, r);
    int map_size = 2;
    while (map_size < static_cast<int>(ix.colors.size())) map_size *= 2;
    ix.colors.resize(map_size, GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(map_size, ix.colors.data());
    if (!map) return fail("out of memory");

    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const std::size_t ext_len = EGifGCBToExtension(&gcb, ext);
    bool ok =
        check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_len), ext)) &&
        check(EGifPutImageDesc(gif_, r.x, r.y, r.w, r.h, false, map));
    for (int y = 0; ok && y < r.h; ++y)
      ok = check(EGifPutLine(gif_, &ix.indices[static_cast<std::size_t>(y) * r.w], r.w));
    GifFreeMapObject(map);

    if (canvas_.empty()) canvas_.assign(frame.pixels.size(), 0);
    for (int y = r.y; y < r.y + r.h; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * width_ + r.x;
      std::memcpy(&canvas_[at], &frame.pixels[at], r.w * sizeof(std::uint32_t));
    }
  }

  GifFileType* gif_;
  std::string path_;
  std::string temporary_;
  RecordClock::duration interval_;
  bool started_ = false, finished_ = false, failed_ = false;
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
  PngRecording(std::string path, std::string temporary)
      : path_(std::move(path)), temporary_(std::move(temporary)) {}
  ~PngRecording() override {
    std::string ignored;
    finish(RecordClock::now(), &ignored);
  }

  void add_frame(const PixelView& picture, RecordClock::time_point shown) override {
    if (finished_) return;
    width_ = picture.width;
    height_ = picture.height;
    last_ = CopyPicture(picture, width_, height_, shown);
  }

  bool finish(RecordClock::time_point, std::string* error) override {
    if (finished_) return true;
    finished_ = true;
    if (width_ <= 0 || height_ <= 0) {
      if (error) *error = path_ + ": no picture was shown";
      PutInPlace(temporary_, path_, false, error);
      return false;
    }
    PixelView view{last_.pixels.data(), width_, height_, width_ * 4};
    std::string why;
    const bool written = WritePng(temporary_, view, &why);
    // The reason names the temporary file: name the recording's path instead.
    if (!written && error) *error = path_ + why.substr(std::min(why.size(), temporary_.size()));
    return PutInPlace(temporary_, path_, written, error) && written;
  }

 private:
  std::string path_;
  std::string temporary_;
  bool finished_ = false;
  int width_ = 0, height_ = 0;
  Picture last_;
};

bool EndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

}  // namespace

// The temporary file is made at once, so that a path that cannot be written
// is known before the program runs.
std::unique_ptr<Recording> OpenRecording(const std::string& path, int max_fps, std::string* error) {
  const bool png = EndsWith(path, ".png");
  if (!png && !EndsWith(path, ".gif")) {
    if (error) *error = path + ": the recording must end in .gif or .png";
    return nullptr;
  }
  std::string temporary;
  const int fd = CreateTemporary(path, &temporary);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (png) {
    close(fd);  // written whole by libpng when the recording is finished
    return std::make_unique<PngRecording>(path, temporary);
  }
  int code = 0;
  // Opened by us rather than by giflib, which would make the file private to
  // its owner.
  GifFileType* gif = EGifOpenFileHandle(fd, &code);  // owns fd from here on
  if (!gif) {
    close(fd);
    std::remove(temporary.c_str());
    if (error) *error = path + ": " + GifErrorString(code);
    return nullptr;
  }
  return std::make_unique<GifRecording>(gif, path, temporary, std::clamp(max_fps, 1, 50));
}

bool WritePng(const std::string& path, const PixelView& picture, std::string* error) {
  std::vector<png_byte> rgb(static_cast<std::size_t>(picture.width) * picture.height * 3);
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        reinterpret_cast<const unsigned char*>(picture.pixels) +
        static_cast<std::size_t>(y) * picture.stride);
    png_byte* out = &rgb[static_cast<std::size_t>(y) * picture.width * 3];
    for (int x = 0; x < picture.width; ++x) {
      out[3 * x] = static_cast<png_byte>(row[x] >> 16);
      out[3 * x + 1] = static_cast<png_byte>(row[x] >> 8);
      out[3 * x + 2] = static_cast<png_byte>(row[x]);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), picture.width * 3, nullptr)) {
    return true;
  }
  if (error) *error = path + ": " + image.message;
  png_image_free(&image);
  return false;
}

}  // namespace platform::headless
