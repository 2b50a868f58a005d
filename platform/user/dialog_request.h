// What a file dialog is asked and how any dialog ended: shared by the dialog
// service (platform/dialog) and the backends that show dialogs of their own.
// Depends on the standard library only.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// The title a file dialog shows: the request's, else "Open" or "Save As".
inline std::string FileTitle(const FileRequest& request) {
  if (!request.title.empty()) return request.title;
  return request.mode == FileMode::Save ? "Save As" : "Open";
}

enum class Outcome {
  kChosen,     // the user chose; the answer is set
  kCancelled,  // the user cancelled (or the wait was abandoned)
  kNoDisplay,  // no dialog could be shown: no screen answers
  kFailed,     // this way of asking failed; another may work
};

}  // namespace platform::dialog
