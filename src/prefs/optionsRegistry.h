// The stored form of the options: the option table (registry value name and
// value kind of every stored option), one value's read, write and delete
// through the registry layer, the list blob of list options, the display
// filter's default set, and the reset of the tuning values.
//
// List blob, little-endian: u32 tag (the versionStamp of the writer), u8
// container (0xDE a flexible data array, 0x6F a dynamic array), 3 zero bytes,
// u32 element size (1 for a flexible data array), u32 element count (the used
// bytes for a flexible data array), then the elements as they lie in memory.
// A blob is only loaded when its header, its announced elements and the
// container all agree; anything else counts as unreadable and leaves the
// caller's list alone.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

// One row of the option table.
struct optTableRow {
  uint32_t id;
  const char* name;
  optValueKind kind;
};
// The 233 stored options in id order.
const optTableRow* optTable(uint32_t* count);

// The value name (a new string; empty for an id without a stored value) and
// the kind (0 for such an id).
strBlock optRegNameOf(uint32_t id, optValueKind* kind);

// Reads the option's value into data (size: its capacity in bytes for texts
// and blocks, and the bytes read for blocks). Without data and with a size,
// *size becomes the stored size. 0 read, stNotFound not stored, stInvalid for an id
// without a stored value (nothing is read), -1 otherwise. earlier reads the
// earlier product's settings.
statusCode optRegRead(uint32_t id, void* data, uint32_t* size, bool earlier = false);
// Writes the value in the option's kind (count: bytes of a block or a
// protected text). On failure logs the registry layer's status (when it
// failed) and "registry value could not be saved..."; stNotFound for an id
// without a stored value.
statusCode optRegWrite(uint32_t id, const void* data, uint32_t count);

// Texts are kept to optRegTextMax characters both ways: longer texts are
// written and read back cut to that length.
constexpr uint32_t optRegTextMax = 2047;
statusCode optRegWriteString(uint32_t id, const strBlock& text);
// The stored text (read with its stored size); an empty string when it
// cannot be read.
strBlock optRegReadString(uint32_t id, bool earlier = false);
// The same with the read's status: 0 and the text (which may be empty), or
// the failure and an empty string.
statusCode optRegReadText(uint32_t id, strBlock* out, bool earlier = false);
// Deletes the option's value; 0.
statusCode optRegDelete(uint32_t id);

enum : uint8_t { optBlobFDA = 0xDE, optBlobDA = 0x6F };
constexpr uint32_t optBlobHeaderSize = 16;
// A column layout stored before this version is refused.
constexpr uint32_t optColumnsMinVersion = 0x57060000;
constexpr statusCode stOldColumnLayout = 22901;

// Writes the FDA when it holds a buffer, else the DA when it does; a list of
// count 0 writes nothing. 0 (a failed write is logged).
statusCode optListToRegistry(uint32_t id, const DA* list, const FDA* store);
// The same with the write's status (0 also when nothing is written).
statusCode optListWrite(uint32_t id, const DA* list, const FDA* store);
// Reads a list blob into the container it names, which must be given; the
// earlier contents are freed only once the new list is whole. 0 loaded; the
// read's status, -1 for a stored size 0, stOldColumnLayout for a column layout (346 to
// 349) older than 6.0.0, stInvalid for a blob that is short, announces more than
// it holds, names another container or holds a damaged store.
statusCode optListFromRegistry(uint32_t id, DA* list, FDA* store, bool earlier = false);
// The same over a blob's bytes.
statusCode optListFromBytes(uint32_t id, const uint8_t* bytes, uint32_t size, DA* list, FDA* store);

// A new store (of the capacity, at least the used bytes) holding the used
// bytes of a store image, kept only when the image passes the store check;
// the target's old store is freed then. 0, or stInvalid for a damaged image.
statusCode optStoreFromBytes(const uint8_t* bytes, uint64_t used, uint64_t capacity, FDA* target);

// The display filter's default kind set, and the display filter's check of
// a set (true: every code is known).
void optDefaultFilterSet(uint8_t set[optFilterSetSize]);
bool optCheckFilterSet(const uint8_t set[optFilterSetSize]);

// Deletes the stored values of the 34 tuning options (start-up reset). 0.
statusCode optDeleteTuningValues();
// Deletes the stored value of every option that has a stored name, in one
// batch of the settings store (the reset to defaults by a start-up key). 0,
// or the batch's failure (then nothing was deleted).
statusCode optDeleteStored();
