#include "uiservices/autoUpdate/model/aupdModel.h"

#include <algorithm>

#include "core/appEvents.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbCatStats.h"
#include "database/dbCatChecks.h"
#include "database/dbCatValues.h"
#include "database/dbFieldIds.h"
#include "database/dbScanSettings.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "resources/menuTables.h"
#include "resources/stringTable.h"
#include "scan/autoUpdateList.h"
#include "scan/scanUpdate.h"
#include "system/debug.h"
#include "system/debugFiles.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"
#include "uiservices/keyTracker.h"

namespace {

// The texts of the interval box.
enum : uint32_t {
  strEveryMinutes = 8938,  // "every %d minutes"
  strEveryHour = 8905,     // "every hour"
  strEveryHours = 8904,    // "every %d hours"
  strEveryDay = 8903,      // "every day"
  strEveryDays = 8937,     // "every %d days"
  strEveryWeeks = 9314,    // "every %d weeks"
};

// The latest performance statistics text of a catalog.
constexpr uint32_t kFieldPerformanceStats = 514;

constexpr uint32_t kShift = keyHeldLeftShift | keyHeldRightShift;
constexpr uint32_t kAlt = keyHeldLeftAlt | keyHeldRightAlt;

std::u16string formatted(uint32_t id, int32_t n) { return strTake(strFromResourceFormat(id, n)); }

// A DA of the tokens (the caller frees it).
DA listOf(const std::vector<Token>& tokens) {
  DA d{};
  memInitDA(&d, sizeof(Token), std::max<uint64_t>(tokens.size(), 1), false);
  for (const Token& t : tokens) memAppendDA(&d, &t);
  return d;
}
std::vector<Token> vectorOf(const DA& d) {
  std::vector<Token> out;
  const uint64_t n = d.data && d.elementSize == sizeof(Token) ? memCountDA(&d) : 0;
  out.reserve(n);
  for (uint64_t i = 0; i < n; ++i) out.push_back(tokenListAt(&d, i));
  return out;
}

bool runTimeSwitch(uint32_t id) { return optGetBool(id) != 0; }

// ---- the services' defaults ----
void noShowToken(const Token&, int64_t, bool) {}
void noInfoCatalog(uint32_t) {}
statusCode checkBlobsPlain(uint32_t catId) { return dbCheckCatBlobs(catId, true, 0, true); }

uint8_t noFindSimilar(const Token&, uint32_t, const DA*) { return 0; }

constinit serviceTable<aupdServices> g_services{{noShowToken, noInfoCatalog, checkBlobsPlain, scnUec, noFindSimilar}};

// Inverts a switch option: the new value.
bool invert(uint32_t id) {
  const uint8_t now = optGetBool(id) ? 0 : 1;
  optSetBool(id, now);
  return now != 0;
}

// "Serialize all AutoUpdates" and "Always prefer stored settings": with Shift
// the flag of every listed catalog follows the new switch value.
void setFlagOfAll(uint32_t flag, bool value, const char* line, aupdWindowPort& w) {
  DA all = aupdListItems();
  const uint64_t n = all.data ? memCountDA(&all) : 0;
  if (n) aupdSetFlagList(&all, flag, value ? 1 : 0, true);
  else memFreeDA(&all);
  w.redrawRows();
  logMsg(logNormal, line, int64_t(n), value ? 1 : 0, LOGSRC, __LINE__);
}

// A path from the file chooser (file kind 2) starting at the list's file.
bool chooseListFile(bool save, strBlock* out) {
  strBlock start{};
  aupdListPath(&start);
  const bool chosen = uiUp().chooseFile(out, start, save, uiFileKindXml) && strLength(*out) > 0;
  memFreeDA(&start);
  if (!chosen) memFreeDA(out);
  return chosen;
}

// The entries of the two menus that are switches.
bool isSwitch(uint32_t command) {
  switch (command) {
    case aupdCmdSuppress: case aupdCmdSerializeAll: case aupdCmdSerializeEvery: case aupdCmdPreferStoredAll:
    case aupdCmdExtensiveLog: case aupdCmdPreferStored: case aupdCmdSerialize:
      return true;
    default:
      return false;
  }
}

// The entries of a menu resource, with a hook deciding each command's state:
// false removes the entry.
template <typename F>
std::vector<aupdMenuEntry> entriesOf(uint32_t resourceId, F&& decide) {
  std::vector<aupdMenuEntry> out;
  const menuResource* m = menuResourceById(resourceId);
  if (!m) return out;
  for (size_t i = 0; i < m->count; ++i) {
    const menuEntry& e = m->entries[i];
    if (e.kind == menuEntryKind::separator) {
      out.push_back({});
      continue;
    }
    if (e.kind != menuEntryKind::item) continue;
    aupdMenuEntry a;
    a.command = e.command;
    a.checkable = isSwitch(e.command);
    a.text = e.text ? std::u16string(e.text) : std::u16string(resStringText(e.textId));
    if (decide(a)) out.push_back(std::move(a));
  }
  return out;
}

// Removes the entry of the command together with the separator before it.
void removeWithSeparator(std::vector<aupdMenuEntry>& menu, uint32_t command) {
  auto it = std::find_if(menu.begin(), menu.end(), [&](const aupdMenuEntry& e) { return e.command == command; });
  if (it == menu.end()) return;
  if (it != menu.begin() && std::prev(it)->command == 0) it = menu.erase(std::prev(it));
  menu.erase(it);
}
void removeCommand(std::vector<aupdMenuEntry>& menu, uint32_t command) {
  std::erase_if(menu, [&](const aupdMenuEntry& e) { return e.command == command; });
}

// Every catalog id once, as catalog tokens.
std::vector<Token> catalogsOnce(const std::vector<Token>& selection) {
  DA sel = listOf(selection);
  DA ids = tokenListIds(&sel, tokenKindCatalog, true);
  DA tokens = tokenListFromIds(&ids, tokenKindCatalog, 0);
  std::vector<Token> out = vectorOf(tokens);
  memFreeDA(&sel);
  memFreeDA(&ids);
  memFreeDA(&tokens);
  return out;
}

bool allHave(const std::vector<Token>& selection, uint32_t flag) {
  for (const Token& t : selection)
    if (aupdGetFlag(t, flag) != 1) return false;
  return !selection.empty();
}

// "Prefer stored Settings" and "Serialize this AutoUpdate".
void toggleFlag(const std::vector<Token>& selection, uint32_t flag, aupdWindowPort& w) {
  if (selection.empty()) return;
  if (selection.size() == 1) {
    aupdSetFlag(selection.front(), flag, aupdGetFlag(selection.front(), flag) ? 0 : 1);
  } else {
    DA list = listOf(selection);
    aupdSetFlagList(&list, flag, allHave(selection, flag) ? 0 : 1, true);
  }
  w.refreshRows(selection);
}

void showPerformanceStats(const std::vector<Token>& selection, uint32_t keys, aupdWindowPort& w) {
  if (selection.empty()) return;
  strBlock text{}, caption{};
  if (selection.size() == 1) {
    text = dbTokenText(selection.front(), kFieldPerformanceStats, 0, 0);
    caption = dbTokenText(selection.front(), fieldName, 0, 0);
  } else {
    DA list = listOf(catalogsOnce(selection));
    text = tokenListText(&list, kFieldPerformanceStats, false, true, u'\n');
    memFreeDA(&list);
    caption = strFromView(u"combined performance statistics...", false);
  }
  if (keys & (keyHeldLeftShift | keyHeldRightShift | keyHeldLeftAlt)) w.setClipboard(std::u16string(strView(text)));
  uiUp().messageBox(text, uiBoxOk, caption);
  memFreeDA(&text);
  memFreeDA(&caption);
}

void checkContent(const Token& t, uint32_t keys) {
  uiUp().waitCursor(true);
  catStats s{};
  const statusCode st = dbCatInfo(t.id2, &s, (keys & kShift) != 0);
  uiUp().waitCursor(false);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, t.id2);
    return;
  }
  strBlock report{};
  catCntReport(&report, s, 0);
  if (keys & keyHeldRightShift) {
    dbCatSetIncomplete(t.id2);
    strAppend(&report, strFromView(u"\nCatalog was marked for repair/thoroughUpdate.", true));
  }
  // The main window shows the text and frees it.
  auto* posted = new strBlock(report);
  shellUp().postMessage(appEventMessageText, posted, 0);
}

void checkBlobs(const Token& t, uint32_t keys) {
  uiUp().waitCursor(true);
  if ((keys & kShift) && dbCatValue(t.id2, fieldItemCount) > 12000)
    aupdUp().checkBlobsWithProgress(t.id2);
  else
    dbCheckCatBlobs(t.id2, (keys & kShift) != 0, 0, true);
  uiUp().waitCursor(false);
}

}  // namespace

void aupdEditStoredSettings(const Token& t) {
  if (t.kind != tokenKindCatalog) return;
  bool found = false;
  ScanSettings s = optCatalogScanSettings(t.id2, true, &found);
  if (uiUp().scanOptions(&s, {uiScanStoredSettings, t.id2, true}) != stOk) return;
  const statusCode st = optStoreCatalogScanSettings(t.id2, s);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, t.id2);
}

const aupdServices& aupdUp() { return g_services.get(); }
void aupdSetServices(const aupdServices* t) { g_services.set(t); }

// ---- the interval box ----------------------------------------------------------------------

std::vector<aupdIntervalEntry> aupdIntervalEntries() {
  std::vector<aupdIntervalEntry> out;
  out.push_back({formatted(strEveryMinutes, 30), 17});
  out.push_back({std::u16string(resStringText(strEveryHour)), 1});
  const int32_t hours[][2] = {{2, 2}, {3, 18}, {4, 3}, {6, 4}, {8, 5}, {12, 6}};
  for (const auto& h : hours) out.push_back({formatted(strEveryHours, h[0]), h[1]});
  out.push_back({u"-", -1});
  out.push_back({std::u16string(resStringText(strEveryDay)), 0});
  for (int32_t d = 2; d <= 4; ++d) out.push_back({formatted(strEveryDays, d), 5 + d});
  out.push_back({u"-", -1});
  for (int16_t day = 1; day <= 6; ++day) out.push_back({strTake(strWeekdayName(day, false)), 10 + day});
  out.push_back({strTake(strWeekdayName(7, false)), 10});
  out.push_back({u"-", -1});
  out.push_back({formatted(strEveryDays, 10), 19});
  for (int32_t w = 2; w <= 5; ++w) out.push_back({formatted(strEveryWeeks, w), 18 + w});
  return out;
}

bool aupdIsWeekdayCode(int64_t code) { return code >= 10 && code <= 16; }

// ---- the schedule controls ------------------------------------------------------------------

aupdScheduleView aupdSelectionView(const std::vector<Token>& selection, bool on) {
  aupdScheduleView v;
  if (selection.empty()) return v;
  v.picker = v.interval = on;
  v.updateNow = true;
  bool readOnly = false;
  if (selection.size() == 1) {
    const Token& t = selection.front();
    v.minutes = int32_t(aupdGetTime(t, aupdTimeValue));
    v.code = aupdGetMode(t);
    if (!aupdIsWeekdayCode(v.code)) {
      v.weekdays = v.weekends = on;
      v.setDays = true;
      v.weekdayChecked = aupdGetFlag(t, aupdFlagWeekday) != 0;
      v.weekendChecked = aupdGetFlag(t, aupdFlagWeekend) != 0;
    }
    readOnly = tokenIsReadOnly(t);
  } else {
    DA list = listOf(selection);
    const int64_t time = tokenListCommonInt(&list, aupdFieldTime);
    const int64_t code = tokenListCommonInt(&list, aupdFieldMode);
    // -1 (no value) and -2 (values differ) are no time and no entry.
    v.minutes = time >= 0 && time < int64_t(aupdDayMinutes) ? int32_t(time) : -1;
    v.code = code >= 0 ? int32_t(code) : -1;
    v.weekdays = v.weekends = on && !aupdIsWeekdayCode(v.code);
    readOnly = tokenListAllReadOnly(&list) != 0;
    memFreeDA(&list);
  }
  if (readOnly) v.picker = v.interval = v.updateNow = v.weekdays = v.weekends = false;
  return v;
}

uint32_t aupdApplySchedule(const std::vector<Token>& selection, const aupdSchedule& s) {
  std::vector<Token> writable;
  for (const Token& t : selection)
    if (!tokenIsReadOnly(t)) writable.push_back(t);
  if (writable.empty()) return 0;
  DA list = listOf(writable);
  if (s.minutes >= 0) tokenListSetInt(&list, aupdFieldTime, s.minutes % int32_t(aupdDayMinutes));
  if (s.code >= 0) tokenListSetInt(&list, aupdFieldMode, s.code);
  tokenListSetInt(&list, aupdFieldWeekdays, s.weekdays ? 1 : 0);
  tokenListSetInt(&list, aupdFieldWeekends, s.weekends ? 1 : 0);
  memFreeDA(&list);
  return uint32_t(writable.size());
}

bool aupdOtherDayBox(bool clickedChecked, bool otherChecked) { return otherChecked || !clickedChecked; }

// ---- placement --------------------------------------------------------------------------------

bool aupdPlacement(const uRect& stored, const uRect& workArea, uRect* out) {
  if (uRectEmpty(stored)) return false;
  logFmt(logDetail, LOGSRC, __LINE__, "kOptAutoUpdateDlgRect: %lu.%lu/%lu.%lu-w%lu.h%lu", stored.left, stored.top,
         stored.right, stored.bottom, stored.width(), stored.height());
  uRect r = stored;
  if (r.width() < aupdMinWidth && r.height() < aupdMinHeight) {
    r.right = r.left + aupdMinWidth;
    r.bottom = r.top + aupdMinHeight;
  }
  if (r.width() < aupdMinWidth || r.height() < aupdMinHeight) return false;
  if (out) *out = uClipRect(r, workArea, 0, false);
  return true;
}

// ---- the menus ----------------------------------------------------------------------------------

std::vector<aupdMenuEntry> aupdToolsMenu(uint32_t keys) {
  const bool otherInstance = runTimeSwitch(rtAutoUpdateThisRun);
  return entriesOf(aupdToolsMenuId, [&](aupdMenuEntry& e) {
    switch (e.command) {
      case aupdCmdSuppress:
        e.checked = !optGetBool(prfDoAutoUpdate);
        break;
      case aupdCmdSerializeAll:
        e.checked = optGetBool(prfDoAutoUpdateSerialized) != 0;
        break;
      case aupdCmdSerializeEvery:
        if (!optGetBool(prfShowDebugMenu)) return false;
        e.checked = optGetBool(prfDoAutoUpdateSerializedAll) != 0;
        break;
      case aupdCmdPreferStoredAll:
        e.checked = optGetBool(prfDoAutoUpdateStoredSettings) != 0;
        break;
      case aupdCmdExtensiveLog:
        if (!(keys & kShift)) return false;
        e.checked = optGetBool(prfAupdExtensiveLogging) != 0;
        e.grey = optGetInt(prfLoggingLevel) < 2;
        return true;
      default:
        break;
    }
    switch (e.command) {
      case aupdCmdSuppress: case aupdCmdSerializeAll: case aupdCmdSerializeEvery: case aupdCmdPreferStoredAll:
      case aupdCmdSaveList: case aupdCmdFlushLog:
        e.grey = otherInstance;
        break;
      default:
        break;
    }
    return true;
  });
}

std::vector<aupdMenuEntry> aupdContextMenu(const std::vector<Token>& selection, uint32_t keys) {
  const size_t n = selection.size();
  const bool otherInstance = runTimeSwitch(rtAutoUpdateThisRun);
  DA list = listOf(selection);
  const bool allReadOnly = n > 0 && tokenListAllReadOnly(&list) != 0;
  memFreeDA(&list);
  std::vector<aupdMenuEntry> menu = entriesOf(aupdContextMenuId, [&](aupdMenuEntry& e) {
    switch (e.command) {
      case aupdCmdShowCatalog: case aupdCmdProperties: case aupdCmdPerfStats: case aupdCmdEditSettings:
        e.grey = n != 1 && e.command != aupdCmdPerfStats ? true : n == 0;
        if (e.command == aupdCmdEditSettings && n == 1) e.grey = allReadOnly;
        break;
      case aupdCmdUpdateNow:
        e.grey = n == 0 || allReadOnly;
        break;
      case aupdCmdPreferStored: case aupdCmdSerialize: {
        const uint32_t flag = e.command == aupdCmdPreferStored ? aupdFlagPreferStored : aupdFlagSerialize;
        e.grey = n == 0 || otherInstance;
        e.checked = allHave(selection, flag);
        break;
      }
      default:  // the two checks and the removal work on any selection
        break;
    }
    return true;
  });
  if (!optGetBool(prfScnShowPerformanceStats) && !optGetBool(prfShowDebugMenu)) {
    removeWithSeparator(menu, aupdCmdPerfStats);
    removeCommand(menu, aupdCmdCheckContent);
    removeCommand(menu, aupdCmdCheckBlobs);
  }
  if (!(keys & kAlt)) removeWithSeparator(menu, aupdCmdRemove);
  return menu;
}

// ---- the commands ------------------------------------------------------------------------------

uint8_t aupdToolsCommand(uint32_t command, uint32_t keys, aupdWindowPort& w) {
  switch (command) {
    case aupdCmdSuppress:
      invert(prfDoAutoUpdate);
      w.followSwitch();
      return 1;
    case aupdCmdSerializeAll: {
      const bool now = invert(prfDoAutoUpdateSerialized);
      if (keys & kShift)
        setFlagOfAll(aupdFlagSerialize, now, "set aupdCatSerialize for all scheduled autoUpdate catalogs!", w);
      return 1;
    }
    case aupdCmdSerializeEvery:
      invert(prfDoAutoUpdateSerializedAll);
      return 1;
    case aupdCmdPreferStoredAll: {
      const bool now = invert(prfDoAutoUpdateStoredSettings);
      if (keys & kShift)
        setFlagOfAll(aupdFlagPreferStored, now, "set aupdCatPreferStoredSettings for all scheduled autoUpdate catalogs!",
                     w);
      return 1;
    }
    case aupdCmdSaveList:
      lsaupd(nullptr, true);
      return 1;
    case aupdCmdSaveListAs: {
      strBlock path{};
      if (chooseListFile(true, &path)) {
        lsaupd(&path, true);
        memFreeDA(&path);
      }
      return 1;
    }
    case aupdCmdLoadList: {
      strBlock path{};
      if (chooseListFile(false, &path)) {
        aupdClear(false);
        lsLdAupdList(&path);
        memFreeDA(&path);
        w.refillRows();
        aupdMarkChanged();
      }
      return 1;
    }
    case aupdCmdFlushList:
      aupdClear(false);
      w.refillRows();
      return 1;
    case aupdCmdExtensiveLog:
      invert(prfAupdExtensiveLogging);
      return 1;
    case aupdCmdShowLog: case aupdCmdOpenLog: {
      strBlock path = aupdLogPath();
      prefsDrive().shellOpenPath(path, command == aupdCmdShowLog);
      memFreeDA(&path);
      return 1;
    }
    case aupdCmdFlushLog: {
      logAupdClose();
      strBlock path = aupdLogPath();
      strSetTempMark(&path);
      feDelete(path, false);
      w.emptyLog();
      return 1;
    }
    default:
      return 0;
  }
}

void aupdUpdateSelectedNow(const std::vector<Token>& selection, aupdWindowPort& w) {
  if (selection.empty()) return;
  DA list = listOf(selection);
  tokenListSetInt(&list, aupdFieldLastStart, int32_t(aupdNow()));
  w.redrawRows();
  aupdUp().updateCatalogs(&list, true, true, false, false, scnSettingsAsPrefs, nullptr);
  memFreeDA(&list);
}

bool aupdOffersFind(const std::vector<Token>& selection) {
  if (selection.size() == 1) return true;
  if (selection.empty()) return false;
  const uint16_t kind = selection.front().kind;
  if (kind != tokenKindCatalog && kind != tokenKindItem) return false;
  return std::all_of(selection.begin(), selection.end(), [kind](const Token& t) { return t.kind == kind; });
}

bool aupdIsFindCommand(uint32_t command) {
  return command == 39921 || command == 39922 || command == 45400 || (command >= 45001 && command <= 45007) ||
         (command >= 45301 && command <= 45307) || (command >= 45501 && command <= 45506);
}

uint8_t aupdContextCommand(uint32_t command, const std::vector<Token>& selection, uint32_t keys, aupdWindowPort& w) {
  const Token first = selection.empty() ? Token{} : selection.front();
  if (aupdIsFindCommand(command)) {
    DA list = listOf(selection);
    const uint8_t result = aupdUp().findSimilar(first, command, selection.empty() ? nullptr : &list);
    memFreeDA(&list);
    return result;
  }
  switch (command) {
    case aupdCmdShowCatalog:
      if (first.kind) aupdUp().showToken(first, 0, true);
      return 1;
    case aupdCmdProperties:
      if (first.kind == tokenKindCatalog) aupdUp().infoCatalog(first.id2);
      return 1;
    case aupdCmdPerfStats:
      showPerformanceStats(selection, keys, w);
      return 1;
    case aupdCmdCheckContent:
      if (first.kind == tokenKindCatalog) checkContent(first, keys);
      return 1;
    case aupdCmdCheckBlobs:
      if (first.kind == tokenKindCatalog) checkBlobs(first, keys);
      return 1;
    case aupdCmdEditSettings:
      if (first.kind == tokenKindCatalog) aupdEditStoredSettings(first);
      return 1;
    case aupdCmdPreferStored:
      toggleFlag(selection, aupdFlagPreferStored, w);
      return 1;
    case aupdCmdSerialize:
      toggleFlag(selection, aupdFlagSerialize, w);
      return 1;
    case aupdCmdUpdateNow:
      aupdUpdateSelectedNow(catalogsOnce(selection), w);
      return 1;
    case aupdCmdRemove: {
      DA list = listOf(selection);
      aupdRemoveItems(&list);
      memFreeDA(&list);
      w.removeRows(selection);
      return 1;
    }
    default:
      return 0;
  }
}

std::vector<Token> aupdChooseAndAdd() {
  DA offered{};
  dbListCatalogTokens(&offered, true);
  DA listed = aupdListItems();
  if (listed.data) tokenListSubtract(&listed, &offered);
  memFreeDA(&listed);
  DA chosen{};
  memInitDA(&chosen, sizeof(Token), 1, false);
  std::vector<Token> out;
  if (uiUp().selectTokens(tokenKindCatalog, &offered, &chosen, 0, aupdStrSelectPrompt) == stOk) {
    std::erase_if(out = vectorOf(chosen), [](const Token& t) { return t.kind != tokenKindCatalog; });
    DA add = listOf(out);
    if (!out.empty()) aupdAddItems(&add);
    memFreeDA(&add);
  }
  memFreeDA(&chosen);
  memFreeDA(&offered);
  return out;
}

uint8_t aupdDrop(uint32_t dropKind, const Token& token, const std::vector<Token>& tokens, std::vector<Token>* added) {
  std::vector<Token> catalogs;
  if (dropKind == 466) {
    if (tokens.empty()) return 0;
    DA list = listOf(tokens);
    tokenListNormalize(&list);
    for (const Token& t : vectorOf(list))
      if (t.kind == tokenKindCatalog) catalogs.push_back(t);
    memFreeDA(&list);
  } else if (dropKind == 465) {
    Token t = token;
    if (t.kind == tokenKindFoundItem) t = tokenNormalize(t, false);
    if (t.kind == tokenKindCatalog) {
      catalogs.push_back(t);
    } else if (t.kind == tokenKindCatFolder) {
      DA found{};
      memInitDA(&found, sizeof(Token), 8, false);
      dbCollectTokens(t, &found, true, collectCatalogs);
      for (const Token& c : vectorOf(found))
        if (c.kind == tokenKindCatalog) catalogs.push_back(c);
      memFreeDA(&found);
    } else if (t.kind != 0) {
      return 255;
    }
  } else {
    return 0;
  }
  if (catalogs.empty()) return 0;
  DA list = listOf(catalogs);
  const statusCode st = aupdAddItems(&list);
  memFreeDA(&list);
  if (st == stOk && added) *added = std::move(catalogs);
  return 0;
}

strBlock aupdLogPath() { return strFromFileName(logFiles::autoUpdateLogPath()); }
