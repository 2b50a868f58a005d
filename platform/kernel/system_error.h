// The one translation of a failed system call (errno), and of memory that
// cannot be had, into the last error, for every layer above the kernel.
// Depends on kernel.h and the standard library.
#pragma once

#include <new>
#include <stdexcept>

#include "platform/kernel/kernel.h"

namespace platform {

// The code for an errno value: ENOENT is ERROR_FILE_NOT_FOUND, ENOMEM
// ERROR_NOT_ENOUGH_MEMORY, EINVAL ERROR_INVALID_PARAMETER ...; what has no
// code of its own is ERROR_ACCESS_DENIED.
DWORD ErrorOfErrno(int err);

// The last error for a system call that failed with `err`: its code, and
// the system's words for it as the reason ("Is a directory"). Returns
// false, so that a failing routine can end with `return FailWith(errno);`.
bool FailWith(int err);

// `body()`, or `failed` with ERROR_NOT_ENOUGH_MEMORY when memory it asks
// for cannot be had: a public call fails instead of throwing through its
// caller.
template <typename T, typename Body>
T FailWithoutMemory(T failed, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return failed;
}

}  // namespace platform
