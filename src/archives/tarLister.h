// The TAR lister: the regular files of an uncompressed tar file as items of
// the catalog a scan is building, read from the 512-byte headers in place.
//
// The walk goes from header to header, passing over empty blocks and
// skipping the data of every entry that has data (all types but the links,
// devices, directories and FIFOs, '1' to '6'). Sizes and times are read in 64
// bits, as octal digits or in the base-256 form (first byte 0x80) of large
// members. A name comes from a GNU long-name entry ('L', at most 64 KiB) or
// a pax header's "path" record before it, else from the 100-byte name field
// with the prefix field of a POSIX header in front; a pax header ('x') also
// gives the entry's "size" and "mtime"; a global pax header ('g') is passed
// over. Leading '/' and "./" are dropped. "." and "..", and names beginning
// with "." when the scan ignores invisible files, are passed over without
// counting. Members get type and creator 0 and their time as minutes since
// 1960 (UTC seconds since 1970 + 315,619,200, / 60).
#pragma once
#include <cstdint>

#include "core/status.h"
#include "platform/files.h"

class arcSink;

constexpr uint32_t tarBlock = 512;
constexpr uint64_t tarMaxLongName = 65536;

// Lists the archive (the lister contract of archives/archiveMembers.h): 0
// with the count and total of the members added; a failed read or store
// ends the walk with its status (the members added stay, the outputs are
// set). An archive that cannot be opened: 0 and no members.
statusCode tarReadArchive(arcSink* sink, pf::fileHandle file, uint32_t archiveId, uint32_t* count,
                          uint64_t* total);

// A header's number field: octal digits (blanks and NULs passed over), or
// base-256 when the first byte has bit 7; false when it does not fit 64 bits.
bool tarNumber(const uint8_t* field, uint32_t length, uint64_t* out);
