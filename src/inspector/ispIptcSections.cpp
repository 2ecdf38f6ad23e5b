/*
 * Turns one item's stored IPTC record into inspector rows. The section builder picks a writable or
 * a read-only row list, moves the finished section into the inspector's shared list and then goes
 * on to the annotations. Both lists read through one small struct that joins record, length and
 * token, taking some values from the record and others from replaceable token hooks. Value blocks
 * pass to the row functions, and a block that makes no row is freed here. The builder has to be
 * registered before the content build can call it.
 */
#include "inspector/ispIptcSections.h"

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringEdit.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "database/dbItemData.h"
#include "database/tokenEngine.h"
#include "inspector/ispInspector.h"
#include "inspector/ispRowAppend.h"
#include "inspector/ispShowing.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/iptcReader.h"
#include "resources/stringTable.h"
#include "search/findEngine.h"

namespace {

strBlock defaultTokenText(const Token& t, uint32_t field) { return tokenGetText(t, field); }
bool defaultContactInfo(const Token& t) { return tokenHasContactInfo(t); }
// With no listed names, ansMatchList only drops the lines without a usable name and keeps the rest
// in order.
void noNames(strList* out) { *out = strList{}; }
constinit serviceTable<ispIptcHooks> g_hooks{{defaultTokenText, defaultContactInfo, noNames}};

enum : uint32_t {
  fieldAltText = 2141,
  fieldExtendedDescription = 2142,
  fieldCatalogSets = 164,
  fieldCreatorFirst = 2170,  // to 2177: address, city, region, postal code, country, telephone, email, URL
  fieldCreatorLast = 2177,
  labelCreatorFirst = 9151,
  // The same number as fieldCatalogSets, but used as a sub-text tag and not as a token field.
  tagDebugText = 164,
  blockCustomFields = 4,  // the annotations block among the record's six
};

// The record's header, read only when it is one: the magic and the whole
// header inside the entry.
bool hasHeader(const uint8_t* r, uint32_t length) {
  // The order matters: the null and length tests guard the four-byte read of the magic.
  return r && length >= iptHeaderSize && getBE32(r) == iptcMagic;
}
// The rating sits in bits 1 to 3 of the flags word: flags 0x000B shift to 5, and the mask keeps 5.
// Without a valid header the rating is 0.
int32_t ratingOf(const uint8_t* r, uint32_t length) {
  return hasHeader(r, length) ? (getBE16(r + iptFlags) >> 1) & 7 : 0;
}
// Block lengths are two bytes each, so block 4 is read 8 bytes into the length table. A record
// without a valid header counts as having no annotations.
uint16_t annotationsLength(const uint8_t* r, uint32_t length) {
  return hasHeader(r, length) ? getBE16(r + iptBlockLengths + 2 * blockCustomFields) : 0;
}

bool debugRows() { return optGetBool(prfShowDebugMenu) || optGetBool(prfScnShowPerformanceStats); }

// One shown item's record and token.
struct source {
  // The token and the record are borrowed, not copied, so both must outlive this object. It is
  // built and used within one ispBuildIptcSection call.
  const Token& shown;
  const uint8_t* record;
  uint32_t length;

  // A field of the record: 0 when stored; an empty string otherwise.
  int16_t field(uint32_t code, strBlock* out) const {
    *out = strBlock{};
    // out was reset without freeing, so a caller that reuses a block must have handed its old text
    // on before.
    const int16_t st = iptcGetField(record, length, code, out, 0, -1);
    if (st != 0) {
      // Frees whatever a failed read left behind and puts an empty string there, so the caller can
      // pass the block on or free it whatever the status.
      memFreeDA(out);
      *out = strFromView(u"");
    }
    return st;
  }
  // The same with its character entities decoded.
  int16_t decoded(uint32_t code, strBlock* out) const {
    *out = strBlock{};
    const int16_t st = iptcGetFieldText(out, record, length, code, true);
    if (st != 0) {
      memFreeDA(out);
      *out = strFromView(u"");
    }
    return st;
  }
  // Drops the status, which suits the writable rows: a missing field and an empty one both give an
  // empty edit.
  strBlock text(uint32_t code) const {
    strBlock s;
    field(code, &s);
    return s;
  }
  strBlock token(uint32_t fieldId) const { return ispIptcUp().tokenText(shown, fieldId); }
  // A found item has its text in the find engine's hits, any other item in the database, both
  // addressed by id2 and id3.
  strBlock debugText() const {
    if (shown.kind == tokenKindFoundItem) return fndeGetHitText(shown.id2, shown.id3, tagDebugText);
    return dbItemSubText(shown.id2, shown.id3, tagDebugText);
  }
};

// An editable row of the writable table (visible fields only).
void edit(std::vector<ispRow>& rows, uint16_t kind, uint16_t label, strBlock value, uint32_t field, int32_t number = 0,
          uint16_t spacing = 0, bool kindFlag = false) {
  ispAddEditRow(&rows, kind, label, value, field, number, kindFlag, spacing, true);
}
// A static row of the writable table: only a visible field with a value.
void shownIfStored(std::vector<ispRow>& rows, uint16_t label, strBlock value, uint32_t field, bool kindFlag = false) {
  // Field 0 skips the visibility test. For a hidden field no row takes the value, so it is freed
  // here.
  if (field && !ispElementVisible(field)) {
    memFreeDA(&value);
    return;
  }
  ispAddTextRow(&rows, label, value, kindFlag, 0, true, field, 0);
}

// One block t serves several rows without being freed in between, because each row call takes over
// its text before the next read resets it.
void writableRows(std::vector<ispRow>& r, const source& s) {
  strBlock t;
  s.field(iptcFieldStars, &t);
  // The row carries the star text for display and the rating as its number.
  edit(r, ispKindList, 8919, t, ispFieldRating, ratingOf(s.record, s.length));
  s.decoded(iptcCaption, &t);
  edit(r, ispKindTallEdit, 8366, t, 2000);
  edit(r, ispKindTallEdit, 9204, s.token(fieldAltText), fieldAltText);
  edit(r, ispKindTallEdit, 9205, s.token(fieldExtendedDescription), fieldExtendedDescription);
  edit(r, ispKindMultiEdit, 8368, s.text(iptcCaptionWriter), 2002, 0, 2);
  edit(r, ispKindMultiEdit, 8372, s.text(iptcObjectName), 2001);
  edit(r, ispKindMultiEdit, 8370, s.text(iptcHeadline), 2003);
  edit(r, ispKindTallEdit, 8386, s.text(iptcInstructions), 2004);
  edit(r, ispKindMultiEdit, 8382, s.text(iptcCredit), 2007);
  edit(r, ispKindMultiEdit, 8384, s.text(iptcSource), 2008);
  edit(r, ispKindMultiEdit, 8649, s.text(iptcFieldLocation), 2124, 0, 1);
  edit(r, ispKindMultiEdit, 8392, s.text(iptcCity), 2009);
  edit(r, ispKindMultiEdit, 8394, s.text(iptcState), 2010);
  edit(r, ispKindMultiEdit, 8396, s.text(iptcCountry), 2011, 0, 2);
  edit(r, ispKindTallEdit, 8374, s.text(iptcFieldAllKeywords), 2139);
  // The two debug rows are added with field 0, which ties them to no element, so the visibility of
  // the keywords field is tested here.
  if (debugRows() && ispElementVisible(2139)) {
    ispAddTextRow(&r, 16416, s.text(iptcFieldHierarchicalKeywords), true, 0, true, 0, 0);
    ispAddTextRow(&r, 8374, s.text(iptcFieldKeywords), true, 0, true, 0, 0);
  }
  s.decoded(iptcCopyright, &t);
  edit(r, ispKindMultiEdit, 8400, t, 2015);
  edit(r, ispKindMultiEdit, 8650, s.text(iptcFieldUsageTerms), 2125);
  edit(r, ispKindMultiEdit, 8499, s.text(iptcTransmission), 2012);
  shownIfStored(r, 8376, s.text(iptcCategories), 2013);
  // The date goes in twice, as the stored text and as a number taken from the whole record.
  edit(r, ispKindDate, 8388, s.text(iptcFieldCreated), 2117,
       static_cast<int32_t>(iptcRecordDate(s.record, s.length)));
  shownIfStored(r, 8500, s.text(iptcFieldUrgency), 2116);
  shownIfStored(r, 8684, s.text(iptcFieldColorProfile), 2123);
  edit(r, ispKindTallEdit, 9032, s.text(iptcFieldPersons), 2135);
  shownIfStored(r, 9293, s.token(fieldCatalogSets), fieldCatalogSets);
  // This return ends the function, so only rows of the contact group may follow it.
  if (!ispElementVisible(ispCreatorContactGroup)) return;
  // The heading is added even for an item without contact info, with 1 as its last argument, so
  // that the fields below can be filled in. The read-only list leaves the group out in that case.
  ispAddKindRow(&r, ispKindPlainText, 0, strFromView(resStringText(9148)), 1, ispCreatorContactGroup,
                ispIptcUp().hasContactInfo(s.shown) ? 0 : 1);
  edit(r, ispKindMultiEdit, 8378, s.text(iptcByline), 2005);
  edit(r, ispKindMultiEdit, 8380, s.text(iptcBylineTitle), 2006);
  // Labels run parallel to the fields: field 2172 gets label 9151 + 2172 - 2170 = 9153.
  for (uint32_t f = fieldCreatorFirst; f <= fieldCreatorLast; ++f)
    edit(r, ispKindMultiEdit, uint16_t(labelCreatorFirst + f - fieldCreatorFirst), s.token(f), f, int32_t(f), 0, true);
}

// A row of the read-only list: only when the record stores the field.
void stored(std::vector<ispRow>& r, int16_t st, uint16_t label, strBlock value, uint32_t field, uint16_t spacing = 0,
            int32_t number = 0) {
  // The value is freed here on a failed read, since only an added row takes it over. Callers need
  // not look at the status themselves.
  if (st != 0) {
    memFreeDA(&value);
    return;
  }
  ispAddShownTextRow(&r, label, value, false, spacing, field, number);
}
void storedField(std::vector<ispRow>& r, const source& s, uint32_t code, uint16_t label, uint32_t field,
                 uint16_t spacing = 0) {
  strBlock t;
  const int16_t st = s.field(code, &t);
  stored(r, st, label, t, field, spacing);
}

void readOnlyRows(std::vector<ispRow>& r, const source& s) {
  strBlock t;
  const int32_t rating = ratingOf(s.record, s.length);
  s.field(iptcFieldStars, &t);
  // The rating row does not depend on the read status: an item without stored stars still gets it,
  // with an empty text.
  ispAddTextRow(&r, 8919, t, false, 0, false, ispFieldRating, rating);
  const int16_t caption = s.decoded(iptcCaption, &t);
  stored(r, caption, 8366, t, 2000);
  // These two texts come from the token and have no read status to test, so they are shown only
  // along with a stored caption.
  if (caption == 0) {
    ispAddShownTextRow(&r, 9204, s.token(fieldAltText), false, 0, fieldAltText, 0);
    ispAddShownTextRow(&r, 9205, s.token(fieldExtendedDescription), false, 0, fieldExtendedDescription, 0);
  }
  storedField(r, s, iptcCaptionWriter, 8368, 2002, 2);
  storedField(r, s, iptcObjectName, 8372, 2001);
  storedField(r, s, iptcHeadline, 8370, 2003);
  storedField(r, s, iptcInstructions, 8386, 2004);
  storedField(r, s, iptcCredit, 8382, 2007);
  storedField(r, s, iptcSource, 8384, 2008);
  storedField(r, s, iptcFieldLocation, 8649, 2124, 1);
  storedField(r, s, iptcCity, 8392, 2009);
  storedField(r, s, iptcState, 8394, 2010);
  storedField(r, s, iptcCountry, 8396, 2011, 2);
  storedField(r, s, iptcFieldAllKeywords, 8374, 2139);
  if (debugRows()) {
    // A failed read still leaves an empty string block in t, and as no row takes it, it must be
    // freed.
    if (s.field(iptcFieldHierarchicalKeywords, &t) == 0)
      ispAddTextRow(&r, 16416, t, true, 0, false, 0, 0);
    else
      memFreeDA(&t);
    if (s.field(iptcFieldKeywords, &t) == 0)
      ispAddTextRow(&r, 8374, t, true, 0, false, 0, 0);
    else
      memFreeDA(&t);
  }
  const int16_t copyright = s.decoded(iptcCopyright, &t);
  stored(r, copyright, 8400, t, 2015);
  storedField(r, s, iptcFieldUsageTerms, 8650, 2125);
  storedField(r, s, iptcTransmission, 8499, 2012);
  storedField(r, s, iptcCategories, 8376, 2013);
  const int16_t date = s.field(iptcFieldCreated, &t);
  stored(r, date, 8388, t, 2117, 0, static_cast<int32_t>(iptcRecordDate(s.record, s.length)));
  storedField(r, s, iptcFieldUrgency, 8500, 2116);
  storedField(r, s, iptcFieldColorProfile, 8684, 2123);
  storedField(r, s, iptcFieldPersons, 9032, 2135);
  if (ispElementVisible(fieldCatalogSets)) ispAddShownTextRow(&r, 9293, s.token(fieldCatalogSets), false, 0, fieldCatalogSets, 0);
  // Everything after this line belongs to the contact group, so a row for another group has to go
  // above it.
  if (!ispIptcUp().hasContactInfo(s.shown) || !ispElementVisible(ispCreatorContactGroup)) return;
  ispAddKindRow(&r, ispKindPlainText, 0, strFromView(resStringText(9148)), 1, ispCreatorContactGroup, 0);
  storedField(r, s, iptcByline, 8378, 2005);
  storedField(r, s, iptcBylineTitle, 8380, 2006);
  for (uint32_t f = fieldCreatorFirst; f <= fieldCreatorLast; ++f)
    ispAddShownTextRow(&r, uint16_t(labelCreatorFirst + f - fieldCreatorFirst), s.token(f), false, 0, f, 0);
}

ispSection newSection(uint32_t id, uint32_t rowsExpected) {
  ispSection s = ispNewSection(id);
  s.rows.reserve(rowsExpected);
  return s;
}

// The name part of a line: up to and including its first "="; empty
// without one.
std::u16string_view keyOf(std::u16string_view line) {
  // "Place=a=b" gives "Place=", and "=x" gives just "=", which ansMatchList rejects as an empty
  // name. The result is a view into the line and lives no longer than its text.
  const size_t eq = line.find(u'=');
  return eq == std::u16string_view::npos ? std::u16string_view() : line.substr(0, eq + 1);
}

// Only the space character is cut; tabs and other white space stay.
std::u16string_view trimBlanks(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

}  // namespace

const ispIptcHooks& ispIptcUp() { return g_hooks.get(); }
void ispSetIptcHooks(const ispIptcHooks* t) { g_hooks.set(t); }
void ispMergeIptcHooks(const ispIptcHooks& t) { g_hooks.merge(t); }

// With the names Place and Artist, the lines "artist=Ann", "Mood=calm" and "note" become "Place=",
// "artist=Ann" and "Mood=calm". The item's own spelling of a name wins over the listed one.
void ansMatchList(strList* lines) {
  strList names{};
  ispIptcUp().annotationNames(&names);
  std::vector<std::u16string> known;
  known.reserve(names.count + (lines ? lines->count : 0));
  for (uint64_t i = 0; i < names.count; ++i) {
    strBlock n = strListGet(names, i);
    known.push_back(std::u16string(strView(n)) + u"=");
    memFreeDA(&n);
  }
  strListFree(&names);
  // Fixed before item lines are added, so that lines are matched only against the listed names and
  // not against each other.
  const size_t listed = known.size();
  for (uint64_t i = 0; lines && i < lines->count; ++i) {
    strBlock l = strListGet(*lines, i);
    const std::u16string_view line = strView(l);
    const std::u16string_view key = keyOf(line);
    if (key.size() > 1) {
      size_t at = 0;
      while (at < listed && !strEqualView(known[at], key, true)) ++at;
      // A slot that has taken a line with a value no longer equals the bare "name=". A second item
      // line of that name is therefore not lost by overwriting but can be appended at the end.
      if (at < listed)
        known[at] = std::u16string(line);
      else
        known.push_back(std::u16string(line));
    }
    memFreeDA(&l);
  }
  if (!lines) return;
  // The old list can go now because known holds copies of its lines.
  strListFree(lines);
  *lines = strList{};
  for (const std::u16string& k : known) strListAppend(lines, strFromView(k), false);
}

// When the IPTC section is hidden, the early return also skips the annotations call at the end.
void ispBuildIptcSection(const Token& shown, const uint8_t* record, uint32_t length, bool writable) {
  if (!ispElementVisible(ispSecIptc)) return;
  ispSection sec = newSection(ispSecIptc, 15);
  const source s{shown, record, length};
  if (writable)
    writableRows(sec.rows, s);
  else
    readOnlyRows(sec.rows, s);
  if (debugRows()) ispAddTextRow(&sec.rows, 8824, s.debugText(), false, 1, true, 0, 0);
  // Pushed before the annotations are built, since the order in this list is the display order.
  isp().sections.push_back(std::move(sec));
  ispBuildAnnotationsSection(shown, record, length, writable);
}

// Works on the caller's list in place: in the writable case its lines are replaced, so the caller
// must free the list as it is afterwards.
void ispAppendAnnotationRows(std::vector<ispRow>* rowsOut, strList* linesIn, bool writable) {
  strList& lines = *linesIn;
  auto& out = *rowsOut;
  // Must come before the count is taken, since matching adds a line for each listed name the item
  // lacks and drops others. The row limit thus covers the listed names too.
  if (writable) ansMatchList(&lines);
  const uint64_t total = lines.count;  // a copy: the list's fields are packed
  const uint64_t rows = std::min<uint64_t>(total, ispAnnotationRowsMax);
  for (uint64_t i = 0; i < rows; ++i) {
    strBlock l = strListGet(lines, i);
    // The place in the list makes the id, so a skipped line would leave a gap. The row limit keeps
    // the last id at 63000 + 1000 = 64000.
    const uint16_t id = uint16_t(ispLabelAnnotationFirst + i);
    if (!writable) {
      // The row takes over l, which is why this branch does not free it.
      ispAddTextRow(&out, id, l, true, 0, false, 0, 0);
      continue;
    }
    const std::u16string_view line = strView(l);
    if (line.find(u'=') == std::u16string_view::npos) {
      memFreeDA(&l);
      continue;
    }
    const std::u16string_view trimmed = trimBlanks(line);
    // The length counts the whole line with its name: "Place=Rome" has 10 characters and gets the
    // smaller edit, a line of 41 the tall one.
    const uint16_t kind = trimmed.size() <= 40 ? ispKindMultiEdit : ispKindTallEdit;
    strBlock value = strFromView(trimmed);
    // trimmed points into l, so l may be freed only after value has been made from it.
    memFreeDA(&l);
    ispAddEditRow(&out, kind, id, value, id, 0, false, 0, false);
  }
  // With 1,005 lines, 1,001 become rows and 4 are logged as left out.
  if (total > rows)
    logMsg(logNormal, "isp annotations: lines left out of the section: ", int64_t(total - rows), 0, LOGSRC,
           __LINE__);
}

void ispBuildAnnotationsSection(const Token&, const uint8_t* record, uint32_t length, bool writable) {
  if (!record || !ispElementVisible(ispSecAnnotations)) return;
  ispInspector& st = isp();
  ispSection sec = newSection(ispSecAnnotations, 15);
  // A record without annotations still gets its section, marked as one for editing only, so that
  // the user has a place to add some.
  sec.editingOnly = annotationsLength(record, length) == 0 ? 1 : 0;
  strBlock text{};
  iptcGetField(record, length, iptcFieldCustomFields, &text, 0, -1);
  // The flag is only ever set here, never cleared, so an item without annotations leaves it as it
  // was.
  if (strLength(text) > 0) st.hasAnnotations = true;
  strList lines = strSplitLines(text, false);
  memFreeDA(&text);
  ispAppendAnnotationRows(&sec.rows, &lines, writable);
  strListFree(&lines);
  st.sections.push_back(std::move(sec));
}

// Only the iptc entry is filled and the others stay null, so the table is merged into the builder
// table instead of being set as a whole.
void ispRegisterIptcSections() {
  ispBuilderHooks h{};
  h.iptc = ispBuildIptcSection;
  ispMergeBuilderHooks(h);
}
