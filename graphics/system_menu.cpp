// The window menu's library entries: save the visual page, print it 2, 4.5
// or 7 inches wide. Runs on the window thread of the window that received
// the command. Depends on the window record.
#include "graphics/winvek_internal.h"

namespace vek {

void VEK__SystemCommand(WindowData& data, int command) {}

}  // namespace vek
