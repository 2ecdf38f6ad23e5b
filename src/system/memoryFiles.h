// Loading the memory engine's containers from files: a region of an open
// file read into a new dynamic array or flexible data array. The region is
// checked against the file's size (without overflow) before anything is
// allocated, since the offsets and counts come from the files themselves.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "platform/files.h"

// The bytes go through readFile of the file engine (segmented reads for huge
// regions, its log lines); a read's failure is returned with the container
// freed. A region larger than the process can hold is refused with
// `stNoMemory` and a line, without trying the allocation.

// Reads count x elementSize bytes at the offset into a new array (no lock).
statusCode memLoadDA(pf::fileHandle fd, uint64_t offset, uint64_t count, uint32_t elementSize, DA* a);
// Reads length bytes at the offset into a new store (no lock, not checked).
statusCode memLoadFDA(pf::fileHandle fd, uint64_t offset, uint64_t length, FDA* f);

// True when a whole-file read of that many bytes can be held in memory: not
// more than the physical memory, nor the address space the process may use.
bool memRegionFits(uint64_t bytes);
