// Scripted input for windows without a screen: the step language, its
// parser, and a runner that plays the steps on a thread of its own into an
// input sink (the session delivers them to windows as real input).
// Depends on the standard library only (the parser also on the code page).
//
// Steps are separated by ';' or new lines; a step beginning with '#' is a
// comment up to the end of its line. Names are case-insensitive.
//   wait MS          pause MS milliseconds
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
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/dialog_answers.h"

namespace platform::headless {

enum class StepKind { kWait, kKeys, kMouse, kClose, kWindow, kDialog, kMenu };

// One input message as a window would receive it.
struct InputEvent {
  // kKeyDown: a key pressed and released; kKeyHold, kKeyRelease: only one.
  enum Kind { kKeyDown, kMouse, kClose, kKeyHold, kKeyRelease, kMenu } kind = kKeyDown;
  int vk = 0;            // kKeyDown: virtual key; kMenu: the entry's command id
  int ch = -1;           // kKeyDown: Windows-1252 character it yields, or -1
  unsigned message = 0;  // kMouse: WM_MOUSEMOVE ... WM_MBUTTONUP
  int x = 0, y = 0;      // kMouse: client coordinates
  unsigned keys = 0;     // kMouse: MK_* buttons held
};

struct Step {
  StepKind kind = StepKind::kWait;
  int number = 0;                  // 1-based, counting steps that are not comments
  std::string source;              // the step as written, for messages
  int value = 0;                   // kWait: milliseconds; kWindow: window number
  std::vector<InputEvent> events;  // kKeys, kMouse, kClose, kMenu
  DialogAnswer answer;             // kDialog
};

struct ParsedScript {
  std::vector<Step> steps;
  std::string error;  // empty when the whole script parsed
};

ParsedScript ParseScript(const std::string& text);

// The script text of a setting: "@path" reads the file, anything else is
// the script itself. False with `error` set when the file cannot be read.
bool LoadScriptText(const std::string& setting, std::string* text, std::string* error);

// Where a running script sends its input. Called on the runner's thread.
class InputSink {
 public:
  virtual ~InputSink() = default;
  // Delivers to window `window` (-1: the newest open one), waiting a short
  // while for it to exist. False with `error` set when it cannot be delivered;
  // false with `error` empty ends the script without a report.
  virtual bool deliver(int window, const InputEvent& event, std::string* error) = 0;
};

// Plays steps into a sink on its own thread. A step that fails is reported
// through `report` ("step N \"...\": why") and ends the script.
class ScriptRunner {
 public:
  using Report = std::function<void(const std::string&)>;
  ScriptRunner(std::vector<Step> steps, InputSink& sink, Report report);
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

  std::vector<Step> steps_;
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
