// Printing through the backend's own print dialog, in every build: the
// browser's lays the page out itself; the desktop backends have none.
// Depends on dialog.h and the backend interface.
#include "platform/dialog/dialog.h"
#include "platform/user/backend.h"

namespace platform::dialog {

bool HasPagePrinting() {
  return ActiveBackend().capabilities().page_printing;
}

void PrintPage(const PrintedPage& page) {
  if (HasPagePrinting()) ActiveBackend().print_page(page);
}

}  // namespace platform::dialog
