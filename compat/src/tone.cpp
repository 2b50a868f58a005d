// The tone player behind sound() and nosound(): one thread that writes a
// square wave to the desktop's sound server (PulseAudio, or PipeWire's
// PulseAudio service) through libpulse-simple while a frequency is set.
// Built without sound (VEK_HAVE_SOUND 0), every tone is
// silent. Depends on tone.h, the standard library and libpulse-simple.
#include "compat/src/tone.h"
#include "platform/build_config.h"

#if VEK_HAVE_SOUND
#include <pulse/error.h>
#include <pulse/simple.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#endif

namespace vek::compat {

#if VEK_HAVE_SOUND
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::size_t kChunk = kRate / 100;  // 10 ms a write
// About a quarter of full scale: a beep, not a blast.
constexpr std::int16_t kLevel = 8000;
// The server keeps at most this much queued, so that a change of tone or
// nosound() is heard within it.
constexpr std::uint32_t kQueuedMs = 40;

class TonePlayer {
 public:
  ~TonePlayer() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Set(unsigned hertz) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      hertz_ = hertz;
      ++generation_;
      if (!thread_.joinable() && hertz != 0) thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
  }

 private:
  // A connection is made when a tone starts and kept while tones follow;
  // a server that does not answer is asked again at the next sound().
  void Run() {
    pa_simple* out = nullptr;
    std::uint64_t seen = 0;
    double phase = 0;
    std::array<std::int16_t, kChunk> wave{};
    for (;;) {
      unsigned hertz;
      bool fresh;
      {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] {
          return quit_ || generation_ != seen || (hertz_ != 0 && out != nullptr);
        });
        if (quit_) break;
        fresh = generation_ != seen;
        seen = generation_;
        hertz = hertz_;
      }
      if (hertz == 0) {
        // Stop at once: what the server still holds is dropped.
        if (fresh && out != nullptr) pa_simple_flush(out, nullptr);
        continue;
      }
      if (out == nullptr && (out = Connect()) == nullptr) continue;
      // Half a period high, half low; above half the rate nothing can be heard.
      const double step = hertz * 2.0 / kRate;
      for (std::int16_t& sample : wave) {
        sample = hertz * 2 >= kRate ? 0 : phase < 1.0 ? kLevel : static_cast<std::int16_t>(-kLevel);
        phase += step;
        if (phase >= 2.0) phase -= 2.0;
      }
      if (pa_simple_write(out, wave.data(), sizeof wave, nullptr) < 0) {
        pa_simple_free(out);
        out = nullptr;
      }
    }
    if (out != nullptr) pa_simple_free(out);
  }

  static pa_simple* Connect() {
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr queue;
    queue.maxlength = static_cast<std::uint32_t>(-1);
    queue.tlength = static_cast<std::uint32_t>(kRate * kQueuedMs / 1000 * sizeof(std::int16_t));
    queue.prebuf = static_cast<std::uint32_t>(-1);
    queue.minreq = static_cast<std::uint32_t>(-1);
    queue.fragsize = static_cast<std::uint32_t>(-1);
    return pa_simple_new(nullptr, "vek", PA_STREAM_PLAYBACK, nullptr, "sound", &format, nullptr,
                         &queue, nullptr);
  }

  std::mutex lock_;
  std::condition_variable changed_;
  unsigned hertz_ = 0;
  std::uint64_t generation_ = 0;  // counts Set calls: a failed server is asked again at the next
  bool quit_ = false;
  std::thread thread_;
};

TonePlayer& Player() {
  static TonePlayer player;  // stops its thread at exit
  return player;
}

}  // namespace

void PlayTone(unsigned hertz) {
  Player().Set(hertz);
}

#else

void PlayTone(unsigned) {}

#endif

}  // namespace vek::compat
