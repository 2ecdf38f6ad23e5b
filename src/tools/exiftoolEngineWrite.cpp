// Module exiftoolEngine: the commands that change files: geotags, GPS
// removal, the IPTC recoding, the metadata repair and copy, and the
// orientation write.
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringSearch.h"
#include "platform/files.h"
#include "platform/thisProcess.h"
#include "platform/waitable.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/gpsEarth.h"
#include "readers/image/gpsInfos.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/utilityPrc.h"
#include "tools/exiftoolEngine.h"

namespace {

using view = std::u16string_view;

bool noPosition(geoPosition*) { return false; }
constinit serviceTable<xftGeotagHooks> g_geotag{{noPosition}};

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// "%f" whatever the process's locale: six decimals and a point.
std::string fixed6(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return std::string(buf, r.ptr);
}

bool isMovie(const strBlock& path) {
  const view p = strView(path);
  const auto ends = [&](view s) {
    if (p.size() < s.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
      if (std::tolower(int(p[p.size() - s.size() + i])) != s[i]) return false;
    return true;
  };
  return ends(u".mov") || ends(u".mp4");
}

std::u16string argumentText(const std::vector<std::u16string>& args) {
  std::u16string s;
  for (const auto& a : args) s += u" " + a;
  return s;
}

bool pathExists(const std::string& p) {
  pf::fileInfo fi;
  return pf::infoOfPath(p.c_str(), &fi, false) == pf::errSuccess;
}

// A writing run that the cancel event can end: the options, then the file.
statusCode cancellableRun(const std::vector<std::u16string>& options, const strBlock& path, strBlock* reply,
                          uint32_t timeout, uHandle cancel) {
  if (!xftAvailable()) return stFail;
  std::vector<std::u16string> args = options;
  args.push_back(xftFileArgument(path));
  logStr(logDetail, strFromView(argumentText(args), true), timeout, 0, LOGSRC, __LINE__);
  std::vector<strBlock> blocks;
  blocks.reserve(args.size());
  for (const std::u16string& a : args) blocks.push_back(strFromView(a, true));
  strBlock program = xftPath();
  const statusCode st = uPrc(program, blocks, strBlock{}, reply, timeout, uPrcPipe, 1, uPrcReadBack, cancel);
  memFreeDA(&program);
  return st;
}

// What a stopped run left of the file, judged by its identity before the
// run (device, inode, size, modification time): the same file untouched,
// the new file put in its place whole (exiftool's rename is the last thing
// it does), or the same file changed, which a rename-based write never
// gives.
enum class leftOf { asItWas, replaced, changed, gone };
leftOf whatWasLeft(const std::string& file, const pf::fileInfo& before) {
  pf::fileInfo now;
  if (pf::infoOfPath(file.c_str(), &now, false) != pf::errSuccess) return leftOf::gone;
  if (now.device != before.device || now.inode != before.inode) return leftOf::replaced;
  if (now.size != before.size || now.modified.tv_sec != before.modified.tv_sec ||
      now.modified.tv_nsec != before.modified.tv_nsec)
    return leftOf::changed;
  return leftOf::asItWas;
}

// A writing run: the scaled time-out; every run, whatever its end, leaves
// no copy of its own behind: the copy exiftool began goes (only one this
// run made), and when it ended between its two renames the file gets its
// name back from the "_original" this run made. A run that was stopped
// (time-out, cancel, killed) logs what it left, as found. The reply's
// status otherwise (an empty reply is unclear: -1).
// With a cancel event the run goes straight to the process runner, which
// ends exiftool once the event is set (stCancelled, cleaned up as a
// time-out). With unchangedAnswers, a reply of no file updated and the
// file unchanged (exiftool found nothing of what the write changes: no GPS
// tag to remove, no IPTC block in a movie) is stUnchanged, the file left
// whole as it was.
statusCode writeRun(const std::vector<std::u16string>& options, const strBlock& path,
                    const std::vector<std::u16string>& after, const char* what, uHandle cancel = 0,
                    bool unchangedAnswers = false) {
  const std::string file = strToFileName(std::u16string_view(xftFileArgument(path)));
  const std::string temporary = file + "_exiftool_tmp", original = file + "_original";
  const bool hadTemporary = pathExists(temporary), hadOriginal = pathExists(original);
  pf::fileInfo before;
  const bool known = !file.empty() && pf::infoOfPath(file.c_str(), &before, false) == pf::errSuccess;
  const uint32_t timeout = xftWriteTimeout(path);
  strBlock reply{};
  const statusCode st = cancel ? cancellableRun(options, path, &reply, timeout, cancel)
                               : xftRun(options, path, after, &reply, timeout);
  if (!hadTemporary && pathExists(temporary)) pf::deleteFile(temporary.c_str());
  if (!file.empty() && !pathExists(file) && !hadOriginal && pathExists(original)) {
    const uint32_t e = pf::moveFile(original.c_str(), file.c_str());
    if (e != pf::errSuccess) logErr(e, LOGSRC, __LINE__);
  }
  const bool stopped = st == stTimedOut || st == stCancelled || (st != stOk && !strLength(reply));
  if (stopped && known) {
    static constexpr const char* verdicts[] = {", file left as it was: ", ", the new file had replaced it whole: ",
                                               ", the file was changed and may be damaged: ",
                                               ", the file is gone: "};
    const std::string line = std::string(what) + verdicts[int(whatWasLeft(file, before))];
    logMsgStr(logNormal, path, line.c_str(), 0, timeout, st, LOGSRC, __LINE__);
  }
  if (stopped) {
    memFreeDA(&reply);
    return st;
  }
  statusCode status = xftCheckResponse(reply);
  logStr(logDetail, reply, status, 0, LOGSRC, __LINE__);
  if (status == stToolNoResult && unchangedAnswers && xftReplyUnchanged(reply)) {
    logMsgStr(logDetail, path, "exiftool: the file holds nothing the write changes and was left as it was: ", 0, 0, 0,
              LOGSRC, __LINE__);
    status = stUnchanged;
  }
  memFreeDA(&reply);
  if (status != stOk && status != stUnchanged) logErr(status, LOGSRC, __LINE__);
  return status;
}

// The files a write refuses before any run: stFileNotFound for an empty
// path (and, with mustExist, for a name that is not there); stAccessDenied
// for what the user protected or what exiftool would not change as itself:
// a file without a write bit (by the mode bits, so for root too), a link
// (exiftool puts its new file in the link's place) and a folder (exiftool
// would rewrite every file in it).
statusCode refusal(const strBlock& path, bool mustExist) {
  if (!strLength(path)) return stFileNotFound;
  const std::string file = strToFileName(std::u16string_view(xftFileArgument(path)));
  pf::fileInfo fi;
  if (file.empty() || pf::infoOfPath(file.c_str(), &fi, false) != pf::errSuccess)
    return mustExist ? stFileNotFound : stOk;
  if (fi.isLink || fi.isFolder || (fi.mode & 0222) == 0) {
    logMsgStr(logNormal, path, "exiftool: a link, a folder or a read-only file is not written: ", 0, fi.mode, 0,
              LOGSRC, __LINE__);
    return stAccessDenied;
  }
  return stOk;
}

}  // namespace

const xftGeotagHooks& xftGeotagUp() { return g_geotag.get(); }
void xftSetGeotagHooks(const xftGeotagHooks* t) { g_geotag.set(t); }

// ---- the position ----------------------------------------------------------------------

statusCode xftGeotagPosition(uint32_t source, const geoPosition& given, geoPosition* out) {
  geoPosition p{};
  switch (source) {
    case xftSourceGiven:
      p = given;
      break;
    case xftSourceMapWindow: {
      geoPosition current{};
      if (!xftGeotagUp().currentPosition(&current)) return stNoMapPosition;
      p.longitude = current.longitude;
      p.latitude = current.latitude;
      break;
    }
    case xftSourceEarthView:
      if (gpsGetGoogleEarthView(&p) != stOk) return stNoEarthView;
      break;
    default:
      break;
  }
  const bool finite = std::isfinite(p.longitude) && std::isfinite(p.latitude) && std::isfinite(p.altitude);
  if (!finite || std::fabs(p.latitude) > 90 || std::fabs(p.longitude) > 180 ||
      (p.latitude == 0 && p.longitude == 0)) {
    logFmt(logNormal, LOGSRC, __LINE__, "exiftool: geotag position refused (source %lu): %f, %f", source,
           p.latitude, p.longitude);
    return stToolNoResult;
  }
  *out = p;
  return stOk;
}

// ---- geotags ----------------------------------------------------------------------------

std::vector<std::u16string> xftGeotagArgVector(double longitude, double latitude, double altitude, uint32_t range,
                                              uint16_t heading, uint16_t tilt, bool movie) {
  std::vector<std::u16string> a = {
      u"-P",
      u"-overwrite_original",
      u"-GPSLatitude=" + u16(fixed6(std::fabs(latitude))),
      std::u16string(u"-GPSLatitudeRef=") + (latitude < 0 ? u"S" : u"N"),
      u"-GPSLongitude=" + u16(fixed6(std::fabs(longitude))),
      std::u16string(u"-GPSLongitudeRef=") + (longitude < 0 ? u"W" : u"E"),
      u"-GPSAltitude=" + u16(fixed6(std::fabs(altitude))),
      std::u16string(u"-GPSAltitudeRef#=") + (altitude < 0 ? u"1" : u"0"),
      u"-GPSSatellites=tilt:" + u16(std::to_string(tilt)),
      u"-GPSImgDirection=" + u16(std::to_string(heading)),
      u"-GPSImgDirectionRef=T",
      u"-GPSDestDistance=" + u16(fixed6(range / 1000.0)),
      u"-GPSDestDistanceRef=K",
  };
  if (movie)
    a.push_back(u"-Keys:GPSCoordinates=" + u16(fixed6(latitude) + ", " + fixed6(longitude) + ", " + fixed6(altitude)));
  return a;
}

strBlock xftGeotagArgs(double longitude, double latitude, double altitude, uint32_t range, uint16_t heading,
                       uint16_t tilt, bool movie) {
  if (!xftAvailable()) return strFromView(u"");
  std::vector<std::u16string> a = xftGeotagArgVector(longitude, latitude, altitude, range, heading, tilt, movie);
  if (movie) {
    std::u16string& keys = a.back();
    const size_t eq = keys.find(u'=');
    keys = keys.substr(0, eq + 1) + u"\"" + keys.substr(eq + 1) + u"\"";
  }
  return strFromView(argumentText(a));
}

statusCode xftGeotagFile(const strBlock& path, double longitude, double latitude, double altitude, uint32_t range,
                         uint16_t heading, uint16_t tilt, bool touch) {
  if (!xftAvailable()) return stFail;
  if (const statusCode r = refusal(path, true); r != stOk) return r;
  const bool movie = isMovie(path);
  // exiftool's -P sets the modification time back to the second only: the
  // time the file had is set back whole.
  fileTime created = 0, modified = 0;
  if (!touch) feGetFileTimes(0, path, &created, &modified);
  const statusCode st = writeRun(xftGeotagArgVector(longitude, latitude, altitude, range, heading, tilt, movie), path,
                                 {}, "exiftool: geotag write ran out of time");
  if (st == stOk && touch) {
    const statusCode t = feTouch(path);
    if (t != stOk) logErr(t, LOGSRC, __LINE__);
  } else if (st == stOk && modified) {
    uint32_t sysError = 0;
    const statusCode t = feSetFileTimes(0, path, 0, modified, false, &sysError);
    if (t != stOk) logErr(t, LOGSRC, __LINE__, sysError);
  }
  return st;
}

// ---- GPS removal --------------------------------------------------------------------------

statusCode xftRemoveGpsFile(const strBlock& path, bool keepDates) {
  if (!xftAvailable()) return stFail;
  // A file that is not there is left to exiftool's reply; what the user
  // protected is refused.
  if (const statusCode r = refusal(path, false); r != stOk) return r;
  fileTime created = 0, modified = 0;
  if (keepDates) feGetFileTimes(0, path, &created, &modified);
  const statusCode st = writeRun({u"-gps:all=", u"-xmp:geotag=", u"-Keys:GPSCoordinates=", u"-ItemList:GPSCoordinates=",
                                  u"-Composite:GPSPosition=", u"-overwrite_original"},
                                 path, {}, "exiftool: GPS removal ran out of time", 0, true);
  if (st == stOk && keepDates && modified) {
    uint32_t sysError = 0;
    const statusCode t = feSetFileTimes(0, path, created, modified, false, &sysError);
    if (t != stOk) logErr(t, LOGSRC, __LINE__, sysError);
    logMsgStr(logDetail, path, "exiftool: the creation time cannot be set back here and was left as it is: ", 0, 0, 0,
              LOGSRC, __LINE__);
  }
  return st;
}

// ---- IPTC ----------------------------------------------------------------------------------

statusCode xftIptcToUtf8(const strBlock& path, int32_t, bool markOnly) {
  if (!xftAvailable()) return stFail;
  if (const statusCode r = refusal(path, false); r != stOk) return r;
  std::vector<std::u16string> options;
  if (markOnly) options = {u"-codedcharacterset=utf8"};
  else options = {u"-tagsfromfile", u"@", u"-iptc:all", u"-codedcharacterset=utf8"};
  return writeRun(options, path, {}, "exiftool: IPTC recoding ran out of time", 0, true);
}

// ---- metadata repair -------------------------------------------------------------------

statusCode xftRepairFile(const strBlock& path, bool keepBackup) {
  if (!xftAvailable()) return stFail;
  if (const statusCode r = refusal(path, true); r != stOk) return r;
  // The structures exiftool rebuilds from what it reads are the EXIF IFDs
  // with the maker notes, the IIM, the XMP and the ICC profile. What it can
  // read but not write again is kept out of the deletion, or it would be
  // lost: the thumbnail's IFD1, the APP0 segments (JFIF and the JFXX
  // thumbnail), the FlashPix and MPF previews, the Photoshop resources, the
  // PhotoMechanic and AFCP trailers.
  std::vector<std::u16string> options = {u"-all=",          u"--IFD1:all",         u"--APP0:all",    u"--JFIF:all",
                                         u"--FlashPix:all", u"--MPF:all",          u"--Photoshop:all",
                                         u"--PhotoMechanic:all", u"--AFCP:all",   u"-tagsfromfile", u"@",
                                         u"-all:all",       u"-unsafe",            u"-icc_profile"};
  if (!keepBackup) options.push_back(u"-overwrite_original");
  return writeRun(options, path, {}, "exiftool: metadata repair ran out of time");
}

// ---- orientation ---------------------------------------------------------------------

statusCode xftSetOrientation(const strBlock& path, int16_t orientation) {
  if (!xftAvailable()) return stFail;
  if (!strLength(path)) return stInvalid;
  if (const statusCode r = refusal(path, true); r != stOk) return r;
  const view p = strView(path);
  const auto endsWith = [&](view s) { return p.size() >= s.size() && strEqualView(p.substr(p.size() - s.size()), s, true); };
  std::u16string assignment;
  if (endsWith(u".mp4") || endsWith(u".mov")) {
    const int rotation = orientation == 8 ? 270 : orientation == 6 ? 90 : orientation == 3 ? 180 : 0;
    assignment = u"-rotation=" + u16(std::to_string(rotation));
  } else {
    assignment = u"-Orientation=" + u16(std::to_string(orientation));
  }
  const statusCode st =
      writeRun({assignment, u"-n"}, path, {u"-overwrite_original"}, "exiftool: orientation write ran out of time");
  if (st == stOk)
    logMsgStr(logDetail, path, "exiftool: the creation time cannot be set back here and was left as it is: ", 0, 0, 0,
              LOGSRC, __LINE__);
  return st;
}

// ---- metadata copy -------------------------------------------------------------------------

namespace {

// The source as exiftool's "-tagsfromfile" gets it: its absolute path, or
// for a name holding '%' (which exiftool expands from the target's name) a
// link without one in the private temp folder, named in *link so that the
// caller removes it. Empty when the source is not there.
std::u16string copySource(const strBlock& source, std::string* link) {
  const std::u16string absolute = xftFileArgument(source);
  const std::string file = strToFileName(std::u16string_view(absolute));
  if (file.empty() || !pathExists(file)) return {};
  if (absolute.find(u'%') == std::u16string::npos) return absolute;
  static std::atomic<uint32_t> serial{0};
  strBlock temp = feGtp(false);
  std::string folder = strToFileName(temp);
  memFreeDA(&temp);
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  // The extension tells exiftool the kind; one holding '%' is left off.
  const size_t dot = file.rfind('.'), slash = file.rfind('/');
  std::string extension = dot != std::string::npos && dot > slash + 1 ? file.substr(dot) : std::string();
  if (extension.find('%') != std::string::npos) extension.clear();
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string name = folder + "xftCopySource-" + std::to_string(pf::processId()) + "-" +
                             std::to_string(serial.fetch_add(1)) + extension;
    const uint32_t e = pf::makeSymlink(file.c_str(), name.c_str());
    if (e == pf::errSuccess) {
      *link = name;
      return u16(name);
    }
    if (e != pf::errAlreadyExists) {
      logErr(e, LOGSRC, __LINE__);
      return {};
    }
  }
  return {};
}

std::vector<std::u16string> copyOptions(const std::u16string& source) {
  return {u"-all=", u"-tagsfromfile", source, u"-all:all", u"-unsafe", u"-overwrite_original"};
}

}  // namespace

statusCode xftCopyMetadata(const strBlock& source, const strBlock& target) {
  if (!xftAvailable()) return stFail;
  if (!strLength(target) || !feExists(target)) return stFileNotFound;
  std::string link;
  const std::u16string from = copySource(source, &link);
  if (from.empty()) return stFileNotFound;
  // Started and left to run: a link made for it stays in the private temp
  // folder, which goes with the process.
  return xftRun(copyOptions(from), target, {}, nullptr, 0);
}

statusCode xftCopyMetadataWait(const strBlock& source, const strBlock& target, uHandle cancel) {
  if (!xftAvailable()) return stFail;
  if (!strLength(target) || !feExists(target)) return stFileNotFound;
  if (cancel && pf::eventIsSet(cancel)) return stCancelled;
  std::string link;
  const std::u16string from = copySource(source, &link);
  if (from.empty()) return stFileNotFound;
  const statusCode st =
      writeRun(copyOptions(from), target, {}, "exiftool: metadata copy ended before it was done: ", cancel);
  if (!link.empty()) pf::deleteFile(link.c_str());
  return st;
}
