// RAR archives: the kind test that tells a RAR 1.5-4.x archive from a RAR 5
// archive by its signature. (The lister of RAR 1.5-4.x members and the
// message box of the kind test belong to the scan and the user interface.)
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/files.h"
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
