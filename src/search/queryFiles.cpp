// Query files: the text of a query, its catalog list as UUIDs, and reading
// both back.
#include <charconv>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "core/token.h"
#include "database/database.h"
#include "database/dbCatValues.h"
#include "search/queryEngine.h"
#include "system/fileEngine.h"
#include "system/stringFiles.h"

namespace {

using view = std::u16string_view;

// Gives null for a null query, a list without storage and an n at or past the count, so callers
// have one pointer to test. The result points into the query's own list and holds only while that
// list stays unchanged.
const findCriterion* rowAt(const findQuery* q, uint32_t n) {
  if (!q || !q->rows.data || n >= q->rows.count) return nullptr;
  return static_cast<const findCriterion*>(static_cast<const void*>(q->rows.data)) + n;
}

// The callers hand the block straight to the XML functions and never free it themselves.
strBlock tag(const char* name) { return strFromAnsi(name, 0, true); }

// Widens byte by byte, which is right for ASCII only: each byte of a longer UTF-8 sequence would
// become a character of its own. queryValueText passes number texts and separators.
void appendAscii(strBlock* out, std::string_view s) {
  std::u16string w(s.begin(), s.end());
  strAppendView(out, w);
}

std::string unsignedText(uint64_t v) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its error
  // code needs no test. No terminator is written, hence the string built from the two pointers.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// "%f": six decimals, in the C locale whatever the user's settings.
std::string fixedText(double v) {
  // The largest double has 309 digits before the point; with sign, point and six decimals that
  // makes 317 characters.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000000");
}

// Exchanges the two bytes, 0x0102 becoming 0x0201. A row keeps both halves of a ratio in swapped
// order, so queryValueText turns them back before printing, while readRow hands the plain numbers
// to queryAddRational.
uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }

constexpr double radiansToDegrees = 57.29577951308232;

// The text of a leaf element of the row or root text, its entities decoded
// once; empty when absent.
strBlock leaf(const strBlock& text, const char* name) {
  // The flag only satisfies the call; absence shows as a null data pointer, which is replaced by
  // an empty text. Callers can therefore view the result without a test, and each must free it.
  bool found = false;
  strBlock t = xmlElementText(text, tag(name), true, 0, nullptr, true, &found, entityDecoding::plain);
  if (!t.data) t = strFromView(u"");
  return t;
}

// A signed 64-bit decimal at the start of the text (white space, a sign,
// digits); what the writer's unsigned form of a negative value gives back is
// that value again. Saturates at the 64-bit range.
int64_t signed64(view v) {
  // Without digits the result is 0, and text behind the digits is ignored: "12abc" gives 12. The
  // digits are gathered unsigned, so "18446744073709551615" fits and the final cast makes it -1.
  size_t i = 0;
  while (i < v.size() && (v[i] == u' ' || (v[i] >= u'\t' && v[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == u'+' || v[i] == u'-')) negative = v[i++] == u'-';
  uint64_t m = 0;
  bool over = false;
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) {
    const uint64_t d = v[i] - u'0';
    // Tests before multiplying, since m * 10 + d could already have wrapped afterwards. The flag
    // stays set while the remaining digits are passed over.
    if (m > (UINT64_MAX - d) / 10) over = true;
    else m = m * 10 + d;
  }
  if (over) m = UINT64_MAX;
  // The negation is done unsigned, where wrapping is defined: for "-5", 0 - 5 wraps to 2^64 - 5,
  // and the cast gives -5.
  return negative ? static_cast<int64_t>(0 - m) : static_cast<int64_t>(m);
}

uint32_t unsignedOf(const strBlock& t) { return strToUInt(t, false); }

double doubleOf(view v) { return strViewToDouble(v); }

// Adds the row that the row element describes; nothing for a class it does not know.
void readRow(findQuery* q, const strBlock& row) {
  // These four blocks belong to this function and are freed at its end, so a branch must not
  // return early.
  strBlock kindText = leaf(row, "kind"), opText = leaf(row, "operator"), classText = leaf(row, "valueClass");
  strBlock value = leaf(row, "value");
  int16_t attribute = queryAttributeCode(strView(kindText));
  // An unknown attribute name keeps the row and makes it a search in any text. This has to be
  // settled before the operator is looked up, because operator codes depend on the attribute: "is"
  // has code 3 in the table of attribute 0 but code 0 in that of attribute 1.
  if (attribute < 0) attribute = faAnyText;
  const int16_t op = queryOperatorCode(attribute, opText);
  const view cls = strView(classText);
  const view v = strView(value);
  auto is = [&](const char16_t* name) { return strEqualView(cls, name, true); };
  if (is(u"boolean")) {
    queryAddBool(q, attribute, op);
  } else if (is(u"string")) {
    strBlock value2 = leaf(row, "value2");
    // The writer leaves value2 out when it is empty, so its absence means a row with a single
    // string.
    if (strLength(value2) > 0) {
      queryAddStrings(q, attribute, op, value, value2);
    } else {
      queryAddString(q, attribute, op, value);
    }
    memFreeDA(&value2);
  } else if (is(u"date")) {
    queryAddDate(q, attribute, op, unsignedOf(value), 0);
  } else if (is(u"number")) {
    // The writer prints a negative number in unsigned form, which signed64 turns back into the
    // negative value.
    queryAddNumber(q, attribute, op, signed64(v));
  } else if (is(u"rational")) {
    // The form is "1,250": numerator, comma, denominator. Without a comma no row is added.
    const size_t comma = v.find(u',');
    if (comma != view::npos)
      queryAddRational(q, attribute, op, static_cast<uint16_t>(signed64(v.substr(0, comma))),
                       static_cast<uint16_t>(signed64(v.substr(comma + 1))));
  } else if (is(u"coordinate")) {
    // Two forms share this parser, "north west @ distance" and "north west @ south east". A text
    // without any blank adds no row; one without " @ " leaves every number after the first at 0.
    const size_t blank = v.find(u' ');
    if (blank != view::npos) {
      double first = doubleOf(v.substr(0, blank)), second = 0, third = 0, fourth = 0, distance = 0;
      const size_t at = v.find(u" @ ", blank);
      if (at != view::npos) {
        // For "48.137000 11.575000 @ 500" the blank is at 9 and the separator at 19, so this takes
        // 9 characters from 10 on, and the rest starts at 22 with "500".
        second = doubleOf(v.substr(blank + 1, at - blank - 1));
        const view rest = v.substr(at + 3);
        if (op == opExifGpsRange) {
          // When the blank is missing, b2 is npos and the first substr takes the whole rest,
          // leaving the fourth number at 0.
          const size_t b2 = rest.find(u' ');
          third = doubleOf(rest.substr(0, b2));
          if (b2 != view::npos) fourth = doubleOf(rest.substr(b2 + 1));
        } else {
          distance = doubleOf(rest);
        }
      }
      // The argument order must match the order in which queryValueText prints the corners. A
      // coordinate row with any other operator is not added.
      if (op == opExifGpsRange) queryAddGeoRange(q, first, second, third, fourth);
      else if (op == opExifNearGps) queryAddCoordinate(q, first, second, static_cast<int64_t>(distance));
    }
  } else if (is(u"kindlist")) {
    // A kind is stored by name and needs the look-up, whereas a label is stored as its plain
    // number.
    queryAddKind(q, attribute, op, queryKindValueCode(value));
  } else if (is(u"labellist")) {
    queryAddKind(q, attribute, op, static_cast<uint16_t>(unsignedOf(value)));
  }
  memFreeDA(&kindText);
  memFreeDA(&opText);
  memFreeDA(&classText);
  memFreeDA(&value);
}

}  // namespace

// ---- value texts -------------------------------------------------------------------------------

strBlock queryValueText(const findQuery* q, uint32_t n) {
  // The caller owns the returned text. A missing row, a boolean row and a coordinate row with an
  // operator other than the two below all give an empty one.
  const findCriterion* r = rowAt(q, n);
  if (!r) return strFromView(u"");
  std::string s;
  switch (r->valueClass) {
    case vcString:
      return strLength(r->value) ? strFromView(strView(r->value)) : strFromView(u"");
    case vcDate:
      s = unsignedText(r->dateValue);
      break;
    case vcNumber:
      s = unsignedText(static_cast<uint64_t>(r->number));
      break;
    case vcRational:
      s = unsignedText(swap16(r->ratioNum)) + "," + unsignedText(swap16(r->ratioDen));
      break;
    case vcCoordinate:
      // The near form is kept in radians and written in degrees, a quarter of pi becoming
      // 45.000000; the range corners are written as they are kept. readRow relies on the " @ " and
      // on this order of the numbers.
      if (r->op == opExifNearGps)
        s = fixedText(r->geoNorth * radiansToDegrees) + " " + fixedText(r->geoWest * radiansToDegrees) + " @ " +
            unsignedText(static_cast<uint32_t>(r->number));
      else if (r->op == opExifGpsRange)
        s = fixedText(r->geoNorth) + " " + fixedText(r->geoWest) + " @ " + fixedText(r->geoSouth) + " " +
            fixedText(r->geoEast);
      break;
    case vcKindList:
      return queryKindValueName(r->listValue);
    case vcLabelList:
      s = unsignedText(r->listValue);
      break;
    default:
      break;
  }
  strBlock out = strFromView(u"");
  appendAscii(&out, s);
  return out;
}

strBlock querySecondValueText(const findQuery* q, uint32_t n) {
  const findCriterion* r = rowAt(q, n);
  if (!r || strLength(r->value2) == 0) return strFromView(u"");
  return strFromView(strView(r->value2));
}

// ---- catalog lists -------------------------------------------------------------------------------

void catIDListWrite(strBlock* out, const DA* list, uint8_t tokenMode) {
  // The enclosing element is written even for a null or empty list. The token mode must match what
  // the list holds, as it sets the step through the raw bytes: whole tokens or bare 32-bit catalog
  // IDs.
  strAppendWide(out, u"<catIDList>\n");
  for (uint64_t i = 0; list && list->data && i < list->count; ++i) {
    uint32_t catId;
    if (tokenMode) {
      Token t;
      std::memcpy(&t, list->data + i * sizeof(Token), sizeof(Token));
      // Only catalog and item tokens carry a catalog in id2. Two items of one catalog write its
      // UUID twice.
      if (t.kind != tokenKindCatalog && t.kind != tokenKindItem) continue;
      catId = t.id2;
    } else {
      std::memcpy(&catId, list->data + i * sizeof(uint32_t), sizeof catId);
    }
    strBlock uuid = dbCatUUID(catId);
    // A catalog without a UUID is left out. The final true hands the block over to the writer, so
    // only the other branch frees it.
    if (strLength(uuid) > 0) xmlWriteElement(out, uuid, tag("catID"), true);
    else memFreeDA(&uuid);
  }
  strAppendWide(out, u"</catIDList>\n");
}

// Appends to the list, which the caller must have initialized for the element size of the chosen
// mode. An item token written by catIDListWrite comes back as a token of its catalog.
void catIDListRead(const strBlock& fragment, DA* list, uint8_t tokenMode) {
  if (!list) return;
  int64_t position = 0;
  for (;;) {
    int64_t start = 0, end = 0;
    if (!xmlElementSpan(fragment, tag("catID"), position, &start, &end) || end < 0) break;
    bool found = false;
    strBlock uuid = xmlElementText(fragment, tag("catID"), true, start, nullptr, true, &found, entityDecoding::plain);
    // Moves on before the checks below, so that a UUID skipped with continue is not found again
    // forever.
    position = end;
    if (strLength(uuid) == 0) {
      memFreeDA(&uuid);
      break;
    }
    // Marked as temporary, the block is left to the look-up to release; nothing below frees it.
    strSetTempMark(&uuid);
    const uint32_t catId = dbFindCatByUUID(uuid);
    // A UUID that the database does not know is dropped, so the list can come out shorter than the
    // one written.
    if (catId == dbNoCatalog) continue;
    if (tokenMode) {
      uint32_t folder = 0;
      dbCatParentFolder(catId, &folder);
      const Token t{tokenKindCatalog, folder, catId, 0xFFFFFFFFu, 0};
      memAppendDA(list, &t);
    } else {
      memAppendDA(list, &catId);
    }
  }
}

// ---- writing -------------------------------------------------------------------------------------

strBlock queryXMLText(const findQuery* q) {
  // A null query still gives a well-formed document with an empty root element.
  strBlock out = strFromView(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TilvanQuery>\n");
  if (q) {
    // queryFromXMLText reads no more rows than this number says, however many row elements follow.
    xmlWriteElementU64(&out, q->rowCount, tag("numParams"));
    xmlWriteElementU64(&out, q->isAND, tag("isAND"));
    const char* source = queryScopeName(q->scope);
    xmlWriteElement(&out, strFromAnsi(source ? source : "", 0, true), tag("source"));
    // The catalog list matters to this one scope; the reader accepts the element under any scope.
    if (q->scope == scopeCurrentSelection) catIDListWrite(&out, &q->catalogIds, 0);
    xmlWriteElementU64(&out, q->append, tag("append"));
    // Every row the list holds.
    for (uint32_t i = 0; i < q->rows.count; ++i) {
      const findCriterion* r = rowAt(q, i);
      strAppendWide(&out, u"<row>\n");
      const char* kind = queryAttributeName(r->kind);
      xmlWriteElement(&out, strFromAnsi(kind ? kind : "", 0, true), tag("kind"));
      // A season row goes under the season's own name (one that names no
      // season keeps the operator's).
      const int64_t season = r->number & 0xFFFF;
      // The season is in the low 16 bits of the row's number and counts only for the EXIF season
      // operator. It is then looked up as if it were an operator code itself.
      const bool seasonRow =
          r->kind == faExif && r->op == opExifInSeason && season >= opExifWinter && season <= opExifAutumn;
      strBlock op = seasonRow ? queryOperatorName(faExif, static_cast<int16_t>(season))
                              : queryOperatorName(r->kind, r->op);
      xmlWriteElement(&out, op, tag("operator"), true);
      xmlWriteElement(&out, queryClassName(q, i), tag("valueClass"), true);
      xmlWriteElement(&out, queryValueText(q, i), tag("value"), true);
      strBlock second = querySecondValueText(q, i);
      if (strLength(second) > 0) xmlWriteElement(&out, second, tag("value2"), true);
      else memFreeDA(&second);
      strAppendWide(&out, u"</row>\n");
    }
  }
  strAppendWide(&out, u"</TilvanQuery>\n");
  return out;
}

// Releases a temporary path, but only after saving, which still needs it. The text is marked
// temporary and so left to strSaveFile.
statusCode queryWriteXML(const findQuery* q, strBlock path) {
  strBlock text = queryXMLText(q);
  strSetTempMark(&text);
  const statusCode st = strSaveFile(text, path, true, false);
  strFreeIfTemp(&path);
  return st;
}

// ---- reading -------------------------------------------------------------------------------------

findQuery* queryFromXMLText(const strBlock& text, uint8_t ignoreCatalogs) {
  bool found = false;
  // A missing root element and an empty one both end in null.
  strBlock root = xmlElementText(text, tag("TilvanQuery"), false, 0, nullptr, true, &found);
  if (strLength(root) == 0) {
    memFreeDA(&root);
    return nullptr;
  }
  auto number = [&](const char* name) {
    strBlock t = leaf(root, name);
    const uint32_t v = unsignedOf(t);
    memFreeDA(&t);
    return v;
  };
  // The row count is an unsigned decimal; one beyond what a query holds
  // (65,535 rows) is refused rather than read as another number.
  const uint32_t rowCount = number("numParams");
  // Checked before the query is created, so the root text is all there is to release.
  if (rowCount > UINT16_MAX) {
    logMsg(logNormal, "query file refused: its row count (numParams) is beyond 65535", rowCount, UINT16_MAX, LOGSRC,
           __LINE__);
    memFreeDA(&root);
    return nullptr;
  }
  // queryXMLText writes neither of these elements, but a file that has them gets its values passed
  // on.
  const uint32_t spotlight = number("searchSpotlight"), iPhoto = number("searchiPhoto");
  const auto isAND = static_cast<uint8_t>(number("isAND"));
  const auto append = static_cast<uint8_t>(number("append"));
  strBlock source = leaf(root, "source");
  int32_t scope = queryScopeCode(strView(source));
  // An unknown scope name widens the search to everything instead of failing the read.
  if (scope < 0) scope = scopeAll;
  memFreeDA(&source);

  findQuery* q = queryNew(static_cast<int16_t>(scope), static_cast<uint8_t>(spotlight),
                          static_cast<uint8_t>(iPhoto), append, isAND);
  if (!q) {
    memFreeDA(&root);
    return nullptr;
  }
  if (!ignoreCatalogs) {
    strBlock fragment = xmlElementText(root, tag("catIDList"), false, 0, nullptr, true, &found);
    if (strLength(fragment) > 0) {
      DA ids{};
      if (memInitDA(&ids, sizeof(uint32_t), 10, true) == stOk) {
        catIDListRead(fragment, &ids, 0);
        // On success the query keeps the ID list; only a refused list is freed here.
        if (querySetCatalogs(q, &ids) != 0) memFreeDA(&ids);
      }
    }
    memFreeDA(&fragment);
  }
  // The rows in one walk: each next row element is sought behind the last,
  // and the first one missing ends the reading.
  int64_t position = 0;
  for (uint32_t i = 0; i < rowCount; ++i) {
    strBlock attributes{};
    // After the first find, position stands at the row just read, which then counts as number 1;
    // the next one is therefore number 2.
    strBlock row = xmlNthElementText(root, tag("row"), i == 0 ? 1 : 2, &position, &attributes);
    memFreeDA(&attributes);
    // Fewer rows than announced is no error: the query is returned with those read so far.
    if (!row.data) break;
    readRow(q, row);
    memFreeDA(&row);
  }
  memFreeDA(&root);
  return q;
}

// Releases a temporary path once the file is loaded. An empty text gives null, as does one that
// queryFromXMLText refuses; otherwise the caller owns the query.
findQuery* queryReadXML(strBlock path, uint8_t ignoreCatalogs) {
  strBlock text = strLoadFile(path, 0, 0xFFFFFFFFu, encUtf8);
  strFreeIfTemp(&path);
  findQuery* q = strLength(text) > 0 ? queryFromXMLText(text, ignoreCatalogs) : nullptr;
  memFreeDA(&text);
  return q;
}
