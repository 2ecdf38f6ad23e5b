// The ZIP lister: the members of a ZIP archive (ZIP64 included) as items of
// the catalog a scan is building, read from the end records and the central
// directory alone: no local header and no compressed byte is touched.
//
// The end record is looked for from the end of the file back over the
// format's 22 + 65,535 bytes; a record whose comment reaches exactly to the
// end of the file is taken before the first (from the end) whose comment
// fits at all. Its comment becomes the archive item's comment (UTF-8 when it
// is valid UTF-8, else Windows-1252) with the has-comment flag. A ZIP64
// locator lies 20 bytes before the end record and names the ZIP64 end
// record, which must lie in the file before it; the entry count and the
// directory's offset come from it where the 32-bit fields are full. Without
// ZIP64 the directory is taken to end where the end record begins (so data
// in front of the archive does not matter) and is walked to its first record
// that is no central header.
//
// Names are UTF-8 when the header's flag bit 11 says so, else Windows-1252;
// a name ends early at a NUL. Every length is checked against the file
// before it is followed. Names under "__MACOSX/" are skipped when the scan
// ignores invisible files or treats packages as files. A name ending in '/'
// is a folder entry: only its folders are made.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "platform/files.h"
#include "system/rbReader.h"

class arcSink;

constexpr uint32_t zipWindowBytes = 262144;
constexpr uint32_t zipEndRecordBytes = 22;
constexpr uint32_t zipMaxCommentBytes = 65535;

// The parts of a member record the extra field can change.
struct zipMemberFacts {
  uint64_t size;
  uint32_t type, creator;  // stored byte order
};

// Lists the archive's members below its item (the lister contract of
// archives/archiveMembers.h; the handle is closed on every path): 0 with the
// count and total of the members when at least one was added, else 0 with
// both 0 for a file without an end record; 22003 for a directory that does
// not begin with a central header or that holds no member; the status of a
// failed read or store otherwise (the outputs then stay 0).
statusCode zipScanArchive(arcSink* sink, pf::fileHandle file, uint32_t archiveId, uint32_t* count,
                          uint64_t* total);

// Walks the extra field of length bytes at the offset: a ZIP64 block (id
// 0x0001, at least 8 bytes) gives the size by its first u64, a block 0x2705
// of 12 bytes the Mac type and creator (its bytes 4-7 and 8-11). Blocks
// running past the field end the walk. 0; -1 when a block could not be read.
statusCode zipReadZip64(rbReader* rb, uint64_t offset, uint32_t length, zipMemberFacts* facts);
