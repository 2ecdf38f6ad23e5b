// The archive readers of the scan: each archive that a scan meets is handed
// to the lister of its reader kind (scan/scanHooks.h) through the table that
// arcRegisterScanHooks fills. The main program registers it at start-up;
// Fennick lists no archives.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "platform/files.h"

struct ScanRecord;

// The lister of the reader kind (the lister contract of
// archives/archiveMembers.h): ZIP, CAB, TAR and RAR by the program's own
// listers; a kind without a lister closes the file and answers -1.
statusCode arcReadArchive(uint32_t reader, pf::fileHandle file, uint32_t itemId, ScanRecord* r, uint32_t* count,
                          uint64_t* total);

// Registers the listers, the RAR kind test and 7-Zip's presence as the
// scan's archive hooks.
void arcRegisterScanHooks();
