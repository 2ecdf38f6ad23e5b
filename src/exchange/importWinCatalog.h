// The WinCatalog importer: an XML export of that cataloguer read as text by
// the scan (exchange/xmlScan.h), so files of any size take bounded memory.
// Each Item element is one item; its Disk element names its volume, and all
// items of one volume, wherever they stand in the file, go into one new
// catalog (volumes told apart with letter case). The catalogs are built in
// memory and handed over, saved, once the whole file was read: a stop adds
// none of them.
//
// Per item: Disk, File_path and Filename lose a CDATA wrapper and their
// control characters and have their entities decoded once; the path loses
// the disk's name when a "\" or ":" (or nothing) follows it, then a drive
// ("C:\") and one leading "\"; its folders are made through the folder
// chain of kind 16. A folder item (the text "<Type>File folder</Type>") takes
// over the folder already made for its path. Dates are read without a time
// zone, sizes as signed numbers (a negative one is 0). Comments are the
// comment entry; an audio file's comment of more than 256 characters goes
// into its audio tags instead, a document's is its content text as well.
// Audio files get their tags and media-info record, videos their length,
// dimensions, codec and frame rate (a fractional rate as tagged value 1,
// a length above 65,535 s as tagged value 3). A file's size is added to
// every folder above it; a folder's size is the sum of its files. A catalog's capacity is its first Disk_Total_Space,
// else the sum of its files' sizes; free space and updated date come from
// its first item.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "exchange/importPaths.h"

constexpr uint32_t strIdImportedFromWinCatalog = 9302;
constexpr uint32_t strIdWinCatalogSummary = 9303;

// One volume of the file and its catalog under construction.
struct wcVolume {
  impVolumeCatalog record;
  uint64_t fileTotal = 0;  // the sizes of its files
};
using wcVolumeList = std::vector<std::unique_ptr<wcVolume>>;

// The counters of a run.
struct wcImpCounts {
  uint64_t read = 0, imported = 0, videos = 0, audios = 0, catalogs = 0, skipped = 0;
  uint32_t lastCatalogId = 0;
};

// Appends a volume for the name with its catalog (the target folder, the
// texts: name, original name, comment 9302; the folder-path cache; ids from
// 2): 0, or the failing step's status (no volume then).
statusCode wcImpNewCatalog(std::string volumeName, wcVolumeList* volumes, uint32_t targetFolderId);
// The first volume whose name equals the name (letter case counts, digit
// runs compared as numbers), or null.
wcVolume* impFindCatalogRecord(const wcVolumeList& volumes, std::string_view name);
// An element's text: entities decoded, then, when it was a CDATA section,
// unwrapped, without control characters and decoded again.
std::string wcImpElementText(std::string_view content, std::string_view tag);
// The summary line (string 9303) of a run.
std::string wcImpSummaryText(uint64_t catalogs, uint32_t catalogId, uint64_t imported, uint64_t read, uint64_t ms,
                             uint64_t videos, uint64_t audios);

// Imports one item's content into its volume's catalog (made when new).
statusCode wcImpItem(std::string_view content, wcVolumeList* volumes, uint32_t targetFolderId, wcImpCounts* counts);

// Imports the file into the target catalog folder: -1 when it cannot be
// opened, 22036 after a stop (no catalog added), else 0 or the status of
// the last failed hand-over. Ends the progress run; posts the summary.
statusCode xmlImpWinCatalog(uint32_t window, const strBlock& path, uint32_t targetFolderId);
