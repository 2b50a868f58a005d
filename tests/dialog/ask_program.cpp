// A program for the scripted-dialog tests: opens a window (the script's
// clock starts with it), then asks the dialogs its arguments name, in
// order, and prints each answer on a line of its own.
//   open | save        a file dialog: "file PATH" or "cancelled"
//   print P1,P2,...    the print dialog over those printers (may be empty):
//                      "printer NAME", "pdf PATH" or "cancelled"
#include <cstdio>
#include <cstring>
#include <sstream>

#include "graphics/winvek.h"
#include "platform/dialog/dialog.h"

using namespace platform::dialog;

int main(int argc, char** argv) {
  if (initwindow(40, 30, "asker") < 0) return 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "print") == 0 && i + 1 < argc) {
      std::vector<PrinterRow> printers;
      std::istringstream list(argv[++i]);
      for (std::string p; std::getline(list, p, ',');) {
        if (!p.empty()) printers.push_back({p, "idle"});
      }
      const auto choice = AskPrinter(printers, printers.empty() ? "" : printers[0].name);
      if (!choice) {
        std::printf("cancelled\n");
      } else if (choice->printer.empty()) {
        std::printf("pdf %s\n", choice->pdf_path.c_str());
      } else {
        std::printf("printer %s\n", choice->printer.c_str());
      }
    } else {
      FileRequest r;
      r.mode = std::strcmp(argv[i], "save") == 0 ? FileMode::Save : FileMode::Open;
      const auto path = AskFile(r);
      std::printf(path ? "file %s\n" : "cancelled\n", path ? path->c_str() : "");
    }
    std::fflush(stdout);
  }
  closegraph();
  return 0;
}
