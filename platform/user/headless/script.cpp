// Scripted input: parsing the step language into input events, and playing
// them on a thread of their own. The meaning of each step is in script.h.
// Depends on the kernel's last error and files, the code page
// (platform/gdi/font/code_page.h), the dialog-answer queue
// (platform/user/dialog_answers.h) and the standard library.
#include "platform/user/headless/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/gdi/font/code_page.h"
#include "platform/kernel/file.h"
#include "platform/kernel/kernel.h"

namespace platform::headless {
namespace {

// Message numbers and button flags, as the window services number them.
constexpr unsigned kMouseMove = 0x0200, kLeftDown = 0x0201, kLeftUp = 0x0202, kLeftDouble = 0x0203,
                   kRightDown = 0x0204, kRightUp = 0x0205, kMiddleDown = 0x0207, kMiddleUp = 0x0208;
constexpr unsigned kLeftButton = 0x1, kRightButton = 0x2, kMiddleButton = 0x10;
constexpr int kLongestWaitMs = 24 * 3600 * 1000;
constexpr std::size_t kShownSource = 80;  // bytes of a step's text echoed in messages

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

std::string Lower(std::string_view view) {
  std::string s(view);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Whitespace is the same set everywhere in the parser (the one isspace and
// stream extraction use), so a step of form feeds is as empty as one of blanks.
constexpr const char* kBlanks = " \t\n\v\f\r";

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// The virtual key a character is typed with: letters and digits have their
// own, a few controls theirs; other characters arrive with key 0.
InputEvent KeyForCharacter(unsigned char c) {
  InputEvent e;
  e.ch = static_cast<std::int16_t>(c);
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
// Appends to `out`; false, with the reason as the last error, for a
// character the code page lacks.
bool ToCodePage(std::string_view text, std::string* out) {
  for (const char32_t cp : ReadText(text)) {
    const std::optional<unsigned char> byte = UnicodeToCp1252(cp);
    if (!byte) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
      SetLastErrorReason(ERROR_INVALID_DATA,
                         std::string("character ") + code +
                             " cannot be typed (only characters of Windows-1252 can)");
      return false;
    }
    out->push_back(static_cast<char>(*byte));
  }
  return true;
}

bool ParseInt(std::string_view word, int lo, int hi, int* value) {
  const char* end = word.data() + word.size();
  auto [p, ec] = std::from_chars(word.data(), end, *value);
  return ec == std::errc() && p == end && *value >= lo && *value <= hi;
}

// The first words of a step, at most four: enough to tell every step's
// form, and no copy of a long `type` step's words.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; words.size() < 4;) {
    const std::size_t begin = s.find_first_not_of(kBlanks, at);
    if (begin == std::string_view::npos) return words;
    const std::size_t end = std::min(s.find_first_of(kBlanks, begin), s.size());
    words.push_back(s.substr(begin, end - begin));
    at = end;
  }
  return words;
}

// Calls `piece(begin, end)` for each step of the script: the text between
// ';' and new lines, with escaped semicolons left in place for `type`, and
// without comments. Nothing is copied.
template <typename Piece>
void SplitSteps(std::string_view text, Piece piece) {
  std::size_t begin = 0;
  bool blank = true;  // the piece so far holds only blanks
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == ';') {
      piece(begin, i);
      begin = i + 1;
      blank = true;
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
      ++i;
      blank = false;
    } else if (c == '#' && blank) {
      i = std::min(text.find('\n', i), text.size());  // the comment ends with its line
      begin = i + 1;
    } else if (std::string_view(kBlanks).find(c) == std::string_view::npos) {
      blank = false;
    }
  }
  if (begin < text.size()) piece(begin, text.size());
}

// What parsing one step adds to the script, with the buttons held so far.
struct Builder {
  ParsedScript& script;
  Step& step;
  unsigned buttons = 0;
  std::string why;  // the reason a step is refused

  bool refuse(std::string reason) {
    why = std::move(reason);
    return false;
  }
  void add(const InputEvent& e) {
    script.events.push_back(e);
    ++step.count;
  }
};

// The escapes of `type` and of dialog answers: \n newline, \t tab, any
// other character after a backslash stands for itself.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char e = text[++i];
    out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
  }
  return out;
}

bool ParseType(std::string_view rest, Builder& b) {
  const std::size_t at = b.script.typed.size();
  if (!ToCodePage(Unescape(rest), &b.script.typed)) return b.refuse(LastErrorReason());
  if (b.script.typed.size() == at) return b.refuse("nothing to type");
  b.step.first = static_cast<std::uint32_t>(at);
  b.step.count = static_cast<std::uint32_t>(b.script.typed.size() - at);
  return true;
}

// The key a name stands for, as a key press.
std::optional<InputEvent> NamedKeyEvent(std::string_view word) {
  const std::string name = Lower(word);
  for (const NamedKey& k : kKeys) {
    if (name == k.name) {
      InputEvent e;
      e.vk = static_cast<std::int16_t>(k.vk);
      e.ch = static_cast<std::int16_t>(k.ch);
      return e;
    }
  }
  int f = 0;
  if (name.size() >= 2 && name[0] == 'f' && ParseInt(std::string_view(name).substr(1), 1, 12, &f)) {
    InputEvent e;
    e.vk = static_cast<std::int16_t>(0x70 + f - 1);
    return e;
  }
  std::string bytes;
  std::string_view raw = word;
  if (raw.size() == 2 && raw[0] == '\\') raw = raw.substr(1);
  if (ToCodePage(raw, &bytes) && bytes.size() == 1) {
    return KeyForCharacter(static_cast<unsigned char>(bytes[0]));
  }
  return std::nullopt;
}

bool ParseKey(const std::vector<std::string_view>& words, InputEvent::Kind kind, Builder& b) {
  if (words.size() != 2) return b.refuse("expected one key name, as in \"key Enter\"");
  std::optional<InputEvent> e = NamedKeyEvent(words[1]);
  if (!e) return b.refuse("unknown key \"" + std::string(words[1]) + "\"");
  e->kind = kind;
  b.add(*e);
  return true;
}

bool ParseMouse(const std::string& command, const std::vector<std::string_view>& words,
                Builder& b) {
  int x = 0, y = 0;
  if (words.size() != 3 || !ParseInt(words[1], -32768, 32767, &x) ||
      !ParseInt(words[2], -32768, 32767, &y)) {
    return b.refuse("expected two whole numbers, as in \"" + command + " 10 20\"");
  }
  auto add = [&](unsigned message) {
    InputEvent e;
    e.kind = InputEvent::kMouse;
    e.keys = static_cast<std::uint8_t>(b.buttons);
    e.message = static_cast<std::uint16_t>(message);
    e.x = static_cast<std::int16_t>(x);
    e.y = static_cast<std::int16_t>(y);
    b.add(e);
  };
  auto press = [&](unsigned message, unsigned button) {
    b.buttons |= button;
    add(message);
  };
  auto release = [&](unsigned message, unsigned button) {
    b.buttons &= ~button;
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
bool ParseDialogAnswer(const std::string& command, std::string_view text, Builder& b) {
  b.step.kind = StepKind::kDialog;
  const std::size_t blank = text.find_first_of(" \t");
  const std::string_view rest =
      blank == std::string_view::npos ? std::string_view() : Trim(text.substr(blank));
  DialogAnswer answer;
  if (command == "cancel") {
    if (!rest.empty()) return b.refuse("\"cancel\" takes nothing after it");
  } else {
    answer.text = Unescape(rest);
    if (answer.text.empty()) {
      return b.refuse(command == "answer"
                          ? "expected a file name, as in \"answer /tmp/picture.bmp\""
                          : "expected a printer, as in \"printer PDF\"");
    }
    answer.kind = command == "answer" ? DialogAnswer::kPath : DialogAnswer::kPrinter;
  }
  b.step.first = static_cast<std::uint32_t>(b.script.answers.size());
  b.script.answers.push_back(std::move(answer));
  return true;
}

bool ParseStep(std::string_view text, Builder& b) {
  const std::vector<std::string_view> words = Words(text);
  if (words.empty()) return b.refuse("empty step");
  Step& step = b.step;
  const std::string command = Lower(words[0]);
  if (command == "wait") {
    step.kind = StepKind::kWait;
    if (words.size() != 2 || !ParseInt(words[1], 0, kLongestWaitMs, &step.value)) {
      return b.refuse("expected milliseconds, as in \"wait 500\"");
    }
    return true;
  }
  if (command == "ready") {
    step.kind = StepKind::kReady;
    return words.size() == 1 || b.refuse("\"ready\" takes nothing after it");
  }
  if (command == "type") {
    step.kind = StepKind::kType;
    // The text starts after the one blank that ends the word "type", so
    // leading blanks can be typed too.
    const std::size_t blank = text.find_first_of(kBlanks);
    return ParseType(blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1),
                     b);
  }
  if (command == "key") {
    step.kind = StepKind::kKeys;
    return ParseKey(words, InputEvent::kKeyDown, b);
  }
  if ((command == "down" || command == "up") && words.size() == 2) {
    // A key held down (until its `up`), not the mouse button at a point.
    step.kind = StepKind::kKeys;
    return ParseKey(words, command == "down" ? InputEvent::kKeyHold : InputEvent::kKeyRelease, b);
  }
  if (command == "move" || command == "click" || command == "rclick" || command == "mclick" ||
      command == "dclick" || command == "down" || command == "up") {
    step.kind = StepKind::kMouse;
    return ParseMouse(command, words, b);
  }
  if (command == "close") {
    step.kind = StepKind::kClose;
    if (words.size() != 1) return b.refuse("\"close\" takes nothing after it");
    InputEvent e;
    e.kind = InputEvent::kClose;
    b.add(e);
    return true;
  }
  if (command == "menu") {
    step.kind = StepKind::kMenu;
    int id = 0;
    if (words.size() != 2 || !ParseInt(words[1], 1, 4, &id)) {
      return b.refuse("expected a window-menu entry from 1 to 4, as in \"menu 4\"");
    }
    InputEvent e;
    e.kind = InputEvent::kMenu;
    e.vk = static_cast<std::int16_t>(id);
    b.add(e);
    return true;
  }
  if (command == "window") {
    step.kind = StepKind::kWindow;
    if (words.size() != 2 || !ParseInt(words[1], 0, 1 << 30, &step.value)) {
      return b.refuse("expected a window number, as in \"window 0\"");
    }
    return true;
  }
  if (command == "answer" || command == "printer" || command == "cancel") {
    return ParseDialogAnswer(command, text, b);
  }
  return b.refuse("unknown step \"" + std::string(words[0]) + "\"");
}

// The whole of a file, read through the kernel's files (a folder or a
// device is refused); nothing, with the last error, when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text;
  bool ok = true;
  try {
    char buffer[65536];
    for (DWORD got = 0; (ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0;) {
      text.append(buffer, got);
    }
  } catch (const std::bad_alloc&) {
    SetLastErrorReason(ERROR_NOT_ENOUGH_MEMORY, "not enough memory for the script");
    ok = false;
  } catch (const std::length_error&) {
    SetLastErrorReason(ERROR_NOT_ENOUGH_MEMORY, "not enough memory for the script");
    ok = false;
  }
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return text;
}

}  // namespace

std::string_view ParsedScript::source(const Step& step) const {
  return std::string_view(text).substr(step.source_at, step.source_size);
}

InputEvent ParsedScript::event(const Step& step, std::uint32_t i) const {
  if (step.kind == StepKind::kType) {
    return KeyForCharacter(static_cast<unsigned char>(typed[step.first + i]));
  }
  return events[step.first + i];
}

std::string ParsedScript::describe(const Step& step) const {
  std::string_view shown = source(step);
  const bool cut = shown.size() > kShownSource;
  if (cut) {
    // Cut before a whole character: never in the middle of a UTF-8 sequence.
    std::size_t end = kShownSource;
    while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) --end;
    shown = shown.substr(0, end);
  }
  return "step " + std::to_string(step.number) + " \"" + std::string(shown) +
         (cut ? "...\"" : "\"");
}

std::optional<ParsedScript> ParseScript(std::string text) {
  if (text.size() > UINT32_MAX) {
    SetLastErrorReason(ERROR_NOT_ENOUGH_MEMORY, "the script is larger than 4 GB");
    return std::nullopt;
  }
  ParsedScript script;
  script.text = std::move(text);
  const std::string_view all = script.text;
  unsigned buttons = 0;  // held across steps, so moves while down carry it
  int number = 0;
  std::string failure;
  try {
    SplitSteps(all, [&](std::size_t begin, std::size_t end) {
      if (!failure.empty()) return;
      const std::string_view source = Trim(all.substr(begin, end - begin));
      if (source.empty()) return;
      Step step;
      step.number = ++number;
      step.source_at = static_cast<std::uint32_t>(source.data() - all.data());
      step.source_size = static_cast<std::uint32_t>(source.size());
      step.first = static_cast<std::uint32_t>(script.events.size());
      Builder b{script, step, buttons, {}};
      if (!ParseStep(source, b)) {
        failure = script.describe(step) + ": " + b.why;
        return;
      }
      buttons = b.buttons;
      script.steps.push_back(step);
    });
  } catch (const std::bad_alloc&) {
    SetLastErrorReason(ERROR_NOT_ENOUGH_MEMORY, "not enough memory for the script");
    return std::nullopt;
  }
  if (!failure.empty()) {
    SetLastErrorReason(ERROR_INVALID_DATA, failure);
    return std::nullopt;
  }
  script.steps.shrink_to_fit();
  script.events.shrink_to_fit();
  script.typed.shrink_to_fit();
  return script;
}

std::optional<std::string> LoadScriptText(const std::string& setting) {
  if (setting.empty() || setting[0] != '@') return setting;
  const std::string path = setting.substr(1);
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    SetLastErrorReason(GetLastError(),
                       "cannot read script file \"" + path + "\": " + LastErrorReason());
  }
  return text;
}

ScriptRunner::ScriptRunner(ParsedScript script, InputSink& sink, Report report)
    : script_(std::move(script)), sink_(sink), report_(std::move(report)) {
  // Dialogs opened before their answer step has played wait for it.
  unplayed_answers_ = static_cast<int>(script_.answers.size());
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

// Delivers a step's input; false (reported unless the sink gave no reason)
// ends the script.
bool ScriptRunner::play(int window, const Step& step) {
  SetLastError(ERROR_SUCCESS);
  bool ok = true;
  std::uint32_t delivered = 0;
  if (step.kind == StepKind::kReady) {
    ok = sink_.ready(window);
  } else {
    for (; ok && delivered < step.count; ++delivered) {
      if (delivered > 0 && !pause(0)) return false;
      ok = sink_.deliver(window, script_.event(step, delivered));
    }
    // The window closed after taking part of the step: the program answered it.
    if (!ok && delivered > 1) return false;
  }
  if (!ok && report_ && GetLastError() != ERROR_SUCCESS) {
    report_(script_.describe(step) + ": " + LastErrorReason());
  }
  return ok;
}

void ScriptRunner::run() {
  int window = -1;
  for (const Step& step : script_.steps) {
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
      GiveAnnouncedDialogAnswer(script_.answer(step));
      --unplayed_answers_;
      continue;
    }
    if (!play(window, step)) break;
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
