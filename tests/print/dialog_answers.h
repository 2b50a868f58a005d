// dialog_answers.h: the answers the tests give the file and print dialogs,
// and what the print dialog was offered. Depends on the dialog service.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"

namespace printtest {

// The answer to the next file dialog (nothing: cancel), and how many file
// dialogs were shown.
void AnswerFileDialog(std::optional<std::string> path);
int FileDialogsShown();

// The answer to the next print dialog (nothing: cancel).
void AnswerPrintDialog(std::optional<platform::dialog::PrintChoice> choice);
// What the last print dialog offered and preselected, and how many were shown.
struct PrintDialogSeen {
  int shown = 0;
  std::vector<std::string> printers;
  std::string preselected;
};
PrintDialogSeen PrintDialogs();

}  // namespace printtest
