// Where each option lies in the options record: one descriptor per field
// and id, from which the accessors' id sets, the load and the save are
// derived. Inside the preferences store only.
#pragma once
#include <cstdint>

#include "prefs/options.h"

enum class optFieldType : uint8_t {
  u8,      // a switch
  u16,     // a number held in 16 bits
  s16,     // a signed number held in 16 bits
  u32,
  s32,
  u64,
  rect,    // optRect
  str,     // strBlock
  ansi,    // an 8-bit text buffer of `size` bytes
  list,    // DA
  store,   // FDA
  block,   // a fixed record of `size` bytes
  handle,  // a 64-bit bitmap handle
};

// Which accessors of the field's family know the id.
enum : uint8_t {
  optAccessNone = 0,  // stored only: read by the load, written by the save
  optAccessGet = 1,
  optAccessSet = 2,
  optAccessBoth = 3,
};

struct optField {
  uint32_t id;
  uint16_t offset;  // in optionsRecord
  optFieldType type;
  uint8_t access;
  uint16_t size;  // bytes of the field
  bool stored;    // the id is a stored option and this field holds its value
};

// Every descriptor.
const optField* optFields(uint32_t* count);
// The field that holds the stored option's value, or null (ids of the
// option table that the record does not keep, run-time ids).
const optField* optStoredField(uint32_t id);

// The first field of the id with that type, or null (stored and run-time
// ids alike).
const optField* optFieldOf(uint32_t id, optFieldType type);

// The field's bytes in the record.
inline uint8_t* optFieldAt(optionsRecord* r, const optField& f) { return reinterpret_cast<uint8_t*>(r) + f.offset; }

// The switch of the id in the record; null for an id without one.
inline uint8_t* optFlagAt(optionsRecord* r, uint32_t id) {
  const optField* f = optFieldOf(id, optFieldType::u8);
  return f ? optFieldAt(r, *f) : nullptr;
}

// The record being loaded on this thread, or the published one; null before
// either exists. Creates nothing.
optionsRecord* optCurrentRecord();
