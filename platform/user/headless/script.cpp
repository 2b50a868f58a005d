// Scripted input: parsing the step language into input events, and playing
// them on a thread of their own. The meaning of each step is in script.h.
// Depends on the code page (platform/gdi/font/code_page.h), the dialog-answer
// queue (platform/user/dialog_answers.h) and the standard library.
#include "platform/user/headless/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/gdi/font/code_page.h"

namespace platform::headless {
namespace {

// Message numbers and button flags, as the window services number them.
constexpr unsigned kMouseMove = 0x0200, kLeftDown = 0x0201, kLeftUp = 0x0202, kLeftDouble = 0x0203,
                   kRightDown = 0x0204, kRightUp = 0x0205, kMiddleDown = 0x0207, kMiddleUp = 0x0208;
constexpr unsigned kLeftButton = 0x1, kRightButton = 0x2, kMiddleButton = 0x10;
constexpr int kLongestWaitMs = 24 * 3600 * 1000;

struct NamedKey {
  const char* name;
  int vk;
  int ch;
};
constexpr NamedKey kKeys[] = {
    {"enter", 0x0D, 13}, {"return", 0x0D, 13},   {"escape", 0x1B, 27},  {"esc", 0x1B, 27},
    {"tab", 0x09, 9},    {"backspace", 0x08, 8}, {"space", 0x20, ' '},  {"up", 0x26, -1},
    {"down", 0x28, -1},  {"left", 0x25, -1},     {"right", 0x27, -1},   {"home", 0x24, -1},
    {"end", 0x23, -1},   {"pageup", 0x21, -1},   {"pgup", 0x21, -1},    {"pagedown", 0x22, -1},
    {"pgdn", 0x22, -1},  {"insert", 0x2D, -1},   {"ins", 0x2D, -1},     {"delete", 0x2E, -1},
    {"del", 0x2E, -1},   {"shift", 0x10, -1},    {"ctrl", 0x11, -1},    {"control", 0x11, -1},
    {"alt", 0x12, -1},   {"capslock", 0x14, -1}, {"numlock", 0x90, -1}, {"pause", 0x13, -1},
    {"menu", 0x5D, -1},
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Whitespace is the same set everywhere in the parser (the one isspace and
// stream extraction use), so a step of form feeds is as empty as one of blanks.
constexpr const char* kBlanks = " \t\n\v\f\r";

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// The virtual key a character is typed with: letters and digits have their
// own, a few controls theirs; other characters arrive with key 0.
InputEvent KeyForCharacter(unsigned char c) {
  InputEvent e;
  e.ch = c;
  if (c >= 'a' && c <= 'z')
    e.vk = c - 'a' + 'A';
  else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    e.vk = c;
  else if (c == ' ')
    e.vk = 0x20;
  else if (c == '\n' || c == '\r')
    e.vk = 0x0D, e.ch = 13;
  else if (c == '\t')
    e.vk = 0x09;
  else if (c == '\b')
    e.vk = 0x08;
  else if (c == 27)
    e.vk = 0x1B;
  return e;
}

// Script text is read as the library reads all text (UTF-8 when it is
// valid UTF-8 with a multi-byte sequence, else Windows-1252, unless
// VEK_TEXT_ENCODING says), so a script file written in the code page itself
// works too; keys carry Windows-1252 codes (the euro sign is 0x80).
bool ToCodePage(const std::string& text, std::string* out, std::string* error) {
  out->clear();
  for (const char32_t cp : ReadText(text)) {
    const std::optional<unsigned char> byte = UnicodeToCp1252(cp);
    if (!byte) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
      *error = std::string("character ") + code +
               " cannot be typed (only characters of Windows-1252 can)";
      return false;
    }
    out->push_back(static_cast<char>(*byte));
  }
  return true;
}

bool ParseInt(const std::string& word, int lo, int hi, int* value) {
  const char* end = word.data() + word.size();
  auto [p, ec] = std::from_chars(word.data(), end, *value);
  return ec == std::errc() && p == end && *value >= lo && *value <= hi;
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Splits the script into steps at ';' and new lines, leaving escaped
// semicolons in place for `type` and dropping comments.
std::vector<std::string> SplitSteps(const std::string& text) {
  std::vector<std::string> steps;
  std::string current;
  bool comment = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      if (!comment) steps.push_back(current);
      current.clear();
      comment = false;
    } else if (comment) {
      continue;
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
      current += c;
      current += text[++i];
    } else if (c == ';') {
      steps.push_back(current);
      current.clear();
    } else if (c == '#' && Trim(current).empty()) {
      comment = true;
    } else {
      current += c;
    }
  }
  if (!comment) steps.push_back(current);
  return steps;
}

bool ParseType(const std::string& rest, Step* step, std::string* error) {
  std::string unescaped;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '\\' || i + 1 == rest.size()) {
      unescaped += rest[i];
      continue;
    }
    const char e = rest[++i];
    unescaped += e == 'n' ? '\n' : e == 't' ? '\t' : e;
  }
  std::string bytes;
  if (!ToCodePage(unescaped, &bytes, error)) return false;
  if (bytes.empty()) {
    *error = "nothing to type";
    return false;
  }
  for (char c : bytes) step->events.push_back(KeyForCharacter(static_cast<unsigned char>(c)));
  return true;
}

bool ParseKey(const std::vector<std::string>& words, Step* step, std::string* error) {
  if (words.size() != 2) {
    *error = "expected one key name, as in \"key Enter\"";
    return false;
  }
  const std::string name = Lower(words[1]);
  for (const NamedKey& k : kKeys) {
    if (name == k.name) {
      step->events.push_back({InputEvent::kKeyDown, k.vk, k.ch});
      return true;
    }
  }
  int f = 0;
  if (name.size() >= 2 && name[0] == 'f' && ParseInt(name.substr(1), 1, 12, &f)) {
    step->events.push_back({InputEvent::kKeyDown, 0x70 + f - 1, -1});
    return true;
  }
  std::string bytes;
  std::string ignored;
  std::string raw = words[1];
  if (raw.size() == 2 && raw[0] == '\\') raw = raw.substr(1);
  if (ToCodePage(raw, &bytes, &ignored) && bytes.size() == 1) {
    step->events.push_back(KeyForCharacter(static_cast<unsigned char>(bytes[0])));
    return true;
  }
  *error = "unknown key \"" + words[1] + "\"";
  return false;
}

bool ParseMouse(const std::string& command, const std::vector<std::string>& words,
                unsigned* buttons, Step* step, std::string* error) {
  int x = 0, y = 0;
  if (words.size() != 3 || !ParseInt(words[1], -32768, 32767, &x) ||
      !ParseInt(words[2], -32768, 32767, &y)) {
    *error = "expected two whole numbers, as in \"" + command + " 10 20\"";
    return false;
  }
  auto add = [&](unsigned message) {
    step->events.push_back({InputEvent::kMouse, 0, -1, message, x, y, *buttons});
  };
  auto press = [&](unsigned message, unsigned button) {
    *buttons |= button;
    add(message);
  };
  auto release = [&](unsigned message, unsigned button) {
    *buttons &= ~button;
    add(message);
  };
  add(kMouseMove);
  if (command == "click") {
    press(kLeftDown, kLeftButton), release(kLeftUp, kLeftButton);
  } else if (command == "rclick") {
    press(kRightDown, kRightButton), release(kRightUp, kRightButton);
  } else if (command == "mclick") {
    press(kMiddleDown, kMiddleButton), release(kMiddleUp, kMiddleButton);
  } else if (command == "dclick") {
    press(kLeftDown, kLeftButton), release(kLeftUp, kLeftButton);
    press(kLeftDouble, kLeftButton), release(kLeftUp, kLeftButton);
  } else if (command == "down") {
    press(kLeftDown, kLeftButton);
  } else if (command == "up") {
    release(kLeftUp, kLeftButton);
  }
  return true;
}

// Dialog answers: the file name or printer is the rest of the step, with
// the escapes of `type`; it is passed on as written (file names are bytes).
bool ParseDialogAnswer(const std::string& command, const std::string& text, Step* step,
                       std::string* error) {
  step->kind = StepKind::kDialog;
  const std::size_t blank = text.find_first_of(" \t");
  const std::string rest = blank == std::string::npos ? std::string() : Trim(text.substr(blank));
  if (command == "cancel") {
    step->answer.kind = DialogAnswer::kCancel;
    if (!rest.empty()) *error = "\"cancel\" takes nothing after it";
    return rest.empty();
  }
  std::string unescaped;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '\\' && i + 1 < rest.size()) {
      const char e = rest[++i];
      unescaped += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    } else {
      unescaped += rest[i];
    }
  }
  if (unescaped.empty()) {
    *error = command == "answer" ? "expected a file name, as in \"answer /tmp/picture.bmp\""
                                 : "expected a printer, as in \"printer PDF\"";
    return false;
  }
  step->answer.kind = command == "answer" ? DialogAnswer::kPath : DialogAnswer::kPrinter;
  step->answer.text = unescaped;
  return true;
}

bool ParseStep(const std::string& text, unsigned* buttons, Step* step, std::string* error) {
  const std::vector<std::string> words = Words(text);
  if (words.empty()) {
    *error = "empty step";
    return false;
  }
  const std::string command = Lower(words[0]);
  if (command == "wait") {
    step->kind = StepKind::kWait;
    if (words.size() != 2 || !ParseInt(words[1], 0, kLongestWaitMs, &step->value)) {
      *error = "expected milliseconds, as in \"wait 500\"";
      return false;
    }
    return true;
  }
  if (command == "type") {
    step->kind = StepKind::kKeys;
    // The text starts after the one blank that ends the word "type", so
    // leading blanks can be typed too.
    const std::size_t blank = text.find_first_of(kBlanks);
    return ParseType(blank == std::string::npos ? std::string() : text.substr(blank + 1), step,
                     error);
  }
  if (command == "key") {
    step->kind = StepKind::kKeys;
    return ParseKey(words, step, error);
  }
  if ((command == "down" || command == "up") && words.size() == 2) {
    // A key held down (until its `up`), not the mouse button at a point.
    step->kind = StepKind::kKeys;
    if (!ParseKey(words, step, error)) return false;
    for (InputEvent& e : step->events)
      e.kind = command == "down" ? InputEvent::kKeyHold : InputEvent::kKeyRelease;
    return true;
  }
  if (command == "move" || command == "click" || command == "rclick" || command == "mclick" ||
      command == "dclick" || command == "down" || command == "up") {
    step->kind = StepKind::kMouse;
    return ParseMouse(command, words, buttons, step, error);
  }
  if (command == "close") {
    step->kind = StepKind::kClose;
    if (words.size() != 1) {
      *error = "\"close\" takes nothing after it";
      return false;
    }
    step->events.push_back({InputEvent::kClose});
    return true;
  }
  if (command == "menu") {
    step->kind = StepKind::kMenu;
    InputEvent entry{InputEvent::kMenu};
    if (words.size() != 2 || !ParseInt(words[1], 1, 0xFFFF, &entry.vk)) {
      *error = "expected a window-menu command id, as in \"menu 4\"";
      return false;
    }
    step->events.push_back(entry);
    return true;
  }
  if (command == "window") {
    step->kind = StepKind::kWindow;
    if (words.size() != 2 || !ParseInt(words[1], 0, 1 << 30, &step->value)) {
      *error = "expected a window number, as in \"window 0\"";
      return false;
    }
    return true;
  }
  if (command == "answer" || command == "printer" || command == "cancel") {
    return ParseDialogAnswer(command, text, step, error);
  }
  *error = "unknown step \"" + words[0] + "\"";
  return false;
}

std::string Describe(const Step& step) {
  return "step " + std::to_string(step.number) + " \"" + step.source + "\"";
}

}  // namespace

ParsedScript ParseScript(const std::string& text) {
  ParsedScript script;
  unsigned buttons = 0;  // held across steps, so moves while down carry it
  int number = 0;
  for (const std::string& piece : SplitSteps(text)) {
    const std::string source = Trim(piece);
    if (source.empty()) continue;
    Step step;
    step.number = ++number;
    step.source = source;
    std::string why;
    if (!ParseStep(source, &buttons, &step, &why)) {
      script.steps.clear();
      script.error = Describe(step) + ": " + why;
      return script;
    }
    script.steps.push_back(std::move(step));
  }
  return script;
}

bool LoadScriptText(const std::string& setting, std::string* text, std::string* error) {
  if (setting.empty() || setting[0] != '@') {
    *text = setting;
    return true;
  }
  const std::string path = setting.substr(1);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read script file \"" + path + "\"";
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

ScriptRunner::ScriptRunner(std::vector<Step> steps, InputSink& sink, Report report)
    : steps_(std::move(steps)), sink_(sink), report_(std::move(report)) {
  // Dialogs opened before their answer step has played wait for it.
  unplayed_answers_ = static_cast<int>(std::count_if(
      steps_.begin(), steps_.end(), [](const Step& s) { return s.kind == StepKind::kDialog; }));
  AnnounceDialogAnswers(unplayed_answers_);
}

ScriptRunner::~ScriptRunner() {
  stop();
  WithdrawDialogAnswers(unplayed_answers_);  // never started: none was given
}

void ScriptRunner::start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void ScriptRunner::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void ScriptRunner::join_finished() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return finished_ || stopping_; });
}

bool ScriptRunner::pause(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void ScriptRunner::run() {
  int window = -1;
  for (const Step& step : steps_) {
    if (!pause(0)) break;
    if (step.kind == StepKind::kWait) {
      if (!pause(step.value)) break;
      continue;
    }
    if (step.kind == StepKind::kWindow) {
      window = step.value;
      continue;
    }
    if (step.kind == StepKind::kDialog) {
      GiveAnnouncedDialogAnswer(step.answer);
      --unplayed_answers_;
      continue;
    }
    std::string error;
    bool ok = true;
    for (const InputEvent& e : step.events) {
      if (!(ok = sink_.deliver(window, e, &error))) break;
    }
    if (!ok) {
      if (report_ && !error.empty()) report_(Describe(step) + ": " + error);
      break;
    }
  }
  // Dialogs waiting for answers this script will not give now are cancelled.
  WithdrawDialogAnswers(unplayed_answers_);
  unplayed_answers_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  wake_.notify_all();
}

}  // namespace platform::headless
