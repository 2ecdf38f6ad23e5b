// The shared-memory block service: a process-wide table of blocks, each a
// sealed memory file (platform/sharedBlock.h) with its own robust,
// process-shared, re-entrant mutex, shared by the host and one generator.
//
// A block of size S is S bytes as the callers see them: a 60-byte info block
// at its start, then the data area of S - 60 bytes, to which every offset
// below refers. The mutex lives outside those bytes, in the page the platform
// adds behind them, so nothing written into the data area can reach it.
//
// The host creates a block (smeCreate) and hands its descriptor to the child
// at pf::sharedBlockChildFd (smeMappingFd gives it); the generator takes the
// block with smeAttach, which accepts it only when the memory file bears the
// block's name. Both processes bracket every access of the data area with
// smeLock and smeUnlock on the same mutex; a lock is re-entrant for its owning
// thread. A peer that dies holding the lock leaves it abandoned: the next
// lock takes it over and logs it. A lock that can no longer be had (the peer
// left it unrecoverable) makes smeLock return null, so that smeVerify
// answers stInvalid and the caller builds a new block.
//
// Block ids count up from 17438 in each process and are never reused within
// a run. The table is looked up under its own lock; each block is used by one
// thread of each process at a time (its owner), which alone closes it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "platform/waitable.h"

constexpr uint32_t smeFirstBlockId = 17438;
constexpr uint32_t smeInfoSize = 60;
constexpr uint32_t smeNameMax = 31;           // characters of a block name
constexpr uint32_t smeAttachFailed = 0xFFFFFFFFu;
constexpr uint32_t smeUnknownSize = 0xFFFFFFFFu;

// The info block at offset 0 of every block; a wire format (little-endian).
struct __attribute__((packed)) smeInfoBlock {
  uint32_t blockId;     // in the creating process
  uint32_t size;        // of the block: info block and data area
  uint32_t creatorPid;
  uint32_t mapping;     // the creator's descriptor of the memory file
  uint32_t mutex;       // the low 32 bits of the creator's mutex handle
  uint32_t event;       // 0
  uint32_t mappedSize;  // the size again (the mutex page is not counted)
  char name[32];        // zero-terminated
};
static_assert(sizeof(smeInfoBlock) == smeInfoSize, "smeInfoBlock is 60 bytes");

// Where an array or a flexible data array was copied into a data area: the
// array header as a 32-bit program lays it out, with an offset in place of
// the data pointer. Wire formats.
struct __attribute__((packed)) smeDADescriptor {
  uint32_t elementSize;
  uint32_t capacity;  // elements
  uint32_t count;     // elements; 0: absent
  uint32_t offset;    // of the data in the data area
  uint32_t reserved1;
  uint32_t reserved2;
  uint32_t status;    // 0, or stNoMemory when the data did not fit and was not copied
};
static_assert(sizeof(smeDADescriptor) == 28, "smeDADescriptor is 28 bytes");

struct __attribute__((packed)) smeFDADescriptor {
  uint32_t capacity;  // bytes
  uint32_t used;      // bytes of the entries; 0: absent
  uint32_t offset;
  uint32_t reserved1;
  uint32_t reserved2;
  uint32_t status;
};
static_assert(sizeof(smeFDADescriptor) == 24, "smeFDADescriptor is 24 bytes");

// A table record. It never leaves the process; only the info block does.
struct smeRecord {
  uint32_t blockId;
  uint32_t size;        // of the block as the callers see it
  uint32_t creatorPid;
  int64_t mapping;      // this process's descriptor of the memory file
  uHandle mutex;        // the block's mutex in this process
  uHandle event;        // 0 in this system; closed with the block when set
  uint8_t* view;        // the whole mapping
  uint64_t mappedSize;  // bytes mapped in this process (with the mutex page)
  char name[32];
};

// A new block of size bytes (at least the info block) named name (cut to 31
// characters): the memory file, its mutex, the table record and the info
// block. 0 on failure, logged; a block whose mutex cannot be made is refused.
uint32_t smeCreate(uint32_t size, const char* name);

// The data area of the block with its mutex owned by the calling thread, or
// null (unknown block, or a lock that can no longer be had, logged). Waits in
// steps of 5,000 ms until owned. Callers call smeUnlock afterwards, also when
// this returned null.
uint8_t* smeLock(uint32_t blockId);
// The same, waiting at most limitMs (0: only a try; pf::waitInfinite: as
// smeLock): null also when the lock is still held by another thread or the
// peer when the limit passes, which is not logged. For the paths that must
// not wait on a peer that stopped while it holds the lock.
uint8_t* smeLockWithin(uint32_t blockId, uint32_t limitMs);
// Releases the block's mutex once: 0; -1 for an unknown block or a mutex the
// caller does not own.
statusCode smeUnlock(uint32_t blockId);
// The size of the block (info block included); smeUnknownSize when unknown.
uint32_t smeSize(uint32_t blockId);
// The block's memory-file descriptor in this process (for the child's
// handOver), -1 when unknown.
int smeMappingFd(uint32_t blockId);

// Copies element size × count bytes of the array (none without a buffer) to
// the offset of the data area, under the lock. A copy that would end past the
// data area, or that would start below lowestFree (where an earlier copy of
// the same message lies), is not made: the descriptor's status is stNoMemory and
// "sme: not enough memory. da not copied." is logged with the block size and
// the byte count. Otherwise the descriptor tells element size, capacity,
// count and offset.
smeDADescriptor smeCopyDA(uint32_t blockId, const DA* a, uint32_t offset, uint64_t lowestFree = 0);
// The same for the used bytes of a flexible data array (an absent or empty
// one copies nothing and gives a zero descriptor).
smeFDADescriptor smeCopyFDA(uint32_t blockId, const FDA* f, uint32_t offset, uint64_t lowestFree = 0);

// Writes the record's info block to the start of the block: 0; -1 unknown;
// stNotFound when the block cannot be locked.
statusCode smeWriteInfo(uint32_t blockId);
// The record an info block describes: the creator's values widened, no view.
smeRecord smeInfoToRecord(const smeInfoBlock& info);
// Locks the block and restores its info block when its id, size or creator
// differ from the record (logged): 0; stInvalid when the block cannot be locked.
statusCode smeVerify(uint32_t blockId);
// Unmaps the block, closes its memory file and mutex and forgets it: 0; -1
// unknown. The peer's mapping lives on until the peer closes it too.
statusCode smeClose(uint32_t blockId);

// The generator's side. Takes the block received at pf::sharedBlockChildFd,
// accepted only when its memory file bears the name and its info block fits
// the mapping; nothing is duplicated (the host process handle is not needed
// for it). The block's local id, or smeAttachFailed (logged).
uint32_t smeAttach(const char* name, uHandle hostProcess);
// Copies the bytes to data offset 0 under the lock: 0; stNoMemory when they do not
// fit the data area; stNotFound when the block cannot be locked; -1 for no bytes.
statusCode smeWrite(uint32_t blockId, const void* bytes, uint32_t length);
