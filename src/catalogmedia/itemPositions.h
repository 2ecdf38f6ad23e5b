// Item positions: the position of a catalogued item, kept in the GPS group
// of its EXIF record, read, compared, stored and cleared, and an item shown
// on the globe. The readers give the plain position (readers/image/gpsInfos.h)
// and the globe link (readers/image/gpsEarth.h); this side reaches the
// catalog database.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"
#include "readers/image/gpsInfos.h"

// An item's position lives in the GPS group of its EXIF record (entry
// 0x10006). Only items (kind 3) and found items (kind 5) carry one; a found
// item's record is the find engine's copy (dbFindHooks), and a position
// stored on it also goes to the catalog item it stands for. Every routine
// works on a private copy of the record and frees it on every path.

// True when the record holds a usable position: a GPS version, degree
// denominators in both coordinates and a longitude reference letter.
bool gpsTokenHasPosition(Token t);

// The item's position into *out: longitude, latitude and altitude (single
// precision, as stored), range, heading and tilt of the view fields. 0; -1
// for another kind or a record without GPS data; the lookup's status when
// there is no record. Longitude, latitude and altitude are zeroed first, the
// other fields are written only on success.
statusCode gpsGetItemPosition(Token t, geoPosition* out);

// The one position shared by the tokens of the list (a DA of Token): items
// whose reading fails are passed over, the first position read becomes the
// reference and every other must equal it in all six fields. 0 with that
// position (all zero when no item has one); -1 when two differ, the list is
// empty or out is missing.
statusCode gpsCommonPosition(const DA* tokens, geoPosition* out);

// Stores the position into the item's record (a bare 120-byte record when it
// has none). A coordinate of 0 is stored as 0/10, 0/10, 0/1000, so that a
// position on the equator or the prime meridian counts; a negative altitude
// sets the below-sea reference. 0 for kinds 3 and 5, -1 for the others; a
// failing store is logged by the database.
statusCode gpsSetItemPosition(Token t, const geoPosition& position);

// Clears the position: GPS version, both coordinate groups with their
// letters, the altitude and the view fields become 0; the below-sea
// reference stays. 0 for kinds 3 and 5 (also without a record), -1 for the
// others.
statusCode gpsClearItemPosition(Token t);

// Shows the item at its position (named after the item) on the globe
// (gpsShowPlace). -1 and nothing opened when it has none.
statusCode gpsShowInGoogleEarth(Token t);
