// RAR archives: the kind test that tells a RAR 1.5-4.x archive from a RAR 5
// archive by its signature, and the lister of RAR 1.5-4.x members. (The
// message box of the kind test belongs to the user interface.)
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/files.h"

class arcSink;
#include "readers/media/archivesHooks.h"  // the RAR kinds

// The bytes rarOpenKind looks at.
constexpr uint32_t rarKindWindow = 256;

// The kind of the first bytes of a file (rarKind5, rarKind4 or rarKindNone).
uint16_t rarKindOfBytes(const uint8_t* bytes, uint64_t length);

// The kind of the file's first 256 bytes (a shorter file is tested on what
// it holds) into *kind when given. The file is the open handle, or, without
// one (pf::noFile), the file at the path, opened and closed here. A RAR kind
// is written to the events log (level 1): the path, or "the file" without
// one, followed by " is in RAR5 format (v 5.x+)!" or " is in RAR4 format
// (v 1.5-4.x)!", with the kind and the signature's first four bytes. The
// read's status (kind 0 after a failed read), -1 when the file cannot be
// opened.
statusCode rarOpenKind(pf::fileHandle h, uint16_t* kind, const strBlock* path);

// Statuses of the lister.
constexpr statusCode stRarEncryptedHeaders = 22801;
constexpr statusCode stRarFormat5 = 22802;
constexpr uint32_t rarWindowBytes = 512000;

// Lists the members of a RAR 1.5-4.x archive below the archive item by
// walking its block headers in place (the lister contract of
// archives/archiveMembers.h; '\' between the folders of a path): 0 with the
// count and total; 22802 for a RAR 5 archive, 22801 for encrypted headers,
// -1 when the file does not begin with the RAR marker (a self-extracting
// archive among them). Directory entries add nothing. A name is UTF-8 when
// it is valid UTF-8, else Windows-1252, up to its first NUL and within its
// header. The walk ends at the end-of-archive block, at the end of the file,
// at a corrupt header, and where the next block would not lie further on in
// the file.
statusCode rarScan(arcSink* sink, pf::fileHandle file, uint32_t archiveId, uint32_t* count, uint64_t* total);
