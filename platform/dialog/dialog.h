// The file and print dialogs: the desktop's own dialog program (zenity, else
// kdialog) where the backend allows them, else the backend's own dialog;
// without either, answers come from script steps and the testing interface,
// and with none waiting the dialog is cancelled with one line on stderr.
// The request (FileRequest, FileFilter) is platform/user/dialog_request.h.
// Depends on platform/user.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/user/dialog_request.h"

namespace platform::dialog {

// Asks the user for a file. The chosen path (as the file system spells it,
// absolute from a desktop dialog; no extension is added), or nothing when
// cancelled or when no dialog can be shown. Modal for the calling thread;
// when called on a window thread, that thread's windows keep painting
// meanwhile. Without a screen the answer is the next scripted one (see
// platform/user/dialog_answers.h); with none waiting or coming, the dialog
// is cancelled with one line on stderr.
std::optional<std::string> AskFile(const FileRequest& request);

// The print dialog: the printers offered (names, each with its state in
// words), the one preselected, and always one more entry, "Save as PDF...",
// which asks for a file name with a save dialog (".pdf" is added to a name
// without it). With no printers it still offers "Save as PDF...".
inline constexpr const char* kSaveAsPdf = "Save as PDF...";
struct PrinterRow {
  std::string name;
  std::string state;  // "idle", "printing", "stopped: paper jam" ...; may be empty
};
struct PrintChoice {
  std::string printer;   // the chosen destination, empty when saving as PDF
  std::string pdf_path;  // the file to write when "Save as PDF..." was chosen
};
std::optional<PrintChoice> AskPrinter(const std::vector<PrinterRow>& printers,
                                      const std::string& preselected);

// The print dialog of a backend that lays the page out itself (the
// browser's): whether there is one, and the page handed over to it, to be
// printed or not there.
bool HasPagePrinting();
void PrintPage(const PrintedPage& page);

}  // namespace platform::dialog
