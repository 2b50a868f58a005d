// The start of a headless session: nothing to do yet (scripted input and
// recording hook in here). Depends on headless.h.
#include "platform/user/headless/headless.h"

namespace platform {

void HeadlessSessionStart() {}

}  // namespace platform
