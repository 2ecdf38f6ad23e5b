// The catalog file: the header block, the item records, the item data, the
// BLOB section of previews and the catalog's texts, in this order, without
// gaps. Two forms are written (dbSave.h): the 32-bit form (format 2, ".hlv",
// a 144-byte header, every offset and length 32 bits, at most 4,294,967,295
// bytes) and the 64-bit form (format 4, ".orvisto7" or ".kestrune7", a
// 200-byte header); the big-endian twin of the 32-bit form (format 3) is
// read as well. This module lays the header block out, takes it apart again
// and says where the blocks lie; the catalog-file loaders and the save use it.
//
// A header block comes from a file made elsewhere: the reader checks the
// form's magics and guard, reads no byte beyond what it is given, and leaves
// the plausibility of the sizes to the loaders (dbCatBlocks tells whether
// they add up without overflow).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "database/database.h"
#include "database/dbCodes.h"

constexpr uint32_t catHeaderSize32 = 144;
constexpr uint32_t catHeaderSize64 = 200;
constexpr uint32_t catGuardWord = 0xA5A5A5A5;
constexpr uint32_t catWrittenRevision = 2;
// flags as the 64-bit form stores them: bits 31, 30 and 28 cleared, 12 set.
constexpr uint32_t catFlagsKept64 = 0x2FFFEFFF;

// The form of a header block: catFormat64, catFormat32 or catFormat32BE;
// catFormatNew (0) when it is none of them (the oldest form may be tried).
uint32_t dbCatFileForm(const uint8_t* bytes, size_t n);

// The header block of the form for the header, headerSize bytes (at least
// the form's size): every field from the record as the save has set it
// (modified is the save time, modifiedBy this program), then zeros. The item
// count written is itemRecords, the records the file holds.
void dbFillHeaderBlock(const CatHeader& h, uint32_t form, uint64_t itemRecords, uint8_t* block, size_t blockSize);

// Reads a header block into the header's file fields (format, counts, sizes,
// dates, flags with bit 12 for the 64-bit form, version stamps, options,
// words); the run-time fields stay as they are. 0, or stInvalid for a block that
// is none of the forms or shorter than the fields of its form.
statusCode dbParseHeaderBlock(const uint8_t* bytes, size_t n, CatHeader* out);

// Where the blocks of the file lie by the header's sizes.
struct catBlocks {
  uint64_t items, itemData, blobs, texts, end;
};
// False when the sizes overflow 64 bits.
bool dbCatBlocks(const CatHeader& h, catBlocks* out);
