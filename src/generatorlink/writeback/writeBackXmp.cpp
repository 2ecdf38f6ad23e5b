// The XMP write-back through the generator: ratings, the IPTC recording
// date, single IPTC/XMP values, whole records, and the keyword, people and
// annotation lists, each written into the file first and then into the
// catalog's record of the item.
//
// Texts: a value or record text given with the temporary mark is freed
// once, by the operation it was given to, after its last use; the workers
// and the catalog setters get it unmarked and never free it, so that every
// file of a list reads the same living text.
#include <cstdio>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "database/dbItemIptc.h"
#include "database/tokenEngine.h"
#include "generatorlink/scanMetadata.h"
#include "generatorlink/writeback/writeBack.h"
#include "prefs/optionIds.h"
#include "system/fileEngine.h"

namespace {

// The text without its mark: a view of the same buffer for the workers.
strBlock unmarked(const strBlock& s) {
  strBlock v = s;
  // The mark comes off the copy alone. The caller's block keeps its own, and releaseIfMarked later
  // goes by that to decide whether to free the shared buffer.
  if (strHasTempMark(v)) v.cacheIndex = -1;
  return v;
}

// Frees a marked text once its operation is through with it.
void releaseIfMarked(strBlock* s) {
  // A text without the mark stays the caller's, who frees it.
  if (strHasTempMark(*s)) memFreeDA(s);
}

// Two values mean "no date": 0, and the all-ones value that amDateXmpSource returns when it finds
// nothing.
bool noDate(rwTime d) { return d == 0 || d == 0xFFFFFFFFu; }

bool isRecord(const strBlock& record) {
  // The tag's case does not matter, so "<iptc>..." is a record too, while an empty text or "<IPT"
  // is not.
  return strLength(record) && strStartsWithView(strView(record), u"<IPTC>", true);
}

// The same property that amXmpPropertyOfField gives for the fields 2117 to 2119.
constexpr int16_t propertyDate = 68;
constexpr int16_t propertyRecord = 444;
// The catalog fields that take the lists the generator answers with. For keywords and persons the
// field is also the key of the inspector row to scroll to.
constexpr uint32_t fieldKeywords = 2139, fieldHierarchical = 2138, fieldPersons = 2135, fieldAnnotations = 2137;
// The inspector's row of its annotations group.
constexpr uint32_t annotationsGroupKey = 63000;

// The log lines of a worker, by its name.
struct lines {
  // These strings own the characters that the wbFileWrite merely points to, so a worker keeps its
  // lines object alive until wbWriteFile has returned.
  std::string problem, failed;
  explicit lines(const char* worker)
      : problem(std::string(worker) + ": could not modify original file. "),
        failed(std::string(worker) + ": failed to modify original file. ") {}
  void into(wbFileWrite* w) const {
    w->pathProblem = problem.c_str();
    w->requestFailed = failed.c_str();
  }
};

// The pattern of all the workers: a request that changes the file and an update that brings the
// catalog's item in line, both run by wbWriteFile. If the request fails, the catalog keeps its old
// value. The sidecar, keepDates and notify flags are handed on unresolved.
statusCode ratingWorker(const Token& t, int16_t rating, uint8_t sidecar, uint8_t keepDates, uint8_t notify) {
  const lines l("amSetRatingXMP");
  wbFileWrite w;
  l.into(&w);
  w.request = [rating](const strBlock& path, uint8_t side, uint32_t limit) {
    return smdSetXmpRating(path, rating, side, limit);
  };
  w.update = [rating](const Token& token) { return tokenSetRating(token, rating); };
  return wbWriteFile(t, w, sidecar, keepDates, notify);
}

statusCode dateWorker(const Token& t, rwTime date, uint8_t sidecar, uint8_t keepDates, uint8_t notify) {
  const lines l("amSetDateXMPitem");
  // For "no date" this is an empty text, and writing that removes the date from the file.
  strBlock text = amXmpDateText(date);
  wbFileWrite w;
  l.into(&w);
  w.request = [&text](const strBlock& path, uint8_t side, uint32_t limit) {
    return smdSetXmpString(path, propertyDate, text, side, limit);
  };
  // Both forms of "no date" are stored as 0. The catalog gets the date itself and not the text, so
  // it keeps the seconds that the text drops.
  w.update = [date](const Token& token) { return tokenSetRecordingDate(token, noDate(date) ? 0 : date); };
  const statusCode st = wbWriteFile(t, w, sidecar, keepDates, notify);
  // The request reads the text by reference, so it can go only after wbWriteFile is done.
  memFreeDA(&text);
  return st;
}

statusCode valueWorker(const Token& t, uint32_t field, const strBlock& text, uint8_t sidecar, uint8_t keepDates,
                       uint8_t notify) {
  const lines l("amSetXMPitem");
  wbFileWrite w;
  l.into(&w);
  w.logValue = field;
  // File and catalog count differently: a value for field 2009 goes to the file as property 91 but
  // is stored in the catalog under 2009.
  const int16_t property = amXmpPropertyOfField(field);
  w.request = [property, &text](const strBlock& path, uint8_t side, uint32_t limit) {
    return smdSetXmpString(path, property, text, side, limit);
  };
  w.update = [field, &text](const Token& token) { return tokenSetIptcText(token, field, text, false); };
  return wbWriteFile(t, w, sidecar, keepDates, notify);
}

statusCode recordWorker(const Token& t, const strBlock& record, uint8_t sidecar, uint8_t keepDates) {
  // Checked here as well as in amSetXMPxml, because the single-item calls and the stored records
  // come straight to this worker. Nothing has been touched yet when it refuses.
  if (!isRecord(record)) return stFail;
  const lines l("amSetXMPxmlItem");
  wbFileWrite w;
  l.into(&w);
  w.logValue = static_cast<int64_t>(strLength(record));
  // A whole record has a designed wait of its own; the other workers leave this member at its
  // default.
  w.designedWaitMs = smdXmpRecordWaitMs;
  w.request = [&record](const strBlock& path, uint8_t side, uint32_t limit) {
    return smdSetXmpString(path, propertyRecord, record, side, limit);
  };
  w.update = [&record](const Token& token) { return dbApplyTextToToken(&token, record); };
  return wbWriteFile(t, w, sidecar, keepDates, 1);
}

statusCode storedRecordWorker(const Token& t, uint8_t sidecar, uint8_t keepDates) {
  strBlock record = tokenGetText(t, 2199);
  // An item without a stored record gives stInvalid, by which amWrBkXMPxml counts it as empty. A
  // stored text that is not a record gives stFail instead.
  const statusCode st = strLength(record) ? recordWorker(t, record, sidecar, keepDates) : stInvalid;
  memFreeDA(&record);
  return st;
}

// The list editors: the generator answers with the list the file now holds,
// which becomes the catalog's.
enum class listKind { keywords, people, annotations };

statusCode listWorker(listKind kind, const Token& t, int16_t mode, const strBlock& text, uint8_t sidecar,
                      uint8_t keepDates) {
  const lines l(kind == listKind::keywords ? "amEditXMP"
                : kind == listKind::people ? "amEditXMPpeopleItem"
                                           : "amEditXMPannotationsItem");
  // Filled by the request, read by the update and freed at the end whatever the outcome. Both
  // lambdas hold them by reference, so they must outlive wbWriteFile.
  strBlock list{}, hierarchical{};
  wbFileWrite w;
  l.into(&w);
  w.listEdit = true;
  w.scrollKey = kind == listKind::keywords ? fieldKeywords
                : kind == listKind::people ? fieldPersons
                                           : annotationsGroupKey;
  w.request = [&](const strBlock& path, uint8_t side, uint32_t limit) {
    switch (kind) {
      // The answer is the file's whole list, not just the change. With Berg and See in the file,
      // adding See again answers with both, and removing Berg answers with See alone.
      case listKind::keywords: return smdEditXmpKeyword(path, text, mode, side, &list, &hierarchical, limit);
      case listKind::people: return smdEditXmpPeople(path, text, mode, side, &list, limit);
      case listKind::annotations: break;
    }
    // Annotations have no mode, as the text itself says what changes. With Project=X and Owner=Y
    // in the file, the lines "Client=Acme" and "Project=" leave Client=Acme and Owner=Y: a name
    // with nothing after the sign is removed.
    return smdEditXmpAnnotations(path, text, side, &list, limit);
  };
  w.update = [&](const Token& token) -> statusCode {
    // The setters get the lists unmarked, since a list freed by them would be freed again at the
    // end of this worker.
    if (kind == listKind::people) return tokenSetIptcText(token, fieldPersons, unmarked(list), false);
    if (kind == listKind::annotations) return tokenSetIptcText(token, fieldAnnotations, unmarked(list), false);
    // Both lists are stored; the first failure is the result.
    const statusCode first = tokenSetIptcText(token, fieldKeywords, unmarked(list), false);
    // Stored even when it is empty or the first store failed: a plain keyword set must also clear
    // the hierarchical paths the item had before.
    const statusCode second = tokenSetIptcText(token, fieldHierarchical, unmarked(hierarchical), false);
    return first != stOk ? first : second;
  };
  const statusCode st = wbWriteFile(t, w, sidecar, keepDates, 1);
  memFreeDA(&list);
  memFreeDA(&hierarchical);
  return st;
}

// The silent list operations (ratings, keywords, annotations): every
// capable token is tried; the last failure, else 0 with the refresh.
template <class W>
statusCode silently(const DA* list, bool refresh, W worker, const wbListRun* run = nullptr) {
  return wbListLoop(
      wbOp::silentXmp, list, [&](const Token& t, wbCounts&) { return worker(t); }, refresh, nullptr, 0, 0, run);
}

}  // namespace

// ---- ratings and dates -----------------------------------------------------------------------

strBlock amXmpDateText(rwTime date) {
  dateRecord r{};
  // A date that cannot be converted is treated like none and gives the empty text.
  if (noDate(date) || !cnvFileTimeToRecord(feRwTimeToFileTime(date), &r)) return strFromView(u"");
  char buf[40];
  // Day first, to the minute and without a zone: noon on 1 July 2020 becomes "01.07.2020 12:00",
  // whatever zone the machine is in.
  std::snprintf(buf, sizeof buf, "%02d.%02d.%d %02d:%02d", r.day, r.month, r.year, r.hour, r.minute);
  return strFromUtf8(buf);
}

statusCode amSetRatingXMP(const Token& t, int16_t rating, uint8_t sidecar, uint8_t keepDates, uint8_t notify) {
  return ratingWorker(t, rating, sidecar, keepDates, notify);
}

statusCode amSetDateXMPitem(const Token& t, rwTime date, uint8_t sidecar, uint8_t keepDates, uint8_t notify) {
  return dateWorker(t, date, sidecar, keepDates, notify);
}

statusCode amSetRatingXMPtokens(const DA* list, int16_t rating, uint8_t sidecar, uint8_t keepDates, uint8_t notify,
                                const wbListRun* run) {
  // The flags are resolved here only to learn whether notify ends up on, which decides about the
  // one refresh after the list. The worker still gets the caller's own value.
  return silently(
      list, wbResolveFlags(0, 0, notify).notify != 0,
      [&](const Token& t) { return ratingWorker(t, rating, sidecar, keepDates, notify); }, run);
}

statusCode amSetDateXMP(const DA* list, rwTime date, uint8_t sidecar, uint8_t keepDates) {
  // Runs without notifying and without a refresh, unlike amSetDateXMPmc, which does both.
  return wbListLoop(
      wbOp::setDateXmp, list, [&](const Token& t, wbCounts&) { return dateWorker(t, date, sidecar, keepDates, 0); },
      false);
}

rwTime amDateXmpSource(const Token& t, uint32_t command) {
  switch (command) {
    case amDateFromExif: {
      // The order is the priority: 3107 counts only if neither 3106 nor 3105 holds a date.
      for (uint32_t field : {3106u, 3105u, 3107u})
        if (const rwTime d = tokenGetInt(t, field); !noDate(d)) return d;
      return 0xFFFFFFFFu;
    }
    // Returned as stored, so this can be 0; callers test the result with noDate.
    case amDateFromCreated: return tokenGetInt(t, amFieldCreated);
    case amDateFromModified: return tokenGetInt(t, amFieldModified);
    default: return 0xFFFFFFFFu;
  }
}

statusCode amSetDateXMPmc(const DA* list, uint32_t command, uint8_t sidecar, uint8_t keepDates,
                          const wbListRun* run) {
  return wbListLoop(
      wbOp::setDateXmpMc, list,
      [&](const Token& t, wbCounts& c) -> statusCode {
        const rwTime date = amDateXmpSource(t, command);
        // An item without a source date must not reach dateWorker, which would take "no date" as
        // an order to remove the date the file has. It is counted as missing and its file is left
        // alone.
        if (noDate(date)) {
          ++c.missing;
          return stInvalid;
        }
        return dateWorker(t, date, sidecar, keepDates, 1);
      },
      true, nullptr, command, 0, run);
}

// ---- values and records ----------------------------------------------------------------------

int16_t amXmpPropertyOfField(uint32_t field) {
  struct row {
    uint32_t first, last;
    int16_t property;
  };
  // Ranges include both ends and do not overlap, so the order of the rows is free. Several fields
  // may share a property: 2118 lies in 2117 to 2119 and gives 68, and 2014, 2120 and 2139 all give
  // 66.
  static constexpr row rows[] = {
      {2000, 2000, 13}, {2001, 2001, 14}, {2002, 2002, 16}, {2003, 2003, 15}, {2004, 2004, 17},
      {2005, 2005, 18}, {2006, 2006, 23}, {2007, 2007, 19}, {2008, 2008, 20}, {2009, 2009, 91},
      {2010, 2010, 92}, {2011, 2011, 93}, {2012, 2012, 70}, {2014, 2014, 66}, {2120, 2120, 66},
      {2139, 2139, 66}, {2015, 2015, 21}, {2117, 2119, 68}, {2124, 2124, 90}, {2125, 2126, 22},
      {2135, 2136, 69}, {2137, 2137, 71}, {2141, 2141, 120}, {2142, 2142, 121},
  };
  for (const row& r : rows)
    if (field >= r.first && field <= r.last) return r.property;
  // The creator contact fields in their order.
  if (field >= 2170 && field <= 2177) return static_cast<int16_t>(100 + (field - 2170));
  // A field without a row passes through under its own number. 2013 stays 2013, for which the
  // generator has no property, so the write fails and is reported.
  return static_cast<int16_t>(field);
}

statusCode amSetXMPitem(const Token& t, uint32_t field, strBlock text, uint8_t sidecar, uint8_t keepDates,
                        uint8_t notify) {
  const statusCode st = valueWorker(t, field, unmarked(text), sidecar, keepDates, notify);
  // Freed after a failure too, so a caller who gave a marked text must not use it again.
  releaseIfMarked(&text);
  return st;
}

statusCode amSetXMP(const DA* list, uint32_t field, strBlock text, uint8_t sidecar, uint8_t keepDates,
                    uint8_t notify) {
  // Shares its buffer with text, which is therefore released only after the loop has gone through
  // the last file.
  const strBlock value = unmarked(text);
  // The field goes along for the loop's report, which names it, as in "value/string (2013)".
  const statusCode st = wbListLoop(
      wbOp::setXmp, list,
      [&](const Token& t, wbCounts&) { return valueWorker(t, field, value, sidecar, keepDates, notify); },
      wbResolveFlags(0, 0, notify).notify != 0, nullptr, field);
  releaseIfMarked(&text);
  return st;
}

statusCode amSetXMPxmlItem(const Token& t, strBlock record, uint8_t sidecar, uint8_t keepDates) {
  const statusCode st = recordWorker(t, unmarked(record), sidecar, keepDates);
  releaseIfMarked(&record);
  return st;
}

statusCode amSetXMPxml(const DA* list, strBlock record, uint8_t sidecar, uint8_t keepDates) {
  const strBlock value = unmarked(record);
  statusCode st = stFail;
  // Tested once before the loop, so a text that is no record gives stFail without starting the
  // list and without a report. It is still released below.
  if (isRecord(value))
    st = wbListLoop(
        wbOp::setXmpXml, list, [&](const Token& t, wbCounts&) { return recordWorker(t, value, sidecar, keepDates); },
        true);
  releaseIfMarked(&record);
  return st;
}

statusCode amWrBkXMPxmlItem(const Token& t, uint8_t sidecar, uint8_t keepDates) {
  return storedRecordWorker(t, sidecar, keepDates);
}

statusCode amWrBkXMPxml(const DA* list, const wbListRun* run) {
  return wbListLoop(
      wbOp::wrBkXmpXml, list,
      [](const Token& t, wbCounts& c) {
        const statusCode st = storedRecordWorker(t, wbByOption, wbByOption);
        // Lets the report tell items with nothing to write from real failures, as in "1 of 3, 1
        // incapable, 1 empty".
        if (st == stInvalid) ++c.missing;
        return st;
      },
      true, nullptr, 0, 0, run);
}

// ---- keywords, people, annotations -------------------------------------------------------------

statusCode amEditXMP(const Token& t, int16_t mode, strBlock text, uint8_t sidecar, uint8_t keepDates) {
  const statusCode st = listWorker(listKind::keywords, t, mode, unmarked(text), sidecar, keepDates);
  releaseIfMarked(&text);
  return st;
}

statusCode amEditXMPpeopleItem(const Token& t, int16_t mode, strBlock text, uint8_t sidecar, uint8_t keepDates) {
  const statusCode st = listWorker(listKind::people, t, mode, unmarked(text), sidecar, keepDates);
  releaseIfMarked(&text);
  return st;
}

statusCode amEditXMPannotationsItem(const Token& t, strBlock text, uint8_t sidecar, uint8_t keepDates) {
  // The 0 only fills the mode's place; listWorker does not read it for annotations.
  const statusCode st = listWorker(listKind::annotations, t, 0, unmarked(text), sidecar, keepDates);
  releaseIfMarked(&text);
  return st;
}

statusCode amEditXMPtokens(const DA* list, int16_t mode, strBlock text, uint8_t sidecar, uint8_t keepDates) {
  const strBlock value = unmarked(text);
  // If the first of two files refuses the write and the second takes it, the second is still
  // changed, but the result is the first one's failure and the refresh is left out.
  const statusCode st = silently(
      list, true, [&](const Token& t) { return listWorker(listKind::keywords, t, mode, value, sidecar, keepDates); });
  releaseIfMarked(&text);
  return st;
}

statusCode amEditXMPpeople(const DA* list, int16_t mode, strBlock text, uint8_t sidecar, uint8_t keepDates) {
  const strBlock value = unmarked(text);
  // People have an operation of their own that is not silent. With two read-only files among five,
  // the three others are written and the result is stOk, yet the log says "3 of 5, 2 incapable"
  // and a box is shown.
  const statusCode st = wbListLoop(
      wbOp::editXmpPeople, list,
      [&](const Token& t, wbCounts&) { return listWorker(listKind::people, t, mode, value, sidecar, keepDates); },
      true);
  releaseIfMarked(&text);
  return st;
}

statusCode amEditXMPannotations(const DA* list, strBlock text, uint8_t sidecar, uint8_t keepDates) {
  const strBlock value = unmarked(text);
  // Silent like the keywords: a file that cannot be written shows up in the result, not in a box.
  const statusCode st = silently(
      list, true, [&](const Token& t) { return listWorker(listKind::annotations, t, 0, value, sidecar, keepDates); });
  releaseIfMarked(&text);
  return st;
}
