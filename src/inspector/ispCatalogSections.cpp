/*
 * Builds the inspector's sections for a catalog folder, the database, a catalog and the debug
 * statistics. Each builder starts a section, appends rows whose texts come mainly from token
 * fields, and moves the finished section into the shared inspector state, so the sections stand
 * there in the order the builders ran. Clock and volume queries go through a replaceable hook
 * table, and the free space of the catalog folder's volume is cached between showings. The
 * builders are reached through hooks, so the registration at the end has to run first.
 */
#include "inspector/ispCatalogSections.h"

#include <chrono>
#include <string>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/serviceTable.h"
#include "core/stringEdit.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "inspector/ispInspector.h"
#include "inspector/ispRowAppend.h"
#include "inspector/ispShowing.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "scan/driveEngine.h"
#include "system/systemInfo.h"

namespace {

// A steady clock, because its values are only subtracted from each other: setting the system time
// changes neither the uptime nor the age of the cached free space.
uint64_t steadyMs() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
// Taken when the program loads this library, before its entry runs.
const uint64_t g_loaded = steadyMs();
uint64_t loadedMs() { return g_loaded; }
statusCode driveSpace(const strBlock& path, uint64_t* total, uint64_t* free) {
  return drveGetFreeSpace(path, total, free, nullptr);
}
// Initialised at compile time, so the table is already filled while other global objects are still
// being constructed.
constinit serviceTable<ispSystemHooks> g_system{{steadyMs, loadedMs, driveSpace}};

// The free space of the catalog folder's volume, shared by every showing of
// the library.
struct freeSpaceCache {
  bool valid = false;
  uint64_t askedAt = 0;
  uint64_t total = 0, free = 0;
};
freeSpaceCache g_space;

// Asks the volume again once the cached answer is ispFreeSpaceMs old. The age is an unsigned
// difference, so a clock that reads earlier than askedAt gives a huge age and also leads to a new
// query.
uint64_t catalogFolderFreeSpace() {
  const ispSystemHooks& sys = ispSystemUp();
  const uint64_t now = sys.nowMs();
  if (g_space.valid && now - g_space.askedAt < ispFreeSpaceMs) return g_space.free;
  strBlock path = optGetString(RootCatFolder, false);
  uint64_t total = 0, free = 0;
  // A failed query counts as 0 free and is cached like a good answer, so an unreachable volume is
  // not asked again at each showing.
  if (sys.volumeSpace(path, &total, &free) != stOk) total = free = 0;
  memFreeDA(&path);
  g_space = {true, now, total, free};
  return free;
}

// The block returned belongs to the caller: a row it is passed to takes it over, and one that gets
// no row has to be released with memFreeDA.
strBlock dbText(const Token& t, uint32_t field) { return dbTokenText(t, field, 0, -1); }
strBlock resText(uint32_t id) { return strFromView(resStringText(id)); }
strBlock yesNo(bool on) { return resText(on ? 8526 : 8527); }
bool debug() { return optGetBool(prfShowDebugMenu) != 0; }
bool perfStats() { return optGetBool(prfScnShowPerformanceStats) != 0; }

// A static row (view kind 1487), appended also when empty (the layout
// leaves an empty one out).
void text(std::vector<ispRow>& rows, uint16_t label, strBlock value, uint16_t spacing = 0, uint32_t field = 0) {
  ispAddTextRow(&rows, label, value, true, spacing, false, field, 0);
}
void edit(std::vector<ispRow>& rows, uint16_t kind, uint16_t label, strBlock value, uint32_t field,
          int32_t number = 0, uint16_t spacing = 0) {
  ispAddEditRow(&rows, kind, label, value, field, number, true, spacing, false);
}

// Time since the program started, as hours, minutes and seconds.
strBlock uptimeText() {
  const ispSystemHooks& sys = ispSystemUp();
  const uint64_t now = sys.nowMs(), started = sys.startedMs();
  // A start later than now gives 0 instead of a wrapped difference. With a start at 5000 and now
  // at 3725000 the result is 3720 seconds, shown as 1 hour, 2 minutes and 0 seconds.
  const uint64_t seconds = now > started ? (now - started) / 1000 : 0;
  return strFromDuration(uint32_t(std::min<uint64_t>(seconds, UINT32_MAX)), false, true, false, false);
}

void push(ispSection&& s) { isp().sections.push_back(std::move(s)); }

}  // namespace

const ispSystemHooks& ispSystemUp() { return g_system.get(); }
void ispSetSystemHooks(const ispSystemHooks* t) { g_system.set(t); }
void ispForgetFreeSpace() { g_space = {}; }

void ispBuildFolderSection(const Token& t) {
  ispSection s = ispNewSection(ispSecInformation);
  auto& r = s.rows;
  // The id comes from the normalised token, while the texts are asked of the token as it was
  // given.
  const uint32_t folder = ispNormal(t).id1;
  // The order of the cases matters: the library root is settled before any folder record is looked
  // up, then a folder locked itself, then one inside a locked folder. Only a folder that is none
  // of these gets an editable name.
  const bool root = tokenCompare(t, tokenSpecial(tokenSpecialLibrary)) == 0;
  catFld* record = nullptr;
  if (root) {
    text(r, 8193, dbText(t, 1));
  } else if (dbFindCatFld(folder, &record) == stOk && record && record->locked) {
    text(r, 8193, dbText(t, 1));
    strBlock linked = dbText(t, 67);
    if (strLength(linked))
      text(r, 9251, linked, 2, 67);
    else
      memFreeDA(&linked);
  } else if (dbTokenInLockedFolder(t)) {
    text(r, 8193, dbText(t, 1));
    strBlock path = dbText(t, 62);
    if (strLength(path))
      text(r, 8213, path, 2, 62);
    else
      memFreeDA(&path);
  } else {
    edit(r, ispKindEdit, 8193, dbText(t, 1), ispFieldName);
  }
  edit(r, ispKindTallEdit, 6, dbText(t, 2), ispFieldComment);
  edit(r, ispKindList, 8299, dbText(t, 14), ispFieldColorLabel, tokenGetLabel(t), 2);
  catFldSummary sum{};
  // Without a summary all the totals are left out together, while the rows after this block still
  // appear.
  if (dbCatFldSummary(folder, &sum) == stOk) {
    if (root) text(r, 71, strFromSize(dbCatFldCount(), 1));
    text(r, 8463, strFromSize(sum.catalogs, 1));
    // At the root the free space row follows and carries the spacing of 2 in place of this one.
    text(r, 8464, strFromSize(sum.fileSizes, 3), root ? 0 : 2, 114);
    if (root) text(r, 8757, strFromSize(catalogFolderFreeSpace(), 3), 2);
    // A capacity of 0 is one that no catalog below knows.
    if (sum.capacity) {
      text(r, 8465, strFromSize(sum.capacity, 3), 0, 105);
      text(r, 8466, strFromSize(sum.free, 3), 0, 107);
      // Used space is capacity less free space, held at 0 when the totals disagree: 500 and 200
      // give 300, 500 and 600 give 0.
      text(r, 8467, strFromSize(sum.capacity >= sum.free ? sum.capacity - sum.free : 0, 3), 2, 108);
    }
    text(r, 8468, strFromSize(sum.files, 1));
    text(r, 8469, strFromSize(sum.folders, 1));
    if (sum.used) text(r, 8604, strFromSize(sum.used, 3), 0, 106);
    if (sum.audioCDs) {
      text(r, 21, strFromSize(sum.audioCDs, 1), 1);
      text(r, 92, strFromSize(sum.tracks, 1));
      text(r, 8250, strFromSecondsUnits(sum.duration), 2);
    }
  }
  text(r, 8460, dbText(t, 116), 1);
  text(r, 8461, dbText(t, 118));
  // The stored time as it is, no conversion to local time; none for 0 and -1.
  text(r, 9043, strFromRwTime(dbTokenInt(t, 120), cnvDateShortTime, false));
  if (dbTokenIsReadOnly(t)) text(r, 8701, dbText(t, 140));
  if (root) {
    strBlock name{};
    uComputerName(&name);
    text(r, 9258, name, 1);
  }
  push(std::move(s));
}

void ispBuildDatabaseSection(const Token&) {
  // Tested before anything is gathered, so a hidden section costs neither the memory query nor the
  // summary.
  if (!ispElementVisible(ispSecDatabase)) return;
  memStatus m{};
  memGetStatus(&m);
  catFldSummary sum{};
  dbCatFldSummary(0, &sum);
  ispSection s = ispNewSection(ispSecDatabase);
  auto& r = s.rows;
  text(r, 8754, strFromSize(sum.inMemory, 1));
  text(r, 8755, strFromSize(m.usedBytes, 4));
  text(r, 8756, strFromSize(m.totalPhysical, 4));
  strBlock avail = strFromSize(m.availVirtual, 4);
  strAppendView(&avail, u" (64bit)");
  text(r, 8757, avail);
  text(r, 8341, strFromSize(m.availPhysical, 4));
  const uint64_t percent = optGetInt(prfMemUsage);
  // The percentage applies to the smaller of the two amounts: 50 percent of 8000 physical and 6000
  // virtual is 3000. Multiplying before dividing keeps the remainder that dividing first would
  // lose.
  strBlock quota = strFromSize(percent * std::min(m.totalPhysical, m.availVirtual) / 100, 4);
  const std::string tail = " (" + std::to_string(percent) + " %)";
  // The tail holds only ASCII, so widening it character by character gives correct UTF-16.
  strAppendView(&quota, std::u16string(tail.begin(), tail.end()));
  text(r, 8758, quota);
  text(r, 8759, yesNo(optGetBool(prfUseAutoSync) != 0), 1);
  text(r, 8213, optGetString(RootCatFolder, false), 3);
  if (debug() || perfStats()) text(r, 16415, uptimeText(), 3);
  push(std::move(s));
}

void ispBuildCatalogSection(const Token& t) {
  const Token n = ispNormal(t);
  // In the normalised token id2 is the catalog and id1 the folder it lies in, which the locked
  // folder case below uses.
  const uint32_t cat = n.id2;
  ispSection s = ispNewSection(ispSecInformation);
  auto& r = s.rows;
  edit(r, ispKindEdit, 8193, dbText(t, 1), ispFieldName);
  if (dbCatSizesFromItems(cat)) text(r, 8497, dbText(t, 131));
  // The suffix only extends the incomplete status; a catalog with just the constricted bit gets no
  // status row.
  if (dbCatOptionBit(cat, catOptIncomplete)) {
    std::u16string status(resStringText(9000));
    if (dbCatOptionBit(cat, catOptConstricted)) status += u" (xcf)";
    text(r, 8999, strFromView(status));
  }
  edit(r, ispKindTallEdit, 6, dbText(t, 2), ispFieldComment);
  edit(r, ispKindList, 8299, dbText(t, 14), ispFieldColorLabel, tokenGetLabel(t));
  edit(r, ispKindEdit, 8496, dbText(t, 25), ispFieldSerial);
  edit(r, ispKindCombo, 8502, dbText(t, 24), ispFieldLocation);
  text(r, 92, dbText(t, 122));
  text(r, 8250, dbText(t, 123));
  const bool audioCd = dbCatIsAudioCD(cat, true);
  // Genre and year can be edited only for an audio CD; other catalogs show the same two fields as
  // static rows.
  if (audioCd) {
    edit(r, ispKindCombo, 8287, dbText(t, 171), ispFieldGenre);
    edit(r, ispKindEdit, 8286, dbText(t, 18), ispFieldYear);
  } else {
    text(r, 8287, dbText(t, 171));
    text(r, 8286, dbText(t, 18));
  }
  text(r, 8702, dbText(t, 19));
  text(r, 8704, dbText(t, 33));
  text(r, 8705, dbText(t, 34));
  text(r, 8706, dbText(t, 351));
  text(r, 8351, dbText(t, 8), 1);
  text(r, 8213, dbText(t, 13));
  text(r, 7, dbText(t, 139));
  text(r, 9258, dbText(t, 141));
  uint32_t fileSystem = 0;
  const int32_t medium = dbCatKind(cat, &fileSystem);
  // For this kind, medium and file system are fixed texts. Otherwise both are lists that receive
  // the current number beside its text, so dbCatKind has to fill fileSystem first.
  if (medium == 5) {
    text(r, 8344, dbText(t, 103));
    text(r, 8345, dbText(t, 1111));
  } else {
    ispAddEditRow(&r, ispKindList, 8344, dbText(t, 103), ispFieldMediumKind, medium, true, 0, false);
    ispAddEditRow(&r, ispKindList, 8345, dbText(t, 1111), ispFieldFileSystem, int32_t(fileSystem), true, 0, false);
  }
  // The volume's capacity: none for a catalog that does not know it.
  if (dbTokenValue(n, 105) != 0) text(r, 8192, dbText(t, 1052), 0, 105);
  text(r, 8341, dbText(t, 1072), 0, 107);
  text(r, 8346, dbText(t, 109), 1, 109);
  text(r, 8347, dbText(t, 110), 0, 110);
  text(r, 8604, dbText(t, 1062), 2, 106);
  text(r, 8460, dbText(t, 111), 0, 116);
  text(r, 8461, dbText(t, 112), 0, 118);
  ispAddKindRow(&r, ispKindPlainText, 0, resText(72), 1, 0, 0);
  text(r, 8409, dbText(t, 5));
  if (dbCatNameFlag(cat)) {
    text(r, 9250, dbText(t, 41));
  } else if (dbTokenInLockedFolder(n)) {
    // This path is asked of the containing folder's token, not of the catalog.
    text(r, 9251, dbText(tokenCatFolder(n.id1), 62));
  }
  text(r, 8192, dbText(t, 1141), 0, 114);
  text(r, 8951, dbText(t, 104));
  text(r, 8460, dbText(t, 116));
  text(r, 8462, dbText(t, 1172));
  text(r, 9043, dbText(t, 120));
  text(r, 8462, dbText(t, 1212));
  text(r, 8461, dbText(t, 118));
  text(r, 8462, dbText(t, 1192));
  const uint16_t spacing[] = {1, 0, 0, 0, 2};
  // Label, text field and edit field all advance with i, so each of the three number ranges must
  // stay consecutive: i = 3 reads text field 29 and edits ispFieldUser1 + 3.
  for (uint32_t i = 0; i < 5; ++i)
    ispAddEditRow(&r, ispKindTallEdit, uint16_t(ispLabelUserFirst + i), dbText(t, 26 + i), ispFieldUser1 + i, 0, true,
                  spacing[i], false);
  text(r, 8525, dbText(t, 136), 1);
  text(r, 8532, dbText(t, 137));
  if (dbTokenIsReadOnly(n)) text(r, 8701, dbText(t, 140));
  if (debug() || perfStats()) text(r, 16415, uptimeText(), 1);
  // UINT32_MAX is the length reported for an entry the catalog does not have; such a catalog gets
  // neither of the two rows.
  if (perfStats() && dbCatNameEntryLen(cat, ceVolumePath3) != UINT32_MAX) {
    ispAddTextRow(&r, 16409, strFromView(u"."), false, 0, false, 0, 0);
    ispAddKindRow(&r, ispKindFullText, 16409, dbText(t, 514), 0, 0, 0);
  }
  push(std::move(s));
}

void ispBuildStatisticsSection(const Token& t) {
  // Needs the debug menu option; the performance option, which is enough for the uptime rows, does
  // not bring up this section.
  if (!debug()) return;
  ispSection s = ispNewSection(ispSecStatistics);
  auto& r = s.rows;
  text(r, 8254, dbText(t, 31), 3);
  text(r, 8213, dbText(t, 512));
  text(r, 8213, dbText(t, 513));
  text(r, 16411, dbText(t, 36));
  constexpr uint32_t tokenTextDebugId = 6223;
  text(r, 8254, tokenGetText(t, tokenTextDebugId));
  // A found item stands for another token, so the debug text of the normalised token follows its
  // own.
  if (t.kind == tokenKindFoundItem) text(r, 8254, tokenGetText(ispNormal(t), tokenTextDebugId));
  text(r, 16412, dbText(t, 1371), 1);
  text(r, 16414, dbText(t, 1372), 2);
  // The first pair names its type so that the element type of the list can be deduced; the plain
  // braces after it convert to that type.
  for (const auto& [label, field] : {std::pair<uint16_t, uint32_t>{16403, 702}, {16404, 703}, {16406, 705},
                                     {16407, 706}, {16413, 600}})
    text(r, label, dbText(t, field));
  push(std::move(s));
}

// Only these four hooks are set; the others stay empty in h, and the table is merged with what is
// registered rather than assigned over it.
void ispRegisterCatalogSections() {
  ispBuilderHooks h{};
  h.folder = ispBuildFolderSection;
  h.database = ispBuildDatabaseSection;
  h.catalog = ispBuildCatalogSection;
  h.statistics = ispBuildStatisticsSection;
  ispMergeBuilderHooks(h);
}
