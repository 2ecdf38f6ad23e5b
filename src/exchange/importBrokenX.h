// The BrokenX importer: one disk element of a BrokenX XML export becomes one
// new catalog, with the folder tree nested in the element.
//
// The disk element's attributes Name (the catalog's name and original name)
// and the first non-empty of Disk_ID, Volume-ID and "Datenträger-ID" (the
// serial number); the comment is string 8626. Each child element is an item:
// a folder when its name begins with "Dateiordner" or "File_Folder" (letter
// case ignored), whose children are its contents, else a file. Items read
// the attributes Name, Date (the modification date, noon when no time is
// given, nothing before 1960) and, for files, Size (an unsigned decimal
// number of bytes up to 2^63 - 1; a sign or no digits give 0). A folder's size is the sum
// of the files below it, the catalog's capacity that of all its files.
//
// Ids are given level by level within each folder: the disk's children 1 to
// n, then the children of its first folder, and so on, depth first through
// the folders. Comments, text and other nodes that are no elements get no
// item.
//
// Attribute values are read in the ANSI code page, where "Datenträger-ID" is
// spelt with the single byte 0xE4; a document that declares UTF-8 (or
// begins with its byte-order mark) is read as UTF-8 throughout.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "exchange/importerTools.h"
#include "platform/xmlReader.h"

// Builds and hands over (saved at once) the catalog of the disk element in
// the target catalog folder: the hand-over's status, or the failing step's;
// 22036 after a stop (nothing handed over).
statusCode xmlImpBrokenX(uint32_t window, pf::xmlNode disk, uint32_t targetFolderId);

// Turns the children of the parent element into items below parentId and
// recurses into the folders; *nextId advances past the ids given, and this
// level's total size (folders included) is added to *sizeTotal. The status
// of the last folder step, else of the last append; 22036 after a stop.
statusCode impWalkFolderTree(uint32_t window, pf::xmlNode parent, impCatalog* c, uint32_t parentId, uint32_t* nextId,
                             uint64_t* sizeTotal);

// Adds the number of all nodes below the node (of any kind) to *count. 0.
statusCode impCountNodes(pf::xmlNode node, uint64_t* count);

