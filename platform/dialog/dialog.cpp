// The dialog service: which way a dialog is asked (a desktop program, the
// backend's own dialog, or a scripted answer without either), chosen from
// what the backend offers, and the modal wait that keeps the caller's
// windows painting while it is open.
// Depends on the window services (backend, modal wait, scripted answers),
// the build's choices and the other files of this folder.
#include <sys/eventfd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/build_config.h"
#include "platform/dialog/dialog_internal.h"
#include "platform/user/backend.h"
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

// "Save as PDF..." writes a name without the extension with it.
std::string PdfName(const std::string& chosen) {
  const std::size_t n = chosen.size();
  const bool has = n >= 4 && strcasecmp(chosen.c_str() + n - 4, ".pdf") == 0;
  return has ? chosen : chosen + ".pdf";
}

FileRequest PdfRequest() {
  FileRequest r;
  r.mode = FileMode::Save;
  r.title = "Save as PDF";
  r.filters = {{"PDF files (*.pdf)", {"*.pdf"}}};
  r.confirm_overwrite = true;
  r.written_as = PdfName;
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

std::optional<PrintChoice> AnswerPrinter(const std::vector<PrinterRow>& printers) {
  std::optional<DialogAnswer> a = NextAnswer("print");
  if (!a || a->kind == DialogAnswer::kCancel) return std::nullopt;
  if (a->kind == DialogAnswer::kPath) return PrintChoice{"", PdfName(a->text)};
  if (a->text == kSaveAsPdf) {
    std::optional<std::string> path = AnswerFile(PdfRequest());
    if (!path) return std::nullopt;
    return PrintChoice{"", PdfName(*path)};
  }
  const auto named = [&](const PrinterRow& row) { return row.name == a->text; };
  if (std::find_if(printers.begin(), printers.end(), named) == printers.end()) {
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

// Asks through the first way that works: zenity, kdialog (where the
// backend lets their windows show and the build runs them), the backend's
// own dialog. kNoDisplay when there is none of these: the caller then
// takes a scripted answer.
template <typename ArgsOf, typename Own>
Outcome AskOnDesktop(bool own_dialog, ArgsOf args_of, Own own, std::string* answer) {
  if (VEK_HAVE_DIALOG_PROGRAMS && ActiveBackend().capabilities().dialog_programs) {
    for (const Program& program : kPrograms) {
      const std::string path = FindProgram(program.name);
      if (path.empty()) continue;
      const Outcome outcome = RunDialogProgram(program, path, args_of(program), answer);
      if (outcome != Outcome::kFailed) return outcome;
    }
  }
  if (!own_dialog) return Outcome::kNoDisplay;
  Outcome outcome = Outcome::kFailed;
  if (!RunBesideMessages([&](int cancel_fd) { outcome = own(cancel_fd); })) {
    return Outcome::kCancelled;
  }
  return outcome;
}

// A dialog program asks before replacing the file as typed; when the
// caller writes another name (an extension added), that file is the one
// to ask about. Yes when it may be replaced.
bool MayReplace(const Program& program, const std::string& path, const FileRequest& request,
                const std::string& chosen) {
  if (!request.confirm_overwrite || request.mode != FileMode::Save) return true;
  const std::string written = WrittenAs(request, chosen);
  struct stat st {};
  if (written == chosen || ::stat(written.c_str(), &st) != 0) return true;
  std::string shown = written.substr(written.rfind('/') + 1);
  const std::string question = "A file named \"" + shown + "\" already exists. Replace it?";
  const std::vector<std::string> args =
      program.outcome == ZenityOutcome ? ZenityQuestionArgs(FileTitle(request), question)
                                       : KdialogQuestionArgs(FileTitle(request), question);
  ProgramRun run;
  if (!RunBesideMessages([&](int cancel_fd) { run = RunProgram(path, args, cancel_fd); })) {
    return false;
  }
  return run.exec_error == 0 && !run.abandoned && run.status == 0;
}

// The file dialog on a desktop. Our own dialog asks about the written
// file itself; after a program's answer the question is asked here, and a
// "No" shows the file dialog again.
Outcome DesktopFile(const FileRequest& request, std::string* path) {
  for (;;) {
    const Program* answered = nullptr;
    std::string program_path;
    auto args_of = [&](const Program& p) {
      answered = &p;
      program_path = FindProgram(p.name);
      return p.outcome == ZenityOutcome ? ZenityFileArgs(request)
                                        : KdialogFileArgs(request, WorkingFolder());
    };
    auto own = [&](int cancel_fd) {
      answered = nullptr;
      return ActiveBackend().file_dialog(request, cancel_fd, path);
    };
    const bool own_dialog = ActiveBackend().capabilities().file_dialogs;
    const Outcome outcome = AskOnDesktop(own_dialog, args_of, own, path);
    if (outcome != Outcome::kChosen || answered == nullptr ||
        MayReplace(*answered, program_path, request, *path)) {
      return outcome;
    }
  }
}

Outcome DesktopList(const std::vector<PrinterRow>& rows, int preselected, int* chosen) {
  const std::string title = "Print";
  auto args_of = [&](const Program& p) {
    return p.outcome == ZenityOutcome ? ZenityListArgs(title, kPrintPrompt, rows, preselected)
                                      : KdialogListArgs(title, kPrintPrompt, rows, preselected);
  };
  std::string answer;
  bool own_ran = false;
  std::vector<std::string> labels;
  for (const PrinterRow& row : rows) labels.push_back(RowLabel(row));
  auto own = [&](int cancel_fd) {
    own_ran = true;
    return ActiveBackend().list_dialog(title, kPrintPrompt, labels, preselected, cancel_fd, chosen);
  };
  const bool own_dialog = ActiveBackend().capabilities().list_dialogs;
  Outcome outcome = AskOnDesktop(own_dialog, args_of, own, &answer);
  if (outcome != Outcome::kChosen || own_ran) return outcome;
  // The programs print the row's index.
  char* end = nullptr;
  const long index = std::strtol(answer.c_str(), &end, 10);
  if (answer.empty() || *end != '\0' || index < 0 || index >= static_cast<long>(rows.size())) {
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
  return AnswerFile(request);
}

std::optional<PrintChoice> AskPrinter(const std::vector<PrinterRow>& printers,
                                      const std::string& preselected) {
  std::vector<PrinterRow> rows = printers;
  rows.push_back({kSaveAsPdf, ""});
  const auto it = std::find_if(printers.begin(), printers.end(),
                               [&](const PrinterRow& row) { return row.name == preselected; });
  const int selected = it != printers.end() ? static_cast<int>(it - printers.begin()) : 0;
  int chosen = -1;
  switch (DesktopList(rows, selected, &chosen)) {
    case Outcome::kChosen: {
      if (chosen < static_cast<int>(printers.size())) {
        return PrintChoice{printers[chosen].name, ""};
      }
      std::optional<std::string> path = AskFile(PdfRequest());
      if (!path) return std::nullopt;
      return PrintChoice{"", PdfName(*path)};
    }
    case Outcome::kCancelled:
      return std::nullopt;
    case Outcome::kFailed:
      Say("no print dialog could be shown; it is cancelled");
      return std::nullopt;
    case Outcome::kNoDisplay:
      break;  // as without a screen
  }
  return AnswerPrinter(printers);
}

}  // namespace platform::dialog
