// Answers for dialogs shown without a screen: queued by the script
// (VEK_SCRIPT steps) and by the testing interface, taken in order by the
// dialogs. A running script announces how many answers it will still give,
// so that a dialog waits for an answer that can come and never for one that
// cannot. Depends on the standard library only (the script parser links it
// on its own).
#pragma once

#include <functional>
#include <string>

namespace platform {

struct DialogAnswer {
  enum Kind {
    kPath,     // a file dialog returns `text`; a print dialog saves as PDF to it
    kPrinter,  // a print dialog chooses printer `text` ("Save as PDF..." too)
    kCancel,   // the dialog is cancelled
  };
  Kind kind = kCancel;
  std::string text;
};

// Any thread. Answers are taken in the order they were queued.
void QueueDialogAnswer(DialogAnswer answer);
// A script that will queue `count` answers later says so when it starts,
// gives each in turn, and withdraws those it did not give when it ends.
void AnnounceDialogAnswers(int count);
void GiveAnnouncedDialogAnswer(DialogAnswer answer);
void WithdrawDialogAnswers(int count);
// Answers queued and not yet taken.
int WaitingDialogAnswers();

enum class AnswerState {
  kTaken,   // `*answer` holds the oldest queued answer, now removed
  kComing,  // none queued, but an announced one is still to come
  kNone,    // none queued and none to come
};
AnswerState TakeDialogAnswer(DialogAnswer* answer);

// Calls `on_change` (on whatever thread queued or withdrew) whenever the
// answers change, until the returned watch is dropped.
class AnswerWatch {
 public:
  explicit AnswerWatch(std::function<void()> on_change);
  ~AnswerWatch();
  AnswerWatch(const AnswerWatch&) = delete;
  AnswerWatch& operator=(const AnswerWatch&) = delete;

 private:
  int id_;
};

}  // namespace platform
