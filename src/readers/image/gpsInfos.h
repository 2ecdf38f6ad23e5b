// Positions and coordinate texts: the in-memory position record and the
// readers of the location texts that files and users give.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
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

// ---- item positions ---------------------------------------------------------------------
//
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

// ---- place services ------------------------------------------------------------------------
//
// Two blocking web clients: the geocoder turns a place name or address into a
// position, the place-name service a position into the nearest populated
// place. Their addresses (scheme and host, a '/' added when missing) and the
// place-name account are settings of the registry layer: "gpsGeocoderAddress"
// (default "https://nominatim.openstreetmap.org/"), "gpsPlaceNameAddress" and
// "gpsPlaceNameUser" (both empty by default).
constexpr const char16_t* gpsSettingGeocoder = u"gpsGeocoderAddress";
constexpr const char16_t* gpsSettingPlaceNameAddress = u"gpsPlaceNameAddress";
constexpr const char16_t* gpsSettingPlaceNameUser = u"gpsPlaceNameUser";

// Asks the geocoder for the place text (one escaped query value): 0 with
// the longitude and latitude of the first place of the answer; -1 when the
// request fails, the answer is empty or its first place has no longitude. A
// marked text is freed.
statusCode gpsFindPlace(strBlock place, double* longitude, double* latitude);
// The reader of a geocoder answer (XML): the lat and lon attributes of the
// first "place" element. 0, or -1 without a place or a lon value.
statusCode gpsReadPlaceAnswer(const strBlock& answer, double* longitude, double* latitude);

// A new string with the name of the place nearest to the position, ", " and
// its country; empty when the request fails or the answer is empty, and
// without any request while the service's address or user name is not set.
strBlock gpsNearbyPlaceName(double longitude, double latitude);
// The reader of its answer (XML): the texts of the first "name" and
// "countryName" elements joined by ", " (also when either is missing).
strBlock gpsReadNearbyAnswer(const strBlock& answer);
