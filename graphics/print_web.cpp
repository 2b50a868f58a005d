// printimage in the browser build, which has no printers of its own yet:
// says so in the page's message box, as a failed print job does.
// Depends on the hub and page_output.h.
#include "graphics/page_output.h"

namespace vek {

void PrintImage(platform::HWND, const char*, double, double, double, int, int, int, int, bool) {
  ShowErrorBox("Printing is not available in the browser build.");
}

}  // namespace vek

void printimage(const char* title, double widthInches, double leftInches, double topInches,
                int left, int top, int right, int bottom, bool active, HWND hwnd) {
  vek::PrintImage(hwnd, title, widthInches, leftInches, topInches, left, top, right, bottom,
                  active);
}
