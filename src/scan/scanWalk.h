// The folder walk of a scan: the listing of one folder into items of the
// catalog being built (scanLsf), and the depth-first walk over the scanned
// root that lists each folder and then descends into its subfolders and
// archives in item-id order (scnWalkFolder).
//
// Folders are listed by descriptor; `currentFolder` of the scan's owned part
// always holds the '/'-separated path of the folder being listed. An entry
// that is neither a folder nor a regular file (a FIFO, a socket, a device)
// gets its item with size 0 and is never opened. A symbolic link gets a
// shortcut item (0x40000000) with the link's own size and is never followed,
// sniffed or read. A folder on another device than the scanned root gets its
// folder item and stays empty. Progress reaches the user through the UI
// services' progress calls (uiProgressUp), the archives through the scan's
// archive hooks (scnArchivesUp).
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "database/dbItems.h"
#include "scan/scan.h"

// The listing's mark of an image sequence's item (the item flags are
// itemFlag* of the item table).
constexpr uint32_t scnFlagSequence = 0x02600000;

// Archive kinds (the low byte of an archive item's flags).
enum : uint32_t {
  scnArcZip = 4,
  scnArcArj = 5,
  scnArcLzh = 6,
  scnArcCab = 7,
  scnArcTar = 8,
  scnArcImage = 9,
  scnArcRar = 10,
  scnArc7z = 12,
  scnArcGz = 13,
};

constexpr uint32_t scnMd5NoticeBytes = 60000000;   // a digest above this shows the file's path first
constexpr uint32_t scnSequenceImagesTag = 26;      // tagged value: the images of a sequence item
constexpr uint32_t scnNameStoreType = 1;           // the level's name store: UTF-16 names by item id

// The archive kind of a file by its type code under the form (0: no archive).
uint32_t scnArchiveKind(uint32_t typeCode, const scanForm& form);

// Lists the folder `currentFolder` into items below folderId: 0; stFileNotFound when
// the folder is not found or its listing breaks off; stCancelled on cancel; or the
// status with which an entry step ended the listing. names receives the
// UTF-16 names of the subfolders and archives made (entry type 1 by item id).
statusCode scanLsf(uint32_t folderId, uint32_t* itemCount, uint32_t* folderCount, uint64_t* bytes, ScanRecord* r,
                   FDA* names);

// Shows a file that will take long in the progress window's folder text:
// true when it did.
bool scnSlowFileNotice(ScanRecord* r, const strBlock& path, uint32_t typeCode);

// Walks `currentFolder` at depth with its folder item (0 for the root):
// the items listed directly in it, its total and own bytes.
statusCode scnWalkFolder(uint16_t depth, uint32_t folderId, uint32_t* itemCount, ScanRecord* r, uint64_t sizes[2]);
