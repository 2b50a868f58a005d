// The page's own dialogs, which the program waits for: message boxes, the
// file picker and the save dialog (whose file the page downloads once it is
// written), and the browser's print dialog with the page laid out. The page
// answers on its own thread; the caller handles its messages meanwhile.
// Depends on platform/user (dialog_request.h) and emscripten.
#pragma once

#include <string>

#include "platform/user/dialog_request.h"

namespace platform::web {

// A message box on the page; returns once its OK button is pressed.
void PageMessageBox(const std::string& text, const std::string& caption);  // UTF-8
// Open: the chosen file, copied into the program's file system. Save: a
// name in the working folder; the file written for it is downloaded.
dialog::Outcome PageFileDialog(const dialog::FileRequest& request, std::string* path);
// Lays the page out for printing and opens the browser's print dialog.
void PagePrint(const dialog::PrintedPage& page);

}  // namespace platform::web
