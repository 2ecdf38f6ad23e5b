// Options geographic places: the geoData.xml file into the place and map-service lists.
#include "prefs/optionsGeo.h"

#include <string>

#include "system/stringFiles.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "prefs/optionsHelpers.h"
#include "system/debug.h"
#include "system/fileEngine.h"

namespace {

constexpr uint64_t kListCapacity = 10;

// The text of the first element of the tag (none when its end tag is
// missing), entities left as they are.
strBlock element(const strBlock& text, const char16_t* tag) {
  // The result is a block of its own that the caller frees, also when it is empty.
  return xmlElementText(text, strFromView(tag, true), false, 0, nullptr, true, nullptr);
}
// For text held in a std::u16string. The temporary block can be freed before returning because the
// result does not point into it.
strBlock element(const std::u16string& text, const char16_t* tag) {
  strBlock t = strFromView(text);
  strBlock e = element(t, tag);
  memFreeDA(&t);
  return e;
}

// Cuts the first "<tag>" through the following "</tag>" out of the text;
// without both the text becomes empty.
void cutFirst(std::u16string* text, const std::u16string& open, const std::u16string& close) {
  size_t start = text->find(open);
  // The end tag is searched for behind the start tag, so a stray end tag earlier in the text is
  // not taken for the match.
  size_t end = start == std::u16string::npos ? start : text->find(close, start + open.size());
  if (end == std::u16string::npos) {
    // Emptying the text is what ends the loop in walk; left unchanged, it would be searched again
    // forever.
    text->clear();
    return;
  }
  // For "<a>1</a><a>2</a>" start is 0 and end is 4, so 8 characters go and "<a>2</a>" remains.
  // Text before the start tag stays and still counts towards the remaining length.
  text->erase(start, end + close.size() - start);
}

// Walks the elements of a list while more than `longer` characters remain.
template <typename Read>
void walk(const strBlock& list, const char16_t* tag, size_t longer, Read read) {
  std::u16string rest(strView(list));
  // Matches the bare start tag only. An element with attributes can still be read by element, but
  // cutFirst then finds no start tag and the walk stops after it.
  const std::u16string open = u"<" + std::u16string(tag) + u">", close = u"</" + std::u16string(tag) + u">";
  // The shortest geoPlace element, both tags and no content, has 21 characters, so a limit of 20
  // loses nothing. The limit of 6 for gpsService is merely lower than needed: a short remainder
  // costs one more pass, in which cutFirst empties it.
  while (rest.size() > longer) {
    strBlock one = element(rest, tag);
    // An empty element is not reported but is still cut below, so the walk moves on.
    if (strLength(one)) read(one);
    memFreeDA(&one);
    cutFirst(&rest, open, close);
  }
}

void freshList(DA* list, uint32_t elementSize, void (*freeList)(DA*)) {
  // Frees the strings of the old records as well; initialising over them would leak them.
  freeList(list);
  memInitDA(list, elementSize, kListCapacity, true);
}

}  // namespace

void optFreePlaceList(DA* places) {
  // The names go first, since the records holding their pointers vanish with the array. A zeroed
  // list has no data and skips the loop.
  for (uint64_t i = 0; places && places->data && i < places->count; ++i)
    memFreeDA(&static_cast<geoPlace*>(memAtDA(places, i))->name);
  memFreeDA(places);
}

void optFreeServiceList(DA* services) {
  for (uint64_t i = 0; services && services->data && i < services->count; ++i) {
    auto* s = static_cast<gpsService*>(memAtDA(services, i));
    memFreeDA(&s->serviceName);
    memFreeDA(&s->serviceUrl);
  }
  memFreeDA(services);
}

statusCode optParseGeoData(const strBlock& text, const strBlock& language, DA* places, DA* services) {
  strBlock section = xmlElementText(text, language, false, 0, nullptr, true, nullptr);
  // An empty section counts as missing. The function returns before either list is touched, so
  // earlier contents stay.
  if (!strLength(section)) {
    memFreeDA(&section);
    return stInvalid;
  }
  strBlock list = element(section, u"geoPlaces");
  // A section without places is no error: the old list stays and the result is still stOk. The
  // services below are treated alike.
  if (strLength(list) && places) {
    freshList(places, sizeof(geoPlace), optFreePlaceList);
    walk(list, u"geoPlace", 20, [&](const strBlock& p) {
      geoPlace g{};
      g.longitude = strToDouble(element(p, u"longitude"), true);
      g.latitude = strToDouble(element(p, u"latitude"), true);
      g.distance = strToUInt(element(p, u"distance"), true);
      g.name = element(p, u"name");
      // A successful append hands the name to the list, which frees it later; after a failed one
      // nobody else would.
      if (memAppendDA(places, &g) != stOk) memFreeDA(&g.name);
    });
  }
  memFreeDA(&list);
  list = element(section, u"gpsServices");
  if (strLength(list) && services) {
    freshList(services, sizeof(gpsService), optFreeServiceList);
    walk(list, u"gpsService", 6, [&](const strBlock& s) {
      gpsService g{element(s, u"serviceName"), element(s, u"serviceUrl")};
      if (memAppendDA(services, &g) != stOk) {
        memFreeDA(&g.serviceName);
        memFreeDA(&g.serviceUrl);
      }
    });
  }
  memFreeDA(&list);
  memFreeDA(&section);
  return stOk;
}

statusCode optLoadGeoData(optionsRecord* r) {
  if (!r) return stFail;
  strBlock name = strFromResource(17100);
  strBlock path = optDataFilePath(name);
  memFreeDA(&name);
  logMsgStr(logDetail, path, "seeking for geoData.xml: ", 0, 0, 0, LOGSRC, __LINE__);
  // When no file was found the text stays empty, so a missing file and an empty one take the same
  // failure path.
  strBlock text = strLength(path) ? strLoadFile(path, 0, 0xFFFFFFFFu, encUtf8) : strBlock{};
  memFreeDA(&path);
  if (!strLength(text)) {
    memFreeDA(&text);
    logMsg(logNormal, "loading of geoData.xml failed.", stFileNotFound, 0, LOGSRC, __LINE__);
    return stFail;
  }
  strBlock language = strFromResource(17101);
  // The language text is used as the tag of the section to read.
  statusCode st = optParseGeoData(text, language, &r->geoPlaces, &r->mapServices);
  memFreeDA(&language);
  memFreeDA(&text);
  if (st != stOk) {
    logMsg(logNormal, "loading of geoData.xml failed.", stInvalid, 0, LOGSRC, __LINE__);
    return stFail;
  }
  logMsg(logNormal, "geoData.xml loaded.", static_cast<int64_t>(memCountDA(&r->geoPlaces)),
         static_cast<int64_t>(memCountDA(&r->mapServices)), LOGSRC, __LINE__);
  return stOk;
}
