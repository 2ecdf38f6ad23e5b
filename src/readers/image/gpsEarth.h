// The link to a globe viewer. There is no globe automation on this system to
// read a view from or fly to one: reading the view fails at once, and showing
// a place writes a one-placemark KML file into the private temp folder and
// hands it to the desktop's opener, so that whatever viewer the desktop
// registers for KML shows it.
#pragma once
#include <cstdint>
#include <string>
#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"
#include "readers/image/gpsInfos.h"

// The opener of a written file. Default: the desktop's opener (uShellOpenPath).
struct gpsEarthHooks {
  statusCode (*openFile)(const strBlock& path);
  static constexpr auto members() { return std::tuple{&gpsEarthHooks::openFile}; }
};
const gpsEarthHooks& gpsEarthUp();
// Null members keep their defaults; nullptr restores them.
void setGpsEarthHooks(const gpsEarthHooks* t);

// The view defaults of a position shown on the globe: a range of 0 becomes
// 223 m, a tilt of 0 becomes 40 degrees. A heading of 0 stays 0 (north).
void gpsViewDefaults(geoPosition* view);

// The current view of the globe: there is none to read. -1 at once, the
// record untouched.
statusCode gpsGetGoogleEarthView(geoPosition* view);

// Shows the view: the defaults are written into *view, a KML file with one
// placemark and a LookAt of the view is written and opened. 0 once the
// opener started; -1 when the file cannot be written or there is no opener.
statusCode gpsSetGoogleEarthView(geoPosition* view);

// Shows the view as a placemark of the name (none when empty); the defaults
// are written into *view. As gpsSetGoogleEarthView otherwise.
statusCode gpsShowPlace(geoPosition* view, const strBlock& name);

// A new file created exclusively in the private temp folder, named with the
// prefix, a number and the suffix (".kml"): its descriptor (the caller
// closes it) and path; -1 when none could be made.
int gpsCreateTempFile(const char* prefix, const char* suffix, std::string* path);
