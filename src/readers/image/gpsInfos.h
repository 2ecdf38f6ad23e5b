// Positions and coordinate texts: the in-memory position record and the
// readers of the location texts that files and users give.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"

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
