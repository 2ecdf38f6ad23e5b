// The memory of a block shared between a host process and the child it
// starts: an anonymous memory file (memfd) that no other process can open by
// name, sized once, sealed against shrinking and growing, mapped shared.
//
// The label given at creation is only the memory file's name as the kernel
// shows it (/proc/<pid>/fd/<n> reads "/memfd:<label> (deleted)"); the child
// receives the descriptor itself at sharedBlockChildFd (process.h's
// handOver) and accepts it only when it is a sealed memory file of that label.
//
// Layout of the mapping: the caller's size, rounded up to whole pages, then
// one trailing page whose first mutexStorageSize bytes hold the block's
// process-shared mutex (waitable.h). So the caller's bytes keep every offset
// they were designed with, and the mutex cannot be reached through them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pf {

// The descriptor number under which a child receives its block.
constexpr int sharedBlockChildFd = 3;
// Longest label (the block names of the generator protocol).
constexpr size_t sharedBlockLabelMax = 31;

struct sharedBlock {
  int fd = -1;              // the memory file, close-on-exec
  uint8_t* view = nullptr;  // the whole mapping, read-write
  size_t length = 0;        // bytes mapped (the caller's size, the page rounding and the mutex page)
};

// Bytes of the mapping for a caller's size; 0 when the size cannot be held.
size_t sharedBlockLength(size_t size);
size_t sharedBlockPageSize();
// The start of the mutex storage in the mapping (its trailing page).
inline uint8_t* sharedBlockMutexStorage(const sharedBlock& b) {
  return b.view && b.length ? b.view + b.length - sharedBlockPageSize() : nullptr;
}

// Makes the memory file (label of 1 to sharedBlockLabelMax bytes), sizes and
// seals it, maps it. False on failure, with the last system error set and
// nothing left open.
bool sharedBlockCreate(size_t size, const char* label, sharedBlock* out);

// Maps a descriptor received from the parent. Accepted only when it is a
// memory file of exactly that label, sealed against shrinking and growing,
// of whole pages and at least two of them; it is made close-on-exec. False
// otherwise (the descriptor is left open and untouched, the last system
// error set).
bool sharedBlockAttach(int fd, const char* label, sharedBlock* out);

// Unmaps the view and closes the descriptor; the record is empty afterwards.
void sharedBlockClose(sharedBlock* b);

}  // namespace pf
