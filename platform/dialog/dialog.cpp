// The dialog service: which way a dialog is asked (a desktop program, our
// own X11 dialog, or a scripted answer without a screen), and the modal
// wait that keeps the caller's windows painting while it is open.
// Depends on the window services (backend query, modal wait, scripted
// answers) and the other files of this folder.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/dialog/dialog_internal.h"
#include "platform/user/dialog_answers.h"
#include "platform/user/modal.h"

namespace platform::dialog {
namespace {

constexpr const char* kPrintPrompt = "Choose a printer:";

void Say(const std::string& line) {
  std::fprintf(stderr, "vek: %s\n", line.c_str());
  std::fflush(stderr);
}

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

FileRequest PdfRequest() {
  FileRequest r;
  r.mode = FileMode::Save;
  r.title = "Save as PDF";
  r.filters = {{"PDF files (*.pdf)", {"*.pdf"}}};
  r.confirm_overwrite = true;
  return r;
}

// ---- Without a screen ----------------------------------------------------------

// The next scripted answer. When none is queued but a running script will
// still give one, waits for it with the caller's messages handled; with none
// to come, the dialog is cancelled and says so.
std::optional<DialogAnswer> NextAnswer(const std::string& dialog) {
  DialogAnswer answer;
  AnswerState state = TakeDialogAnswer(&answer);
  if (state == AnswerState::kComing) {
    const ModalWaker waker = CurrentModalWaker();
    AnswerWatch watch([waker] { waker.wake(); });
    const bool ended = ModalWait([&] {
      state = TakeDialogAnswer(&answer);
      return state != AnswerState::kComing;
    });
    if (!ended) return std::nullopt;
  }
  if (state == AnswerState::kTaken) return answer;
  Say("no answer is waiting for the " + dialog + " dialog (no screen); it is cancelled");
  return std::nullopt;
}

std::optional<std::string> AnswerFile(const FileRequest& request) {
  const std::string name = Quoted(FileTitle(request));
  std::optional<DialogAnswer> a = NextAnswer(name);
  if (!a || a->kind == DialogAnswer::kCancel) return std::nullopt;
  if (a->kind == DialogAnswer::kPrinter) {
    Say("the " + name + " dialog asks for a file, not a printer (" + Quoted(a->text) +
        "); it is cancelled");
    return std::nullopt;
  }
  return a->text;
}

std::optional<PrintChoice> AnswerPrinter(const std::vector<std::string>& printers) {
  std::optional<DialogAnswer> a = NextAnswer("print");
  if (!a || a->kind == DialogAnswer::kCancel) return std::nullopt;
  if (a->kind == DialogAnswer::kPath) return PrintChoice{"", a->text};
  if (a->text == kSaveAsPdf) {
    std::optional<std::string> path = AnswerFile(PdfRequest());
    if (!path) return std::nullopt;
    return PrintChoice{"", *path};
  }
  if (std::find(printers.begin(), printers.end(), a->text) == printers.end()) {
    Say("the print dialog offers no printer " + Quoted(a->text) + "; it is cancelled");
    return std::nullopt;
  }
  return PrintChoice{a->text, ""};
}

// ---- On a desktop --------------------------------------------------------------------

struct Program {
  const char* name;
  Outcome (*outcome)(const ProgramRun&, std::string*);
};
constexpr Program kPrograms[] = {{"zenity", ZenityOutcome}, {"kdialog", KdialogOutcome}};

std::string WorkingFolder() {
  std::string folder(4096, '\0');
  if (::getcwd(folder.data(), folder.size()) == nullptr) return "/";
  folder.resize(std::strlen(folder.c_str()));
  return folder == "/" ? folder : folder + "/";
}

// Runs one dialog program beside the caller's messages.
Outcome RunDialogProgram(const Program& program, const std::string& path,
                         const std::vector<std::string>& args, std::string* answer) {
  ProgramRun run;
  if (!RunBesideMessages([&](int cancel_fd) { run = RunProgram(path, args, cancel_fd); })) {
    return Outcome::kCancelled;
  }
  const Outcome outcome = program.outcome(run, answer);
  if (outcome == Outcome::kFailed) {
    std::string why = run.exec_error != 0 ? std::strerror(run.exec_error)
                                          : "exit status " + std::to_string(run.status);
    const std::string first_line = run.err.substr(0, run.err.find('\n'));
    if (run.exec_error == 0 && !first_line.empty()) why += ": " + first_line;
    Say(std::string(program.name) + " could not show the dialog (" + why + ")");
  }
  return outcome;
}

// Asks through the first way that works: zenity, kdialog, our own dialog.
template <typename ArgsOf, typename Own>
Outcome AskOnDesktop(ArgsOf args_of, Own own, std::string* answer) {
  for (const Program& program : kPrograms) {
    const std::string path = FindProgram(program.name);
    if (path.empty()) continue;
    const Outcome outcome = RunDialogProgram(program, path, args_of(program), answer);
    if (outcome != Outcome::kFailed) return outcome;
  }
  Outcome outcome = Outcome::kFailed;
  if (!RunBesideMessages([&](int cancel_fd) { outcome = own(cancel_fd); })) {
    return Outcome::kCancelled;
  }
  return outcome;
}

Outcome DesktopFile(const FileRequest& request, std::string* path) {
  auto args_of = [&](const Program& p) {
    return p.outcome == ZenityOutcome ? ZenityFileArgs(request)
                                      : KdialogFileArgs(request, WorkingFolder());
  };
  auto own = [&](int cancel_fd) { return OwnFileDialog(request, cancel_fd, path); };
  return AskOnDesktop(args_of, own, path);
}

Outcome DesktopList(const std::vector<std::string>& items, int preselected, int* chosen) {
  const std::string title = "Print";
  auto args_of = [&](const Program& p) {
    return p.outcome == ZenityOutcome ? ZenityListArgs(title, kPrintPrompt, items, preselected)
                                      : KdialogListArgs(title, kPrintPrompt, items, preselected);
  };
  std::string answer;
  bool own_ran = false;
  auto own = [&](int cancel_fd) {
    own_ran = true;
    return OwnListDialog(title, kPrintPrompt, items, preselected, cancel_fd, chosen);
  };
  Outcome outcome = AskOnDesktop(args_of, own, &answer);
  if (outcome != Outcome::kChosen || own_ran) return outcome;
  // The programs print the row's index.
  char* end = nullptr;
  const long index = std::strtol(answer.c_str(), &end, 10);
  if (answer.empty() || *end != '\0' || index < 0 || index >= static_cast<long>(items.size())) {
    Say("the print dialog answered " + Quoted(answer) + ", which is no entry; it is cancelled");
    return Outcome::kCancelled;
  }
  *chosen = static_cast<int>(index);
  return outcome;
}

}  // namespace

bool RunBesideMessages(const std::function<void(int cancel_fd)>& job) {
  const int cancel_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (cancel_fd < 0) {
    job(-1);  // no way to abandon it; still asks
    return true;
  }
  std::atomic<bool> done{false};
  const ModalWaker waker = CurrentModalWaker();
  std::thread worker([&] {
    job(cancel_fd);
    done.store(true);
    waker.wake();
  });
  const bool ended = ModalWait([&] { return done.load(); });
  if (!ended) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(cancel_fd, &one, sizeof one);
  }
  worker.join();
  ::close(cancel_fd);
  return ended;
}

std::optional<std::string> AskFile(const FileRequest& request) {
  if (!HeadlessBackendInUse()) {
    std::string path;
    switch (DesktopFile(request, &path)) {
      case Outcome::kChosen:
        return path;
      case Outcome::kCancelled:
        return std::nullopt;
      case Outcome::kFailed:
        Say("no file dialog could be shown; it is cancelled");
        return std::nullopt;
      case Outcome::kNoDisplay:
        break;  // as without a screen
    }
  }
  return AnswerFile(request);
}

std::optional<PrintChoice> AskPrinter(const std::vector<std::string>& printers,
                                      const std::string& preselected) {
  if (!HeadlessBackendInUse()) {
    std::vector<std::string> items = printers;
    items.emplace_back(kSaveAsPdf);
    const auto it = std::find(printers.begin(), printers.end(), preselected);
    const int selected = it != printers.end() ? static_cast<int>(it - printers.begin()) : 0;
    int chosen = -1;
    switch (DesktopList(items, selected, &chosen)) {
      case Outcome::kChosen: {
        if (chosen < static_cast<int>(printers.size())) return PrintChoice{printers[chosen], ""};
        std::optional<std::string> path = AskFile(PdfRequest());
        if (!path) return std::nullopt;
        return PrintChoice{"", *path};
      }
      case Outcome::kCancelled:
        return std::nullopt;
      case Outcome::kFailed:
        Say("no print dialog could be shown; it is cancelled");
        return std::nullopt;
      case Outcome::kNoDisplay:
        break;
    }
  }
  return AnswerPrinter(printers);
}

}  // namespace platform::dialog
