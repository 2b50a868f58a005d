// dialog_answers.cpp: the dialog service as the tests answer it, in place
// of the library's own (this definition wins at link time). Depends on the
// dialog service's interface.
#include "tests/print/dialog_answers.h"

#include <mutex>
#include <utility>

namespace printtest {
namespace {
std::mutex lock;
std::optional<std::string> file_answer;
int files_shown = 0;
std::optional<platform::dialog::PrintChoice> print_answer;
PrintDialogSeen print_seen;
}  // namespace

void AnswerFileDialog(std::optional<std::string> path) {
  std::lock_guard<std::mutex> hold(lock);
  file_answer = std::move(path);
}
int FileDialogsShown() {
  std::lock_guard<std::mutex> hold(lock);
  return files_shown;
}
void AnswerPrintDialog(std::optional<platform::dialog::PrintChoice> choice) {
  std::lock_guard<std::mutex> hold(lock);
  print_answer = std::move(choice);
}
PrintDialogSeen PrintDialogs() {
  std::lock_guard<std::mutex> hold(lock);
  return print_seen;
}

}  // namespace printtest

namespace platform::dialog {

std::optional<std::string> AskFile(const FileRequest&) {
  std::lock_guard<std::mutex> hold(printtest::lock);
  ++printtest::files_shown;
  return std::exchange(printtest::file_answer, std::nullopt);
}

std::optional<PrintChoice> AskPrinter(const std::vector<std::string>& printers,
                                      const std::string& preselected) {
  std::lock_guard<std::mutex> hold(printtest::lock);
  ++printtest::print_seen.shown;
  printtest::print_seen.printers = printers;
  printtest::print_seen.preselected = preselected;
  return std::exchange(printtest::print_answer, std::nullopt);
}

}  // namespace platform::dialog
