// gpsInfos: the place services, the geocoder and the place-name service.
#include <cstdlib>
#include <string>

#include "core/log.h"
#include "core/stringSearch.h"
#include "core/stringMarkup.h"
#include "platform/http.h"
#include "readers/image/gpsInfos.h"
#include "system/debug.h"
#include "system/utilityInternet.h"
#include "system/utilityRegistry.h"

namespace {

// The closing slash lets callers append "search?q=" directly. An empty address stays empty, which
// gpsNearbyPlaceName relies on to recognise a service that is not set.
std::u16string serviceAddress(const char16_t* name, const char16_t* fallback) {
  std::u16string a = uRegReadText(name, fallback);
  if (!a.empty() && a.back() != u'/') a += u'/';
  return a;
}

// The answer of a GET as text, written to the events log; false when the
// request failed.
bool fetchText(strBlock url, strBlock* answer) {
  // *answer is set in every case, to an empty string after a failed request, so the caller has to
  // free it whatever the result.
  uint32_t length = 0;
  void* bytes = uHttpGet(url, &length, false);
  *answer = bytes ? strFromUtf8(bytes, length) : strFromView(u"");
  std::free(bytes);
  logStr(logDetail, *answer, 0, 0, LOGSRC, __LINE__);
  return bytes != nullptr;
}

}  // namespace

statusCode gpsReadPlaceAnswer(const strBlock& answer, double* longitude, double* latitude) {
  strBlock attributes{};
  bool found = false;
  // Only the attributes matter here; the element's text is freed unread.
  strBlock text = xmlElementText(answer, strFromWide(u"place", 0, true), false, 0, &attributes, false, &found);
  memFreeDA(&text);
  statusCode st = stFail;
  if (found && strLength(attributes)) {
    strBlock lon = xmlAttributeValue(attributes, strFromWide(u"lon", 0, true));
    strBlock lat = xmlAttributeValue(attributes, strFromWide(u"lat", 0, true));
    // The outputs are written only when there is a longitude, so a failure leaves the caller's
    // values as they were. A missing latitude gives 0: <place lon="10"/> succeeds with 10 and 0.
    // Either output pointer may be null.
    if (strLength(lon)) {
      if (longitude) *longitude = strViewToDouble(strView(lon));
      if (latitude) *latitude = strLength(lat) ? strViewToDouble(strView(lat)) : 0;
      st = stOk;
    }
    memFreeDA(&lon);
    memFreeDA(&lat);
  }
  memFreeDA(&attributes);
  return st;
}

statusCode gpsFindPlace(strBlock place, double* longitude, double* latitude) {
  // The copy must be taken before place is released, since a marked text is gone after the next
  // line.
  strBlock escaped = strDuplicate(place);
  strFreeIfTemp(&place);
  // Logged before the escaping, so the log shows "Rue de Rivoli Paris" and not its %20 form.
  logMsgStr(logDetail, escaped, "looking for place name on openStreetMap: ", 0, 0, 0, LOGSRC, __LINE__);
  // The text goes in as one query value: '&', '=' and '#' in it are escaped
  // too, so that it cannot add parameters of its own.
  strUrlEscapeInPlace(&escaped);
  strBlock url = strFromView(serviceAddress(gpsSettingGeocoder, u"https://nominatim.openstreetmap.org/"));
  strAppendWide(&url, u"search?q=");
  strAppend(&url, escaped, true);
  strAppendWide(&url, u"&format=xml&addressdetails=1");
  strSetTempMark(&url);
  strBlock answer{};
  const bool fetched = fetchText(url, &answer);
  statusCode st = stFail;
  // An empty answer to a successful request is treated like a failed one, and the outputs stay
  // untouched.
  if (fetched && strLength(answer)) st = gpsReadPlaceAnswer(answer, longitude, latitude);
  memFreeDA(&answer);
  return st;
}

// The separator is appended unconditionally: a name without a country gives "Nowhere, ", and an
// answer with neither gives just ", ". Callers that want an empty result for an empty answer must
// test for that first, as gpsNearbyPlaceName does.
strBlock gpsReadNearbyAnswer(const strBlock& answer) {
  strBlock name = xmlElementText(answer, strFromWide(u"name", 0, true), false, 0, nullptr, false, nullptr);
  strBlock country =
      xmlElementText(answer, strFromWide(u"countryName", 0, true), false, 0, nullptr, false, nullptr);
  strBlock result = strFromView(u"");
  strAppend(&result, name, true);
  strAppendWide(&result, u", ");
  strAppend(&result, country, true);
  return result;
}

strBlock gpsNearbyPlaceName(double longitude, double latitude) {
  const std::u16string address = serviceAddress(gpsSettingPlaceNameAddress, u"");
  const std::u16string user = uRegReadText(gpsSettingPlaceNameUser, u"");
  // Checked before any string is built, so this early return has nothing to free and sends
  // nothing.
  if (address.empty() || user.empty()) return strFromView(u"");
  strBlock escapedUser = strFromView(user);
  // Escaped like the place text, so that a & or = in the account name stays part of the one value.
  strUrlEscapeInPlace(&escapedUser);
  strBlock url = strFromView(address);
  // The service's query has the latitude first, the reverse of this function's parameters.
  strAppendFormat(&url, u"findNearbyPlaceName?lat=%f&lng=%f&username=", latitude, longitude);
  strAppend(&url, escapedUser, true);
  // The query carries the account's name: the log gets the URL without it.
  logMsg(logDetail, ("gps: " + pf::httpUrlForLog(strViewToUtf8(strView(url)))).c_str(), 0, 0, LOGSRC, __LINE__);
  strSetTempMark(&url);
  strBlock answer{};
  strBlock result = strFromView(u"");
  if (fetchText(url, &answer) && strLength(answer)) {
    // The empty string prepared for the failure case is released before the real name takes its
    // place.
    memFreeDA(&result);
    result = gpsReadNearbyAnswer(answer);
  }
  // Needed after a failed request as well, because fetchText fills the answer either way.
  memFreeDA(&answer);
  return result;
}
