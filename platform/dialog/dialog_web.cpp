// The dialogs of the browser build, which has no dialog programs: until the
// page offers its own file picker, a file or print dialog is cancelled with
// one line on the console, as on a desktop without a screen.
// Depends on dialog.h.
#include <cstdio>

#include "platform/dialog/dialog.h"

namespace platform::dialog {

std::optional<std::string> AskFile(const FileRequest& request) {
  std::fprintf(stderr, "vek: the %s dialog is not available in the browser build; cancelled\n",
               request.mode == FileMode::Open ? "open" : "save");
  return std::nullopt;
}

std::optional<PrintChoice> AskPrinter(const std::vector<PrinterRow>&, const std::string&) {
  std::fprintf(stderr, "vek: the print dialog is not available in the browser build; cancelled\n");
  return std::nullopt;
}

}  // namespace platform::dialog
