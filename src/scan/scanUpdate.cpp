// Module scan: the update starters.
#include "scan/scanUpdate.h"

#include <string>

#include "core/appEvents.h"
#include "core/log.h"
#include "core/token.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbScanSettings.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenValues.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "scan/scanEntries.h"
#include "scan/scanRun.h"
#include "scan/scanThread.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t strIdScanning = 126;       // the progress window "Scanning ..."
constexpr uint32_t msgScanning = 8199;        // "Scanning..."
constexpr uint32_t msgUpdating = 8361;        // "Updating..."
constexpr uint32_t msgAutoUpdating = 8958;    // "AutoUpdate..."
constexpr uint32_t progressSteps = 65000;
constexpr uint32_t fieldCatalogText = 61;     // the catalog's text the "updating catalog..." line names
// Four characters packed with the first in the highest byte, so "%08lx" prints this one as
// 4f525637 and '.LNK' as 2e4c4e4b.
constexpr uint32_t codeOrv7 = 0x4F525637;     // 'ORV7'
constexpr uint32_t codeLnk = 0x2E4C4E4B;      // '.LNK'
constexpr uint32_t fieldCatalogTarget = 41;   // the text the "catalog is LNKed..." line names

// The caller owns the returned block and frees it with memFreeDA.
strBlock catalogName(uint32_t catId) { return dbTokenText(dbCatToken(catId), 1, 0, 0); }

void logName(uint32_t catId, int64_t a, int64_t b) {
  strBlock name = catalogName(catId);
  logStr(logDetail, name, a, b, LOGSRC, __LINE__);
  memFreeDA(&name);
}

void aupdLine(const Token& t, statusCode why) { logAupdCatalog(&t, false, 0, why, false, false); }

void errorBox(uint32_t code, statusCode detail, const Token& t) { uiMessagesUp().couldNotSave(code, detail, &t); }

// Reads the keys at the moment of the call, so two calls can differ while a dialog or a long list
// is running.
bool shiftHeld() { return (uiUp().modifierKeys() & uiKeyShift) != 0; }

// The scan form of the update's settings mode.
scanForm settledForm(uint32_t catId, uint32_t mode, bool* stored) {
  // Turned into one of the two real modes first. A mode that is not scnSettingsStored then ends at
  // the global settings, with *stored left false.
  if (mode == scnSettingsAsPrefs) mode = optGetBool(prfPreferStoredSettings) ? scnSettingsStored : scnSettingsGlobal;
  *stored = false;
  if (mode == scnSettingsStored) {
    const ScanSettings s = optCatalogScanSettings(catId, true, stored);
    logMsg(logNormal, "using stored settings (if) found in the catalog...", catId, *stored, LOGSRC, __LINE__);
    return scnFormFromSettings(s);
  }
  return scnFormFromSettings(optRecord()->scan);
}

}  // namespace

// Checks and dialogs come first, while there is nothing to undo. The claim follows, and from then
// on each early return has to give back the use flag, the path and the progress window, until the
// launched thread takes over. Scan ids and status codes share the one return value, so callers
// compare it with the codes they act on.
int64_t AupdCat(uint32_t catId, bool unattended, bool noProgress, bool serialized, uint32_t settingsMode,
                uint32_t askSettings, bool askMedium, bool severalCatalogs) {
  Token t = dbCatToken(catId);
  // Only an early look that spares the user pointless dialogs. It reserves nothing; the claim
  // further down decides.
  if (dbCatTestUse(catId, catUseScan)) {
    if (unattended) aupdLine(t, stCatalogBusyEdited);
    else errorBox(stCatalogBusyEdited, stOk, t);
    return -1;
  }
  // An attended caller just gets -1 here, without a box.
  if (dbTokenIsReadOnly(t) || dbTokenInLockedFolder(t)) {
    if (unattended) aupdLine(t, stCatalogReadOnly);
    return -1;
  }
  ScanRecord r{};
  bool stored = false;
  r.form = settledForm(catId, settingsMode, &stored);
  // The option and Shift work as an exclusive or: option on and no Shift asks, option on with
  // Shift does not, option off with Shift asks.
  if (askSettings == scnAskAsPrefs) askSettings = (optGetBool(prfConfirmScanOpts) != 0) != shiftHeld();
  if (!unattended && askSettings) {
    // The dialog edits settings, not a form. What a form lacks is filled from the global settings
    // on the way there.
    ScanSettings s = scnSettingsFromForm(r.form, optRecord()->scan);
    const statusCode d = uiUp().scanOptions(&s, {uiScanUpdate, catId, stored});
    // With Alt or Shift held the answer is stCancelled, at which scnUec ends its whole list;
    // otherwise the dialog's own status goes back. Nothing has been claimed yet, so nothing is
    // undone.
    if (d != stOk) return (uiUp().modifierKeys() & (uiKeyAlt | uiKeyShift)) ? int64_t(stCancelled) : int64_t(d);
    r.form = scnFormFromSettings(s);
  }

  // The catalog's volume here.
  statusCode found = stOk;
  const bool extensive = unattended && optGetBool(prfAupdExtensiveLogging);
  // A copy, because drveGtlfp gets a pointer to it, while t is still needed for the messages and
  // texts below.
  Token where = t;
  strBlock path = drveGtlfp(&where, askMedium && !unattended, false, severalCatalogs ? drvDialogSkipAll : 0, &found,
                            nullptr, extensive, false);
  if (!strLength(path) || found != stOk) {
    memFreeDA(&path);
    // Cancelling the medium dialog gives -1, not stCancelled, so that a list passes over this
    // catalog and goes on. stSkipAll is handed through, and scnUec then stops asking for media.
    if (found == stCancelled) return -1;
    if (found == stSkipAll) return stSkipAll;
    if (unattended) {
      logMsg(logDetail, "AupdCat: can't locate media for catalog", catId, found, LOGSRC, __LINE__);
      logName(catId, catId, found);
      aupdLine(t, stMediumUnavailable);
    } else if (askMedium) {
      errorBox(stFileNotFound, found, t);
    }
    return -1;
  }
  std::string p = strToFileName(path);
  memFreeDA(&path);
  // The start path ends in exactly one added slash where it had none: "/mnt/data" becomes
  // "/mnt/data/", while "/" stays as it is.
  if (p.empty() || p.back() != '/') p += '/';
  path = strFromFileName(p);
  uint32_t sysError = 0;
  // The volume may be here while the catalogued folder on it is gone.
  if (!feExists(path, &sysError)) {
    scnLogPath(logDetail, unattended ? "AupdCat: can't find catalog path at " : "updCat: can't find catalog path at ",
               path, sysError, 0);
    if (unattended) aupdLine(t, stMediumUnavailable);
    else errorBox(stFileNotFound, statusCode(sysError), t);
    memFreeDA(&path);
    return -1;
  }
  scnLogPath(logDetail, "AupdCat: updating at ", path, catId, 1);
  if (!unattended) optSetString(prfScanLastPathScanned, path, 0);

  // One claim of use flag 128: a second starter of this catalog (another
  // 32820 posted while a dialog of this one was open) is refused here.
  if (!dbCatClaimUse(catId, catUseScan, catUseScan)) {
    if (unattended) aupdLine(t, stCatalogBusy);
    else errorBox(stCatalogBusy, stOk, t);
    memFreeDA(&path);
    return stCatalogBusy;
  }
  // Defined only after the claim succeeded: a refused starter must not clear the flag, which
  // belongs to the scan that holds it. It also frees path, so it serves only the returns before
  // path is freed below.
  auto unclaim = [&] {
    dbCatSetUse(catId, false, catUseScan);
    memFreeDA(&path);
  };
  // Sent after the claim, so that a starter refused as busy announces no update.
  shellUp().postMessage(appEventCatalogUpdateStarted, &t, 0);
  // Drawn before the progress window, which is created with this id.
  r.scanId = scnNextScanId();
  if (!noProgress) {
    r.progressId = uiProgressUp().create(strIdScanning, scnProgressEnded, r.scanId);
    uiUp().progressRange(r.progressId, progressSteps);
    uiUp().progressPos(r.progressId, 0);
    strBlock title = strFromResource(unattended ? msgAutoUpdating : msgUpdating);
    strAppendView(&title, u"  ");
    strBlock name = dbTokenText(t, 1, 0, 0);
    strAppend(&title, name);
    uiUp().progressTitle(r.progressId, title);
    memFreeDA(&title);
    memFreeDA(&name);
  }
  r.targetFolderId = 0;
  r.batchRun = 0;
  r.batchDialogId = 0xFFFFFFFFu;
  r.isUpdate = 1;
  r.unattended = unattended;
  r.serialized = serialized;
  r.catalogId = catId;
  r.oldHasFileCheck = dbCatOptionBit(catId, catOptFileCheck);
  // Asked only when the catalog has FileCheck data and both MD5 and QuickUpdate are off. Yes
  // switches both on for this scan alone, No keeps the form as it is, and any other answer gives
  // up the start.
  if (r.oldHasFileCheck && !r.form.scnMD5 && !r.form.useQuickUpdate) {
    const uint16_t answer = uiUp().ask(scnAskFileCheck);
    if (answer == uiAnswerYes || answer == uiAnswerOk) {
      r.form.scnMD5 = 1;
      r.form.useQuickUpdate = 1;
    } else if (answer != uiAnswerNo) {
      if (r.progressId) uiProgressUp().destroy(r.progressId);
      unclaim();
      return -1;
    }
  }
  r.prepareOldCatalog = 1;
  uiUp().progressTextId(r.progressId, msgScanning, uiPrgTextLine);
  // The record borrows the block; path remains its owner and is freed once the record has been
  // added, so r.startPath must not be used after that.
  r.startPath = path;
  // Has to come before the launch, which is given only the ids: the thread finds its form, path
  // and catalog through the record.
  const statusCode added = scanRecordAdd(&r);
  if (added != stOk) {
    logErr(added, LOGSRC, __LINE__, catId);
    if (r.progressId) uiProgressUp().destroy(r.progressId);
    unclaim();
    return -1;
  }
  memFreeDA(&path);

  strBlock text = dbTokenText(t, fieldCatalogText, 0, 0);
  const std::string updating = "updating catalog..." + strViewToUtf8(strView(text));
  memFreeDA(&text);
  // A catalog found through a catalog shortcut names its target too.
  const bool viaShortcut = dbCatNameFlag(catId) != 0;
  // The bracket holds the code, the scan id and the catalog id; the code tells a shortcut's
  // catalog from an ordinary one.
  logFmt(logNormal, LOGSRC, __LINE__, "%s [%08lx|%lu|%lu]", updating.c_str(),
         static_cast<unsigned long>(viaShortcut ? codeLnk : codeOrv7), static_cast<unsigned long>(r.scanId),
         static_cast<unsigned long>(catId));
  if (viaShortcut) {
    strBlock target = dbTokenText(t, fieldCatalogTarget, 0, 0);
    const std::string linked = "catalog is LNKed..." + strViewToUtf8(strView(target));
    memFreeDA(&target);
    logFmt(logNormal, LOGSRC, __LINE__, "%s [%08lx|%lu|%lu]", linked.c_str(), static_cast<unsigned long>(codeOrv7),
           static_cast<unsigned long>(r.scanId), static_cast<unsigned long>(catId));
  }
  if ((optGetBool(prfShowDebugMenu) || optGetBool(prfScnShowPerformanceStats)) && optGetInt(prfLoggingLevel) != 0) {
    const CatHeader* h = dbFindCatPtr(catId);
    // Without a header both values are logged as 0.
    const int64_t modified = h ? h->modified : 0, version = h ? h->createdBy : 0;
    if (!dbCatHasEntry(catId, ceVolumePath3)) {
      logMsg(logNormal, "original catalog modDate/version ", modified, version, LOGSRC, __LINE__);
    } else {
      const std::string line = "last/previous performance stats of the original catalog: " + dbCatEntry(catId, ceVolumePath3);
      logMsg(logNormal, line.c_str(), modified, version, LOGSRC, __LINE__);
    }
  }
  // The last step. Once the thread runs, the use flag stays set after this function returns and is
  // cleared when the scan ends.
  if (scnLaunchThread(r.scanId, r.progressId) != stOk) {
    // path is already freed, so the flag is cleared directly and not through unclaim().
    dbCatSetUse(catId, false, catUseScan);
    return -1;
  }
  return r.scanId;
}

// The ask state is kept in a local copy and written back on every return, so that "Skip All" given
// in one list also holds for the caller's remaining catalogs.
statusCode scnUec(const DA* tokens, bool onlineOnly, bool unattended, bool noProgress, bool serialized,
                  uint32_t settingsMode, uint8_t* askMedium) {
  // A missing list counts as -1: it is logged, the loop does not run and the result is still stOk.
  // An empty list with data gives 0 and no error line.
  const int64_t count = tokens && tokens->data ? int64_t(memCountDA(tokens)) : -1;
  if (count < 0) logErr(stFail, LOGSRC, __LINE__);
  uint8_t ask = askMedium ? *askMedium : uint8_t(unattended ? 0 : 1);
  // Settled once for this list, so letting go of Shift halfway does not change the remaining
  // catalogs. A folder in the list settles it anew in its own call.
  const uint32_t askSettings = (optGetBool(prfConfirmScanOpts) != 0) != shiftHeld() ? scnAskYes : scnAskNo;
  logFmt(logNormal, LOGSRC, __LINE__, "scnUec: updating %lu catalogs... [%d|%d|%d|%d|%d]",
         static_cast<unsigned long>(count < 0 ? 0 : count), int(onlineOnly), int(unattended), int(noProgress),
         int(serialized), int(settingsMode));
  for (int64_t i = 0; i < count; ++i) {
    const auto* at = static_cast<const Token*>(memAtDA(tokens, uint64_t(i)));
    if (!at) {
      logErr(stNotFound, LOGSRC, __LINE__, uint32_t(i));
      if (askMedium) *askMedium = ask;
      return stNotFound;
    }
    const Token t = *at;
    if (t.kind == tokenKindCatFolder) {
      // Comes back into scnUec with the folder's own list. The ask state is shared through the
      // pointer, but a cancelled options dialog ends only the inner list.
      scnUpdateCatFolder(t.id1, onlineOnly, 0, unattended, noProgress, serialized, settingsMode, &ask);
      continue;
    }
    // Tokens of other kinds are passed over.
    if (t.kind != tokenKindCatalog) continue;
    const uint32_t catId = t.id2;
    bool ser = serialized;
    uint32_t mode = settingsMode;
    if (unattended) {
      // Unattended, the arguments serialized and settingsMode do not count: the option or the
      // catalog's own auto-update flag decides, and either one is enough.
      const auto& aupd = dbAutoUpdate();
      ser = optGetBool(prfDoAutoUpdateSerialized) || aupd.getFlag(catId, aupdFlagSerialize);
      mode = (optGetBool(prfDoAutoUpdateStoredSettings) || aupd.getFlag(catId, aupdFlagPreferStored))
                 ? scnSettingsStored
                 : scnSettingsGlobal;
    } else if (onlineOnly && !drvIVfCO(catId, nullptr, nullptr, nullptr, false)) {
      continue;
    }
    // More than one token in this list, folders included, makes the medium dialog offer "Skip
    // All".
    const int64_t res = AupdCat(catId, unattended, noProgress, ser, mode, askSettings, ask, count > 1);
    // Other results, -1 and stCatalogBusy among them, concern this catalog alone, and the list
    // goes on.
    if (res == stCancelled) break;
    if (res == stSkipAll) ask = 0;
  }
  if (askMedium) *askMedium = ask;
  return stOk;
}

statusCode scnUpdateCatFolder(uint32_t folderId, bool onlineOnly, uint32_t depth, bool unattended, bool noProgress,
                              bool serialized, uint32_t settingsMode, uint8_t* askMedium) {
  DA list{};
  // A folder that cannot be listed ends like an empty one, with stOk. The list is freed here too,
  // as it may already hold something.
  if (dbListFolderTokens(folderId, &list, depth != 0) != stOk) {
    memFreeDA(&list);
    return stOk;
  }
  // Without a caller's state, media are asked for; AupdCat still drops this for an unattended
  // update.
  uint8_t ask = askMedium ? *askMedium : 1;
  scnUec(&list, onlineOnly, unattended, noProgress, serialized, settingsMode, &ask);
  memFreeDA(&list);
  if (askMedium) *askMedium = ask;
  return stOk;
}
