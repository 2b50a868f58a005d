// The window menu's library entries: print the visual page 2, 4.5 or 7
// inches wide, or save it. Runs on the window thread of the window that
// received the command; the dialogs are shown there.
// Depends on the hub and page_output.h.
#include <climits>

#include "graphics/page_output.h"

namespace vek {

void VEK__SystemCommand(WindowData& data, int command) {
  switch (command) {
    case 1:
      PrintImage(data.hwnd, nullptr, 2.0, 0.75, 0.75, 0, 0, INT_MAX, INT_MAX, false);
      break;
    case 2:
      PrintImage(data.hwnd, nullptr, 4.5, 0.75, 0.75, 0, 0, INT_MAX, INT_MAX, false);
      break;
    case 3:
      PrintImage(data.hwnd, nullptr, 7.0, 0.75, 0.75, 0, 0, INT_MAX, INT_MAX, false);
      break;
    case 4:
      if (std::optional<std::string> name = AskSaveName()) {
        SavePageBlock(data.hwnd, *name, 0, 0, INT_MAX, INT_MAX, false);
      }
      break;
    default:
      break;
  }
}

}  // namespace vek
