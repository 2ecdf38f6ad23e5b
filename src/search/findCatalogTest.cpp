// The catalog-level test: a catalog itself as a hit of a find, by its
// stored texts, its header's dates, size, label and options, and the texts
// the token engine gives for it (comment, path, an audio CD's genre and
// year).
#include <algorithm>
#include <cstring>
#include <string>

#include "core/conversion.h"
#include "core/stringSearch.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbFieldIds.h"
#include "database/dbItemData.h"
#include "database/dbTokenValues.h"
#include "search/findEngine.h"

namespace {

// Header dates count minutes, so dateHolds tests a whole day as a span of this length.
constexpr uint32_t minutesPerDay = 1440;
// The catalog token's texts that the test asks for.
constexpr uint16_t catFieldComment = 2, catFieldYear = 18, catFieldGenre = 171;

// The catalog's texts that "any text" reads, in this order.
constexpr uint32_t anyTextTypes[] = {ceName,     ceFileName,   ceComment,  ceVolumeName,        ceShortcutFileName,
                                     26,         27,           28,         29,                  30,
                                     ceLocation, ceSerialNumber, ceStartPath, ceUncRoot,       cePreferredPath,
                                     ceMcn,      ceProductNumber, ceMbReleaseId, ceGenre,     ceYear};

// Texts as UTF-8, whole: the form in which the catalog's texts are tested.
std::string utf8Of(strBlock s) {
  // A block without data becomes an empty string. The block is released here in either case, so a
  // caller hands it over and must not use it afterwards.
  std::string out = s.data ? strViewToUtf8(strView(s)) : std::string();
  memFreeDA(&s);
  return out;
}
std::string catText(uint32_t catId, uint32_t type) { return utf8Of(dbCatText(catId, type)); }
std::string fieldText(const Token& cat, uint16_t field) { return utf8Of(dbTokenText(cat, field, 0, -1)); }

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
uint32_t lengthOf(const std::string& s) { return uint32_t(s.size()); }

bool textOp(int16_t op, const std::string& text, const findCriterion* c) {
  return fndeTextOp(op, bytesOf(text), lengthOf(text), c, true);
}
// A row without an entry test gives false here, so callers need no check of their own before they
// ask.
bool entryTest(const findTestPair& p, uint32_t type, const std::string& text, findCriterion* c) {
  return p.entryTest && p.entryTest(type, lengthOf(text), bytesOf(text), c, true);
}

// The creator version texts of the header's stamps to the row's entry test
// as version entries; the second only while no earlier row held.
bool versionsHold(const findTestPair& p, const CatHeader& h, findCriterion* c, bool earlierHeld) {
  char buf[64];
  if (cnvCreatorVersionText(h.createdBy, buf, true) == stOk && entryTest(p, ieVersion1, buf, c)) return true;
  if (earlierHeld) return false;
  return cnvCreatorVersionText(h.modifiedBy, buf, true) == stOk && entryTest(p, ieVersion1, buf, c);
}

// Both sides are unsigned 64-bit values. An operator other than 0, 1 and 2 holds for no catalog.
bool compareNumber(int16_t op, uint64_t have, uint64_t want) {
  switch (op) {
    case 0: return have == want;
    case 1: return have < want;
    case 2: return have > want;
    default: return false;
  }
}

bool dateHolds(const findCriterion& c, uint32_t date) {
  // A date of 0 means that the header has none. Such a catalog fails every operator, also operator
  // 1, which asks for another day.
  if (date == 0) return false;
  const uint64_t value = c.dateValue;
  // The day of the value as a half-open span, as for items.
  const bool inDay = date >= value && date < value + minutesPerDay;
  switch (c.op) {
    case 0: return inDay;
    case 1: return !inDay;
    case 2: return date < value;
    case 3:
    // The comparison is with the value itself, not with the end of its day. With a value of 14400,
    // a date of 14401 holds for operator 3 and also for operator 0, whose span runs from 14400 to
    // 15839.
    case 9: return date > value;
    case 5: {
      // The year is left out, so the row holds on the same month and day of any year.
      const dateRecord d = cnvRwTimeToRecord(static_cast<rwTime>(date));
      return d.month == c.dateParts.month && d.day == c.dateParts.day;
    }
    default: return false;
  }
}

bool isAudioCd(const CatHeader& h) { return h.mediumKind == 5 || h.mediumKind == 11; }

// Tests one row against the catalog. An attribute or operator without a case of its own gives
// false, which in an AND find excludes the catalog. Only the rows that read the version stamps
// make use of earlierHeld.
bool rowHolds(findContext* run, uint32_t catId, const CatHeader& h, const findTestPair& p, findCriterion* c,
              bool earlierHeld) {
  const Token cat = dbCatToken(catId);
  switch (c->kind) {
    case faAnyText: {
      if (!p.entryTest) return false;
      // Each text is fetched when its turn comes, and the first that holds ends the loop. The
      // version stamps are asked only after all of these have failed.
      for (uint32_t type : anyTextTypes)
        if (textOp(c->op, catText(catId, type), c)) return true;
      return versionsHold(p, h, c, earlierHeld);
    }
    case faKind:
      if (c->listValue != kindFolder || run->mode != scopeCatalogMetadata) return false;
      // Operator 0 wants the sizes to come from the items, any other operator wants the opposite.
      return dbCatSizesFromItems(catId) == (c->op == 0);
    case faName: {
      if (!p.entryTest) return false;
      if (entryTest(p, ieName, catText(catId, ceName), c)) return true;
      if (entryTest(p, ieName, catText(catId, ceVolumeName), c)) return true;
      return c->op == 6 && entryTest(p, ieName, catText(catId, ceUncRoot), c);
    }
    case faAudio:
      if (!isAudioCd(h)) return false;
      // Operator 6 selects the genre as the text to read; the comparison itself is then done as
      // operator 0, not as the row's own.
      if (c->op == 6) return textOp(0, fieldText(cat, catFieldGenre), c);
      if (c->op == 26) return strToUInt(dbTokenText(cat, catFieldYear, 0, -1), true) == uint64_t(c->number);
      return false;
    case faDuration: {
      if (!isAudioCd(h)) return false;
      bool found = false;
      const std::string disc = dbCatEntry(catId, ceDiscRecord, &found);
      // The length needs four bytes, so a shorter disc record counts like a missing one and is not
      // read.
      if (!found || disc.size() < 4) return false;
      const auto* b = bytesOf(disc);
      // The four bytes are stored with the highest first, whatever the byte order of the machine:
      // 00 00 0E 10 gives 14 * 256 + 16 = 3600.
      const uint32_t seconds = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
      return compareNumber(c->op, seconds, uint64_t(c->number));
    }
    case faComment: {
      const std::string comment = fieldText(cat, catFieldComment);
      // An empty comment is settled before any test runs: only operator 8 holds for it. With a
      // comment present and no entry test, only operator 7 does. These are the two operators that
      // fndeCriterionAllowsEmpty lets pass without a value.
      if (comment.empty()) return c->op == 8;
      if (p.entryTest) return entryTest(p, ieComment, comment, c);
      return c->op == 7;
    }
    case faSize: return compareNumber(c->op, h.capacity, uint64_t(c->number));
    case faCreated: return dateHolds(*c, h.created);
    case faModified: return dateHolds(*c, h.modified);
    case faVersion: return p.entryTest && versionsHold(p, h, c, earlierHeld);
    case faPath: {
      if (!p.entryTest && !p.recordTest) return false;
      const std::string path = fieldText(cat, fieldParentPath);
      switch (c->op) {
        case 0:
        case 4: return textOp(0, path, c);
        // Operators 0 and 4, like 1 and 5 below, differ only in what a folder takes over from its
        // parent (see fndeBuildFolderSet). A catalog has one path, so each pair is tested alike.
        case 1:
        case 5: return textOp(5, path, c);
        case 2: return entryTest(p, ieName, path, c) || entryTest(p, ieName, catText(catId, ceName), c);
        default: return false;
      }
    }
    case faLabel: {
      // The label lies inside the flags word; it has to be masked and shifted down before it can
      // be compared with the row's list value.
      const uint32_t label = (h.flags & catFlagLabelMask) >> catFlagLabelShift;
      if (c->op == 0) return label == c->listValue;
      if (c->op == 1) return label != c->listValue;
      return false;
    }
    case faFileCheck:
      if (c->op == 2) return (h.catOptions & catOptionFileCheck) != 0;
      if (c->op == 3) return (h.catOptions & catOptionFileCheck) == 0;
      return false;
    default: return false;
  }
}

}  // namespace

bool fndeTestCatalog(findContext* run, uint32_t catId, const CatHeader* header) {
  if (!run || !header) return false;
  run->utf8 = (header->flags & catFlagUtf8Texts) != 0;
  // Row i and pair i belong together. The smaller count is the limit, so neither array is read
  // past its end, and an array without data counts as empty. Without rows the catalog is no hit,
  // even in an AND find.
  const uint64_t n = std::min<uint64_t>(run->criteria.data ? run->criteria.count : 0,
                                        run->compiled.data ? run->compiled.count : 0);
  if (n == 0) return false;
  auto* rows = static_cast<findCriterion*>(static_cast<void*>(run->criteria.data));
  const auto* pairs = static_cast<const findTestPair*>(static_cast<const void*>(run->compiled.data));
  const bool all = run->isAND != 0;
  // An AND find starts true and ends at the first row that fails. An OR find starts false and
  // still visits the later rows after one has held.
  bool result = all, anyHeld = false;
  for (uint64_t i = 0; i < n; ++i) {
    rows[i].folderSetCatalog = catId;
    rows[i].currentItem = 0;
    const bool b = rowHolds(run, catId, *header, pairs[i], &rows[i], anyHeld);
    anyHeld = anyHeld || b;
    if (all) {
      if (!b) return false;
    } else {
      result = result || b;
    }
    if (fndeRunCancelled(run)) return result;
  }
  return result;
}
