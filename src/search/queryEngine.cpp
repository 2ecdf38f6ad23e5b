// The query model: records, add operations, look-ups and compare-image handles.
#include "search/queryEngine.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringSearch.h"
#include "platform/utf8.h"
#include "system/systemInfo.h"
#include "search/queryTables.h"

namespace {

// ---- the application's find command ----------------------------------------------------------

statusCode noFindCommand(const findQuery*, const DA*) { return stOk; }
rwTime clockLocalNow() { return cnvNowRwTime(true); }
// Starts out with a find command that does nothing and reports stOk, and with the local clock, so
// queries can be built and run before setQueryHooks puts another table in place.
constinit serviceTable<queryHooks> g_queryHooks{{noFindCommand, clockLocalNow}};

// ---- rows ------------------------------------------------------------------------------------

constexpr uint32_t maxAnnotationRows = 16;

// Appends the row; on failure its texts are released and -1 returned.
int appendRow(findQuery* q, findCriterion* row) {
  // The row's texts belong to this function from the call on: a failure frees them here, and
  // success leaves them to the list until queryFree. Callers must not free them again.
  if (!q) {
    memFreeDA(&row->value);
    memFreeDA(&row->value2);
    return -1;
  }
  const statusCode st = memAppendDA(&q->rows, row);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, q->rowCount);
    memFreeDA(&row->value);
    memFreeDA(&row->value2);
    return -1;
  }
  // Raised only once the append has worked. It is kept apart from the list's own count, and
  // queryAddStrings checks its limit against this one.
  ++q->rowCount;
  return 0;
}

// Zeroing the whole row gives it empty texts, no needles and image handle 0, which
// queryReleaseImage ignores. Each add function therefore sets only the fields its value class
// uses.
findCriterion newRow(int16_t attribute, int16_t op, int16_t valueClass) {
  findCriterion r;
  std::memset(&r, 0, sizeof r);
  r.kind = attribute;
  r.op = op;
  r.valueClass = valueClass;
  return r;
}

// A copy of the text with every CR and then every LF removed.
strBlock copyWithoutBreaks(const strBlock& text) {
  // Breaks are dropped without a space in their place: "a", CR, LF, "b" becomes "ab".
  std::u16string t(strView(text));
  std::erase(t, u'\r');
  std::erase(t, u'\n');
  return strFromView(t);
}

// Exchanges the two bytes: 0x1234 becomes 0x3412.
uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }

constexpr double degreesToRadians = 0.017453292519943295;

// Only A to Z are folded; any other character must match exactly. The cast through unsigned char
// keeps a byte such as 0xE9 comparing as U+00E9 where char is signed, instead of as a
// sign-extended value.
bool equalNoCase(std::u16string_view a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t x = a[i];
    char y = b[i];
    if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != char16_t(static_cast<unsigned char>(y))) return false;
  }
  return true;
}

// The code of the name in the rows (first match, any case); fallback when none.
int16_t codeOf(queryTable t, std::u16string_view name, int16_t fallback) {
  for (uint32_t i = 0; i < t.count; ++i)
    if (equalNoCase(name, t.rows[i].name)) return t.rows[i].code;
  return fallback;
}

// Gives the first row with the code, or null when there is none. textOf turns that null into an
// empty text for the look-ups that return a strBlock.
const char* nameOf(queryTable t, int32_t code) {
  for (uint32_t i = 0; i < t.count; ++i)
    if (t.rows[i].code == code) return t.rows[i].name;
  return nullptr;
}

strBlock textOf(const char* name) { return name ? strFromAnsi(name) : strFromView(u""); }

// ---- compare images ----------------------------------------------------------------------------

struct sharedImage {
  std::shared_ptr<const void> image;
  // One for the caller of queryShareImage plus one for each queryRetainImage. At zero the entry
  // leaves the map, but a pointer already handed out by queryImageOf keeps the image alive.
  uint64_t references;
};

// Guards both the map and g_nextImage; every function that touches them takes it first.
std::mutex g_imagesLock;
std::unordered_map<uint64_t, sharedImage>& images() {
  // The map is never deleted, so a query freed while static objects are being destroyed at exit
  // can still release its images.
  static auto* m = new std::unordered_map<uint64_t, sharedImage>();
  return *m;
}
// Starts at 1 because 0 stands for no image. The counter only goes up, so a released handle is not
// given to another image.
uint64_t g_nextImage = 1;

}  // namespace

const queryHooks& queryUp() { return g_queryHooks.get(); }
void setQueryHooks(const queryHooks* t) { g_queryHooks.set(t); }

// ---- making, adding, freeing ----------------------------------------------------------------

findQuery* queryNew(int16_t scope, uint8_t, uint8_t, uint8_t append, uint8_t isAND) {
  // The zeroed record has an empty catalog list, so queryFree can run on it at any stage. It comes
  // from calloc and must go back through std::free, not delete.
  auto* q = static_cast<findQuery*>(std::calloc(1, sizeof(findQuery)));
  if (!q) {
    logErr(stNoMemory, LOGSRC, __LINE__);
    return nullptr;
  }
  q->scope = scope;
  q->append = append;
  q->isAND = isAND;
  const statusCode st = memInitDA(&q->rows, sizeof(findCriterion), 3, true);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    std::free(q);
    return nullptr;
  }
  return q;
}

// Makes a deep copy that shares no text or list memory with the source. Images are shared by
// reference count. The caller frees the copy with queryFree.
findQuery* findQueryNew(const findQuery* q) {
  if (!q) return nullptr;
  findQuery* c = queryNew(int16_t(q->scope), 0, 0, q->append, q->isAND);
  if (!c) return nullptr;
  // queryNew takes the scope as 16 bits, so the field is set again from the source at its full
  // width.
  c->scope = q->scope;
  const auto* rows = static_cast<const findCriterion*>(static_cast<const void*>(q->rows.data));
  for (uint64_t i = 0; rows && i < q->rows.count; ++i) {
    // This plain copy still points at the source row's memory; every owned pointer is replaced or
    // cleared below before the row is stored.
    findCriterion r = rows[i];
    r.value = rows[i].value.data ? strDuplicate(rows[i].value) : strBlock{};
    r.value2 = rows[i].value2.data ? strDuplicate(rows[i].value2) : strBlock{};
    r.folderSet = DA{};
    r.folderSetCatalog = 0;
    r.currentItem = 0;
    r.needles = nullptr;
    // Each copied row holds its own reference, matching the one release per row in queryFree.
    if (r.refImage) queryRetainImage(r.refImage);
    const statusCode st = memAppendDA(&c->rows, &r);
    if (st != stOk) {
      // The failed row is not in the list, so queryFree on the copy would miss its texts and its
      // image reference. They are given back here first.
      memFreeDA(&r.value);
      memFreeDA(&r.value2);
      queryReleaseImage(r.refImage);
      logErr(st, LOGSRC, __LINE__);
      queryFree(c, 1);
      return nullptr;
    }
  }
  c->rowCount = q->rowCount;
  const auto* ids = static_cast<const uint32_t*>(static_cast<const void*>(q->catalogIds.data));
  if (ids) {
    // The extra one keeps the requested size above zero when the source has list storage but no
    // ids.
    statusCode st = memInitDA(&c->catalogIds, sizeof(uint32_t), q->catalogIds.count + 1, false);
    for (uint64_t i = 0; st == stOk && i < q->catalogIds.count; ++i) st = memAppendDA(&c->catalogIds, &ids[i]);
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__);
      queryFree(c, 1);
      return nullptr;
    }
  }
  return c;
}

int queryAddBool(findQuery* q, int16_t attribute, int16_t op) {
  findCriterion r = newRow(attribute, op, vcBoolean);
  return appendRow(q, &r);
}

// At most 30 of the 32 bytes are filled, so the field always ends in a zero. "cat" has 3 bytes in
// both forms and becomes "CAT". Where é is one ANSI byte, "café" has 5 UTF-8 bytes against 4, so
// it stays as it is; upper-casing byte by byte could break its two-byte character.
void queryFillText8(char text8[32], const strBlock& text) {
  std::memset(text8, 0, 32);
  const std::string utf8 = strViewToUtf8(strView(text));
  const size_t n = pf::utf8CutPoint(utf8, 30);
  std::memcpy(text8, utf8.data(), n);
  char ansi[32] = {};
  strToAnsiBuffer(text, ansi, 31);
  // Equal counts (both capped at 30): plain ASCII, or a text whose two forms
  // both fill the field; either is upper-cased through the 8-bit table.
  if (std::min<size_t>(std::strlen(ansi), 30) == n) {
    const uint8_t* upper = uUpperTableA();
    for (size_t i = 0; i < n; ++i) text8[i] = static_cast<char>(upper[static_cast<uint8_t>(text8[i])]);
  }
}

// An empty text still adds a row, with no value and a zeroed text8. The row keeps its own copy, so
// a temporary text is freed here whether or not the append works.
int queryAddString(findQuery* q, int16_t attribute, int16_t op, strBlock text) {
  findCriterion r = newRow(attribute, op, vcString);
  if (strLength(text) > 0) {
    r.value = copyWithoutBreaks(text);
    queryFillText8(r.text8, r.value);
  }
  strFreeIfTemp(&text);
  return appendRow(q, &r);
}

// Returns -2 for an empty first text, -3 for an empty second, and -1 without a query, at the row
// limit or when the append fails. Rows of every kind count towards the limit: with 15 present one
// more fits, with 16 none does. Unlike queryAddString, line breaks stay in the texts.
int queryAddStrings(findQuery* q, int16_t attribute, int16_t op, strBlock text, strBlock second) {
  int result = 0;
  if (strLength(text) == 0) result = -2;
  else if (strLength(second) == 0) result = -3;
  else if (!q || q->rowCount >= maxAnnotationRows) result = -1;
  if (result == 0) {
    findCriterion r = newRow(attribute, op, vcString);
    r.value = strDuplicate(text);
    r.value.cacheIndex = 0;
    queryFillText8(r.text8, r.value);
    r.value2 = strDuplicate(second);
    r.value2.cacheIndex = 0;
    result = appendRow(q, &r);
  }
  strFreeIfTemp(&text);
  strFreeIfTemp(&second);
  return result;
}

// Times count minutes, 1440 to a day. Seven days are 10080 minutes: from 20000 the start is 9920,
// and from 10000 it is 0 rather than a wrapped value. Huge day counts skip the multiplication,
// which could overflow to a small step back.
rwTime queryRelativeStart(rwTime reference, uint64_t days) {
  const uint64_t back = days > (uint64_t(1) << 40) ? (uint64_t(1) << 50) : days * 1440;
  return back >= reference ? 0 : static_cast<rwTime>(reference - back);
}

// With days at zero or below the row holds a fixed date. Otherwise it is a relative row of class
// vcNumber, holding the day count and a start; a zero date means the start is worked out from the
// clock hook.
int queryAddDate(findQuery* q, int16_t attribute, int16_t op, rwTime date, int64_t days) {
  if (days <= 0) {
    findCriterion r = newRow(attribute, op, vcDate);
    r.dateValue = date;
    return appendRow(q, &r);
  }
  findCriterion r = newRow(attribute, op, vcNumber);
  r.number = days;
  r.dateValue = date ? date : queryRelativeStart(queryUp().localNow(), static_cast<uint64_t>(days));
  return appendRow(q, &r);
}

int queryAddNumber(findQuery* q, int16_t attribute, int16_t op, int64_t value) {
  findCriterion r = newRow(attribute, op, vcNumber);
  r.number = value;
  return appendRow(q, &r);
}

int queryAddRating(findQuery* q) {
  findCriterion r = newRow(faRating, opRatingLess, vcLabelList);
  r.listValue = 4;
  r.number = 4;
  return appendRow(q, &r);
}

int queryAddKind(findQuery* q, int16_t attribute, int16_t op, uint16_t value) {
  findCriterion r = newRow(attribute, op, attribute == faKind ? vcKindList : vcLabelList);
  r.listValue = value;
  return appendRow(q, &r);
}

// Both halves are stored with their bytes exchanged: 1/250 is kept as 0x0100 and 0xFA00. Code that
// reads the row must allow for that.
int queryAddRational(findQuery* q, int16_t attribute, int16_t op, uint16_t numerator, uint16_t denominator) {
  findCriterion r = newRow(attribute, op, vcRational);
  r.ratioNum = swap16(numerator);
  r.ratioDen = swap16(denominator);
  return appendRow(q, &r);
}

// Gives the whole query or nothing: the first condition that can't be added frees the rows before
// it and returns null.
findQuery* queryFromConditions(uint8_t isAND, const queryCondition* conditions, uint32_t count) {
  findQuery* q = queryNew(scopeAll, 0, 0, 0, isAND);
  if (!q) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const queryCondition& c = conditions[i];
    // An add value that matches no case leaves this at -1 and so counts as a failure.
    int st = -1;
    switch (c.add) {
      case queryAdd::string: {
        strBlock text = strFromView(c.text ? c.text : u"");
        st = queryAddString(q, c.kind, c.op, text);
        memFreeDA(&text);
        break;
      }
      case queryAdd::kind: st = queryAddKind(q, c.kind, c.op, uint16_t(c.number)); break;
      case queryAdd::boolean: st = queryAddBool(q, c.kind, c.op); break;
      case queryAdd::number: st = queryAddNumber(q, c.kind, c.op, c.number); break;
      case queryAdd::rational: st = queryAddRational(q, c.kind, c.op, c.numerator, c.denominator); break;
      case queryAdd::days:
        // The row stays relative, as it is read back from its query file: a
        // find takes the period from the start of its own day. A start fixed
        // now would keep the query on the days it was made, and its period
        // would run into tomorrow.
        st = queryAddDate(q, c.kind, c.op, 0, c.number);
        // The row just added is the last in the list. queryAddDate was given a zero date and
        // filled in a start from the clock, which is cleared again here.
        if (st == 0) static_cast<findCriterion*>(memAtDA(&q->rows, q->rows.count - 1))->dateValue = 0;
        break;
      case queryAdd::rating: st = queryAddRating(q); break;
    }
    if (st != 0) {
      logMsg(logNormal, "queryFromConditions: condition not added", c.kind, c.op, LOGSRC, __LINE__);
      queryFree(q, 1);
      return nullptr;
    }
  }
  return q;
}

// Takes degrees and stores radians, so 180 is kept as about 3.14159; the distance goes into the
// number field.
int queryAddCoordinate(findQuery* q, double latitude, double longitude, int64_t metres) {
  findCriterion r = newRow(faExif, opExifNearGps, vcCoordinate);
  r.geoNorth = latitude * degreesToRadians;
  r.geoWest = longitude * degreesToRadians;
  r.number = metres;
  return appendRow(q, &r);
}

// The four bounds are stored as passed, without the conversion queryAddCoordinate makes.
int queryAddGeoRange(findQuery* q, double north, double west, double south, double east) {
  findCriterion r = newRow(faExif, opExifGpsRange, vcCoordinate);
  r.geoNorth = north;
  r.geoWest = west;
  r.geoSouth = south;
  r.geoEast = east;
  return appendRow(q, &r);
}

// Moves the list into the query: the old list is freed, and the caller's is zeroed so that the
// memory has one owner. On -1 nothing has moved and the caller still owns its list.
int querySetCatalogs(findQuery* q, DA* catalogIds) {
  if (!q || !catalogIds || q->scope != scopeCurrentSelection) return -1;
  memFreeDA(&q->catalogIds);
  q->catalogIds = *catalogIds;
  std::memset(catalogIds, 0, sizeof(DA));
  return 0;
}

int queryRun(findQuery* q) {
  if (q) queryUp().runFind(q, nullptr);
  return 0;
}

// With releaseRecord 0 the record itself stays, emptied, for a caller that owns its memory. Texts
// and image handles live inside the rows, so they must go before the row list does.
int queryFree(findQuery* q, uint8_t releaseRecord) {
  if (!q) return 0;
  // Every row the list holds, which may be more than the row count says when
  // a caller filled the list directly.
  auto* rows = static_cast<findCriterion*>(static_cast<void*>(q->rows.data));
  for (uint64_t i = 0; rows && i < q->rows.count; ++i) {
    memFreeDA(&rows[i].value);
    memFreeDA(&rows[i].value2);
    queryReleaseImage(rows[i].refImage);
    rows[i].refImage = 0;
  }
  memFreeDA(&q->rows);
  memFreeDA(&q->catalogIds);
  q->rowCount = 0;
  if (releaseRecord) std::free(q);
  return 0;
}

// ---- look-ups --------------------------------------------------------------------------------

queryTable queryOperatorTable(int16_t attribute) { return qtOperatorTable(attribute); }
queryTable queryKindTable() { return {qtKinds, std::size(qtKinds)}; }
queryTable queryScopeTable() { return {qtScopes, std::size(qtScopes)}; }
queryTable queryAttributeTable() { return {qtAttributes, std::size(qtAttributes)}; }
queryTable queryValueClassTable() { return {qtValueClasses, std::size(qtValueClasses)}; }

// An index past the list, a null query and an unknown class all give an empty text.
strBlock queryClassName(const findQuery* q, uint32_t row) {
  if (!q || row >= q->rows.count) return strFromView(u"");
  const auto* r = static_cast<const findCriterion*>(static_cast<const void*>(q->rows.data)) + row;
  return textOf(queryValueClassName(r->valueClass));
}

strBlock queryOperatorName(int16_t attribute, int16_t op) { return textOf(nameOf(queryOperatorTable(attribute), op)); }

// An unknown name gives 0, whereas the attribute, scope and value class look-ups give -1.
int16_t queryOperatorCode(int16_t attribute, strBlock name) {
  const int16_t code = codeOf(queryOperatorTable(attribute), strView(name), 0);
  strFreeIfTemp(&name);
  return code;
}

strBlock queryKindValueName(uint16_t value) { return textOf(nameOf(queryKindTable(), value)); }

// An unknown name falls back to kindMedia, so the caller can't tell it from a real match.
uint16_t queryKindValueCode(strBlock name) {
  const auto code = static_cast<uint16_t>(codeOf(queryKindTable(), strView(name), kindMedia));
  strFreeIfTemp(&name);
  return code;
}

const char* queryAttributeName(int16_t attribute) { return nameOf(queryAttributeTable(), attribute); }
int16_t queryAttributeCode(std::u16string_view name) { return codeOf(queryAttributeTable(), name, -1); }
const char* queryScopeName(int32_t scope) { return nameOf(queryScopeTable(), static_cast<int16_t>(scope)); }
int32_t queryScopeCode(std::u16string_view name) { return codeOf(queryScopeTable(), name, -1); }
const char* queryValueClassName(int16_t valueClass) { return nameOf(queryValueClassTable(), valueClass); }
int16_t queryValueClassCode(std::u16string_view name) { return codeOf(queryValueClassTable(), name, -1); }

// ---- compare images ----------------------------------------------------------------------------

uint64_t queryShareImage(std::shared_ptr<const void> image) {
  // The new entry starts with one reference, which belongs to the caller: it is either handed to a
  // row, which queryFree releases, or given back with queryReleaseImage.
  if (!image) return 0;
  std::lock_guard<std::mutex> g(g_imagesLock);
  const uint64_t h = g_nextImage++;
  images().emplace(h, sharedImage{std::move(image), 1});
  return h;
}

// Returns a counted pointer copied under the lock, so the image stays valid for its user even if
// the last handle is released meanwhile. An unknown handle gives null.
std::shared_ptr<const void> queryImageOf(uint64_t handle) {
  std::lock_guard<std::mutex> g(g_imagesLock);
  auto it = images().find(handle);
  return it == images().end() ? nullptr : it->second.image;
}

void queryRetainImage(uint64_t handle) {
  std::lock_guard<std::mutex> g(g_imagesLock);
  auto it = images().find(handle);
  if (it != images().end()) ++it->second.references;
}

void queryReleaseImage(uint64_t handle) {
  if (!handle) return;
  std::shared_ptr<const void> last;  // released outside the lock
  // Must stay declared after the pointer above: locals are destroyed in reverse order, so the lock
  // opens first and a costly image destructor doesn't hold up other threads.
  std::lock_guard<std::mutex> g(g_imagesLock);
  auto it = images().find(handle);
  if (it == images().end()) return;
  if (--it->second.references == 0) {
    // Moved out before the erase, which would otherwise destroy the image while the lock is held.
    last = std::move(it->second.image);
    images().erase(it);
  }
}
