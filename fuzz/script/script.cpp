// Fuzz target of the VEK_SCRIPT parser: any bytes either parse into steps
// or give one error message naming the step, never a crash, and the parse
// keeps its own promises (numbered steps, events where the step needs them).
// Depends on the script parser (platform/user/headless/script.h).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/user/headless/script.h"

using platform::headless::ParseScript;
using platform::headless::StepKind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto script = ParseScript(std::string(reinterpret_cast<const char*>(data), size));
  if (!script) {
    // A failed parse plays nothing and names the step it stopped at.
    if (platform::LastErrorReason().rfind("step ", 0) != 0) std::abort();
    return 0;
  }
  int number = 0;
  for (const auto& step : script->steps) {
    if (step.number != ++number || script->source(step).empty()) std::abort();
    const bool needs_events = step.kind == StepKind::kKeys || step.kind == StepKind::kType ||
                              step.kind == StepKind::kMouse || step.kind == StepKind::kClose ||
                              step.kind == StepKind::kMenu;
    if (needs_events != (step.count > 0)) std::abort();
    for (std::uint32_t i = 0; needs_events && i < step.count; ++i) script->event(step, i);
    if (step.kind == StepKind::kWait && step.value < 0) std::abort();
    if (step.kind == StepKind::kDialog && step.first >= script->answers.size()) std::abort();
    // What a failing step would echo stays short.
    if (script->describe(step).size() > 100) std::abort();
  }
  return 0;
}
