// What a modal dialog needs of the window services: a wait that keeps the
// calling thread's windows painting (its messages are handled meanwhile).
// Depends on platform/user.
#pragma once

#include <functional>
#include <memory>

namespace platform {

struct ThreadQueue;

// Makes a thread that waits in ModalWait look at its condition again. Any
// thread may call wake(), also after the wait has ended.
class ModalWaker {
 public:
  void wake() const;

 private:
  friend ModalWaker CurrentModalWaker();
  std::weak_ptr<ThreadQueue> queue_;
};
ModalWaker CurrentModalWaker();

// Handles the calling thread's messages (paints, input, sent messages, as
// its own loop would) until `ready()` holds; `ready` is checked first, after
// every message and after every wake(). False when a quit message came
// first: the quit is posted again, so that the thread's own loop ends too.
bool ModalWait(const std::function<bool()>& ready);

}  // namespace platform
