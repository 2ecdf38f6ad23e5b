// gpsEarth: places shown in the desktop's globe viewer through a KML file.
#include "readers/image/gpsEarth.h"

#include <unistd.h>

#include <atomic>

#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringMarkup.h"
#include "platform/files.h"
#include "platform/sysError.h"
#include "platform/tempFolder.h"
#include "system/utilityPrc.h"

namespace {

statusCode desktopOpen(const strBlock& path) { return uShellOpenPath(path, false); }

// constinit has the table filled with desktopOpen before any dynamic initialization runs, so
// gpsEarthUp also works when called from another static initializer.
constinit serviceTable<gpsEarthHooks> g_earth{{desktopOpen}};

// Shared by all callers in the process. The atomic increment gives two threads different numbers,
// so they do not try the same name.
std::atomic<uint32_t> g_tempNumber{0};

// The KML of one placemark: its name (encoded), a LookAt of the view and a
// point at the position.
std::string placeKml(const geoPosition& v, const strBlock& name) {
  std::string kml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                    "<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n<Document>\r\n<Placemark>";
  if (strLength(name)) {
    // The name belongs to the caller and is const, so a copy is encoded. Without the encoding an &
    // or < in a name would break the XML.
    strBlock n = strDuplicate(name);
    strEncodeBasicEntities(&n);
    kml += "<name>" + strViewToUtf8(strView(n)) + "</name>";
    memFreeDA(&n);
  }
  // KML wants the longitude first in coordinates. %f prints six decimals, so 2.2945 and 48.8584
  // become "2.294500,48.858400".
  kml += strFormatAnsi(
      "<LookAt><longitude>%f</longitude><latitude>%f</latitude><altitude>%f</altitude>"
      "<range>%lu</range><tilt>%lu</tilt><heading>%lu</heading></LookAt>"
      "<Point><coordinates>%f,%f,%f</coordinates></Point>",
      v.longitude, v.latitude, v.altitude, v.range, uint32_t{v.tilt}, uint32_t{v.heading}, v.longitude,
      v.latitude, v.altitude);
  kml += "</Placemark>\r\n</Document></kml>";
  return kml;
}

}  // namespace

statusCode gpsShowPlace(geoPosition* view, const strBlock& name) {
  // view must not be null here: the defaults step accepts null, but the KML is built from *view.
  // The defaults have to come first so that the file carries them.
  gpsViewDefaults(view);
  std::string path;
  int fd = gpsCreateTempFile("place-", ".kml", &path);
  if (fd < 0) {
    logMsg(logNormal, "gps: no temp file for the place", 0, 0, LOGSRC, __LINE__);
    return stFail;
  }
  const std::string kml = placeKml(*view, name);
  // A short write counts as a failure too, and the incomplete file is then deleted instead of
  // being opened.
  const bool written = pf::writeAt(fd, 0, kml.data(), kml.size()) == static_cast<int64_t>(kml.size());
  // Closed before the path goes to the opener. After a complete write the file is left in the
  // folder, since the viewer reads it in its own time.
  pf::closeFile(fd);
  if (!written) {
    pf::deleteFile(path.c_str());
    return stFail;
  }
  strBlock p = strFromFileName(path);
  const statusCode st = gpsEarthUp().openFile(p);
  logFmt(logDetail, LOGSRC, __LINE__, "gps: show place - %f / %f, %f, %d, %d, %lu (%ld)", view->latitude,
         view->longitude, view->altitude, int{view->heading}, int{view->tilt}, view->range, long{st});
  memFreeDA(&p);
  return st == stOk ? stOk : stFail;
}

const gpsEarthHooks& gpsEarthUp() { return g_earth.get(); }
void setGpsEarthHooks(const gpsEarthHooks* t) { g_earth.set(t); }

void gpsViewDefaults(geoPosition* view) {
  if (!view) return;
  // Zero counts as "not set", so a caller cannot ask for a tilt of exactly 0: it comes back as 40.
  if (view->range == 0) view->range = 223;
  if (view->tilt == 0) view->tilt = 40;
}

statusCode gpsGetGoogleEarthView(geoPosition*) { return stFail; }

statusCode gpsSetGoogleEarthView(geoPosition* view) {
  if (!view) return stFail;
  return gpsShowPlace(view, strBlock{});
}

int gpsCreateTempFile(const char* prefix, const char* suffix, std::string* path) {
  const std::string folder = pf::privateTempFolder();
  if (folder.empty() || !path) return -1;
  // Each try takes a fresh number, so a taken name is never tried twice in one call. With the
  // prefix "place-" and the suffix ".kml" the first name in a process is place-1.kml.
  for (int tries = 0; tries < 1000; ++tries) {
    const std::string candidate =
        folder + prefix + std::to_string(g_tempNumber.fetch_add(1) + 1) + (suffix ? suffix : "");
    pf::fileHandle fd = pf::noFile;
    // The counter restarts with each process, so a file of an earlier run may already hold the
    // name. Creating only new files turns that into an error instead of overwriting it.
    const uint32_t e = pf::openFile(candidate.c_str(), pf::openCreateNew | pf::openReadWrite, &fd);
    if (e == 0) {
      *path = candidate;
      return fd;
    }
    if (e != pf::errFileExists && e != pf::errAlreadyExists) return -1;  // taken: the next number
  }
  return -1;
}
