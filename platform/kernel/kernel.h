// Kernel services: threads, auto-reset events, the re-entrant drawing-lock
// mutex, waiting, sleeping, last-error codes and their texts, movable memory
// blocks. Depends only on platform/types.h and the standard library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/public/winvek_kernel.h"  // the services programs use too
#include "platform/types.h"

namespace platform {

// ---- Waiting -------------------------------------------------------------
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Threads end (become signalled) when their routine returns; events when
// set; a mutex is "signalled" when the calling thread can take it, and a
// successful wait takes it.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Waits for the first of `count` objects (wait_all must be false); returns
// WAIT_OBJECT_0 + index of the one that ended the wait.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all,
                             DWORD milliseconds);
using ::CloseHandle;  // programs call it too (winvek_kernel.h)
void Sleep(DWORD milliseconds);

// ---- Threads -------------------------------------------------------------
using ThreadRoutine = DWORD (*)(void* argument);
// Starts `routine(argument)` at once on a new thread. Returns null on
// failure with the last error set. The handle may be closed at any time; the
// thread runs on (detached) and its object lives until both are done.
HANDLE CreateThread(void* security, std::size_t stack_size, ThreadRoutine routine,
                    void* argument, DWORD flags, DWORD* thread_id);
BOOL GetExitCodeThread(HANDLE thread, DWORD* code);
DWORD GetCurrentThreadId();
// True on a thread made by CreateThread while its routine runs. Thread-local
// destructors that run while it is still true run because the routine ended
// the whole process (exit()), not because it returned.
bool ThreadRoutineRunning();

// ---- Events (auto-reset or manual-reset) ---------------------------------
HANDLE CreateEventA(void* security, BOOL manual_reset, BOOL initial_state, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// ---- Mutex: re-entrant for its owner; free after as many releases as takes
HANDLE CreateMutexA(void* security, BOOL initial_owner, const char* name);
BOOL ReleaseMutex(HANDLE mutex);

// ---- Last error ------------------------------------------------------------
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_NO_DISPLAY = 0x20000001;  // ours: no window system answered

DWORD GetLastError();
// Sets the code and forgets any reason kept with the previous one.
void SetLastError(DWORD code);
// A failure with a reason a person can read ("Is a directory", "the file
// ends inside row 7"): sets the last error to `code` and keeps `reason`
// beside it on this thread. platform/README.md says when to use which.
void SetLastErrorReason(DWORD code, std::string_view reason);
// The reason kept with the last error, else the system's text for its code.
std::string LastErrorReason();

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD LANG_NEUTRAL = 0;
constexpr DWORD SUBLANG_DEFAULT = 1;
constexpr DWORD MAKELANGID(DWORD primary, DWORD sub) { return (sub << 10) | primary; }
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really a char** that
// receives a block to be freed with LocalFree. Returns the text's length.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD message_id, DWORD language_id,
                     char* buffer, DWORD size, void* arguments);
void* LocalFree(void* block);

// ---- Movable memory blocks -----------------------------------------------
// One contiguous block per handle; GlobalLock gives its address (which may
// change after GlobalReAlloc), GlobalUnlock counts down the locks. Those
// that programs call too are declared in winvek_kernel.h.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
using ::GlobalLock;
using ::GlobalUnlock;
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);
using ::GlobalSize;
using ::GlobalFree;  // null on success

// The machine's physical memory, in bytes (what is free to use without
// swapping, as the system estimates it).
struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;  // percent in use
  std::uint64_t ullTotalPhys;
  std::uint64_t ullAvailPhys;
};
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

}  // namespace platform
