/*
 * Builds the popup of position and map commands, and turns a chosen map service into an address.
 * User services are known by their place in the list: the menu gives entry i the command 45800 +
 * i, and dspMapServiceTemplate subtracts 45800 to find it again. The list therefore has to keep
 * its order between showing the menu and running the command. dspMapServiceAddress ties lookup and
 * filling together, and an empty string means that there is no address to open.
 */
#include "frame/submenus/locationMenu.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/log.h"
#include "system/debug.h"
#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/tokenEngine.h"
#include "frame/submenus/submenus.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/exifReader.h"
#include "resources/stringTable.h"
#include "system/utilityRegistry.h"

namespace {

std::u16string res(uint16_t id) { return std::u16string(resStringText(id)); }

constexpr uint32_t kUserServiceFirst = 45800;

// The built-in services in the order of the popup: command, name, the path
// and query of the address, the host's setting and its default.
struct builtIn {
  uint32_t command;
  uint16_t name, path;
  const char16_t* hostSetting;
  const char16_t* hostDefault;
};
constexpr builtIn kBuiltIn[] = {
    {45704, 17006, 17007, dspSettingGoogleMapsHost, u"https://maps.google.com"},
    {45701, 17000, 17001, dspSettingFlickrHost, u"https://www.flickr.com"},
    {45703, 17004, 17005, dspSettingMapquestHost, u"https://www.mapquest.com"},
};

// The user's map services (a DA of gpsService; the caller frees the copy
// without its shared strings).
struct serviceList {
  DA list{};
  serviceList() { optGetList(&list, rtMapServices); }
  ~serviceList() { memFreeDA(&list); }
  serviceList(const serviceList&) = delete;
  serviceList& operator=(const serviceList&) = delete;
  uint64_t count() const { return memCountDA(&list); }
  // Does no range check of its own; callers compare the index with count() first.
  const gpsService& at(uint64_t i) const { return *static_cast<const gpsService*>(memAtDA(&list, i)); }
};

// The position text of the item's stored EXIF record; empty without one.
std::u16string positionText(const Token& t) {
  uint8_t* record = nullptr;
  uint32_t length = 0;
  // Starts as a failure, so token kinds other than items and found items give an empty text.
  statusCode st = stFail;
  if (t.kind == tokenKindItem)
    st = dbItemData(t.id2, t.id3, exifEntryType, &record, &length);
  else if (t.kind == tokenKindFoundItem)
    st = dbFind().hitData(t.id2, t.id3, exifEntryType, &record, &length);
  std::u16string text;
  if (st == stOk && record && length) {
    strBlock out{};
    if (exifFieldText(record, length, exifFieldGpsPosition, &out, -1) == 0) text = std::u16string(strView(out));
    memFreeDA(&out);
  }
  // The copy belongs to this function and is freed on every path; freeing null does nothing.
  std::free(record);
  return text;
}

// Writes a point as the decimal mark whatever the locale, with six places: 48.125 becomes
// "48.125000". The output is touched only on success; infinities, NaN and numbers too long for the
// buffer return false.
bool decimal(double v, std::u16string* out) {
  if (!std::isfinite(v)) return false;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return false;
  out->append(buf, r.ptr);
  return true;
}

// Only s is folded to lower case, so the prefix must be given in lower case.
bool startsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Logs the pattern with the caller's line and returns the empty text, so that a check can reject
// and leave in one statement.
std::u16string refused(std::u16string_view pattern, int line) {
  strBlock p = strFromView(pattern);
  logStr(logNormal, p, 0, 0, LOGSRC, line);
  memFreeDA(&p);
  return {};
}

}  // namespace

std::optional<dspMenuModel> dspLocationMenu(const Token& t, bool multiple, bool hasPosition, bool writable) {
  const dspSubmenuHooks& up = dspSubmenuUp();
  const bool exiftool = up.exiftoolAvailable();
  // No value means no popup at all: there is neither a position to show nor a tool to write one.
  if (!hasPosition && !exiftool) return std::nullopt;
  dspMenuModel m;
  if (hasPosition && !multiple) m.add(40042, res(8696)).bitmap = dspRorOdovedBitmap;
  if (hasPosition) {
    m.add(40034, res(8538));
    m.add(40039, res(8628));
  }
  if (exiftool) {
    // The third argument greys the entry and the fourth puts a separator before it. An entry that
    // writes needs both a source position and a writable target.
    m.add(40052, res(8695), !up.rorOdovedHasLocation() || !writable, hasPosition).bitmap = dspRorOdovedBitmap;
    m.add(40090, res(8760), !up.mapPaneHasLocation() || !writable);
    // No Google Earth here to ask for its view: always greyed.
    m.add(40047, res(8674), true);
  }
  m.add(44000, res(8761), !hasPosition || multiple, exiftool || hasPosition).bitmap = dspGeotagBitmap;
  m.add(44001, res(8762), !up.clipboardHasGps() || !writable || !exiftool).bitmap = dspGeotagBitmap;
  m.add(44016, res(8977), !hasPosition || multiple || !writable || !exiftool);
  if (multiple || !hasPosition) return m;
  const std::u16string position = positionText(t);
  // hasPosition is the caller's word; if the stored record yields no text, the popup just ends
  // without map services.
  if (position.empty()) return m;
  serviceList services;
  // The user's own services replace the built-in ones in the popup instead of joining them.
  if (services.count()) {
    for (uint64_t i = 0; i < services.count(); ++i)
      m.add(uint32_t(kUserServiceFirst + i), std::u16string(strView(services.at(i).serviceName)), false, i == 0);
    return m;
  }
  // The address comparison is true for the first element only, which gets the separator; it works
  // because b is a reference into the array.
  for (const builtIn& b : kBuiltIn) m.add(b.command, res(b.name) + u"\"" + position + u"\"", false, &b == kBuiltIn);
  return m;
}

// Takes "%%" as a percent sign, the first "%f" as latitude and the second as longitude. "?q=%f,%f"
// with 48.125 and 11.5 gives "?q=48.125000,11.500000". An escape such as "%2C" must be written
// "%%2C", or the pattern is refused.
std::u16string dspMapServiceUrl(std::u16string_view pattern, double latitude, double longitude) {
  std::u16string out;
  int placed = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    // A percent sign at the very end reads as a null character and is refused below.
    const char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : u'\0';
    ++i;
    if (next == u'%') {
      out += u'%';
    } else if (next == u'f' && placed < 2) {
      if (!decimal(placed == 0 ? latitude : longitude, &out)) return refused(pattern, __LINE__);
      ++placed;
    } else {
      return refused(pattern, __LINE__);
    }
  }
  if (placed != 2) return refused(pattern, __LINE__);
  // Checked on the finished text, so only web addresses leave this function, in whatever letter
  // case the scheme is written.
  if (!startsWithNoCase(out, u"https://") && !startsWithNoCase(out, u"http://")) return refused(pattern, __LINE__);
  return out;
}

std::u16string dspMapServiceTemplate(uint32_t command) {
  for (const builtIn& b : kBuiltIn) {
    if (b.command != command) continue;
    // Slashes at the end of the host are dropped, because the path is appended to it directly.
    std::u16string host = uRegReadText(b.hostSetting, b.hostDefault);
    while (!host.empty() && host.back() == u'/') host.pop_back();
    return host + res(b.path);
  }
  if (command < kUserServiceFirst) return {};
  serviceList services;
  // Command 45802 gives index 2. An index past the end, as after the list has shrunk, gives an
  // empty template.
  const uint64_t index = command - kUserServiceFirst;
  return index < services.count() ? std::u16string(strView(services.at(index).serviceUrl)) : std::u16string();
}

std::u16string dspMapServiceAddress(uint32_t command, double latitude, double longitude) {
  const std::u16string pattern = dspMapServiceTemplate(command);
  // An unknown command returns quietly here; passing the empty pattern on would log it as refused.
  return pattern.empty() ? std::u16string() : dspMapServiceUrl(pattern, latitude, longitude);
}
