// Fuzz target of the VEK_SCRIPT parser: any bytes either parse into steps
// or give one error message naming the step, never a crash, and the parse
// keeps its own promises (numbered steps, events where the step needs them).
// Depends on the script parser (platform/user/headless/script.h).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/user/headless/script.h"

using platform::headless::ParseScript;
using platform::headless::StepKind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto script = ParseScript(text);
  if (!script.error.empty()) {
    // A failed parse plays nothing and names the step it stopped at.
    if (!script.steps.empty() || script.error.rfind("step ", 0) != 0) std::abort();
    return 0;
  }
  int number = 0;
  for (const auto& step : script.steps) {
    if (step.number != ++number || step.source.empty()) std::abort();
    const bool needs_events = step.kind == StepKind::kKeys || step.kind == StepKind::kMouse ||
                              step.kind == StepKind::kClose;
    if (needs_events == step.events.empty()) std::abort();
    if (step.kind == StepKind::kWait && step.value < 0) std::abort();
  }
  return 0;
}
