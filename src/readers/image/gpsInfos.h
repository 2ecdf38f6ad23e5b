// Positions and coordinate texts: the in-memory position record and the
// readers of the location texts that files and users give.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// 40 bytes; it travels unchanged between the two programs, so its layout is
// fixed. Longitude and latitude both 0 means no position.
struct geoPosition {
  double longitude;  // degrees, east positive
  double latitude;   // degrees, north positive
  double altitude;   // metres above sea level
  uint32_t range;    // viewing distance in metres
  uint16_t heading;  // degrees
  uint16_t tilt;     // degrees
  uint8_t spare[8];
};
static_assert(sizeof(geoPosition) == 40, "geoPosition is 40 bytes");

// An ISO 6709 location in decimal degrees: signed latitude, signed
// longitude, an optional signed altitude and the closing "/", as in
// "+48.8577+002.2950+035.000/". The text is split at the sign characters, so
// any number of decimals reads right. Parts that are missing stay 0; a text
// without a signed latitude and longitude gives an all-zero record. A marked
// text is freed.
geoPosition gpsParseIso6709(strBlock text);

// A position typed or pasted as text: two coordinates in degrees, minutes
// and seconds with hemisphere letters ("48°51′30″N 2°17′40″E", also with an
// apostrophe and a quotation mark as the marks), else two decimal numbers
// ("48.8584, 2.2945", "48,8584; 2,2945"). Latitude and longitude in signed
// degrees, 0 where the text gives none. A marked text is freed.
geoPosition gpsParseCoordText(strBlock text);

// The view of a running Google Earth: there is none on this system, so both
// answer -1 at once and leave the record as it is.
statusCode gpsGetGoogleEarthView(geoPosition* view);
statusCode gpsSetGoogleEarthView(const geoPosition& view);

// Whether the item behind the token (a catalog item, kind 3, or a found
// item, kind 5) carries a usable position in the GPS group of its EXIF
// record: a GPS version, degree denominators in both coordinates and the
// longitude's reference letter. False for other kinds and without a record.
bool gpsTokenHasPosition(const Token& t);
