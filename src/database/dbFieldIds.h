// Field ids: the one 16-bit number space through which list columns, the
// tree, the inspector, info sheets, search, export and sorting ask a token
// for a value or a text. The same id means the same attribute for every kind
// that has it. The ids the code names are here.
#pragma once
#include <cstdint>

enum : uint16_t {
  fieldName = 1,             // the name (display name of an item)
  fieldLabel = 14,           // the label's name
  fieldFileName = 5,         // a catalog's file name; an item's name on disk
  fieldParentPath = 6,       // a found item: the path of its folder
  fieldCatalogName = 101,    // a catalog's (or collection's) name
  fieldSize = 105,           // a byte count in the units form
  fieldFileCount = 109,
  fieldFolderCount = 110,
  fieldCatFileSize = 114,
  fieldItemCount = 1101,
  fieldCatFileSizeOrBytes = 1141,    // the units form, the bytes behind it while small
  fieldCatFileSizeWithBytes = 1142,  // the units form with the byte count
  fieldCatFileSizeBytes = 1143,      // the grouped byte count
  fieldCreated = 116,        // rwTime
  fieldModified = 118,       // rwTime
  fieldCdTracks = 122,
  fieldCdDuration = 123,
  fieldIptcFirst = 2000,     // 2000 + the IPTC record's field code
  fieldAltText = 2141,
  fieldExtDescription = 2142,
  fieldContactFirst = 2170,  // 2170-2177: the creator's contact texts
  fieldContactLast = 2177,
  fieldExifDate1 = 3105,     // the EXIF record's first date word
};
