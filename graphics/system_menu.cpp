// The window menu's library entries: print the visual page 2, 4.5 or 7
// inches wide, or save it. Runs on the window thread of the window that
// received the command; the dialogs are shown there.
// Depends on page_output.h.
#include <climits>

#include "graphics/page_output.h"

void VEK__SystemCommand(WindowData* data, int command) {
  platform::HWND hwnd = data->hwnd;
  switch (command) {
    case 1:
      VEK__PrintImage(nullptr, 2.0, 0.75, 0.75, 0, 0, INT_MAX, INT_MAX, false, hwnd);
      break;
    case 2:
      VEK__PrintImage(nullptr, 4.5, 0.75, 0.75, 0, 0, INT_MAX, INT_MAX, false, hwnd);
      break;
    case 3:
      VEK__PrintImage(nullptr, 7.0, 0.75, 0.75, 0, 0, INT_MAX, INT_MAX, false, hwnd);
      break;
    case 4:
      VEK__SaveImage(nullptr, 0, 0, INT_MAX, INT_MAX, false, hwnd);
      break;
    default:
      break;
  }
}
