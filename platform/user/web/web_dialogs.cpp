// The page's dialogs (web_dialogs.h). Each dialog has a number; the page
// calls vek_web_answer with it once the user has answered, and the waiting
// thread, which handles its messages meanwhile (ModalWait), takes the answer.
// A thread told to quit first closes the page's dialog and gives up.
// Depends on web_dialogs.h, the modal wait, the code page and emscripten.
#include "platform/user/web/web_dialogs.h"

#include <emscripten.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gdi/font/code_page.h"
#include "platform/kernel/no_destructor.h"
#include "platform/user/modal.h"

namespace platform::web {
namespace {

struct Waiting {
  bool answered = false;
  bool chosen = false;
  std::string text;
  ModalWaker waker;
};

// The dialogs the page may answer, by number. Touched by the waiting threads
// and by the page's thread.
struct Dialogs {
  std::mutex lock;
  int next = 1;
  std::map<int, Waiting*> open;
};
Dialogs& TheDialogs() {
  static NoDestructor<Dialogs> dialogs;  // an answer may come while exit() runs
  return *dialogs;
}

// Opens a dialog on the page (`show(number)` runs there) and waits for its
// answer: the text the page gave, or nothing when cancelled or abandoned.
std::optional<std::string> AskPage(const std::function<void(int)>& show) {
  Dialogs& d = TheDialogs();
  Waiting waiting;
  waiting.waker = CurrentModalWaker();
  int number;
  {
    std::lock_guard<std::mutex> hold(d.lock);
    number = d.next++;
    d.open[number] = &waiting;
  }
  show(number);
  const bool ended = ModalWait([&] {
    std::lock_guard<std::mutex> hold(d.lock);
    return waiting.answered;
  });
  {
    std::lock_guard<std::mutex> hold(d.lock);
    d.open.erase(number);
  }
  if (!ended) {
    MAIN_THREAD_EM_ASM({ Module.vekPage.dropDialog($0); }, number);
    return std::nullopt;
  }
  if (!waiting.chosen) return std::nullopt;
  return std::move(waiting.text);
}

// What the file input may offer: ".bmp,.png" from the filters' patterns;
// empty (every file) when a filter takes any name.
std::string AcceptList(const dialog::FileRequest& request) {
  std::string list;
  for (const dialog::FileFilter& filter : request.filters) {
    for (const std::string& pattern : filter.patterns) {
      if (pattern == "*" || pattern == "*.*") return "";
      if (pattern.rfind("*.", 0) != 0) continue;
      if (!list.empty()) list += ',';
      for (char c : pattern.substr(1)) list += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
  }
  return list;
}

}  // namespace

void PageMessageBox(const std::string& text, const std::string& caption) {
  AskPage([&](int number) {
    MAIN_THREAD_EM_ASM({ Module.vekPage.messageBox($0, UTF8ToString($1), UTF8ToString($2)); },
                       number, text.c_str(), caption.c_str());
  });
}

dialog::Outcome PageFileDialog(const dialog::FileRequest& request, std::string* path) {
  const std::string title = dialog::FileTitle(request);
  const std::string accept = AcceptList(request);
  const bool save = request.mode == dialog::FileMode::Save;
  std::optional<std::string> answer = AskPage([&](int number) {
    MAIN_THREAD_EM_ASM({ Module.vekPage.fileDialog($0, $1, UTF8ToString($2), UTF8ToString($3)); },
                       number, save ? 1 : 0, title.c_str(), accept.c_str());
  });
  if (!answer) return dialog::Outcome::kCancelled;
  if (save) {
    const std::string written = dialog::WrittenAs(request, *answer);
    MAIN_THREAD_EM_ASM({ Module.vekPage.downloadWhenWritten(UTF8ToString($0)); }, written.c_str());
  }
  *path = std::move(*answer);
  return dialog::Outcome::kChosen;
}

void PagePrint(const dialog::PrintedPage& page) {
  const PixelView& p = page.picture;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(p.empty() ? 0 : p.width) *
                                 (p.empty() ? 0 : p.height) * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; !p.empty() && y < p.height; ++y) {
    const std::uint32_t* row = p.row(y);
    for (int x = 0; x < p.width; ++x) {
      *out++ = static_cast<std::uint8_t>(row[x] >> 16);
      *out++ = static_cast<std::uint8_t>(row[x] >> 8);
      *out++ = static_cast<std::uint8_t>(row[x]);
      *out++ = 0xFF;
    }
  }
  const std::string title = TextToUtf8(page.title);
  // The page copies the pixels before this returns.
  MAIN_THREAD_EM_ASM(
      {
        Module.vekPage.print(UTF8ToString($0), $1, $2, $3, $4, $5, $6, $7, $8, $9);
      },
      title.c_str(), page.title_left, page.title_top, page.left, page.top, page.width,
      page.height, rgba.data(), p.empty() ? 0 : p.width, p.empty() ? 0 : p.height);
}

}  // namespace platform::web

// The page's answer to dialog `number`: chosen (1) with its text, or
// cancelled (0). Late answers of abandoned dialogs are dropped.
extern "C" EMSCRIPTEN_KEEPALIVE void vek_web_answer(int number, int chosen, const char* text) {
  using namespace platform::web;
  Dialogs& d = TheDialogs();
  std::lock_guard<std::mutex> hold(d.lock);
  auto found = d.open.find(number);
  if (found == d.open.end()) return;
  Waiting& w = *found->second;
  w.answered = true;
  w.chosen = chosen != 0;
  w.text = text != nullptr ? text : "";
  w.waker.wake();
}
