// The WhereIsIt importer: a flat list of ITEM elements, each a disk, a
// folder or a file (attribute ItemType "Disk", "Folder", "File"; any other
// value or none: a file). Every disk becomes one new catalog; folders and
// files join the catalog of the disk their DISK_NAME names (its name or its
// number), their folder tree rebuilt from their PATH texts.
//
// The list starts at the root's first child element named ITEM and runs
// over every following sibling element. Child elements are tested by name
// prefix, letter case ignored: NAME (replaces the name), EXT (appends "."
// and the text), PATH, SIZE, DATE, TIME, DESCRIPTION, DISK_NAME, DISK_NUM,
// DISK_TYPE, DISK_LOCATION, DISK_SIZE (shares its text with SIZE),
// DISK_FREE, VOLUME_LABEL (appended to the description when it differs from
// the disk name read so far), UPDATED (the date when none was read). Texts
// are UTF-8 unless the document declares another encoding.
//
// The disks are collected in a first pass over the list, so an item finds
// its disk wherever the disk stands; a file without any disk item makes a
// disk for each disk name its items give. Items naming no disk of a file
// that has disks are left out and counted in a log line. Item ids count
// once across the file; catalogs are saved at once when handed over.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/status.h"
#include "exchange/importerTools.h"
#include "platform/xmlReader.h"

// One disk of the report and its catalog under construction.
struct wiDiskRecord {
  std::string name, number;
  impCatalog catalog;
  uint64_t fileTotal = 0;  // the sizes of its files, its capacity when none is given
};
using wiDiskList = std::vector<std::unique_ptr<wiDiskRecord>>;

// The disk's facts as the report gives them.
struct wiDiskFacts {
  std::string name, location, number, description;
  uint64_t size = 0, freeBytes = 0;
  rwTime date = 0;
  uint32_t mediumKind = 0, fileSystem = 0;
};

// Makes a disk record with its catalog (capacity, free space, date, kinds,
// the target folder, texts: name and original name, comment string 8688, a
// line feed and the description, location, serial number; its folder-path
// cache) and appends it to the list: 0, or the failing step's status (no
// record then).
statusCode wiImpNewDisk(const wiDiskFacts& facts, wiDiskList* disks, uint32_t targetFolderId);

// The first disk, in the order made, whose name or number equals the key
// (letter case counts, digit runs compared as numbers; two empty texts are
// equal), or null.
wiDiskRecord* wiImpFindDisk(const wiDiskList& disks, std::string_view key);

// The medium kind of a DISK_TYPE text, and its file-system kind into
// *fileSystem, by the first prefix of the disk-type table that matches
// (letter case ignored).
uint32_t wiImpDiskKinds(std::string_view diskType, uint32_t* fileSystem);

// Imports the report into the target catalog folder: the status of the
// last hand-over, 0 when there was none; 22036 after a stop (no catalog of
// the report handed over).
statusCode xmlImpWhereIsIt(uint32_t window, const pf::xmlDocument* doc, uint32_t targetFolderId);
