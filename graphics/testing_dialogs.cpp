// The testing interface's dialog answers: queued for the dialogs that run
// without a screen. Depends on the window services' answer queue.
#include "graphics/winvek_testing.h"
#include "platform/user/dialog_answers.h"

using platform::DialogAnswer;

namespace vektest {

// A null name answers as a cancel would: there is nothing to return.
void answer_dialog(const char* path) {
  platform::QueueDialogAnswer(path != nullptr ? DialogAnswer{DialogAnswer::kPath, path}
                                              : DialogAnswer{DialogAnswer::kCancel, ""});
}

void choose_printer(const char* name) {
  platform::QueueDialogAnswer(name != nullptr ? DialogAnswer{DialogAnswer::kPrinter, name}
                                              : DialogAnswer{DialogAnswer::kCancel, ""});
}

void cancel_dialog() {
  platform::QueueDialogAnswer(DialogAnswer{DialogAnswer::kCancel, ""});
}

int dialog_answers_waiting() {
  return platform::WaitingDialogAnswers();
}

}  // namespace vektest
