/*
 * Walks an XML file of items once for each chosen catalog, finds the matching catalog items and
 * writes their comments and tags. The worker scans and looks up; finds collect in a batch that is
 * handed to the user-interface thread, which does the writing. Every pass marks its catalog as in
 * use, and the pass's last batch takes the mark away after its writes. A closing batch then posts
 * the summary. This relies on batches running in the order they were handed over, and on the
 * totals being shared by both sides until that last batch is gone.
 */
#include "exchange/importOwnData.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <unordered_map>

#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/itemEntries.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatEvents.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbRename.h"
#include "database/dbTokenLists.h"
#include "database/tokenEngine.h"
#include "exchange/importXMLCatalogs.h"
#include "exchange/importerTools.h"
#include "exchange/xmlScan.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "system/debug.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t strIdCatalogs = 10;
constexpr uint32_t strIdCompleted = 8633;
// Tags go by two numbers: 142 is the field given to dbRenameItemFile for writing, 10 below is the
// entry type given to dbItemText for reading. They are not interchangeable.
constexpr uint32_t kFieldComment = 2, kFieldTags = 142;
constexpr uint32_t kEntryTags = 10;
// Finds handed to the user-interface thread at once.
constexpr size_t kBatchItems = 512;

// A steady clock, so only differences between two calls mean anything; it does not give a time of
// day.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The token kinds accepted as import targets, used both for the user's choice and again in the
// run. For example 9 passes and 10 does not.
bool isTargetKind(uint16_t k) {
  return (k >= 1 && k <= 9) || k == 44 || k == 55 || k == 66 || k == 77 || k == 78 || (k >= 84 && k <= 88) ||
         (k >= 97 && k <= 99);
}

// What the worker found for one item: the values to write.
struct foundItem {
  uint32_t itemId;
  // Kept apart from the texts because an element that is present but empty is written as an empty
  // value, while a missing one leaves the catalog's value alone.
  bool comment, tags;  // whether the file has the element
  std::string commentText, tagLines;
};

// The run's totals, shared by the worker and the user-interface thread.
struct runTotals {
  // The worker alone changes these plain counters, and the other side reads them only for the
  // summary, after the worker's last change. refused is counted during the run by the writing
  // side, hence the atomic.
  uint64_t targets = 0, found = 0, read = 0, itemCount = 0, ms = 0, seekMs = 0, noData = 0, alreadyHad = 0;
  uint32_t lastCatalog = 0;
  int64_t start = 0;
  std::atomic<uint64_t> refused{0};
};

// A hand-over to the user-interface thread: finds to write, and at the end
// of a pass the release of its catalog's mark, at the end of the run the
// summary.
struct batch {
  // The ids name the catalog the items belong to; a batch that only ends the run leaves them 0 and
  // has no items.
  uint32_t catId = 0, folderId = 0;
  std::vector<foundItem> items;
  bool endPass = false, endRun = false;
  std::shared_ptr<runTotals> totals;
};

// Takes ownership of the batch and deletes it on every way out. The steps are ordered: write the
// items, release the catalog's mark, then build the summary if the run is over.
void writeBatch(void* context) {
  std::unique_ptr<batch> b(static_cast<batch*>(context));
  for (const foundItem& f : b->items) {
    const Token t{tokenKindItem, b->folderId, b->catId, f.itemId, 0};
    bool refused = false;
    // A value whose element the item lacks stays as it is.
    const auto write = [&](uint32_t field, const std::string& text) {
      strBlock s = strFromUtf8(text);
      // An empty text may come back without data; a real empty string takes its place, so that the
      // field is still written and thereby cleared.
      if (!s.data) s = strFromView(u"");
      // A refused comment does not stop the tags from being tried. The item counts as refused
      // once, even if both values were turned down.
      if (dbRenameItemFile(t, field, s, false) != stOk) refused = true;
      memFreeDA(&s);
    };
    if (f.comment) write(kFieldComment, f.commentText);
    if (f.tags) write(kFieldTags, f.tagLines);
    if (refused) {
      ++b->totals->refused;
      logMsg(logNormal, "xmlImpErr: the catalog refused the item's values; not imported", f.itemId, b->catId,
             kImpLogSource, __LINE__);
    }
  }
  if (b->endPass) dbCatSetUse(b->catId, false, catUseImport);
  if (!b->endRun) return;
  runTotals& r = *b->totals;
  // Finds were counted before they were written, so refusals come off here: 10 found and 3 refused
  // give 7. The minimum keeps the unsigned subtraction from wrapping below zero.
  const uint64_t written = r.found - std::min(r.found, r.refused.load());
  const std::string summary =
      xmlImpSummaryText(r.targets, r.lastCatalog, written, r.read, r.itemCount, r.ms, r.seekMs, r.noData, r.alreadyHad);
  strBlock text = strFromUtf8(summary);
  logStr(logNormal, text, nowMs() - r.start, int64_t(r.refused.load()), kImpLogSource, __LINE__);
  shellUp().postMessage(appEventMessageText, &text, 0);
}

// The batch belongs to writeBatch from here on; the caller may not touch the pointer again.
void handOver(batch* b) { uiUp().runOnUiThread(writeBatch, b); }

std::string field(std::string_view content, std::string_view tag, bool* present) {
  return xmlScanDecoded(xmlScanElement(content, tag, present));
}

// The item ids by exact name (display and original), for look-ups without
// a date: a name more than one item carries maps to 0.
using nameIndex = std::unordered_map<std::string, uint32_t>;

// Enters each item under both its names. If items 5 and 9 are both called a.jpg, the entry goes
// from 5 to 0, and a third such item leaves it at 0. An item whose two names are equal is entered
// once and does not become ambiguous. When the item table cannot be had, the index stays empty and
// undated items are simply not found.
void indexNames(uint32_t catId, nameIndex* names) {
  if (!dbCatIsLoaded(catId)) lsLoadCatData(catId, false, false);
  DA table{};
  if (dbCatItemTable(catId, &table) != stOk || !table.data) return;
  const auto* items = reinterpret_cast<const itemInfo*>(table.data);
  for (uint64_t i = 0; i < table.count; ++i) {
    const uint32_t id = items[i].itemId;
    std::string seen;
    for (const uint32_t type : {uint32_t(ieName), uint32_t(ieOriginalName)}) {
      strBlock s = dbItemText(catId, id, type);
      std::string n = strViewToUtf8(strView(s));
      memFreeDA(&s);
      if (n.empty() || n == seen) continue;
      seen = n;
      auto [at, fresh] = names->try_emplace(n, id);
      if (!fresh && at->second != id) at->second = 0;
    }
  }
}

// One pass's counters.
struct passCounts {
  uint64_t found = 0, noData = 0, alreadyHad = 0, seekMs = 0;
};

// The state of one catalog's walk. scan, events and previousId point at variables of the whole
// run, while the counters, the name index and the pending batch start anew with each catalog.
struct pass {
  uint32_t catId = 0, folderId = 0;
  xmlScan* scan = nullptr;
  catEventContext* events = nullptr;
  int64_t* previousId = nullptr;
  passCounts counts{};
  nameIndex names;
  bool namesIndexed = false;
  batch* pending = nullptr;
  std::shared_ptr<runTotals> totals;
};

// The position in the file, not in the window: a window starting at 1000 with the scan at 50 gives
// 1050. The log lines use it to show where an item stands.
uint64_t reached(const xmlScan& s) { return s.windowOffset + s.position; }

// Handles one item of the file: skip it when it has no values, look it up by name and date or by
// name alone, then queue its values. Nothing is written here.
void handleItem(pass* p, const std::string& content, const std::string& attributes) {
  const xmlScan& s = *p->scan;
  bool hasName = false, hasDate = false, hasComment = false, hasLabel = false, hasTags = false;
  const std::string name = field(content, "name", &hasName);
  const std::string date = field(content, "crDate", &hasDate);
  const std::string comment = field(content, "comment", &hasComment);
  const std::string label = field(content, "label", &hasLabel);
  const std::string tags = field(content, "tags", &hasTags);
  if (s.rootFlag && !s.catalogFlag) {
    const size_t at = attributes.find("ID=\"");
    const size_t close = at == std::string::npos ? at : attributes.find('"', at + 4);
    if (close != std::string::npos) {
      const int64_t id = int64_t(impDecimal(std::string_view(attributes).substr(at + 4, close - at - 4), UINT32_MAX));
      // previousId starts at -1, so the first id expected is 0. A gap is only logged; the item is
      // imported all the same, since the look-up does not use this id.
      if (id != *p->previousId + 1)
        logMsg(logNormal, "xmlImpErr: encountered non-sequential itemID!", id, int64_t(reached(s)), kImpLogSource,
               __LINE__);
      *p->previousId = id;
    }
  }
  // Tests the texts, not the presence flags. An item whose three elements are all empty clears
  // nothing; an empty comment is written only if the label or the tags have text.
  if (comment.empty() && label.empty() && tags.empty()) {
    ++p->counts.noData;
    logMsg(logDetail, ("xmlImpErr: item had no useful data! " + name).c_str(), int64_t(p->counts.noData),
           int64_t(reached(s)), kImpLogSource, __LINE__);
    return;
  }
  const int64_t t0 = nowMs();
  uint32_t id = 0xFFFFFFFFu;
  // With a date, name and creation time have to identify the item together, and the event context
  // is reused from item to item. Without one, only a name that is unique in the catalog will do.
  if (!date.empty()) {
    const rwTime created = strToRwTime(strFromUtf8(date), strBlock{}, true);
    strBlock n = strFromUtf8(name);
    id = dbCatEvents(p->catId, strView(n), created, p->events, 0xFFFFFFFFu);
    memFreeDA(&n);
  } else {
    // Built at the first undated item and then kept for the pass, because it reads the names of
    // the whole catalog. A file in which all items have dates never pays for it.
    if (!p->namesIndexed) indexNames(p->catId, &p->names);
    p->namesIndexed = true;
    if (const auto it = p->names.find(name); it != p->names.end()) {
      if (it->second == 0)
        logMsg(logNormal, ("xmlImpErr: more than one item has the name; none was written: " + name).c_str(), 0,
               int64_t(reached(s)), kImpLogSource, __LINE__);
      else id = it->second;
    }
  }
  p->counts.seekMs += uint64_t(nowMs() - t0);
  // An ambiguous name leaves the id at 0xFFFFFFFF, so such an item ends here too, after its own
  // message.
  if (id == 0xFFFFFFFFu || id == 0) {
    logMsg(logDetail, ("xmlImpErr: imported item could not be found! " + name).c_str(), 0, int64_t(reached(s)),
           kImpLogSource, __LINE__);
    return;
  }
  ++p->counts.found;
  itemSummary info{};
  const bool known = dbItemRecord(p->catId, id, &info) == stOk;
  strBlock had = dbItemText(p->catId, id, kEntryTags);
  // Existing values are counted and logged but not protected: the item is queued below and its
  // comment or tags are replaced.
  if ((known && (info.flags & itemFlagComment)) || strLength(had)) {
    ++p->counts.alreadyHad;
    logMsg(logNormal, ("xmlImpErr: item already has comment and/or tags! " + name).c_str(),
           int64_t(p->counts.alreadyHad), int64_t(reached(s)), kImpLogSource, __LINE__);
  }
  memFreeDA(&had);
  if (!p->pending) {
    p->pending = new batch;
    p->pending->catId = p->catId;
    p->pending->folderId = p->folderId;
    p->pending->totals = p->totals;
  }
  p->pending->items.push_back({id, hasComment, hasTags, comment, xmlImpTagLines(tags)});
  // Limits what is held in memory and written in one go. With 1300 finds, two batches of 512 leave
  // here and the remaining 276 go out at the end of the pass.
  if (p->pending->items.size() >= kBatchItems) {
    handOver(p->pending);
    p->pending = nullptr;
  }
}

// Continues behind the inserted text, so a replacement that contains the searched text is not
// replaced again. what may not be empty: it would match at every position and the loop would not
// end.
void replaceAll(std::string* s, std::string_view what, std::string_view with) {
  for (size_t at = s->find(what); at != std::string::npos; at = s->find(what, at + with.size()))
    s->replace(at, what.size(), with);
}

std::string grouped(uint64_t v) {
  char b[cnvSizeBufferSize];
  cnvBytesToText(v, b, 1, sizeof b);
  return b;
}

}  // namespace

// out is cleared in any case. The result is false when the dialog was left without a choice, and
// also when none of the chosen tokens is of a target kind.
bool xmlImpChooseCatalogs(std::vector<Token>* out) {
  DA offered{}, chosen{};
  dbListCatalogTokens(&offered, true);
  memInitDA(&chosen, sizeof(Token), 1, false);
  const bool ok = uiUp().selectTokens(tokenKindCatalog, &offered, &chosen, 0, strIdChooseCatalogsPrompt) == stOk;
  out->clear();
  if (ok)
    for (uint64_t i = 0; i < chosen.count; ++i) {
      const Token& t = reinterpret_cast<const Token*>(chosen.data)[i];
      if (isTargetKind(t.kind)) out->push_back(t);
    }
  memFreeDA(&chosen);
  memFreeDA(&offered);
  // Without a catalog there is nothing to write into.
  return ok && !out->empty();
}

// The separators with a blank must go first: "a, b;c" becomes a, b and c on lines of their own,
// whereas replacing "," first would leave " b" with its blank.
std::string xmlImpTagLines(std::string tags) {
  for (const char* sep : {", ", ",", "; ", ";"}) replaceAll(&tags, sep, "\r\n");
  return tags;
}

std::string xmlImpSummaryText(uint64_t targets, uint32_t catalogId, uint64_t found, uint64_t read, uint64_t itemCount,
                              uint64_t ms, uint64_t seekMs, uint64_t noData, uint64_t alreadyHad) {
  // Times above 100000 ms are shown in whole seconds: 100000 stays "ms", 100001 becomes 100 "sec".
  // Both times choose their unit separately, and the unit goes into its @ mark after the numbers
  // are formatted.
  const bool seconds = ms > 100000, seekSeconds = seekMs > 100000;
  strBlock f = strFromResourceFormat(strIdOwnDataSummary, found, read, itemCount, seconds ? ms / 1000 : ms,
                                     seekSeconds ? seekMs / 1000 : seekMs, noData, alreadyHad);
  std::string s = strViewToUtf8(strView(f));
  memFreeDA(&f);
  replaceAll(&s, "@1@", seconds ? "sec" : "ms");
  replaceAll(&s, "@2@", seekSeconds ? "sec" : "ms");
  if (targets == 1) replaceAll(&s, "@3@", "catID " + std::to_string(catalogId));
  else if (targets >= 2)
    replaceAll(&s, "@3@", std::to_string(targets) + " " + strViewToUtf8(resStringText(strIdCatalogs)));
  return s;
}

// Runs the passes one after the other on a single open scan. Without a window there is no progress
// display and no stop check before a pass.
statusCode xmlImpOwnData(uint32_t window, const strBlock& path, const std::vector<Token>& catalogs) {
  const uiServices& ui = uiUp();
  auto totals = std::make_shared<runTotals>();
  totals->start = nowMs();
  totals->targets = catalogs.size();
  xmlScan scan;
  // When opening fails the loop is skipped, but everything after it still runs, including the
  // closing batch with its summary.
  statusCode result = xmlScanOpen(&scan, path, xmlScanWindowOwnData);
  logStr(logNormal, path, int64_t(scan.fileSize), 0, kImpLogSource, __LINE__);
  logMsg(logNormal, "xmlImp: importing Orvisto editable values: ", int64_t(scan.fileSize), 0, kImpLogSource,
         __LINE__);
  ui.waitCursor(true);
  catEventContext events{};
  int64_t previousId = -1;
  totals->itemCount = scan.itemCount;
  for (size_t i = 0; result == stOk && i < catalogs.size(); ++i) {
    const Token& target = catalogs[i];
    // Skipped before the in-use mark is set, so there is nothing to release.
    if (!isTargetKind(target.kind)) continue;
    pass p;
    p.catId = target.id2;
    p.scan = &scan;
    p.events = &events;
    p.previousId = &previousId;
    p.totals = totals;
    dbCatParentFolder(p.catId, &p.folderId);
    totals->lastCatalog = p.catId;
    // Each mark set here needs exactly one release: directly when the pass is stopped before it
    // starts, otherwise through the pass's last batch.
    dbCatSetUse(p.catId, true, catUseImport);
    if (window) {
      ui.progressRange(window, scan.progressTotal);
      const bool cancelled = ui.progressPos(window, 0) == stCancelled;
      ui.progressCount(window, 0);
      if (cancelled || impStopRequested()) {
        dbCatSetUse(p.catId, false, catUseImport);
        result = stCancelled;
        break;
      }
      strBlock text = strDuplicate(path);
      std::string tail;
      if (scan.itemCount) tail = " (" + grouped(scan.itemCount) + " " + strViewToUtf8(resStringText(strIdItems)) + ")";
      tail += "  >>>  ";
      strAppendUtf8(&text, tail.data(), tail.size());
      strAppend(&text, tokenGetText(target, 1), true);
      if (catalogs.size() > 1) {
        const std::string of = " [" + std::to_string(i + 1) + "/" + std::to_string(catalogs.size()) + "]";
        strAppendUtf8(&text, of.data(), of.size());
      }
      ui.progressText(window, text, uiPrgTextLine);
      memFreeDA(&text);
    }
    logMsg(logNormal, "xmlImp: importing Orvisto editable XML into catID", int64_t(p.catId), int64_t(i),
           kImpLogSource, __LINE__);
    const int64_t passStart = nowMs();
    std::string content, attributes;
    // Attributes are asked for only when the scan has rootFlag set, the same condition under which
    // handleItem looks at them.
    while (xmlScanNextItem(&scan, &content, scan.rootFlag ? &attributes : nullptr)) {
      handleItem(&p, content, attributes);
      xmlScanStatusLine(&scan, window, p.counts.found);
      if (window) ui.progressCount(window, p.counts.found);
      // A stop leaves only this inner loop. What was found so far is still handed over below and
      // written; the outer loop then ends because result is no longer stOk.
      if (xmlScanStep(&scan, window) == stCancelled) {
        result = stCancelled;
        break;
      }
    }
    // A batch is needed even if nothing is pending, as it carries the release of the catalog's
    // mark.
    batch* last = p.pending ? p.pending : new batch;
    last->catId = p.catId;
    last->folderId = p.folderId;
    last->totals = totals;
    last->endPass = true;
    totals->found += p.counts.found;
    totals->noData += p.counts.noData;
    totals->alreadyHad += p.counts.alreadyHad;
    totals->seekMs += p.counts.seekMs;
    totals->ms += uint64_t(nowMs() - passStart);
    // The largest count, not the sum, because every pass reads the same file: 500 items read for
    // three catalogs are still 500.
    totals->read = std::max(totals->read, scan.itemsRead);
    // With several catalogs, a summary for each goes to the log at higher logging levels. Its
    // count is the number found; refusals are taken off only in the final summary.
    if (catalogs.size() > 1 && optGetInt(prfLoggingLevel) > 1) {
      strBlock t = strFromUtf8(xmlImpSummaryText(1, p.catId, p.counts.found, scan.itemsRead, scan.itemCount,
                                                 uint64_t(nowMs() - passStart), p.counts.seekMs, p.counts.noData,
                                                 p.counts.alreadyHad));
      logStr(logNormal, t, nowMs() - passStart, int64_t(p.counts.found), kImpLogSource, __LINE__);
      memFreeDA(&t);
    }
    handOver(last);
    // The next catalog needs the file from its start again.
    xmlScanRewind(&scan);
  }
  // The context served the dated look-ups of all passes, so it may go only after the last one. 0
  // and 0xFFFFFFFF stand for no context.
  if (events.contextId && events.contextId != 0xFFFFFFFFu) dbDeleteCatEvents(events.contextId);
  xmlScanClose(&scan);
  ui.waitCursor(false);
  // A stop shows neither the error nor the completed text.
  if (result == stFail) ui.showError(xmlMsgNotImported);
  else if (result == stOk) ui.progressTextId(window, strIdCompleted, uiPrgTextLine);
  ui.progressEnd(window);
  // Sent last and whatever the result, so that the refusals of all earlier batches are counted by
  // the time the summary is built.
  auto* end = new batch;
  end->endRun = true;
  end->totals = totals;
  handOver(end);
  return result;
}
