// Scripted input for windows without a screen: the step language, its
// parser, and a runner that plays the steps on a thread of its own into an
// input sink (the session delivers them to windows as real input).
// Depends on the kernel's last error, the code page (parser) and the
// dialog-answer queue.
//
// Steps are separated by ';' or new lines; a step beginning with '#' is a
// comment up to the end of its line. Names are case-insensitive.
//   wait MS          pause MS milliseconds
//   ready            wait until the window has handled all input so far and
//                    the program has looked for input since (a getch, kbhit,
//                    mouse or key-state call), at most 30 s
//   type TEXT        key presses for each character of TEXT (the rest of the
//                    step; \; \n \t \\ stand for ; newline tab backslash)
//   key NAME         one key: Enter Escape Tab Backspace Space Up Down Left
//                    Right Home End PageUp PageDown Insert Delete F1..F12
//                    Shift Ctrl Alt CapsLock NumLock Pause Menu, or one character
//   move X Y         the mouse moves to client (X, Y)
//   click X Y        left click at (X, Y); rclick, mclick, dclick likewise
//   down X Y, up X Y left button pressed, released at (X, Y)
//   down NAME, up NAME  a key (named as for `key`) pressed and held, released
//   close            a close request, as from the close box
//   menu ID          the window menu's entry ID (1 to 3 print, 4 saves)
//   window N         later steps go to window N (initwindow's number);
//                    until then they go to the newest open window
//   answer PATH      the next dialog gets PATH (the rest of the step, escapes
//                    as in type); a print dialog then saves as PDF to PATH
//   printer NAME     the next print dialog chooses printer NAME (or the entry
//                    "Save as PDF...", whose file name the next answer gives)
//   cancel           the next dialog is cancelled
//
// A parsed script keeps its text once and each step as a few numbers into
// it: a script takes a small multiple of its own size, whatever its steps.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/user/dialog_answers.h"

namespace platform::headless {

enum class StepKind : std::uint8_t {
  kWait, kReady, kKeys, kType, kMouse, kClose, kWindow, kDialog, kMenu
};

// One input message as a window would receive it.
struct InputEvent {
  // kKeyDown: a key pressed and released; kKeyHold, kKeyRelease: only one.
  enum Kind : std::uint8_t { kKeyDown, kMouse, kClose, kKeyHold, kKeyRelease, kMenu };
  Kind kind = kKeyDown;
  std::uint8_t keys = 0;      // kMouse: MK_* buttons held
  std::int16_t vk = 0;        // kKeyDown: virtual key; kMenu: the entry's command id
  std::int16_t ch = -1;       // kKeyDown: Windows-1252 character it yields, or -1
  std::uint16_t message = 0;  // kMouse: WM_MOUSEMOVE ... WM_MBUTTONUP
  std::int16_t x = 0, y = 0;  // kMouse: client coordinates
};

struct Step {
  StepKind kind = StepKind::kWait;
  int number = 0;                  // 1-based, counting steps that are not comments
  std::uint32_t source_at = 0;     // the step as written: in ParsedScript::text
  std::uint32_t source_size = 0;
  int value = 0;                   // kWait: milliseconds; kWindow: window number
  std::uint32_t first = 0;         // kType: bytes in `typed`; kDialog: the answer;
  std::uint32_t count = 0;         // others: events in `events`
};

struct ParsedScript {
  std::string text;  // the script as given
  std::vector<Step> steps;
  std::vector<InputEvent> events;
  std::string typed;  // the characters of `type` steps, in the code page
  std::vector<DialogAnswer> answers;

  std::string_view source(const Step& step) const;
  // Event `i` (below step.count) of a step that delivers input.
  InputEvent event(const Step& step, std::uint32_t i) const;
  const DialogAnswer& answer(const Step& step) const { return answers[step.first]; }
  // "step N \"source\"" for messages, the source cut to a readable length.
  std::string describe(const Step& step) const;
};

// The parsed script, or nothing with the last error's reason naming the
// step and what is wrong with it ("step 2 \"kye F1\": unknown step \"kye\"").
std::optional<ParsedScript> ParseScript(std::string text);

// The script text of a setting: "@path" reads the file, anything else is
// the script itself. Nothing, with the reason, when the file cannot be read.
std::optional<std::string> LoadScriptText(const std::string& setting);

// Where a running script sends its input. Called on the runner's thread.
class InputSink {
 public:
  virtual ~InputSink() = default;
  // Delivers to window `window` (-1: the newest open one), waiting a short
  // while for it to exist. False with the last error's reason when it cannot
  // be delivered; false with the last error ERROR_SUCCESS ends the script
  // without a report.
  virtual bool deliver(int window, const InputEvent& event) = 0;
  // Waits until the window has handled what was delivered and the program
  // has looked for input since; failures as for deliver.
  virtual bool ready(int /*window*/) { return true; }
};

// Plays steps into a sink on its own thread. A step that fails is reported
// through `report` ("step N \"...\": why") and ends the script. When the
// window closes part-way through a step, the program has answered it: the
// script ends without a report.
class ScriptRunner {
 public:
  using Report = std::function<void(const std::string&)>;
  ScriptRunner(ParsedScript script, InputSink& sink, Report report);
  ~ScriptRunner();  // stops and joins
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  void start();
  // Ends a wait early and returns once the thread has ended. Safe to repeat.
  void stop();
  // Blocks until every step has run, the script failed, or it was stopped.
  void join_finished();

 private:
  void run();
  bool pause(int ms);  // false when stopped
  bool play(int window, const Step& step);

  ParsedScript script_;
  InputSink& sink_;
  Report report_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool finished_ = false;
  int unplayed_answers_ = 0;  // dialog steps announced and not yet given
  std::thread thread_;
};

}  // namespace platform::headless
