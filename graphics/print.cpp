// Printing a block of a page on one sheet: the process-wide printer choice
// and the print dialog, the title line, the picture scaled to a width in
// inches with its height in proportion, one document "Windows VEK" a call.
// The document is made while the page is locked and spooled after.
// Depends on page_output.h, the dialog service and platform/print.
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "graphics/drawing_internal.h"
#include "graphics/page_output.h"
#include "platform/dialog/dialog.h"
#include "platform/print/print.h"

using namespace platform;

namespace {

// The printer chosen last, kept for the whole process so that the dialog
// opens with it. Empty `printer` after a choice: "Save as PDF...".
struct PrinterChoice {
  std::mutex lock;
  bool chosen = false;
  std::string printer;
};
PrinterChoice& pd_Printer() {
  static PrinterChoice* choice = new PrinterChoice;  // outlives exit-time threads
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
  std::optional<dialog::PrintChoice> answer = dialog::AskPrinter(print::EnumPrinters(), preset);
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

}  // namespace

void VEK__PrintImage(const char* title, double widthInches, double leftInches, double topInches,
                     int left, int top, int right, int bottom, bool active, HWND hwnd) {
  const std::optional<print::Target> target = ChoosePrinter();
  if (!target) return;
  std::string error;
  std::unique_ptr<print::PrinterDC> printer = print::PrinterDC::Create(*target, &error);
  if (!printer) {
    showerrorbox(error.c_str());
    return;
  }
  WindowData* data = VEK__GetWindowDataPtr(hwnd);
  if (data == nullptr) return;  // a handle of a window that is gone

  {
    VEK__PageLock lock(data);
    HDC page = data->pageDC[active ? data->activePage : data->visualPage];
    const VEK__Block block = VEK__ClampBlock(data, left, top, right, bottom);
    VEK__BlockCopy copy(page, block);
    const int dpiX = printer->GetDeviceCaps(print::LOGPIXELSX);
    const int dpiY = printer->GetDeviceCaps(print::LOGPIXELSY);
    if (printer->StartDoc("Windows VEK") != -1) {
      printer->StartPage();
      const std::string& line = title != nullptr ? std::string(title) : data->title;
      if (!line.empty()) {
        printer->TextOutA(Truncate(dpiX * leftInches), Truncate(dpiY * topInches), line);
        topInches += 0.25;
      }
      if (printer->GetDeviceCaps(print::RASTERCAPS) & print::RC_BITBLT) {
        const double scale = widthInches * dpiX / block.width;
        printer->StretchBlt(Truncate(leftInches * dpiX), Truncate(topInches * dpiY),
                            Truncate(block.width * scale),
                            Truncate(scale * dpiY / dpiX * block.height), copy.dc(), 0, 0,
                            block.width, block.height);
      }
      printer->EndPage();
      printer->EndDoc();
    }
  }
  // Delivered once the page is free: the print server may take its time.
  if (!printer->Spool(&error)) showerrorbox(error.c_str());
}

void printimage(const char* title, double widthInches, double leftInches, double topInches,
                int left, int top, int right, int bottom, bool active, HWND hwnd) {
  VEK__PrintImage(title, widthInches, leftInches, topInches, left, top, right, bottom, active,
                  hwnd);
}
