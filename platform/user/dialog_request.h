// What a file dialog is asked, the page a print dialog is handed, how any
// dialog ended: shared by the dialog service and the backends' own dialogs.
// Depends on platform/pixel_view.h and the standard library.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/pixel_view.h"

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

// A printed page as a print dialog that lays it out itself (the page's)
// gets it: positions and sizes in inches from the sheet's top-left corner.
struct PrintedPage {
  std::string title;  // as given (Windows-1252); empty: no title line
  double title_left = 0, title_top = 0;
  double left = 0, top = 0, width = 0, height = 0;  // the picture
  PixelView picture;
};

enum class Outcome {
  kChosen,     // the user chose; the answer is set
  kCancelled,  // the user cancelled (or the wait was abandoned)
  kNoDisplay,  // no dialog could be shown: no screen answers
  kFailed,     // this way of asking failed; another may work
};

}  // namespace platform::dialog
