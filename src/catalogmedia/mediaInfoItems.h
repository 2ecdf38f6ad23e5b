// The media-info description of a catalogued item: its record (entry
// 0x10002) read from the catalog database and described by the readers'
// routines (readers/image/mediaInfo.h).
#pragma once
#include <cstdint>

#include "core/stringEngine.h"

// The description of a catalogued item's record, the catalog's data loaded
// on demand; "n.a." on any failure (an unknown catalog is logged).
strBlock miItemDescription(uint32_t catId, uint32_t itemId, bool movie);
