// Kernel services: auto-reset events, waiting for the first of a thread's
// end and an event, the re-entrant drawing-lock mutex with timed waits,
// last-error texts, and movable memory blocks.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"

using namespace platform;

namespace {

// Closes its handle at scope end, so a failing ASSERT, which returns from the test early, still
// releases it. Must not be copied, or both copies would close the same handle. Closing a thread's
// handle does not wait for the thread.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h) CloseHandle(h);
  }
};

// The argument is a number carried in the pointer, not an address, so it is never dereferenced.
DWORD ReturnArgument(void* argument) {
  return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(argument));
}

// Ends when the event in `release` is set: the test decides when.
DWORD ReturnWhenReleased(void* release) {
  // The events passed here are auto-reset, so this wait uses up the signal: one SetEvent ends one
  // such thread.
  WaitForSingleObject(static_cast<HANDLE>(release), INFINITE);
  return 7;
}

TEST(KernelEvents, AutoResetEventStartsClearAndWakesOneWait) {
  // The two FALSE arguments ask for auto-reset and for a clear start. A timeout of 0 below only
  // polls.
  Handle event{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_TIMEOUT);
  SetEvent(event.h);
  EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_TIMEOUT) << "the wait consumes the signal";
  SetEvent(event.h);
  // No wait comes between set and reset, so the signal is dropped rather than kept for the next
  // wait.
  ResetEvent(event.h);
  EXPECT_EQ(WaitForSingleObject(event.h, 10), WAIT_TIMEOUT);
}

TEST(KernelEvents, SetFromAnotherThreadEndsAnUnboundedWait) {
  Handle event{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  Handle thread{CreateThread(
      nullptr, 0,
      [](void* e) -> DWORD {
        // Gives the test time to be waiting already. If it is not, the result is the same, since
        // the event stays set until a wait takes it.
        Sleep(30);
        SetEvent(static_cast<HANDLE>(e));
        return 0;
      },
      event.h, 0, nullptr)};
  ASSERT_NE(thread.h, nullptr);
  EXPECT_EQ(WaitForSingleObject(event.h, INFINITE), WAIT_OBJECT_0);
  // The thread still uses the event's handle, so it must have ended before the event is closed.
  EXPECT_EQ(WaitForSingleObject(thread.h, INFINITE), WAIT_OBJECT_0);
}

TEST(KernelThreads, WaitForFirstOfThreadEndAndEvent) {
  Handle ready{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  Handle release{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  Handle thread{CreateThread(nullptr, 0, ReturnWhenReleased, release.h, 0, nullptr)};
  HANDLE both[2] = {thread.h, ready.h};
  SetEvent(release.h);
  // With FALSE the wait ends on any one object and returns WAIT_OBJECT_0 plus its index. Only the
  // thread, index 0, can end it here, as `ready` was never set.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread.h, &code));
  EXPECT_EQ(code, 7u);

  // The first thread's wait cleared `release`, so the second thread blocks and only `ready`, index
  // 1, is signalled.
  SetEvent(ready.h);
  Handle other{CreateThread(nullptr, 0, ReturnWhenReleased, release.h, 0, nullptr)};
  HANDLE first[2] = {other.h, ready.h};
  EXPECT_EQ(WaitForMultipleObjects(2, first, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, first, FALSE, 5), WAIT_TIMEOUT) << "the signal was taken";
  // Ends the second thread too, so that it no longer waits on `release` when the handles are
  // closed.
  SetEvent(release.h);
  EXPECT_EQ(WaitForMultipleObjects(2, first, FALSE, INFINITE), WAIT_OBJECT_0);
}

TEST(KernelThreads, HandleMayBeClosedWhileTheThreadRuns) {
  // The thread runs on after its handle is closed: it waits for `go`, which
  // is given only then, and says so through `done`.
  Handle go{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  Handle done{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  // The thread reads this array on the test's stack, so the test has to stay in scope until `done`
  // is set.
  HANDLE events[2] = {go.h, done.h};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* arg) -> DWORD {
        HANDLE* ev = static_cast<HANDLE*>(arg);
        WaitForSingleObject(ev[0], INFINITE);
        SetEvent(ev[1]);
        return 0;
      },
      events, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  SetEvent(go.h);
  // The bound only turns a hang into a failure.
  EXPECT_EQ(WaitForSingleObject(done.h, 60000), WAIT_OBJECT_0);
  Sleep(5);  // lets the thread drop its own reference before the test ends
}

TEST(KernelThreads, ExitCodeComesFromTheRoutine) {
  Handle thread{CreateThread(nullptr, 0, ReturnArgument, reinterpret_cast<void*>(42), 0, nullptr)};
  // Needed before asking for the code: a thread that still runs reports STILL_ACTIVE instead of
  // its result.
  WaitForSingleObject(thread.h, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(thread.h, &code);
  EXPECT_EQ(code, 42u);
}

// Ownership is counted: two waits by the holder need two releases before another thread gets the
// mutex.
TEST(KernelMutex, ReentrantForItsOwnerAndFreeAfterAsManyReleases) {
  Handle mutex{CreateMutexA(nullptr, FALSE, nullptr)};
  ASSERT_EQ(WaitForSingleObject(mutex.h, 5000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(mutex.h, 0), WAIT_OBJECT_0) << "the holder takes it again at once";

  // Tries the mutex from a new thread, because the holder itself would get it at once. The wait
  // for that thread's end keeps `result` and `args` alive for as long as it uses them.
  auto other_can_take = [&] {
    std::atomic<DWORD> result{WAIT_FAILED};
    // A lambda used as a thread routine cannot capture, so what it needs travels through the void
    // pointer.
    struct Args {
      HANDLE m;
      std::atomic<DWORD>* r;
    } args{mutex.h, &result};
    Handle t{CreateThread(
        nullptr, 0,
        [](void* a) -> DWORD {
          auto* args = static_cast<Args*>(a);
          DWORD r = WaitForSingleObject(args->m, 20);
          // Only the thread that owns the mutex can release it, so it is given back here and not
          // by the caller.
          if (r == WAIT_OBJECT_0) ReleaseMutex(args->m);
          args->r->store(r);
          return 0;
        },
        &args, 0, nullptr)};
    WaitForSingleObject(t.h, INFINITE);
    return result.load() == WAIT_OBJECT_0;
  };

  EXPECT_FALSE(other_can_take()) << "held twice: a timed wait elsewhere times out";
  ASSERT_TRUE(ReleaseMutex(mutex.h));
  EXPECT_FALSE(other_can_take()) << "still held once";
  ASSERT_TRUE(ReleaseMutex(mutex.h));
  EXPECT_TRUE(other_can_take());
  EXPECT_FALSE(ReleaseMutex(mutex.h)) << "releasing a mutex one does not hold fails";
}

TEST(KernelErrors, LastErrorIsPerThreadAndHasASystemText) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  Handle t{CreateThread(
      nullptr, 0,
      [](void*) -> DWORD {
        // If the last error were shared between threads, the check below would read this code
        // instead of the test's own.
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      },
      nullptr, 0, nullptr)};
  WaitForSingleObject(t.h, INFINITE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  char* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument receives a pointer to a new block,
  // hence the cast of `&text`. The caller frees that block with LocalFree.
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<char*>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(length, std::strlen(text));
  EXPECT_EQ(std::string(text), "The system cannot find the file specified.");
  LocalFree(text);

  // The text has 42 characters, far more than 8 bytes hold, so the call returns 0.
  char small[8];
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small,
                           sizeof small, nullptr),
            0u)
      << "a text that does not fit is not cut";
}

TEST(KernelMemory, MovableBlockKeepsItsBytesWhenResized) {
  HGLOBAL block = GlobalAlloc(GHND, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 16u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << "zero-initialised";
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(i + 1);
  // FALSE is the good outcome here: the one lock was undone and the count is zero.
  EXPECT_FALSE(GlobalUnlock(block)) << "no lock left";

  // The handle stays the same but the bytes may move, so the old pointer is dead and the block is
  // locked again. GMEM_ZEROINIT clears the added bytes, checked at the first (16) and the last.
  ASSERT_EQ(GlobalReAlloc(block, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
  EXPECT_EQ(GlobalSize(block), std::size_t{1} << 20);
  bytes = static_cast<unsigned char*>(GlobalLock(block));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], i + 1);
  EXPECT_EQ(bytes[16], 0);
  EXPECT_EQ(bytes[(1 << 20) - 1], 0);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(KernelMemory, ImpossibleSizesFailWithoutHarm) {
  // Clears the last error, so that the code read below must come from the failed allocation.
  SetLastError(ERROR_SUCCESS);
  // Half of the largest size_t, which no allocation can meet.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, ~std::size_t{0} / 2), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  // Null does not mean the block is gone: the old handle stays valid and still has to be freed.
  EXPECT_EQ(GlobalReAlloc(block, ~std::size_t{0} / 2, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(block), 4u) << "a failed resize leaves the block as it was";
  GlobalFree(block);
}

}  // namespace
