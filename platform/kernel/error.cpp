// The calling thread's last-error code, the system's text for a code, and
// the translation of errno values into codes.
// Depends on platform/kernel/kernel.h and the standard library.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/system_error.h"

namespace platform {
namespace {

// Keeps an error code and an optional reason string for each thread, and turns codes into readable
// text. SetLastError stores a bare code; SetLastErrorReason stores a code with its reason, and
// FailWith reaches it from an errno value. Both setters touch both variables, so a reason never
// outlives the code it came with. LastErrorReason prefers the stored reason and falls back on the
// text table, which FormatMessageA also uses.
thread_local DWORD last_error = ERROR_SUCCESS;
thread_local std::string last_reason;  // empty: the code's own text

struct ErrorText {
  DWORD code;
  const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_NO_DISPLAY, "No window system is available to show the window."},
};

std::string TextOf(DWORD code) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.code == code) return e.text;
  }
  // A code missing from the table still gets text: 0x1234 would give "Unknown error 0x00001234.",
  // 25 characters, well within the buffer.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Unknown error 0x%08X.", static_cast<unsigned>(code));
  return buffer;
}

// The GNU strerror_r returns the text, which may or may not be `buffer`;
// the POSIX one (the browser build's C library) fills `buffer`.
[[maybe_unused]] const char* ErrnoText(const char* text, const char*) {
  return text;
}
// The return type of strerror_r picks the overload: a char* takes the one above, an int this one.
// A build calls just one of them, hence maybe_unused on both.
[[maybe_unused]] const char* ErrnoText(int, const char* buffer) {
  return buffer;
}

}  // namespace

DWORD ErrorOfErrno(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    // Many different failures, EACCES and EISDIR among them, end up here; the reason stored by
    // FailWith still tells them apart.
    default:
      return ERROR_ACCESS_DENIED;
  }
}

// The result is always false, so a bool function can report and leave in one statement: return
// FailWith(errno).
bool FailWith(int err) {
  char buffer[256] = "";
  SetLastErrorReason(ErrorOfErrno(err), ErrnoText(strerror_r(err, buffer, sizeof buffer), buffer));
  return false;
}

DWORD GetLastError() {
  return last_error;
}
void SetLastError(DWORD code) {
  last_error = code;
  last_reason.clear();
}

void SetLastErrorReason(DWORD code, std::string_view reason) {
  // Set before the copy that may throw, so the code survives even when memory runs out.
  last_error = code;
  try {
    last_reason.assign(reason);
  } catch (const std::bad_alloc&) {
    last_reason.clear();  // the code's text still says something
  }
}

std::string LastErrorReason() {
  if (!last_reason.empty()) return last_reason;
  return TextOf(last_error);
}

// Returns the text's length without the terminator, or 0 on failure with the last error set. The
// source, language and arguments are ignored.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD message_id, DWORD language_id,
                     char* buffer, DWORD size, void* arguments) {
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string text = TextOf(message_id);
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // `buffer` is really a char** here; the block is released by LocalFree.
    auto* block = static_cast<char*>(std::malloc(text.size() + 1));
    if (block == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(block, text.c_str(), text.size() + 1);
    *reinterpret_cast<char**>(buffer) = block;
    return static_cast<DWORD>(text.size());
  }
  // The terminator needs a byte too: "Access is denied." has 17 characters, so a size of 17 is
  // refused and 18 fits.
  if (size <= text.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

// Pairs with the malloc in FormatMessageA; a null block is harmless.
void* LocalFree(void* block) {
  std::free(block);
  return nullptr;
}

}  // namespace platform
