// The auto-update list: entries, the list file, the schedule rules, the hand-over and the events.
#include "scan/autoUpdateList.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "core/appEvents.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringMarkup.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/stringFiles.h"

namespace {

// Every loop of the schedule rules ends within this many minutes.
constexpr int64_t kYearMinutes = 366 * int64_t(aupdDayMinutes);

// ---- the list --------------------------------------------------------------------------

struct listState {
  // Guards exists, entries, kept and sequence. The public functions take it themselves and it is
  // not recursive, so code that holds it must not call one of them. Several functions therefore
  // copy what they need and let go first.
  std::mutex lock;
  // Tells an empty list from one that was cleared away: makeList sets it, aupdClear resets it.
  bool exists = false;
  std::vector<autoUpdateEntry> entries;
  // Items of catalogs that are not present: their element text as read.
  std::vector<std::u16string> kept;
  // Number of the last entry that aupdLoadItem added. makeList and aupdClear leave it alone, so a
  // reload continues the numbering.
  uint32_t sequence = 0;
};
// The state is built on the first call, and the language makes that first call thread-safe.
listState& list() {
  static listState s;
  return s;
}
// Set when the list is edited; lsaupd writes nothing while it is false, unless forced. It is
// atomic because it is read without the list's lock.
std::atomic<bool> g_changed{false};

// The caller holds s.lock.
void makeList(listState& s) {
  s.entries.clear();
  s.entries.reserve(aupdInitialRoom);
  s.kept.clear();
  s.exists = true;
}

// Compares every byte of the tokens, so the same catalog with another parent folder counts as
// different. Use aupdTokenOfCatalog when only the catalog id is known.
bool sameToken(const Token& a, const Token& b) { return std::memcmp(&a, &b, sizeof(Token)) == 0; }

// The caller holds s.lock. The pointer goes into the vector, so it is good only until an entry is
// added or erased or the lock is released.
autoUpdateEntry* findEntry(listState& s, const Token& t) {
  for (autoUpdateEntry& e : s.entries)
    if (sameToken(e.catalog, t)) return &e;
  return nullptr;
}

// ---- the clock and the writer ------------------------------------------------------------

rwTime wallClock() { return cnvNowRwTime(true); }
// Null means the wall clock; aupdNow picks on each call.
std::atomic<aupdClockFn> g_clock{nullptr};

statusCode wholeFileWrite(const strBlock& path, const std::string& bytes) {
  return feWriteWholeFile(path, bytes.data(), bytes.size());
}
std::atomic<aupdWriterFn> g_writer{nullptr};

// ---- the window's hooks ------------------------------------------------------------------

void noRow(const Token*) {}
void noRowChanged(const Token&) {}
void noRows() {}
void noReplace(const Token&, const Token&) {}
// Every hook starts as a function that does nothing, so callers need no test for a missing window.
// constinit makes the table ready before any dynamic initialization runs.
constinit serviceTable<aupdWindowHooks> g_window{{noRow, noRowChanged, noRows, noRow, noReplace}};

// ---- reading ---------------------------------------------------------------------------

strBlock tagOf(const char16_t* tag) { return strFromView(tag, true); }

// The element's text, entities decoded once; found tells whether it was there.
std::u16string elementText(const strBlock& text, const char16_t* tag, bool* found) {
  bool f = false;
  strBlock v = xmlElementText(text, tagOf(tag), true, 0, nullptr, true, &f, entityDecoding::plain);
  if (found) *found = f && v.data;
  return strTake(v);
}

// A decimal number as the file writes it: optional blanks and sign, then
// digits; taken modulo 2^32 (a negative number as its two's complement),
// digits beyond ten ignored. 0 for anything else.
uint32_t decimalOf(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n')) ++i;
  bool negative = false;
  // The sign is consumed here and applied last. "-1" is read as 1 and becomes 4294967295, which a
  // cast to int16_t turns back into -1.
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  uint64_t v = 0;
  for (int digits = 0; i < s.size() && s[i] >= u'0' && s[i] <= u'9' && digits < 10; ++i, ++digits)
    v = v * 10 + (s[i] - u'0');
  // Ten digits can reach 9999999999, more than 32 bits hold, so anything larger is capped at
  // 4294967295 before the sign is applied.
  if (v > UINT32_MAX) v = UINT32_MAX;
  const uint32_t u = static_cast<uint32_t>(v);
  return negative ? 0u - u : u;
}

// The value for missing is used only when the element is not found. An element whose text is not a
// number gives 0, so a flag that defaults to 1 is switched off by such a text.
uint32_t numberOf(const strBlock& item, const char16_t* tag, uint32_t missing, bool* present = nullptr) {
  bool found = false;
  std::u16string t = elementText(item, tag, &found);
  if (present) *present = found && !t.empty();
  return found ? decimalOf(t) : missing;
}

struct readCounts {
  uint64_t withUuid = 0;
  uint64_t added = 0;
};

// Called once for each auUpdItem element. Items kept as text and dropped duplicates count as
// withUuid but not as added; only an item without a UUID counts as neither.
void readItem(const strBlock& element, void* user) {
  auto* counts = static_cast<readCounts*>(user);
  const statusCode st = aupdLoadItem(element);
  if (st != stFail) ++counts->withUuid;
  if (st == stOk) ++counts->added;
}

// ---- writing ---------------------------------------------------------------------------

void writeNumber(strBlock* out, const char16_t* tag, uint64_t n) { xmlWriteElementU64(out, n, tagOf(tag)); }
void writeText(strBlock* out, const char16_t* tag, std::u16string_view v) {
  xmlWriteElement(out, strFromView(v, true), tagOf(tag));
}

void writeEntry(strBlock* out, const autoUpdateEntry& e, const std::u16string& name) {
  strBlock item = strFromView(u"");
  writeText(&item, u"auCatUUID", e.uuid);
  writeText(&item, u"auCatName", name);
  writeNumber(&item, u"auUpdTime", e.timeOfDay);
  // The mode is signed, so it is written as text: writeNumber would turn -1 into
  // 18446744073709551615. decimalOf and the cast in aupdLoadItem read "-1" back as -1.
  writeText(&item, u"auUpdIntvl", strTake(strFromUtf8(std::to_string(e.mode))));
  writeNumber(&item, u"auLUpdStTime", e.lastStart);
  writeNumber(&item, u"auUpdSrlz", e.serialize);
  writeNumber(&item, u"auUpdPrfStdStg", e.preferStored);
  writeNumber(&item, u"auUpdWkday", e.weekdays);
  writeNumber(&item, u"auUpdWkend", e.weekends);
  xmlWriteElementRaw(out, item, tagOf(u"auUpdItem"), true);
}

// ---- the schedule ------------------------------------------------------------------------

bool isHourly(int32_t m) { return (m >= 1 && m <= 6) || m == 17 || m == 18; }
// Every 2, 3 or 4 days.
bool isDays(int32_t m) { return m >= 7 && m <= 9; }
// One mode for each weekday; mode - 10 is the weekday number that cnvRwTimeWeekday gives.
bool isWeekly(int32_t m) { return m >= 10 && m <= 16; }
// Every 10, 14, 21, 28 or 35 days.
bool isLong(int32_t m) { return m >= 19 && m <= 23; }

// Schedule arithmetic runs in signed 64 bits so that steps back cannot wrap. Zero and negative
// times are caught before the cast to the unsigned time type.
int64_t dayStart(int64_t t) { return t <= 0 ? 0 : int64_t(cnvRwTimeDayStart(static_cast<rwTime>(t))); }
int weekday(int64_t t) { return cnvRwTimeWeekday(static_cast<rwTime>(std::clamp<int64_t>(t, 0, UINT32_MAX))); }
bool allowed(int64_t t, const autoUpdateEntry& e) {
  return aupdIsAllowedDay(static_cast<rwTime>(std::clamp<int64_t>(t, 0, UINT32_MAX)), e.weekdays, e.weekends);
}
// The remainder taken non-negative.
int64_t positiveMod(int64_t a, int64_t m) {
  // C++ gives a remainder the sign of the dividend: -230 % 240 is -230, and adding 240 gives 10.
  // aupdDueNow needs this when now lies before today's start time.
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}
// The first c + k * step (k >= 0) that is not before now.
int64_t notBefore(int64_t c, int64_t now, int64_t step) {
  // A step of 0 or less would divide by zero or run backwards, so c is returned as it is.
  if (c >= now || step <= 0) return c;
  // Rounds the number of steps up. With c = 600, now = 1000 and step = 240, (400 + 239) / 240 is 2
  // and the result is 1080.
  return c + ((now - c + step - 1) / step) * step;
}
// Steps c until its day is allowed, at most a year of minutes.
int64_t toAllowedDay(int64_t c, int64_t step, const autoUpdateEntry& e) {
  // A step of whole weeks stays on the same weekday for good, so the bound is what ends the loop
  // if that day is not allowed.
  for (int64_t from = c; !allowed(c, e) && c - from <= kYearMinutes; c += step) {
  }
  return c;
}

rwTime clampTime(int64_t c) { return static_cast<rwTime>(std::clamp<int64_t>(c, 0, UINT32_MAX)); }

// A catalog that is not found counts as modified at 0, which lets the start times alone decide.
rwTime catModified(uint32_t catId) {
  const CatHeader* h = dbFindCatPtr(catId);
  return h ? dbHdrLoad(h->modified) : 0;
}

// ---- the database's hooks (by catalog id) -------------------------------------------------

bool tokenOf(uint32_t catId, Token* t) { return aupdTokenOfCatalog(catId, t); }

// The database knows catalogs by id and the list by token, so each hook first finds the token of
// the listed entry. A catalog that is not listed gives 0 here.
uint32_t hookGetTime(uint32_t catId, uint32_t which) {
  Token t{};
  return tokenOf(catId, &t) ? aupdGetTime(t, which) : 0;
}
statusCode hookSetTimes(uint32_t catId, const uint32_t* timeValue, const uint32_t* mode, const uint32_t* lastStart) {
  Token t{};
  if (!tokenOf(catId, &t)) return stFail;
  // A null pointer becomes -1, which aupdSetTimes takes as "leave this value". The mode is
  // sign-extended on the way, so a mode of 0xFFFFFFFF also leaves the old one in place.
  return aupdSetTimes(t, timeValue ? int64_t(*timeValue) : -1, mode ? int64_t(int32_t(*mode)) : -1,
                      lastStart ? int64_t(*lastStart) : -1);
}
void hookInit() { aupdInit(); }
uint32_t hookGetFlag(uint32_t catId, uint32_t flag) {
  Token t{};
  return tokenOf(catId, &t) ? aupdGetFlag(t, flag) : 0;
}
uint32_t hookGetMode(uint32_t catId) {
  Token t{};
  // An unlisted catalog answers 0xFFFFFFFF and not 0, because 0 is a real mode, the daily one.
  return tokenOf(catId, &t) ? uint32_t(int32_t(aupdGetMode(t))) : 0xFFFFFFFFu;
}
uint32_t hookNextDue(uint32_t catId) {
  Token t{};
  return tokenOf(catId, &t) ? aupdNextDue(t) : 0;
}
void hookSetFlag(uint32_t catId, uint32_t flag, uint32_t value) {
  Token t{};
  if (tokenOf(catId, &t)) aupdSetFlag(t, flag, value);
}
strBlock hookIntervalText(uint32_t mode) { return aupdIntervalText(int32_t(mode)); }
statusCode hookHandOver() { return aupdHandOver(); }
// Forced, so that the list is written even when nothing has changed.
void saveForArchive() { lsaupd(nullptr, true); }

}  // namespace

// ---- the clock --------------------------------------------------------------------------

void aupdSetClock(aupdClockFn clock) { g_clock.store(clock); }
rwTime aupdNow() {
  aupdClockFn c = g_clock.load();
  return c ? c() : wallClock();
}
void aupdSetWriterForTests(aupdWriterFn writer) { g_writer.store(writer); }

// ---- the list and its file ------------------------------------------------------------------

statusCode aupdInit() {
  {
    listState& s = list();
    std::lock_guard<std::mutex> hold(s.lock);
    makeList(s);
  }
  // Runs after the block above has released the lock, because aupdLoadItem takes it again for each
  // item.
  return lsLdAupdList(nullptr);
}

statusCode aupdListPath(strBlock* out) {
  return feSpecialFolderFile(feFolderAppData, aupdFileName, out, true);
}

// Gives stFail for an item without a UUID, stNotFound for one kept as text because its catalog is
// not present, stInvalid for a second item of a listed catalog, and stOk when an entry was added.
statusCode aupdLoadItem(const strBlock& itemText) {
  const std::u16string uuid = elementText(itemText, u"auCatUUID", nullptr);
  if (uuid.empty()) return stFail;
  autoUpdateEntry e;
  e.uuid = uuid;
  // Brings a value from the file into one day, so the schedule rules can add it to the start of a
  // day.
  e.timeOfDay = numberOf(itemText, u"auUpdTime", 0) % aupdDayMinutes;
  e.mode = static_cast<int16_t>(numberOf(itemText, u"auUpdIntvl", 0));
  e.lastStart = numberOf(itemText, u"auLUpdStTime", 0);
  bool serialize = false;
  e.serialize = static_cast<uint8_t>(numberOf(itemText, u"auUpdSrlz", 0, &serialize));
  // Files of earlier versions name the switch auUpd.
  if (!serialize) e.serialize = static_cast<uint8_t>(numberOf(itemText, u"auUpd", 0));
  e.preferStored = static_cast<uint8_t>(numberOf(itemText, u"auUpdPrfStdStg", 0));
  e.weekdays = static_cast<uint8_t>(numberOf(itemText, u"auUpdWkday", 1));
  e.weekends = static_cast<uint8_t>(numberOf(itemText, u"auUpdWkend", 1));

  // The database is asked before the list's lock is taken, so the lock is not held during these
  // lookups.
  const uint32_t catId = dbFindCatByUUID(strFromView(uuid, true));
  uint32_t folder = 0;
  const bool present = catId != dbNoCatalog && dbCatParentFolder(catId, &folder) == stOk;
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.exists) makeList(s);
  if (!present) {
    // The raw text is stored so that aupdListText can write it back. The schedule of a catalog
    // that is absent now thus survives a save.
    s.kept.emplace_back(strView(itemText));
    return stNotFound;
  }
  // Built from the present folder and catalog id, since the file holds only the UUID and name. The
  // fields must match tokens from elsewhere byte for byte, or sameToken will not find the entry.
  e.catalog = Token{tokenKindCatalog, folder, catId, tokenNoId, 0};
  // A catalog is listed once: a second item of it is dropped.
  if (findEntry(s, e.catalog)) return stInvalid;
  e.sequence = ++s.sequence;
  s.entries.push_back(std::move(e));
  return stOk;
}

// Adds to the list without emptying it first; aupdInit does that. A null or empty path means the
// list file in the application data folder.
statusCode lsLdAupdList(const strBlock* path) {
  const auto started = std::chrono::steady_clock::now();
  strBlock file{};
  if (path && strLength(*path)) {
    file = strDuplicate(*path);
  } else if (aupdListPath(&file) != stOk) {
    return stFail;
  }
  strBlock text = strLoadFile(file, 0, 0xFFFFFFFFu, encUtf8);
  readCounts counts;
  if (strLength(text)) {
    strBlock items = xmlElementText(text, tagOf(u"hlvAutoUpdateItems"), false, 0, nullptr, true, nullptr);
    if (strLength(items)) xmlForEachElement(items, tagOf(u"auUpdItem"), readItem, &counts);
    memFreeDA(&items);
  }
  const uint32_t ms = msSince(started);
  uint32_t type = 0;
  ftTypeCodeOfPath(file, &type);
  logMsgStr(logNormal, file, "lsLdAupdList: loaded List from ", type, int64_t(counts.withUuid), ms, LOGSRC, __LINE__);
  logFmt(logDetail, LOGSRC, __LINE__, "lsLdAupdList: found %lu entries in a list of %lu in file. loaded in %lums.",
         counts.added, counts.withUuid, ms);
  // Taken before the text is freed, since the result below depends on it.
  const bool hadText = strLength(text) > 0;
  memFreeDA(&text);
  memFreeDA(&file);
  // A file that yields only kept items still gives stFail when the list has no entries.
  return hadText && aupdCount() > 0 ? stOk : stFail;
}

strBlock aupdListText(rwTime date) {
  // The names are looked up before the list is held.
  std::vector<autoUpdateEntry> entries;
  std::vector<std::u16string> kept;
  {
    listState& s = list();
    std::lock_guard<std::mutex> hold(s.lock);
    entries = s.entries;
    kept = s.kept;
  }
  strBlock out = strFromView(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  writeText(&out, u"program-id", strTake(strFromUtf8(aupdProgramId)));
  writeNumber(&out, u"aupdVersion", aupdVersion);
  writeNumber(&out, u"aupdDate", date);
  // Kept items count too: 3 entries and 2 kept items are written as 5.
  writeNumber(&out, u"aupdCount", entries.size() + kept.size());
  strBlock items = strFromView(u"");
  for (const autoUpdateEntry& e : entries) writeEntry(&items, e, strTake(dbCatText(e.catalog.id2, ceName)));
  for (const std::u16string& k : kept) xmlWriteElementRaw(&items, strFromView(k, true), tagOf(u"auUpdItem"));
  xmlWriteElementRaw(&out, items, tagOf(u"hlvAutoUpdateItems"), true);
  return out;
}

// The tests run in order: suppression, then the change flag, then the empty list. force skips only
// the second, and a path given by the caller skips only the first.
statusCode lsaupd(const strBlock* path, bool force) {
  const bool ownPath = !(path && strLength(*path));
  // With auto-update off in the preferences but on for this run, the program's own list file is
  // left as it is. A caller that names a file still gets it written.
  if (ownPath && !optGetBool(prfDoAutoUpdate) && optGetBool(rtAutoUpdateThisRun)) {
    logMsg(logNormal, "autoUpdate suppressed. autoUpdateList NOT saved!", optGetBool(prfDoAutoUpdate),
           optGetBool(rtAutoUpdateThisRun), LOGSRC, __LINE__);
    return stInvalid;
  }
  if (!g_changed.load() && !force) return stInvalid;
  if (aupdCount() == 0 && aupdKeptCount() == 0) return stOk;
  strBlock file{};
  if (!ownPath) {
    file = strDuplicate(*path);
  } else {
    statusCode st = aupdListPath(&file);
    if (st != stOk) return st;
  }
  // aupdListText takes the lock itself and looks up catalog names, so no lock may be held here.
  strBlock text = aupdListText(aupdNow());
  const uint64_t chars = strLength(text);
  const std::string bytes = strViewToUtf8(strView(text));
  memFreeDA(&text);
  aupdWriterFn w = g_writer.load();
  // A writer set for tests takes the place of the file system and gets the same path and UTF-8
  // bytes.
  const statusCode st = (w ? w : wholeFileWrite)(file, bytes);
  uint32_t type = 0;
  ftTypeCodeOfPath(file, &type);
  logMsgStr(logDetail, file, "lsaupd: saved autoUpdateList. ", type, int64_t(aupdCount()), int64_t(chars), LOGSRC,
            __LINE__);
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  memFreeDA(&file);
  return st;
}

statusCode aupdClear(bool save) {
  // Saves before the lock is taken, because lsaupd locks the list several times on its own. With
  // force false, an unchanged list is not written.
  if (save && aupdCount() > 0) lsaupd(nullptr, false);
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  s.entries.clear();
  s.entries.shrink_to_fit();
  s.kept.clear();
  s.exists = false;
  return stOk;
}

bool aupdListExists() {
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.exists;
}
uint64_t aupdCount() {
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.entries.size();
}
uint64_t aupdKeptCount() {
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.kept.size();
}
bool aupdChanged() { return g_changed.load(); }
void aupdMarkChanged() { g_changed.store(true); }

// ---- entries ---------------------------------------------------------------------------------

DA aupdListItems() {
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  DA out{};
  // An empty list and a failed allocation both give an empty array. The caller frees the result
  // with memFreeDA.
  if (s.entries.empty()) return out;
  if (memInitDA(&out, sizeof(Token), s.entries.size(), true) != stOk) return DA{};
  for (const autoUpdateEntry& e : s.entries) memAppendDA(&out, &e.catalog);
  return out;
}

// Hands out a copy, so the getters below can go on to ask the clock and the database without
// holding the lock. out may be null when only the answer is wanted.
bool aupdEntryOf(const Token& catalog, autoUpdateEntry* out) {
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  const autoUpdateEntry* e = findEntry(s, catalog);
  if (e && out) *out = *e;
  return e != nullptr;
}

bool aupdTokenOfCatalog(uint32_t catId, Token* out) {
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  for (const autoUpdateEntry& e : s.entries) {
    // Compares only the kind and the catalog id, so it finds the entry whatever folder its token
    // names.
    if (e.catalog.kind == tokenKindCatalog && e.catalog.id2 == catId) {
      if (out) *out = e.catalog;
      return true;
    }
  }
  return false;
}

uint32_t aupdGetTime(const Token& catalog, uint32_t selector) {
  autoUpdateEntry e;
  if (!aupdEntryOf(catalog, &e)) return 0;
  switch (selector) {
    case aupdTimeValue: return e.timeOfDay;
    case aupdLastStart: return e.lastStart;
    // Worked out on each call from the copied entry, not stored.
    case aupdNextStart: return aupdNextDueAt(e, aupdNow(), catModified(e.catalog.id2));
    default: return 0;
  }
}

int16_t aupdGetMode(const Token& catalog) {
  autoUpdateEntry e;
  return aupdEntryOf(catalog, &e) ? e.mode : 0;
}

uint32_t aupdGetFlag(const Token& catalog, uint32_t flag) {
  autoUpdateEntry e;
  if (!aupdEntryOf(catalog, &e)) return 0;
  switch (flag) {
    case aupdFlagSerialize: return e.serialize;
    case aupdFlagPreferStored: return e.preferStored;
    case aupdFlagWeekday: return e.weekdays;
    case aupdFlagWeekend: return e.weekends;
    default: return 0;
  }
}

// -1 leaves a value as it is. The parameters are 64 bits wide so that every 32-bit time stays
// distinct from -1.
statusCode aupdSetTimes(const Token& catalog, int64_t timeOfDay, int64_t mode, int64_t lastStart) {
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  autoUpdateEntry* e = findEntry(s, catalog);
  if (!e) return stFail;
  // Wraps into one day: with 1440 minutes, 1500 becomes 60.
  if (timeOfDay != -1) e->timeOfDay = static_cast<uint32_t>(timeOfDay) % aupdDayMinutes;
  if (mode != -1) e->mode = static_cast<int16_t>(mode);
  if (lastStart != -1) e->lastStart = static_cast<rwTime>(lastStart);
  g_changed.store(true);
  return stOk;
}

statusCode aupdSetFlag(const Token& catalog, uint32_t flag, uint32_t value) {
  // Checks the range before the switch, whose default case takes whatever remains as the weekend
  // flag. A new flag needs its own case as well as a wider range.
  if (flag < aupdFlagSerialize || flag > aupdFlagWeekend) return stInvalid;
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  autoUpdateEntry* e = findEntry(s, catalog);
  if (!e) return stFail;
  const uint8_t v = static_cast<uint8_t>(value);
  switch (flag) {
    case aupdFlagSerialize: e->serialize = v; break;
    case aupdFlagPreferStored: e->preferStored = v; break;
    case aupdFlagWeekday: e->weekdays = v; break;
    default: e->weekends = v; break;
  }
  g_changed.store(true);
  return stOk;
}

// The result is that of the last token only. An empty list or one of another element size gives
// stFail, and with freeList it is freed even then.
statusCode aupdSetFlagList(DA* tokens, uint32_t flag, uint32_t value, bool freeList) {
  statusCode st = stFail;
  const uint64_t n = tokens && tokens->elementSize == sizeof(Token) ? memCountDA(tokens) : 0;
  for (uint64_t i = 0; i < n; ++i) st = aupdSetFlag(tokenListAt(tokens, i), flag, value);
  if (freeList && tokens) memFreeDA(tokens);
  return st;
}

statusCode aupdAddItems(const DA* tokens) {
  if (!tokens || !tokens->data) return stFail;
  const rwTime now = aupdNow();
  // New entries start an hour from now, wrapped at midnight: 23:30 is minute 1410, and 1470 % 1440
  // gives 30, so 00:30.
  const uint32_t timeOfDay = static_cast<uint32_t>((now - dayStart(now) + 60) % aupdDayMinutes);
  DA given{};
  // Works on a copy because the listed catalogs are subtracted from it; the caller's list is not
  // touched.
  if (memCopyDA(tokens, &given) != stOk) return stFail;
  if (given.elementSize == sizeof(Token)) {
    DA listed = aupdListItems();
    if (memCountDA(&listed)) tokenListSubtract(&listed, &given);
    memFreeDA(&listed);
  }
  // The new entries are made before the list is held: their UUIDs come from
  // the catalog list.
  std::vector<autoUpdateEntry> added;
  const uint64_t n = given.elementSize == sizeof(Token) ? memCountDA(&given) : 0;
  for (uint64_t i = 0; i < n; ++i) {
    Token t = tokenListAt(&given, i);
    const Token c = tokenNormalize(t, false);
    if (c.kind != tokenKindCatalog) continue;
    // Different tokens can normalize to the same catalog, so duplicates are looked for after
    // tokenNormalize.
    if (std::any_of(added.begin(), added.end(), [&](const autoUpdateEntry& e) { return sameToken(e.catalog, c); }))
      continue;
    autoUpdateEntry e;
    e.uuid = strTake(dbCatUUID(c.id2));
    e.catalog = c;
    e.timeOfDay = timeOfDay;
    added.push_back(std::move(e));
  }
  memFreeDA(&given);
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.exists) makeList(s);
  for (autoUpdateEntry& e : added) {
    // Checked again under the lock, since another thread may have listed the catalog after the
    // copy was taken.
    if (findEntry(s, e.catalog)) continue;
    s.entries.push_back(std::move(e));
  }
  g_changed.store(true);
  return stOk;
}

statusCode aupdRemoveItems(const DA* tokens) {
  const uint64_t n = tokens && tokens->elementSize == sizeof(Token) ? memCountDA(tokens) : 0;
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  for (uint64_t i = 0; i < n; ++i) {
    const Token t = tokenListAt(tokens, i);
    auto it = std::find_if(s.entries.begin(), s.entries.end(),
                           [&](const autoUpdateEntry& e) { return sameToken(e.catalog, t); });
    if (it == s.entries.end()) continue;
    s.entries.erase(it);
    // Set only for a token that was really listed, so removing an unlisted object causes no write.
    g_changed.store(true);
  }
  return stOk;
}

statusCode aupdReplaceToken(const Token& oldToken, const Token& newToken) {
  listState& s = list();
  std::lock_guard<std::mutex> hold(s.lock);
  autoUpdateEntry* e = findEntry(s, oldToken);
  if (!e) return stFail;
  // Only the token changes; the schedule, the last start and the UUID stay with the entry.
  e->catalog = newToken;
  return stOk;
}

// ---- the schedule rules ------------------------------------------------------------------------

bool aupdIsAllowedDay(rwTime t, bool weekdays, bool weekends) {
  // With both switches off no day would ever qualify, so that case means every day.
  if (!weekdays && !weekends) return true;
  const int d = cnvRwTimeWeekday(t);
  const bool weekend = d == 0 || d == 6;
  return weekend ? weekends : weekdays;
}

// The table is indexed by mode: 0 is daily, 1 to 6 are 1 to 12 hours, 17 is 30 minutes and 18 is 3
// hours. A mode outside it gives 0, which the schedule rules treat as no schedule.
uint32_t aupdIntervalMinutes(int32_t mode) {
  static constexpr uint32_t kMinutes[aupdModeCount] = {1440,  60,    120,   240,   360,   480,   720,   2880,
                                                      4320,  5760,  10080, 10080, 10080, 10080, 10080, 10080,
                                                      10080, 30,    180,   14400, 20160, 30240, 40320, 50400};
  return mode >= 0 && mode < aupdModeCount ? kMinutes[mode] : 0;
}

strBlock aupdIntervalText(int32_t mode) {
  if (isWeekly(mode)) return strWeekdayName(static_cast<int16_t>(mode - 10), true);
  // Half an hour needs its own text, because 30 / 60 is 0 in whole hours.
  if (mode == 17) return strFromView(u"\u00BD");
  const uint32_t minutes = aupdIntervalMinutes(mode);
  if (!minutes) return strFromView(u"");
  // The text is in hours for day modes as well: mode 3 gives "4" and mode 7 gives "48".
  return strFromUtf8(std::to_string(minutes / 60));
}

// Finds c, the first slot at or after now that the mode and the allowed days permit, then decides
// whether a slot in this very minute still counts. Times are in minutes; 0 means no schedule.
rwTime aupdNextDueAt(const autoUpdateEntry& e, rwTime nowTime, rwTime modified) {
  const int32_t mode = e.mode;
  const int64_t E = aupdIntervalMinutes(mode);
  if (!E) return 0;
  const int64_t now = nowTime, T = e.timeOfDay % aupdDayMinutes, L = e.lastStart;
  const int64_t today = dayStart(now);
  // Intervals of days are counted from the last start, or from the catalog's modification when it
  // was never started.
  const int64_t base = L ? L : int64_t(modified);
  int64_t c = 0;
  if (mode == 0) {
    c = today + T;
    if (c < now) c += aupdDayMinutes;
    c = toAllowedDay(notBefore(c, now, aupdDayMinutes), aupdDayMinutes, e);
  } else if (isHourly(mode) || isDays(mode)) {
    c = (isDays(mode) ? dayStart(base) : today) + T;
    // Steps back a day so that slots before the start time are found too. With mode 3, T = 600 and
    // now = 300, c goes from 600 to -840, and five steps of 240 bring it to 360, which is 06:00.
    // Without the step back the answer would be 10:00.
    if (c > now) c -= aupdDayMinutes;
    c = toAllowedDay(notBefore(c, now, E), E, e);
  } else if (isWeekly(mode)) {
    c = today + T;
    if (c < now) c += aupdDayMinutes;
    // At most six steps reach any weekday. The weekday and weekend switches are not asked here,
    // since the mode itself names the day.
    for (int i = 0; i < 7 && weekday(c) != mode - 10; ++i) c += aupdDayMinutes;
  } else {
    // The first slot lies a whole interval after the base day. If that has passed, the slot moves
    // on day by day, so an overdue catalog gets the next daily slot, not one a full interval
    // later.
    c = dayStart(base) + E + T;
    c = toAllowedDay(notBefore(c, now, aupdDayMinutes), aupdDayMinutes, e);
  }
  if (c > now) return clampTime(c);
  // The slot is this very minute: it stands unless it was started already.
  const int64_t since = (isDays(mode) || isLong(mode)) ? base : L;
  // A start handed over in this minute has L equal to c, so a daily entry moves on by 1440
  // minutes. A modification in this minute or later has the same effect.
  if (!(c > since && c > int64_t(modified))) c += E;
  // One more interval may land on a day that is not allowed, so the day rule is applied again.
  if (!isWeekly(mode)) c = toAllowedDay(c, E, e);
  return clampTime(c);
}

rwTime aupdNextDue(const Token& catalog) {
  autoUpdateEntry e;
  if (!aupdEntryOf(catalog, &e)) return 0;
  return aupdNextDueAt(e, aupdNow(), catModified(e.catalog.id2));
}

// Says whether now lies in a slot or up to aupdDueMinutes after it. Except for the modes of days,
// it does not look at the last start, so it stays true through the whole window; aupdHandOver
// prevents the second start.
bool aupdDueNow(rwTime nowTime, const autoUpdateEntry& e) {
  const int32_t mode = e.mode;
  const int64_t E = aupdIntervalMinutes(mode);
  if (!E) return false;
  const int64_t now = nowTime, T = e.timeOfDay % aupdDayMinutes, L = e.lastStart;
  const int64_t b = dayStart(now) + T;
  const bool inWindow = b <= now && now <= b + aupdDueMinutes;
  if (mode == 0) return inWindow && allowed(b, e);
  if (isWeekly(mode)) return weekday(now) == mode - 10 && inWindow;
  if (!allowed(b, e)) return false;
  // Slots run both ways from today's start time. With T = 600, E = 240 and now = 370, the
  // remainder is 10, that is ten minutes after the 06:00 slot.
  if (isHourly(mode)) return positiveMod(now - b, E) <= aupdDueMinutes;
  // Without a last start there is nothing to count the days from, so the first allowed day will
  // do.
  if (!L) return inWindow;
  const int64_t from = dayStart(L);
  int64_t f = E;
  // Lengthens the interval until it ends on an allowed day. Mode 19 started on a Wednesday would
  // end on a Saturday; with weekdays only, f grows from 14400 to 17280 and the slot falls on
  // Monday.
  if (isLong(mode)) {
    while (!allowed(from + T + f, e) && f - E <= kYearMinutes) f += aupdDayMinutes;
  }
  // Counted from the start of the day of the last run, so a late start does not shift the slot.
  // For mode 7 with a run on Monday, Wednesday three minutes after T gives 2883 % 2880 = 3.
  return positiveMod(now - T - from, f) <= aupdDueMinutes;
}

// ---- the hand-over and the events --------------------------------------------------------------

statusCode aupdHandOver() {
  if (!optGetBool(prfDoAutoUpdate)) return stFail;
  const rwTime now = aupdNow();
  const bool stored = optGetBool(prfDoAutoUpdateStoredSettings);
  const bool serialized = optGetBool(prfDoAutoUpdateSerialized);
  struct handed {
    Token t;
    int64_t value;
  };
  std::vector<handed> due;
  {
    listState& s = list();
    std::lock_guard<std::mutex> hold(s.lock);
    for (autoUpdateEntry& e : s.entries) {
      // A start no more than aupdDueMinutes ago belongs to the same window, so repeated calls hand
      // a catalog over once for each slot.
      if (!aupdDueNow(now, e) || int64_t(e.lastStart) >= int64_t(now) - int64_t(aupdDueMinutes)) continue;
      // Recorded under the lock, before the message is posted, so the next call already sees the
      // start.
      e.lastStart = now;
      // Packs two switches into one number: 1 for stored settings and 65536 for serialized, so
      // both give 65537. The global option or the entry's own flag is enough to set each.
      due.push_back({e.catalog, int64_t(stored || e.preferStored) + int64_t(serialized || e.serialize) * 65536});
      g_changed.store(true);
    }
  }
  // Posted once the list is no longer held: the poster copies the token.
  for (handed& h : due) {
    shellUp().postMessage(appEventAutoUpdateCatalog, &h.t, h.value);
    aupdObjectChanged(h.t);
  }
  return stOk;
}

void aupdObjectRemoved(const Token* t) {
  if (t) {
    DA one{};
    if (memInitDA(&one, sizeof(Token), 1, false) == stOk) {
      memAppendDA(&one, t);
      aupdRemoveItems(&one);
      memFreeDA(&one);
    }
  }
  // The window is told after the entry is gone, and also when t is null.
  aupdWindowUp().rowRemoved(t);
}

void aupdObjectChanged(const Token& t) { aupdWindowUp().rowChanged(t); }

void aupdDatabaseReloaded() {
  // The window's rows go first, so it does not show rows of a list that is being dropped.
  aupdWindowUp().rowsCleared();
  aupdClear(true);
}

void aupdObjectsMoved(const aupdDropRecord& drop) {
  // A copy leaves the original catalog in place, so its entry still fits.
  if (drop.copy) return;
  const aupdWindowHooks& w = aupdWindowUp();
  auto follow = [&](const Token& d) {
    const Token now = drop.target.kind > 0 ? tokenAfterDrop(d, drop.target, Token{}, drop.target.kind) : Token{};
    // Only a catalog that is still a catalog keeps its entry's schedule.
    if (now.kind != tokenKindCatalog || sameToken(now, d)) return;
    // The window hears of the new token only if the old one was listed; for other catalogs
    // aupdReplaceToken gives stFail.
    if (aupdReplaceToken(d, now) == stOk) w.replaced(d, now);
  };
  follow(drop.dragged);
  // The dragged object is followed apart from the further ones, whose array may be null.
  for (uint64_t i = 0; drop.further && i < drop.furtherCount; ++i) follow(drop.further[i]);
}

void aupdListChanged(const Token* t) { aupdWindowUp().listChanged(t); }

const aupdWindowHooks& aupdWindowUp() { return g_window.get(); }
void aupdSetWindowHooks(const aupdWindowHooks* t) { g_window.set(t); }

void aupdRegisterHooks() {
  dbAutoUpdateHooks h{};
  h.getTime = hookGetTime;
  h.setTimes = hookSetTimes;
  h.init = hookInit;
  h.getFlag = hookGetFlag;
  h.getMode = hookGetMode;
  h.nextDue = hookNextDue;
  h.setFlag = hookSetFlag;
  h.intervalText = hookIntervalText;
  h.handOver = hookHandOver;
  dbSetAutoUpdateHooks(&h);
  prefsScanHooks p{};
  // Goes through the wrapper because lsaupd takes arguments that this hook does not pass.
  p.saveAutoUpdateList = saveForArchive;
  setPrefsScanHooks(&p);
}
