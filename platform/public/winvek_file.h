// winvek_file.h: the constants of opening a file (CreateFileA), defined once
// for the platform layer's file services and for the public header, which
// includes it. Depends on nothing but <cstdint>; installed beside winvek.h.
#ifndef WINVEK_FILE_H
#define WINVEK_FILE_H

#include <cstdint>

namespace platform {

struct KernelObject;

constexpr std::uint32_t GENERIC_READ = 0x80000000u;
constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;
constexpr std::uint32_t FILE_SHARE_READ = 0x1, FILE_SHARE_WRITE = 0x2;
constexpr std::uint32_t CREATE_NEW = 1, CREATE_ALWAYS = 2, OPEN_EXISTING = 3, OPEN_ALWAYS = 4,
                        TRUNCATE_EXISTING = 5;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr std::uint32_t FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
// What CreateFileA gives when it cannot open the file.
inline KernelObject* const INVALID_HANDLE_VALUE =
    reinterpret_cast<KernelObject*>(~std::uintptr_t{0});

}  // namespace platform

#endif  // WINVEK_FILE_H
