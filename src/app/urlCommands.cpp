#include "app/urlCommands.h"

#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "app/quickFind.h"
#include "core/log.h"
#include "core/memoryEngine.h"
#include "core/serviceTable.h"
#include "core/stringMarkup.h"
#include "readers/image/gpsInfos.h"
#include "resources/stringTable.h"
#include "search/queryEngine.h"
#include "system/uiServices.h"

namespace {

using u16 = std::u16string;
using view = std::u16string_view;

// The question before a link's place name goes to the online place search.
constexpr uint32_t strIdAskPlaceLookup = 9331;

// Values read at most this long, as the link's text buffers are.
constexpr size_t kTextLimit = 2048;
constexpr size_t kNumberLimit = 255;

statusCode defaultRun(const findQuery* q) { return amRunFind(q, nullptr); }

bool defaultAsk(view place) {
  u16 text(resStringText(strIdAskPlaceLookup));
  if (const size_t at = text.find(u"@@"); at != u16::npos) text.replace(at, 2, place);
  strBlock t = strFromView(text);
  strBlock caption{};
  const uint16_t answer = uiUp().messageBox(t, uiBoxYesNo | uiBoxQuestion, caption);
  memFreeDA(&t);
  return answer == uiAnswerYes;
}

statusCode defaultFindPlace(const strBlock& place, double* longitude, double* latitude) {
  return gpsFindPlace(strFromView(strView(place), true), longitude, latitude);  // the marked copy freed there
}

constinit serviceTable<urlHooks> g_hooks{{defaultRun, defaultAsk, defaultFindPlace}};

// Whether the text begins with the word, or is the word, case ignored.
bool beginsWith(view text, view word) { return QStringView(text).startsWith(QStringView(word), Qt::CaseInsensitive); }
bool sameWord(view a, view b) { return QStringView(a).compare(QStringView(b), Qt::CaseInsensitive) == 0; }

// The items of a builder's text: everything before the first "&" passed
// over, then each "&" and the end closing one item.
std::vector<view> itemsOf(view text) {
  std::vector<view> items;
  size_t at = text.find(u'&');
  if (at == view::npos) return items;
  ++at;
  while (at <= text.size()) {
    size_t end = text.find(u'&', at);
    if (end == view::npos) end = text.size();
    if (end > at) items.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return items;
}

// The value of a field item: what follows the word and its one separator.
view valueOf(view item, view word) { return item.size() > word.size() + 1 ? item.substr(word.size() + 1) : view(); }

// A value decoded once.
u16 decoded(view value) {
  if (value.size() > kTextLimit) value = value.substr(0, kTextLimit);
  if (value.empty()) return {};
  strBlock raw = strFromView(value);
  strBlock out = strUrlUnescape(raw);
  u16 s(strView(out));
  memFreeDA(&out);
  memFreeDA(&raw);
  return s;
}

// The decoded value as 8-bit text for the number readers (at most 255 bytes).
std::string bytesOf(view value) {
  const u16 s = decoded(value);
  std::string b;
  for (char16_t c : s) {
    if (b.size() >= kNumberLimit) break;
    b += c < 0x80 ? char(c) : '?';
  }
  return b;
}

// An unsigned decimal number: leading blanks and one sign accepted (a minus
// negates modulo 2^32), read up to the first character that is no digit;
// no digits give 0.
uint32_t numberOf(view value) {
  const std::string b = bytesOf(value);
  size_t i = 0;
  while (i < b.size() && (b[i] == ' ' || b[i] == '\t')) ++i;
  bool negative = false;
  if (i < b.size() && (b[i] == '+' || b[i] == '-')) negative = b[i++] == '-';
  uint32_t n = 0;
  for (; i < b.size() && b[i] >= '0' && b[i] <= '9'; ++i) n = n * 10 + uint32_t(b[i] - '0');
  return negative ? uint32_t(0u - n) : n;
}

// A decimal number with a point as the decimal mark (whatever the locale
// says); no number gives 0.
double decimalOf(view value) {
  const std::string b = bytesOf(value);
  size_t i = 0;
  while (i < b.size() && (b[i] == ' ' || b[i] == '\t')) ++i;
  if (i < b.size() && b[i] == '+') ++i;
  double d = 0;
  const auto r = std::from_chars(b.data() + i, b.data() + b.size(), d, std::chars_format::general);
  return r.ec == std::errc() ? d : 0.0;
}

// A decoded text value marked temporary: the adder that takes it frees it.
strBlock textOf(view value) { return strFromView(decoded(value), true); }

// A fraction part stored in 16 bits, from a value already known to be
// positive and finite.
uint16_t part16(double v) { return uint16_t(std::clamp(v, 1.0, 65535.0)); }

bool usable(double v) { return std::isfinite(v) && v > 0; }

// The query of one link: all catalogs, all conditions, not appended.
struct linkQuery {
  findQuery* q = queryNew(0, 0, 0, 0, 1);
  linkQuery() {
    if (!q) logErr(22001, "queryEngine", 85);
  }
  ~linkQuery() {
    if (q) queryFree(q, 1);
  }
  linkQuery(const linkQuery&) = delete;
  linkQuery& operator=(const linkQuery&) = delete;
  void run() const {
    if (q) urlUp().runFind(q);
  }
  void text(int16_t attribute, int16_t op, view value) const {
    if (q) queryAddString(q, attribute, op, textOf(value));
  }
};

}  // namespace

const urlHooks& urlUp() { return g_hooks.get(); }
void setUrlHooks(const urlHooks* hooks) { g_hooks.set(hooks); }

bool urlOperator(view item, uint16_t* textOp, uint16_t* compare) {
  struct word {
    view text;
    int textCode, compareCode;  // -1: unchanged
  };
  static constexpr word kWords[] = {{u"contains", 0, -1}, {u"doesnotcontain", 5, -1}, {u"is", 0, 0},
                                    {u"isnot", 1, -1},    {u"begins", 1, -1},         {u"ends", 2, -1},
                                    {u"smaller", -1, 1},  {u"larger", -1, 2}};
  for (const word& w : kWords) {
    if (!sameWord(item, w.text)) continue;
    if (w.textCode >= 0) *textOp = uint16_t(w.textCode);
    if (w.compareCode >= 0) *compare = uint16_t(w.compareCode);
    return true;
  }
  return false;
}

void urlFindAny(view text) {
  uint16_t textOp = 0, compare = 0;
  bool named = false;
  view name;
  for (view item : itemsOf(text)) {
    if (urlOperator(item, &textOp, &compare)) continue;
    if (beginsWith(item, u"name")) named = true, name = valueOf(item, u"name");
  }
  if (!named) return;
  linkQuery q;
  q.text(faAnyText, int16_t(textOp), name);
  q.run();
}

void urlFindFile(view text, int folder) {
  uint16_t textOp = 0, compare = 0;
  bool named = false, sized = false;
  view name;
  uint32_t size = 0;
  for (view item : itemsOf(text)) {
    if (urlOperator(item, &textOp, &compare)) continue;
    if (beginsWith(item, u"name")) named = true, name = valueOf(item, u"name");
    if (beginsWith(item, u"size")) sized = true, size = numberOf(valueOf(item, u"size"));
  }
  if (!named && !sized) return;
  linkQuery q;
  if (!q.q) return;
  if (named) q.text(faName, int16_t(textOp), name);
  else if (size) queryAddNumber(q.q, faSize, int16_t(compare), size);
  if (folder) queryAddKind(q.q, faKind, 0, kindFolder);
  q.run();
}

void urlFindExif(view text) {
  uint16_t textOp = 0, compare = 0;
  bool any = false, flash = false, hasExif = false, hasGps = false, seen = false;
  view anyText;
  uint32_t iso = 0, flashValue = 0;
  double exposure = 0, fstop = 0;
  for (view item : itemsOf(text)) {
    if (urlOperator(item, &textOp, &compare)) continue;
    const auto field = [&](view word) {
      const bool is = beginsWith(item, word);
      seen = seen || is;
      return is;
    };
    if (field(u"any")) any = true, anyText = valueOf(item, u"any");
    if (field(u"iso")) iso = numberOf(valueOf(item, u"iso"));
    if (field(u"flash")) flash = true, flashValue = numberOf(valueOf(item, u"flash"));
    if (field(u"hasEXIF")) hasExif = true;
    if (field(u"hasGPS")) hasGps = true;
    if (field(u"exposure")) exposure = decimalOf(valueOf(item, u"exposure"));
    if (field(u"fstop")) fstop = decimalOf(valueOf(item, u"fstop"));
  }
  if (!seen) return;
  linkQuery q;
  if (!q.q) return;
  if (any) {
    q.text(faExif, 0, anyText);
  } else if (iso) {
    queryAddNumber(q.q, faExif, 9, iso);
  } else if (flash) {
    queryAddNumber(q.q, faExif, 8, flashValue == 0 ? 1 : 0);
  } else if (hasExif) {
    queryAddKind(q.q, faExif, 35, 0);
  } else if (hasGps) {
    queryAddKind(q.q, faExif, 36, 0);
  } else if (usable(exposure)) {
    // Below a second the fraction 1/n, else m/1; each part within 16 bits.
    const uint16_t n = exposure < 1 ? part16(std::floor(1 / exposure + 0.5)) : 1;
    const uint16_t m = exposure < 1 ? 1 : part16(std::floor(exposure + 0.5));
    queryAddRational(q.q, faExif, int16_t(compare == 1 ? 26 : compare == 2 ? 27 : 25), m, n);
  } else if (usable(fstop)) {
    // "smaller" is a smaller aperture: a larger f-number.
    queryAddRational(q.q, faExif, int16_t(compare == 1 ? 30 : compare == 2 ? 29 : 28),
                     part16(std::floor(fstop * 10)), 10);
  }
  q.run();
}

void urlFindGps(view text) {
  double longitude = 0, latitude = 0;
  uint32_t distance = 0;
  bool city = false, haveLongitude = false, haveLatitude = false;
  u16 place;
  for (view item : itemsOf(text)) {
    if (beginsWith(item, u"long")) haveLongitude = true, longitude = decimalOf(valueOf(item, u"long"));
    if (beginsWith(item, u"lat")) haveLatitude = true, latitude = decimalOf(valueOf(item, u"lat"));
    if (beginsWith(item, u"distance")) distance = numberOf(valueOf(item, u"distance"));
    if (beginsWith(item, u"city")) city = true, place = decoded(valueOf(item, u"city"));
  }
  // The place name leaves the machine only when the user agrees.
  if (city && !place.empty() && urlUp().askPlaceLookup(place)) {
    double lon = 0, lat = 0;
    strBlock p = strFromView(place);
    if (urlUp().findPlace(p, &lon, &lat) == stOk)
      longitude = lon, latitude = lat, haveLongitude = haveLatitude = true;
    memFreeDA(&p);
  }
  // Both coordinates are needed; a place on the equator or the prime
  // meridian is a place too, only 0/0 stands for none.
  if (!haveLatitude || !haveLongitude || (latitude == 0 && longitude == 0)) return;
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) return;
  linkQuery q;
  if (!q.q) return;
  queryAddCoordinate(q.q, latitude, longitude, distance ? distance : 5000);
  q.run();
}

void urlFindAudio(view text) {
  static constexpr view kWords[] = {u"album", u"artist", u"song", u"composer", u"genre"};
  static constexpr int16_t kOps[] = {3, 2, 1, 7, 6};
  int best = -1;  // the text word of the highest rank seen
  view value;
  uint32_t year = 0;
  bool seen = false;
  for (view item : itemsOf(text)) {
    for (int w = 0; w < int(std::size(kWords)); ++w)
      if (beginsWith(item, kWords[w])) {
        seen = true;
        if (best < 0 || w < best) best = w, value = valueOf(item, kWords[w]);
      }
    if (beginsWith(item, u"year")) seen = true, year = numberOf(valueOf(item, u"year"));
  }
  if (!seen) return;
  linkQuery q;
  if (!q.q) return;
  if (best >= 0) q.text(faAudio, kOps[best], value);
  else if (year) queryAddNumber(q.q, faAudio, 26, year);
  q.run();
}

void urlFindIptc(view text) {
  struct field {
    view word;
    int16_t op;
    bool date;
  };
  // In rank order; a date word with a longer name takes its item alone.
  static constexpr field kFields[] = {
      {u"any", 0, false},         {u"caption", 1, false},  {u"writer", 2, false},    {u"headline", 3, false},
      {u"objectname", 4, false},  {u"keyword", 6, false},  {u"category", 7, false},  {u"author", 9, false},
      {u"title", 10, false},      {u"credit", 11, false},  {u"source", 12, false},   {u"instructions", 23, false},
      {u"date", 14, true},        {u"dateanyear", 15, true}, {u"dateafter", 17, true}, {u"datebefore", 16, true},
      {u"city", 19, false},       {u"state", 20, false},   {u"country", 21, false},  {u"reference", 24, false},
      {u"copyright", 26, false},  {u"priority", 27, false}, {u"hasiptc", 29, false},
  };
  int best = -1;
  view value;
  for (view item : itemsOf(text)) {
    const bool longerDate =
        beginsWith(item, u"dateanyear") || beginsWith(item, u"dateafter") || beginsWith(item, u"datebefore");
    for (int f = 0; f < int(std::size(kFields)); ++f) {
      if (!beginsWith(item, kFields[f].word)) continue;
      if (longerDate && kFields[f].word == view(u"date")) continue;
      if (best < 0 || f < best) best = f, value = valueOf(item, kFields[f].word);
    }
  }
  if (best < 0) return;
  linkQuery q;
  if (!q.q) return;
  const field& f = kFields[best];
  if (f.date) {
    strBlock d = strFromView(decoded(value));
    queryAddDate(q.q, faIptc, f.op, strLength(d) >= 8 ? strIsoToRwTime(d, strLength(d) > 10) : rwTime{}, 0);
    memFreeDA(&d);
  } else {
    q.text(faIptc, f.op, f.op == 29 ? view() : value);
  }
  q.run();
}

void urlFind(view groupText) {
  struct group {
    view word;
    void (*build)(view);
  };
  static constexpr group kGroups[] = {
      {u"any", urlFindAny},
      {u"file", [](view t) { urlFindFile(t, 0); }},
      {u"folder", [](view t) { urlFindFile(t, 1); }},
      {u"exif", urlFindExif},
      {u"gps", urlFindGps},
      {u"audio", urlFindAudio},
      {u"iptc", urlFindIptc},
  };
  for (const group& g : kGroups)
    if (beginsWith(groupText, g.word)) {
      const size_t from = g.word.size() + 1;
      g.build(from < groupText.size() ? groupText.substr(from) : view());
      return;
    }
}

void urlCommand(strBlock text) {
  const view t = strView(text);
  size_t schemeLength = 0;
  for (view scheme : {view(u"orvisto"), view(u"kestrune"), view(u"holmvane"), view(u"brontal")})
    if (beginsWith(t, scheme)) {
      schemeLength = scheme.size();
      break;
    }
  const size_t command = schemeLength + 3;  // the "://", read or not
  if (command > t.size()) return;
  const view rest = t.substr(command);
  if (beginsWith(rest, u"find")) urlFind(rest.size() > 5 ? rest.substr(5) : view());
}
