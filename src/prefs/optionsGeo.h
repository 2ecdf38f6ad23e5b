// The geographic places file "geoData.xml", shipped with the program and
// only read: per user-interface language a section of named places
// (geoPlaces: geoPlace elements with name, latitude, longitude, distance) and
// of web map services (gpsServices: gpsService elements with serviceName and
// serviceUrl). Texts are taken as they stand (no entity is decoded); an
// element without its closing tag counts as missing.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "prefs/options.h"

// Reads the section of the language into the two lists (made anew when the
// section holds their element; records as geoPlace and gpsService). 0, or
// stInvalid when the text has no such section.
statusCode optParseGeoData(const strBlock& text, const strBlock& language, DA* places, DA* services);
// Loads the file into the record's lists 49 and 50. 0 when the file and the
// language section were found; -1 otherwise (logged with stFileNotFound for a missing
// or empty file, stInvalid for a missing section).
statusCode optLoadGeoData(optionsRecord* r);

// Free a list of geoPlace or gpsService records with their strings.
void optFreePlaceList(DA* places);
void optFreeServiceList(DA* services);
