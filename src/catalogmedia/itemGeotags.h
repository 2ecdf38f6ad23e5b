// Geotags and GPS removal of catalogued items: a geotag stores a position in
// the catalog item's EXIF record first and then, when asked, writes it with
// exiftool into the item's file (xftGeotagFile of tools/exiftoolEngine.h); a
// removal clears the catalog's GPS data and then the file's GPS tags. The
// catalog is changed before the file: when the file part fails the catalog
// keeps the change. Every call ends by telling the views that the item
// changed (app event 32771), unless the position could not be had.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "tools/exiftoolEngine.h"

// What the geotags of items need from the layers above.
struct itemGeotagHooks {
  // drveGtlfp with the dialog flags: the item's file on this computer (a new
  // string), or an empty one with the status of the look-up (22036 the
  // request for the medium was cancelled, 22064 "Ignore All", ...).
  // Default: empty, stVolumeNotFound.
  strBlock (*itemFile)(const Token& t, bool askForMedia, uint16_t dialogFlags, statusCode* status);

  static constexpr auto members() { return std::tuple{&itemGeotagHooks::itemFile}; }
};
const itemGeotagHooks& itemGeotagUp();
void setItemGeotagHooks(const itemGeotagHooks* t);

// One item: the position of the source into the catalog and, with
// writeFile, into its file; touch (xftDateByOption: when the option is off)
// sets the file's modification time to now after the write. 0; the
// source's refusal (nothing changed, no app event); the file look-up's
// status; or xftGeotagFile's.
statusCode tagToken(const Token& t, uint32_t source, bool writeFile, double longitude, double latitude,
                    double altitude, uint32_t range, uint16_t heading, uint16_t tilt, uint8_t touch,
                    bool askForMedia);
// A list through the geotag run (dspGeotagTokens of catalogmedia/geotagWorkers.h):
// 0 once handed over; the source's refusal; -1 for a missing list.
statusCode tagTokenList(const DA* tokens, uint32_t source, double longitude, double latitude, double altitude,
                        uint32_t range, uint16_t heading, uint16_t tilt);
// One item's GPS data cleared in the catalog and, with writeFile, in its
// file (keepDates, xftDateByOption: the option's value, restores the file's
// modification time after the write). stUnchanged for a file that held no
// GPS tag (left byte-equal).
statusCode xftRemoveGps(const Token& t, bool writeFile, uint8_t keepDates, bool askForMedia);
