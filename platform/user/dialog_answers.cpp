// The queue of scripted dialog answers (dialog_answers.h): one process-wide
// list under a lock, and the watchers to call when it changes. The watchers
// are called outside the lock, so that one may take an answer at once.
// Depends on the standard library (and the header-only NoDestructor).
#include "platform/user/dialog_answers.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/kernel/no_destructor.h"

namespace platform {
namespace {

struct Answers {
  std::mutex lock;
  std::deque<DialogAnswer> queued;
  int announced = 0;
  int next_watch = 0;
  std::vector<std::pair<int, std::function<void()>>> watches;
};

// Never destroyed: scripts and window threads may still use it at exit.
Answers& State() {
  static NoDestructor<Answers> state;
  return *state;
}

void Notify() {
  std::vector<std::function<void()>> calls;
  {
    Answers& a = State();
    std::lock_guard<std::mutex> hold(a.lock);
    for (auto& w : a.watches) calls.push_back(w.second);
  }
  for (auto& call : calls) call();
}

}  // namespace

void QueueDialogAnswer(DialogAnswer answer) {
  {
    Answers& a = State();
    std::lock_guard<std::mutex> hold(a.lock);
    a.queued.push_back(std::move(answer));
  }
  Notify();
}

void GiveAnnouncedDialogAnswer(DialogAnswer answer) {
  {
    // In one step, so that no dialog sees the answer neither coming nor queued.
    Answers& a = State();
    std::lock_guard<std::mutex> hold(a.lock);
    a.queued.push_back(std::move(answer));
    a.announced = std::max(0, a.announced - 1);
  }
  Notify();
}

void AnnounceDialogAnswers(int count) {
  if (count <= 0) return;
  Answers& a = State();
  std::lock_guard<std::mutex> hold(a.lock);
  a.announced += count;
}

void WithdrawDialogAnswers(int count) {
  if (count <= 0) return;
  {
    Answers& a = State();
    std::lock_guard<std::mutex> hold(a.lock);
    a.announced = std::max(0, a.announced - count);
  }
  Notify();
}

int WaitingDialogAnswers() {
  Answers& a = State();
  std::lock_guard<std::mutex> hold(a.lock);
  return static_cast<int>(a.queued.size());
}

AnswerState TakeDialogAnswer(DialogAnswer* answer) {
  Answers& a = State();
  std::lock_guard<std::mutex> hold(a.lock);
  if (!a.queued.empty()) {
    *answer = std::move(a.queued.front());
    a.queued.pop_front();
    return AnswerState::kTaken;
  }
  return a.announced > 0 ? AnswerState::kComing : AnswerState::kNone;
}

AnswerWatch::AnswerWatch(std::function<void()> on_change) {
  Answers& a = State();
  std::lock_guard<std::mutex> hold(a.lock);
  id_ = ++a.next_watch;
  a.watches.emplace_back(id_, std::move(on_change));
}

AnswerWatch::~AnswerWatch() {
  Answers& a = State();
  std::lock_guard<std::mutex> hold(a.lock);
  a.watches.erase(std::remove_if(a.watches.begin(), a.watches.end(),
                                 [&](const auto& w) { return w.first == id_; }),
                  a.watches.end());
}

}  // namespace platform
