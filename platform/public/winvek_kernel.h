// winvek_kernel.h: the kernel services the public header shows, declared
// once for the platform layer and for programs: movable memory blocks (a DIB
// handle names one) and opening and closing files (for ReadDIBFile), with
// their constants. They are exported from the shared library (VEK_API), and
// winvek.h includes this file. Depends on the standard library and
// winvek_handles.h; installed beside winvek.h.
#ifndef WINVEK_KERNEL_H
#define WINVEK_KERNEL_H

#include <cstddef>
#include <cstdint>

#include "winvek_handles.h"

#ifndef VEK_API
#define VEK_API __attribute__((visibility("default")))
#endif

// Movable memory blocks. GlobalUnlock returns 0 once the last lock is gone;
// GlobalFree returns null on success.
VEK_API void* GlobalLock(HGLOBAL block);
VEK_API int GlobalUnlock(HGLOBAL block);
VEK_API std::size_t GlobalSize(HGLOBAL block);
VEK_API HGLOBAL GlobalFree(HGLOBAL block);

// Files: CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr,
// OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr) opens a file for reading;
// INVALID_HANDLE_VALUE when it cannot be opened. CloseHandle closes it.
constexpr std::uint32_t GENERIC_READ = 0x80000000u;
constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;
constexpr std::uint32_t FILE_SHARE_READ = 0x1, FILE_SHARE_WRITE = 0x2;
constexpr std::uint32_t CREATE_NEW = 1, CREATE_ALWAYS = 2, OPEN_EXISTING = 3, OPEN_ALWAYS = 4,
                        TRUNCATE_EXISTING = 5;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr std::uint32_t FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
// A const object at namespace scope: one per translation unit, as C++11
// programs (the compatibility headers) need, equal everywhere.
const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});
VEK_API HANDLE CreateFileA(const char* name, std::uint32_t access, std::uint32_t share,
                           void* security, std::uint32_t disposition, std::uint32_t flags,
                           HANDLE template_file);
VEK_API int CloseHandle(HANDLE object);

#endif  // WINVEK_KERNEL_H
