// Printing a block of a page on one sheet: the process-wide printer choice
// and the print dialog, the title line, the picture scaled to a width in
// inches with its height in proportion, one document "Windows VEK" a call.
// The document is made while the page is locked and spooled after. A build
// without a print service hands the same layout to the backend's own print
// dialog (the browser's), or says in the error box that it cannot print.
// Depends on the hub, page_output.h, the dialog service and platform/print.
#include <string>

#include "graphics/page_output.h"
#include "platform/build_config.h"

#if VEK_HAVE_PRINT
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/kernel/no_destructor.h"
#include "platform/print/print.h"
#endif

using namespace platform;

namespace vek {
namespace {

// Where the title line and the picture go on the sheet, in inches from its
// corner: the title line at the corner given, the picture a quarter inch
// below it (at the corner when there is no title), at the width given and
// its height in proportion.
struct SheetLayout {
  double title_left, title_top;
  double left, top, width, height;
};
SheetLayout LayOutSheet(bool titled, double widthInches, double leftInches, double topInches,
                        const Block& block) {
  const double top = titled ? topInches + 0.25 : topInches;
  return {leftInches, topInches, leftInches, top, widthInches,
          widthInches * block.height / block.width};
}

// The title line: the one given, else the window's title.
std::string TitleLine(const WindowData& w, const char* title) {
  return title != nullptr ? std::string(title) : w.title;
}

}  // namespace

#if VEK_HAVE_PRINT
namespace {

// The printer chosen last, kept for the whole process so that the dialog
// opens with it. Empty `printer` after a choice: "Save as PDF...".
struct PrinterChoice {
  std::mutex lock;
  bool chosen = false;
  std::string printer;
};
PrinterChoice& pd_Printer() {
  static NoDestructor<PrinterChoice> choice;  // outlives window threads at exit
  return *choice;
}

// The printer for this call, or nothing when the dialog was cancelled. The
// first call takes the default printer silently and then shows the dialog
// with it preselected.
std::optional<print::Target> ChoosePrinter() {
  PrinterChoice& pd = pd_Printer();
  std::string preset;
  {
    std::lock_guard<std::mutex> hold(pd.lock);
    if (!pd.chosen) {
      // With no printer at all the dialog still offers "Save as PDF...".
      pd.printer = print::DefaultPrinter().value_or("");
      pd.chosen = true;
    }
    preset = pd.printer;
  }
  std::vector<dialog::PrinterRow> rows;
  for (const print::PrinterStatus& p : print::EnumPrinters()) {
    rows.push_back({p.name, print::StateInWords(p)});
  }
  std::optional<dialog::PrintChoice> answer = dialog::AskPrinter(rows, preset);
  if (!answer) return std::nullopt;
  {
    std::lock_guard<std::mutex> hold(pd.lock);
    pd.printer = answer->printer;
  }
  return print::Target{answer->printer, answer->pdf_path};
}

// Device positions are truncated toward zero as integer conversions do;
// figures beyond the int range are held at its ends (and NaN gives 0)
// rather than left to undefined conversions.
int Truncate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(value);
}

// Step by step as a printed page is made: the record and its lock, the
// block, the printer's resolution, the document with the title line and
// the picture; then the document is spooled, once the page is free.
void PrintBlock(HWND hwnd, const print::Target& target, const char* title, double widthInches,
                double leftInches, double topInches, int left, int top, int right, int bottom,
                bool active) {
  std::unique_ptr<print::PrinterDC> printer = print::PrinterDC::Create(target);
  if (!printer) {
    ShowErrorBox(LastErrorReason().c_str());
    return;
  }
  bool made = false;
  WithWindowPages(hwnd, [&](WindowData& w, PageLock&) {
    const Block block = ClampBlock(w, left, top, right, bottom);
    BlockCopy copy(SourcePage(w, active), block);
    const int dpiX = printer->GetDeviceCaps(print::LOGPIXELSX);
    const int dpiY = printer->GetDeviceCaps(print::LOGPIXELSY);
    if (printer->StartDoc("Windows VEK") == -1) return;
    printer->StartPage();
    const std::string line = TitleLine(w, title);
    const SheetLayout at = LayOutSheet(!line.empty(), widthInches, leftInches, topInches, block);
    if (!line.empty()) {
      printer->TextOutA(Truncate(dpiX * at.title_left), Truncate(dpiY * at.title_top), line);
    }
    if (printer->GetDeviceCaps(print::RASTERCAPS) & print::RC_BITBLT) {
      const double scale = at.width * dpiX / block.width;
      printer->StretchBlt(Truncate(at.left * dpiX), Truncate(at.top * dpiY),
                          Truncate(block.width * scale),
                          Truncate(scale * dpiY / dpiX * block.height), copy.dc(), 0, 0,
                          block.width, block.height);
    }
    printer->EndPage();
    made = printer->EndDoc() > 0;
  });
  // Delivered once the page is free: the print server may take its time.
  if (!made) return;
  if (!printer->Spool()) {
    ShowErrorBox(LastErrorReason().c_str());
  } else if (const std::optional<std::string> held = printer->HeldNotice()) {
    // A stopped queue takes the job and keeps it: the user would wait for
    // a page that does not come.
    ShowErrorBox(held->c_str());
  }
}

}  // namespace

void PrintImage(HWND hwnd, const char* title, double widthInches, double leftInches,
                double topInches, int left, int top, int right, int bottom, bool active) {
  const std::optional<print::Target> target = ChoosePrinter();
  if (!target) return;
  PrintBlock(hwnd, *target, title, widthInches, leftInches, topInches, left, top, right, bottom,
             active);
}

#else
// The backend's print dialog chooses the printer and prints the page it is
// handed, laid out as above.
void PrintImage(HWND hwnd, const char* title, double widthInches, double leftInches,
                double topInches, int left, int top, int right, int bottom, bool active) {
  if (!dialog::HasPagePrinting()) {
    ShowErrorBox("printing is not available in this build");
    return;
  }
  WithWindowPages(hwnd, [&](WindowData& w, PageLock&) {
    const Block block = ClampBlock(w, left, top, right, bottom);
    BlockCopy copy(SourcePage(w, active), block);
    const std::string line = TitleLine(w, title);
    const SheetLayout at = LayOutSheet(!line.empty(), widthInches, leftInches, topInches, block);
    dialog::PrintPage({line, at.title_left, at.title_top, at.left, at.top, at.width, at.height,
                       copy.view()});
  });
}
#endif

}  // namespace vek

void printimage(const char* title, double widthInches, double leftInches, double topInches,
                int left, int top, int right, int bottom, bool active, HWND hwnd) {
  vek::PrintImage(hwnd, title, widthInches, leftInches, topInches, left, top, right, bottom,
                  active);
}
