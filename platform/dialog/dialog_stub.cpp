// Placeholder until the dialog service lands: every dialog is cancelled.
#include "platform/dialog/dialog.h"

namespace platform::dialog {

std::optional<std::string> AskFile(const FileRequest&) { return std::nullopt; }
std::optional<PrintChoice> AskPrinter(const std::vector<std::string>&, const std::string&) {
  return std::nullopt;
}

}  // namespace platform::dialog
