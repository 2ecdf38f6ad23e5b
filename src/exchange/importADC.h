// The Advanced Disk Catalog importer: a flat list of File_Info records, each
// one file or folder with the name of its disk, becomes one new catalog per
// run of records with equal disk names (letter case ignored, digit runs
// compared as numbers), the folder tree rebuilt from the records' path
// texts through the catalog's folder-path cache.
//
// The list starts at the root's first child element named File_Info and
// runs over every following sibling element. A record's child elements are
// tested by name prefix, letter case ignored except for Disk_Name:
// Disk_Name, File_Name, File_Path, File_Size, File_Date, File_Time, Type (a
// text beginning with "Folder" makes a folder), Category and File_Comment; a
// later element of a kind replaces an earlier one. Texts are UTF-8 unless
// the document declares another encoding (then Windows-1252).
//
// A catalog: texts name and original name (the disk name), comment string
// 8613; capacity the sum of its files' sizes; ids from 1. An item: parent
// by its File_Path, size by impSizeText, for a file the modification date of
// File_Date and File_Time; the comment File_Comment, and with a Category a
// line feed (when there is a comment) and "FileCategory: " with it.
// Records before the first disk name, and those of an empty disk name, go
// into a catalog named "New Catalog" (string 12), handed over like the
// others, their count logged. Catalogs are handed over without saving: the
// regular saving of changed catalogs writes them.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "platform/xmlReader.h"

// Imports every disk of the document into the target catalog folder: the
// status of the last hand-over, else 0; the failing header's status; 22036
// after a stop (the catalog being built dropped).
statusCode xmlImpADC(uint32_t window, const pf::xmlDocument* doc, uint32_t targetFolderId);
