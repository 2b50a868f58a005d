// The start of the headless backend: its table entry, and the session that
// reads VEK_RECORD, VEK_RECORD_FPS and VEK_SCRIPT, records the first window
// made (record.h) and plays the script (script.h) into the windows as real
// input. Depends on headless.h, inspect.h (input delivery) and the two
// units above.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/no_destructor.h"
#include "platform/user/headless/headless.h"
#include "platform/user/headless/record.h"
#include "platform/user/headless/script.h"
#include "platform/user/inspect.h"
#include "platform/user/key_state.h"

namespace platform {
namespace {

using headless::InputEvent;
using headless::RecordClock;

constexpr int kDefaultFps = 30;
constexpr int kMaxFps = 50;  // GIF delays are in hundredths; viewers slow anything under 2
constexpr auto kWindowWait = std::chrono::seconds(5);
// How long `ready` waits for the program: only so that a program that never
// reads input fails the script rather than hang it.
constexpr int kReadyWaitMs = 30000;

// A setting that cannot work is a mistake in the command line: say so and
// stop before the program runs, rather than run it without its input (it
// would wait for a key for ever) or without the file that was asked for.
[[noreturn]] void ConfigurationError(const std::string& message) {
  std::fprintf(stderr, "vek: %s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(2);
}

class Session final : public HeadlessObserver, public headless::InputSink {
 public:
  Session(std::unique_ptr<headless::Recording> recording,
          std::optional<headless::ParsedScript> script)
      : recording_(std::move(recording)), script_(std::move(script)) {}

  void on_create(HWND hwnd, int, int) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (windows_.empty()) {
        recorded_ = hwnd;
        // The script's clock starts with the first window.
        if (script_ && !stopping_) {
          runner_ = std::make_unique<headless::ScriptRunner>(std::move(*script_), *this, Report);
          script_.reset();
          runner_->start();
        }
      }
      windows_.push_back({hwnd, true});
    }
    window_made_.notify_all();
  }

  void on_present(HWND hwnd, const PixelView& screen, const RECT&) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (hwnd != recorded_ || !recording_) return;
    recording_->add_frame(screen, RecordClock::now());
  }

  void on_destroy(HWND hwnd) override {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& w : windows_)
      if (w.hwnd == hwnd) w.open = false;
    if (hwnd == recorded_) finish_recording_locked();
  }

  bool deliver(int window, const InputEvent& event) override {
    const HWND target = wait_for_window(window);
    if (target == nullptr) return false;
    // Closed before the step: the program has ended.
    return post(target, event) || Quiet();
  }

  // The window has handled everything sent, then the program has read input
  // twice (the second read began after the first ended, so after the window
  // handled it), or it is blocked in getch with no key left to read.
  bool ready(int window) override {
    const HWND target = wait_for_window(window);
    if (target == nullptr) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
    if (!WaitWindowIdle(target, kReadyWaitMs)) return closed(target) ? Quiet() : TimedOut();
    const InputReads start = CountInputReads();
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      const InputReads now = CountInputReads();
      if (now.reads >= start.reads + 2 || now.waiting > 0) return true;
      if (stopping_ || closed_locked(target)) return Quiet();
      if (std::chrono::steady_clock::now() >= deadline) return TimedOut();
      // Reads are counted, not signalled (a program polling the mouse reads
      // thousands of times a second): look again shortly.
      window_made_.wait_for(hold, std::chrono::milliseconds(1));
    }
  }

  // At process exit: the recording is written and the script stopped.
  void end() {
    headless::ScriptRunner* runner = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
      finish_recording_locked();
      runner = runner_.get();
    }
    window_made_.notify_all();
    if (runner) runner->stop();
  }

 private:
  struct Made {
    HWND hwnd;
    bool open;
  };

  // Ends the script without a report: the program has ended or is ending.
  static bool Quiet() {
    SetLastError(ERROR_SUCCESS);
    return false;
  }

  static bool TimedOut() {
    SetLastErrorReason(WAIT_TIMEOUT, "the program did not read input within " +
                                          std::to_string(kReadyWaitMs / 1000) + " s");
    return false;
  }

  // Window `window` (-1: the newest open one), waiting a short while for it
  // to be made; null with the reason (none when the program is ending).
  HWND wait_for_window(int window) {
    HWND target = nullptr;
    std::unique_lock<std::mutex> hold(lock_);
    window_made_.wait_for(hold, kWindowWait,
                          [&] { return stopping_ || find_locked(window, &target); });
    if (stopping_) {
      Quiet();
      return nullptr;
    }
    if (!target) {
      SetLastErrorReason(ERROR_INVALID_WINDOW_HANDLE,
                         window < 0 ? "no window is open"
                         : window < static_cast<int>(windows_.size())
                             ? "window " + std::to_string(window) + " is closed"
                             : "window " + std::to_string(window) + " was never opened");
    }
    return target;
  }

  bool closed(HWND hwnd) {
    std::lock_guard<std::mutex> hold(lock_);
    return closed_locked(hwnd);
  }
  bool closed_locked(HWND hwnd) const {
    for (const Made& w : windows_)
      if (w.hwnd == hwnd) return !w.open;
    return true;
  }

  static void Report(const std::string& why) {
    std::fprintf(stderr, "vek: VEK_SCRIPT: %s\n", why.c_str());
    std::fflush(stderr);
  }

  // Window `window` by its number, or the newest open one for -1.
  bool find_locked(int window, HWND* target) {
    *target = nullptr;
    if (window < 0) {
      for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if (it->open) return (*target = it->hwnd) != nullptr;
      return false;
    }
    if (window >= static_cast<int>(windows_.size())) return false;
    if (windows_[window].open) *target = windows_[window].hwnd;
    return true;  // made, open or not: waiting longer would not help
  }

  void finish_recording_locked() {
    if (!recording_) return;
    if (!recording_->finish(RecordClock::now())) {
      std::fprintf(stderr, "vek: VEK_RECORD: %s\n", LastErrorReason().c_str());
      std::fflush(stderr);
    }
    recording_.reset();
  }

  // As the window system delivers input: a key goes down and comes up, its
  // character following the key-down; mouse messages carry the buttons held.
  static bool post(HWND hwnd, const InputEvent& e) {
    MSG msg{};
    msg.hwnd = hwnd;
    switch (e.kind) {
      case InputEvent::kKeyDown: {
        msg.message = WM_KEYDOWN;
        msg.wParam = static_cast<WPARAM>(e.vk);
        msg.lParam = 1;
        msg.character = e.ch;
        if (!PostInputMessageTo(msg)) return false;
        msg.message = WM_KEYUP;
        msg.lParam = static_cast<LPARAM>(0xC0000001u);
        msg.character = -1;
        // A program that ends on the key may close its window before the
        // key comes up: the key was delivered all the same.
        PostInputMessageTo(msg);
        return true;
      }
      case InputEvent::kKeyHold:
      case InputEvent::kKeyRelease:
        msg.message = e.kind == InputEvent::kKeyHold ? WM_KEYDOWN : WM_KEYUP;
        msg.wParam = static_cast<WPARAM>(e.vk);
        msg.lParam = e.kind == InputEvent::kKeyHold ? 1 : static_cast<LPARAM>(0xC0000001u);
        msg.character = e.kind == InputEvent::kKeyHold ? e.ch : -1;
        return PostInputMessageTo(msg);
      case InputEvent::kMouse:
        msg.message = e.message;
        msg.wParam = e.keys;
        msg.lParam = MAKELPARAM(e.x, e.y);
        msg.pt = POINT{e.x, e.y};
        return PostInputMessageTo(msg);
      case InputEvent::kClose:
        msg.message = WM_CLOSE;
        return PostInputMessageTo(msg);
      case InputEvent::kMenu:
        msg.message = WM_SYSCOMMAND;
        msg.wParam = static_cast<WPARAM>(e.vk);
        return PostInputMessageTo(msg);
    }
    return false;
  }

  std::mutex lock_;
  std::condition_variable window_made_;
  std::vector<Made> windows_;
  HWND recorded_ = nullptr;
  bool stopping_ = false;
  std::unique_ptr<headless::Recording> recording_;
  std::optional<headless::ParsedScript> script_;  // until the first window opens
  std::unique_ptr<headless::ScriptRunner> runner_;
};

// Lives until the process ends; never destroyed, so that window threads that
// are still running at exit never meet a destroyed observer.
Session* session = nullptr;

void EndSession() {
  session->end();
}

std::unique_ptr<headless::Recording> OpenRecordingFromEnvironment() {
  const char* path = std::getenv("VEK_RECORD");
  if (path == nullptr || *path == '\0') return nullptr;
  int fps = kDefaultFps;
  if (const char* text = std::getenv("VEK_RECORD_FPS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > kMaxFps) {
      ConfigurationError("VEK_RECORD_FPS=" + std::string(text) +
                         ": expected a whole number from 1 to " + std::to_string(kMaxFps));
    }
    fps = static_cast<int>(value);
  }
  auto recording = headless::OpenRecording(path, fps);
  if (!recording) ConfigurationError("VEK_RECORD: " + LastErrorReason());
  return recording;
}

std::optional<headless::ParsedScript> ScriptFromEnvironment() {
  const char* setting = std::getenv("VEK_SCRIPT");
  if (setting == nullptr || *setting == '\0') return std::nullopt;
  std::optional<std::string> text = headless::LoadScriptText(setting);
  if (!text) ConfigurationError("VEK_SCRIPT: " + LastErrorReason());
  std::optional<headless::ParsedScript> script = headless::ParseScript(std::move(*text));
  if (!script) ConfigurationError("VEK_SCRIPT: " + LastErrorReason());
  if (script->steps.empty()) return std::nullopt;
  return script;
}

}  // namespace

void HeadlessSessionStart() {
  auto recording = OpenRecordingFromEnvironment();
  auto script = ScriptFromEnvironment();
  if (!recording && !script) return;
  const bool recording_on = recording != nullptr;
  static NoDestructor<Session> made(std::move(recording), std::move(script));
  session = &made.get();
  SetHeadlessObserver(session);
  std::atexit(EndSession);
  if (recording_on) EndOnSignals(EndSession);
}

namespace {

std::unique_ptr<Backend> StartHeadless() {
  auto backend = CreateHeadlessBackend();
  HeadlessSessionStart();
  return backend;
}

}  // namespace

// Always available: the fallback of the table.
extern const BackendEntry kHeadlessBackend{"headless", "", [] { return true; }, StartHeadless};

}  // namespace platform
