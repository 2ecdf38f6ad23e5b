// The CAB lister: the files of a Microsoft Cabinet as items directly below
// the archive item, read from the cabinet header and its file records in
// place (no folder items: a name holding backslashes stays one member).
//
// A record's name is what lies before the end of the file, at most 256
// bytes, up to a NUL that must be there; it is UTF-8 when the record's
// attributes carry 0x80, else Windows-1252. A record whose date is no
// calendar date gets time 0 and the listing goes on.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "platform/files.h"

class arcSink;

constexpr uint32_t cabHeaderBytes = 36;
constexpr uint32_t cabRecordBytes = 16;
constexpr uint32_t cabMaxNameBytes = 256;  // with its NUL
constexpr uint16_t cabUtf8Name = 0x80;

// Lists the cabinet (the lister contract of archives/archiveMembers.h, but
// the members' sizes are added to *total as it comes in): 0 with the count;
// 22003 for a file that is no cabinet; the status of a failed read or store
// otherwise (the members before it stay and the count is written); -1 when
// the file cannot be read at all.
statusCode cabListArchive(arcSink* sink, pf::fileHandle file, uint32_t archiveId, uint32_t* count,
                          uint64_t* total);
