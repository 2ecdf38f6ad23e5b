// Loading and saving catalog files: opening a catalog's file by its id, the
// header reader of the four kinds of catalog file, and the legacy catalog
// files of the old Mac versions.
//
// Kinds (CatHeader.format): 1 legacy (big-endian, Mac dates, Mac Roman text,
// 60-byte item records, read only), 2 the 32-bit form, 3 its big-endian twin
// (read only), 4 the 64-bit form. Kinds 2 to 4 hold, without gaps: header,
// item table (item count x item-info size), item data ("IN"), BLOB zone
// ("BZ"), catalog extras ("CE": the catalog's catalog-name entries).
//
// Every number of a header comes from a file made elsewhere: sizes are summed
// in checked 64-bit arithmetic, an overflow makes the header suspicious (its
// size-mismatch flag), and nothing is allocated from a length that has not
// been held against the file's size.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "database/database.h"
#include "platform/files.h"

// Results of the catalog file readers (the database's own are in dbCodes.h).
enum : statusCode {
  stCatNotLoadable = 19,     // flag bits 24 to 27: the data may not be loaded
  stCatDamaged = 22025,      // a damaged item table or item data block
  stCatUnknown64 = 22033,    // begins like a 64-bit catalog but is none of a known kind
};

// Sizes of the headers as the files hold them.
constexpr uint32_t lsHeader32Size = 144;
constexpr uint32_t lsHeader64Size = 200;
constexpr uint32_t lsLegacyHeaderSize = 2192;
constexpr uint32_t lsLegacyRecordSize = 60;
// Version stamps: that of the legacy files, and those of the two versions
// that kept the BLOB zone's size at offset 84 of the 32-bit header.
constexpr uint32_t lsLegacyStamp = 0x4D024848;
constexpr uint32_t lsOldBlobStamp1 = 0x4D050000;
constexpr uint32_t lsOldBlobStamp2 = 0x57050031;
constexpr uint32_t lsGuard = 0xA5A5A5A5;
// The file type codes of the log lines.
constexpr uint32_t lsTypeCatalog7 = 0x4F525637;  // "ORV7"
constexpr uint32_t lsTypeHlv = 0x2E484C56;       // ".HLV"

// ---- opening a catalog's file -----------------------------------------------------------

// The path of the catalog's file: its shortcut's target for a catalog reached
// through a catalog shortcut (entry 41), else the catalog folder and the
// file name (entry 5). Empty when the catalog is unknown or has no name.
strBlock lsCatalogFilePath(uint32_t catId);

// Opens the catalog's file for reading (lsOpenCatalogRead) or for reading and
// writing (lsOpenCatalogWrite): -1 for an empty path; the open's status, with
// the level-2 line "catalog file could not be opened: " and the path.
statusCode lsOpenCatalogRead(uint32_t catId, pf::fileHandle* out);
statusCode lsOpenCatalogWrite(uint32_t catId, pf::fileHandle* out);

// ---- the header ---------------------------------------------------------------------------

// A header with nothing in it: empty item table and item data store (their
// search caches empty), online state never tested.
CatHeader lsEmptyHeader();

// Reads the header of an open catalog file into *out: 0; -1 when the file
// cannot be read or is no catalog; stCatUnknown64 when it begins with the
// 64-bit magic but is of no known kind. Any failure leaves *out as it was.
// writable: the caller could open the file for writing (decides fileAccess).
// quiet: no log line, neither here nor of the reads. path: for log lines only.
// The id is provisional: the last catalog id + 1. A size that differs from
// the header's is no failure: fileShort is set when the file is shorter (or
// the sizes overflow), the catalog extras shrink by a shortfall smaller than
// they are, and a 64-bit file whose BLOB zone size lost its upper 32 bits is
// mended.
statusCode loadCatHeader(pf::fileHandle fd, bool writable, CatHeader* out, bool quiet, const strBlock* path);

// ---- legacy catalog files -------------------------------------------------------------------

// The catalog texts of a legacy file's header into a new store (*out, no
// lock, the entries under the header's catalog id): 4 the volume name, 1 the
// catalog name (the volume name when it has none), 2 the comment when there
// is one, 6 the 1,281-byte volume icon record. The texts keep the catalog
// form of a catalog without UTF-8 texts (Windows-1252 bytes). 0, or the
// read's or store's status (logged).
statusCode lsLoadLegacyCatNames(pf::fileHandle fd, const CatHeader& header, FDA* out);

// Reads the items of the legacy catalog's file (records 1 to file count +
// folder count - 1) into its header's item table and item data store (names
// as UTF-8 entries of type 1). 0; 22101 or 22102 when the file cannot be
// found or opened; -1 when it is shorter than its records, or for a record
// without name; the store's status otherwise. On failure nothing is installed.
statusCode lsLoadLegacyItems(uint32_t catId, CatHeader* header);
