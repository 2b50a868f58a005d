// The dialogs of the browser build, which has no dialog programs: the file
// dialogs are the page's own (the backend's), shown on the caller's thread
// while it handles its messages. Printers are chosen in the browser's print
// dialog (PrintPage), so a printer list is never asked for: it is cancelled
// with one line on the console.
// Depends on dialog.h and the backend interface.
#include <cstdio>

#include "platform/dialog/dialog.h"
#include "platform/user/backend.h"

namespace platform::dialog {

std::optional<std::string> AskFile(const FileRequest& request) {
  Backend& backend = ActiveBackend();
  if (!backend.capabilities().file_dialogs) {
    std::fprintf(stderr, "vek: the %s dialog is not available in the browser build; cancelled\n",
                 request.mode == FileMode::Open ? "open" : "save");
    return std::nullopt;
  }
  std::string path;
  if (backend.file_dialog(request, -1, &path) != Outcome::kChosen) return std::nullopt;
  return path;
}

std::optional<PrintChoice> AskPrinter(const std::vector<PrinterRow>&, const std::string&) {
  std::fprintf(stderr, "vek: the print dialog is not available in the browser build; cancelled\n");
  return std::nullopt;
}

}  // namespace platform::dialog
