// The file and print dialogs: the desktop's own dialog program (zenity, else
// kdialog), else a small dialog of our own on X11; headless, answers come
// from script steps and the testing interface, and with none waiting the
// dialog is cancelled with one line on stderr. Depends on platform/user.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform::dialog {

struct FileFilter {
  std::string description;            // "Bitmap files (*.bmp)"
  std::vector<std::string> patterns;  // {"*.BMP"}: matched without regard to letter case
};

enum class FileMode { Open, Save };

struct FileRequest {
  FileMode mode = FileMode::Open;
  std::string title;  // UTF-8; empty: "Open" or "Save As"
  std::vector<FileFilter> filters;
  bool must_exist = false;         // open: the file must exist
  bool confirm_overwrite = false;  // save: ask before replacing a file
  // The file the caller will write for a chosen name, when it is not the
  // name itself (an extension added): the overwrite question is about that
  // file. Unset: the chosen name.
  std::function<std::string(const std::string&)> written_as;
};

// The file a save request will write for `chosen`.
inline std::string WrittenAs(const FileRequest& request, const std::string& chosen) {
  return request.written_as ? request.written_as(chosen) : chosen;
}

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

}  // namespace platform::dialog
