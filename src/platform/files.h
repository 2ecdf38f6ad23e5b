// File access of the platform layer. File handles are POSIX descriptors
// (-1 = none), opened close-on-exec. Paths are byte strings (UTF-8 or the
// bytes of the name as the file system holds them).
#pragma once
#include <cstddef>
#include <cstdint>

namespace pf {

using fileHandle = int;
constexpr fileHandle noFile = -1;

// Reads n bytes at the offset, looping over short reads; returns the bytes
// read (less than n only at the end of the file), or -1 with the last error set.
int64_t readAt(fileHandle fd, uint64_t offset, void* buf, size_t n);
// Writes n bytes at the offset, looping over short writes; returns n or -1.
int64_t writeAt(fileHandle fd, uint64_t offset, const void* buf, size_t n);
// Size of the open file in bytes, or -1 with the last error set.
int64_t fileSizeOf(fileHandle fd);

}  // namespace pf
