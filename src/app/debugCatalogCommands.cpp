// Module debugCatalogCommands: the debug menu's catalog maintenance commands
// and the graph test (see debugCatalogCommands.h).
#include "app/debugCatalogCommands.h"

#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/appMessages.h"
#include "app/appPoster.h"
#include "app/debugFileCommands.h"
#include "app/debugMenu.h"
#include "app/tokenCommands.h"
#include "catalogfiles/catalogFile.h"
#include "collections/smartFolders.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/log.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCatStats.h"
#include "database/dbCatFolders.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "database/dbSave.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "imaging/graphicsEngine.h"
#include "imaging/graphicsFiles.h"
#include "imaging/movieContactSheet.h"
#include "imaging/picture.h"
#include "platform/keyProbe.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "scan/driveEngine.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"
#include "uiservices/actions.h"
#include "uiservices/display.h"
#include "uiservices/keyTracker.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"

namespace {

// A catalog of a hard-disk folder rather than of a whole medium.
constexpr uint32_t kFolderCatalogFlag = 1u << 15;
// The catalog's name (dbTokenText of a catalog token).
constexpr uint32_t fieldCatalogName = 101;
// The protection words of a catalog that can be written and of one that cannot.
constexpr int32_t kWritable = 4;
constexpr int32_t kReadOnly = 2;
// The log line of the content report.
constexpr int kContentReportLine = 1039;
// The 32-bit form holds files up to this size.
constexpr uint64_t kLargest32BitFile = 4200000000ull;
// The new-location prompt of "Make Catalog(s) an HDD folder".
constexpr uint32_t kNewLocationPrompt = 8819;

// The optical media by size: CD-ROM, DVD-ROM, DVD+R DL, BlueRay.
constexpr dbgOpticalMedium kMedia[] = {
    {4, 11, 681574400ull}, {6, 10, 4928307200ull}, {21, 10, 8912896000ull}, {19, 10, 26214400000ull}};

dbgCatalogExport g_export = nullptr;

std::u16string utf16(const char* text) {
  strBlock b = strFromUtf8(text);
  std::u16string s(strView(b));
  memFreeDA(&b);
  return s;
}

// The catalog of the first selected catalog or item, normalised; -1 for
// other kinds.
uint32_t selectedCatalog() {
  const Token t = dbgSelectedToken(true);
  return t.kind == tokenKindCatalog || t.kind == tokenKindItem ? t.id2 : 0xFFFFFFFFu;
}

// The views told that the catalog changed.
void catalogChanged(uint32_t catId) {
  uint32_t folder = 0xFFFFFFFFu;
  dbCatParentFolder(catId, &folder);
  const Token t{tokenKindCatalog, folder, catId, 0xFFFFFFFFu, 0};
  mainPostMessage(appEventObjectChanged, &t, 0);
}

void setText(uint32_t catId, uint32_t entry, const std::u16string& text) {
  strBlock b = strFromView(text);
  dbSetCatText(catId, entry, b);
  memFreeDA(&b);
}

void saveAndTell(uint32_t catId) {
  dbCatMarkChanged(catId, catChangedTexts);
  dbSaveCatalog(catId, nullptr);
  catalogChanged(catId);
}

uint8_t makeOptical(uint32_t, const actTarget&) {
  const uint32_t cat = selectedCatalog();
  catSummary s{};
  if (cat == 0xFFFFFFFFu || dbCatSummary(cat, &s) != stOk) return 1;
  dbgOpticalMedium m{};
  if (dbgOpticalMediumFor(s.usedSize, &m)) {
    s.mediumKind = m.mediumKind;
    s.fileSystem = m.fileSystem;
    s.capacity = m.capacity;
  }
  s.freeBytes = s.usedSize < s.capacity ? s.capacity - s.usedSize : 0;
  s.flags &= ~kFolderCatalogFlag;
  dbSetCatSummary(s);
  dbCatMarkChanged(cat, catChangedHeader);
  for (uint32_t entry : {uint32_t(ceStartPath), uint32_t(ceUncRoot), uint32_t(cePreferredPath)})
    dbDeleteCatNameEntry(cat, entry);
  saveAndTell(cat);
  return 1;
}

// The path in its stored form: on a share "\\server\share" and the rest
// below its mount point with backslashes; a local path as it is.
std::u16string storedForm(const drvInfo& drive, const std::u16string& path) {
  if (!drive.uncPath[0]) return path;
  const std::u16string mount = utf16(drive.rootPath);
  std::u16string stored = std::u16string(drive.uncPath) +
                          (!mount.empty() && path.rfind(mount, 0) == 0 ? path.substr(mount.size()) : std::u16string());
  for (char16_t& c : stored)
    if (c == u'/') c = u'\\';
  while (stored.find(u"\\\\", 2) != std::u16string::npos) stored.erase(stored.find(u"\\\\", 2), 1);
  return stored;
}

uint8_t makeFolder(uint32_t, const actTarget&) {
  const uint32_t cat = selectedCatalog();
  if (cat == 0xFFFFFFFFu) return 1;
  strBlock chosen{};
  if (!uiUp().chooseFolder(&chosen, kNewLocationPrompt, strBlock{}) || !strLength(chosen)) {
    // No folder, no drive to read: the catalog stays as it is.
    memFreeDA(&chosen);
    return 1;
  }
  std::u16string folder(strView(chosen));
  if (folder.back() != u'/') folder += u'/';
  drvInfo drive{};
  const statusCode st = drveGetPathInfo(chosen, &drive);
  memFreeDA(&chosen);
  catSummary s{};
  if (st != stOk || dbCatSummary(cat, &s) != stOk) {
    dspBeep(dspSoundFailure);
    return 1;
  }
  s.fileSystem = drive.fileSystemCode;
  s.mediumKind = uint32_t(cnvMediaKind(int(drive.driveType), drive.totalBytes));
  s.capacity = drive.totalBytes;
  s.freeBytes = drive.freeBytes;
  s.flags |= kFolderCatalogFlag;
  dbSetCatSummary(s);
  dbCatMarkChanged(cat, catChangedHeader);

  const Token t{tokenKindCatalog, 0, cat, 0xFFFFFFFFu, 0};
  strBlock name = dbTokenText(t, fieldCatalogName, 0, -1);
  std::u16string path = folder + std::u16string(strView(name));
  memFreeDA(&name);
  const std::u16string stored = storedForm(drive, path);
  if (stored.rfind(u"\\\\", 0) == 0) {
    // On a share: the path as the share names it, and the share as the root.
    setText(cat, ceUncRoot, stored);
    std::u16string share(drive.uncPath);
    for (char16_t& c : share)
      if (c == u'/') c = u'\\';
    setText(cat, ceStartPath, share);
  } else {
    dbDeleteCatNameEntry(cat, ceUncRoot);
    setText(cat, ceStartPath, drive.rootPath[0] ? utf16(drive.rootPath) : u"/");
  }
  dbDeleteCatNameEntry(cat, cePreferredPath);
  saveAndTell(cat);
  return 1;
}

uint8_t newTestCatalog(uint32_t, const actTarget&) {
  dbNewCatalog(false, 0, nullptr, true);
  return 1;
}

// "20,000 test catalogs": a new catalog folder beside the selection's
// catalog (in the library's root for anything else), filled with catalogs
// named "Orvisto.testCatalog n" of random media kinds, each saved and
// announced, with the sync thread paused and the tree's sorting off meanwhile.
uint32_t g_testCatalogs = dbgTestCatalogCount;

uint8_t testCatalogs(uint32_t, const actTarget&) {
  const Token t = dbgSelectedToken(true);
  uint32_t parent = 0;
  if (t.kind == tokenKindCatFolder) parent = t.id1;
  else if ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && dbCatParentFolder(t.id2, &parent) != stOk)
    parent = 0;
  lsSyncThreadPause();
  const bool sorted = optGetBool(prfSortTreeView);
  if (sorted) {
    optSetBool(prfSortTreeView, 0);
    wmFillPane(uint32_t(-1), paneCatalogTree, true);
  }
  Token place = tokenCatFolder(parent);
  uint32_t folder = 0;
  if (dbNewCatFld(&place, &folder) == stOk) {
    std::mt19937 random(std::random_device{}());
    for (uint32_t n = 0; n < g_testCatalogs; ++n) {
      uint32_t cat = 0;
      if (dbNewCatalog(false, folder, &cat, false) != stOk || !cat) break;
      dbSetCatKind(cat, random() % 30);
      strBlock name = strFromUtf8("Orvisto.testCatalog " + std::to_string(n));
      uint32_t parentOfCat = folder;
      dbCatParentFolder(cat, &parentOfCat);
      const Token c{tokenKindCatalog, parentOfCat, cat, 0xFFFFFFFFu, 0};
      tokenSetText(c, 1, name);
      memFreeDA(&name);
      dbSaveCatalog(cat, nullptr);
      mainPostMessage(appEventObjectChanged, &c, 0);
    }
  }
  if (sorted) {
    optSetBool(prfSortTreeView, 1);
    wmFillPane(uint32_t(-1), paneCatalogTree, true);
  }
  lsSyncThreadResume();
  return 1;
}

// "Process Catalog Attributes": the selection's keywords and people gathered
// (without Shift every kind whatever its automatic option says).
uint8_t processAttributes(uint32_t, const actTarget&) {
  const uint32_t keys = uiUp().modifierKeys();
  const bool shift = keys & uiKeyShift, alt = keys & uiKeyAlt;
  std::vector<Token> selected;
  Token first{};
  amMainSelection(&selected, &first);
  if (selected.empty() && first.kind) selected.push_back(first);
  DA list = amTokenList(selected);
  uiUp().waitCursor(true);
  msgPCA(&list, !shift, !alt, shift);
  uiUp().waitCursor(false);
  memFreeDA(&list);
  return 1;
}

// "Check Catalog content": the selected catalog's count report (an item's
// catalog's; an album's counts for an album), logged and shown. Reached by
// its key ("C" held) the left Alt makes the count thorough and Shift
// repairs; from the menu either Shift makes it thorough and the right Shift
// repairs. The repairs: the catalog marked for a thorough update when the
// count suggests it (or the right Shift is held), its protection made to
// follow whether its file can be written, and a UUID that is not unique
// replaced unless the catalog is locked.
uint8_t checkContent(uint32_t, const actTarget&) {
  const Token t = dbgSelectedToken(true);
  if (t.kind == tokenKindAlbum) {
    uiUp().waitCursor(true);
    strBlock report = sfAlbumSummaryText(sfAlbumSummary(t));
    uiUp().waitCursor(false);
    dbgShowText(report, kContentReportLine);
    return 1;
  }
  if (t.kind != tokenKindCatalog && t.kind != tokenKindItem) {
    dspBeep(dspSoundFailure);
    return 1;
  }
  uint32_t held = 0;
  dbgKeysHeld(&held);
  const bool shift = held & (pf::keyLeftShift | pf::keyRightShift), rightShift = held & pf::keyRightShift;
  const bool byKey = keyTrackerIsDown(Qt::Key_C) || keyTrackerIsDown(Qt::Key_3);
  const bool thorough = byKey ? (held & pf::keyAlt) != 0 : shift;
  const bool repair = byKey ? shift : rightShift;
  const uint32_t cat = t.id2;
  uiUp().waitCursor(true);
  catStats s{};
  const statusCode st = dbCatInfo(cat, &s, thorough);
  strBlock report{};
  if (st == stOk) catCntReport(&report, s, 0);
  if (st == stOk && thorough && repair) {
    if (s.previewsSuggested || rightShift) {
      dbCatSetIncomplete(cat);
      strAppendView(&report, u"\nCatalog was marked for repair/thoroughUpdate.");
    }
    strBlock file = dbCatFilePath(cat);
    const bool writable = feCanWrite(file, true);
    memFreeDA(&file);
    const int32_t protection = dbCatProtection(cat);
    if (writable && protection == kReadOnly) dbSetCatProtection(cat, false);
    else if (!writable && protection == kWritable) dbSetCatProtection(cat, true);
    if (s.uuidNotUnique && !dbTokenIsLocked(t)) dbAssignCatUUID(cat, true);
  }
  uiUp().waitCursor(false);
  if (st == stOk) dbgShowText(report, kContentReportLine);
  else memFreeDA(&report);
  return 1;
}

// "Export Catalog": a catalog, or one of its folders (its top too).
uint8_t exportCatalog(uint32_t, const actTarget&) {
  const Token t = dbgSelectedToken(false);
  const bool folder = t.kind == tokenKindItem && (t.id3 == 0 || dbTokenIsFolder(t, kindIdFolder));
  if (t.kind != tokenKindCatalog && !folder) {
    dspBeep(dspSoundFailure);
    return 1;
  }
  if (g_export) g_export(t.id2, t.kind == tokenKindItem ? t.id3 : 0);
  else logMsg(logNormal, "the catalog export is not available", t.id2, 0, LOGSRC, __LINE__);
  return 1;
}

// 47411 the 32-bit form of a 64-bit catalog that fits it; 47412 the 64-bit
// form of any other. Only writable catalogs.
uint8_t saveInFormat(uint32_t command, const actTarget&) {
  const Token t = dbgSelectedToken(false);
  catSummary s{};
  if (t.kind != tokenKindCatalog || dbCatSummary(t.id2, &s) != stOk || dbCatProtection(t.id2) != kWritable) return 1;
  const bool to32 = command == dbgCmdSaveCatalog32;
  if (to32 ? (s.format != catFormat64 || s.fileSize >= kLargest32BitFile) : s.format == catFormat64) return 1;
  dbCatMarkChanged(t.id2, catChangedHeader | catChangedTexts);
  if (to32) dbsc(t.id2, nullptr);
  else dbsc64(t.id2, nullptr);
  mainPostMessage(appEventObjectChanged, &t, 0);
  return 1;
}

uint8_t removeNameEntry(uint32_t command, const actTarget&) {
  const Token t = dbgSelectedToken(false);
  if (t.kind == tokenKindCatalog) dbDeleteCatNameEntry(t.id2, command == dbgCmdRemovePerformanceStats ? ceVolumePath3 : cePreferredPath);
  return 1;
}

// The statistics graph into the private temp folder under a name of its
// own (a user's file on the desktop is never replaced), then opened.
uint8_t graphTest(uint32_t, const actTarget&) {
  gdiPicture* graph = gdiStatisticsGraph();
  if (!graph) {
    dspBeep(dspSoundFailure);
    return 1;
  }
  const std::string file = dbgPrivateFile("Orvisto-tempfile-statGraph", ".jpg");
  strBlock path = strFromFileName(file);
  if (gdiSavePictureFile(graph, path, picJpeg) == stOk) {
    logMsg(logDetail, ("saved catStatGraph as " + file).c_str(), 0, 0, "Holmvane", 568);
    drveShellOpenPath(path, false);
  }
  memFreeDA(&path);
  delete graph;
  return 1;
}

constexpr actCommand kCommands[] = {
    {dbgCmdStatisticsGraph, 0, "debug.statisticsGraph", graphTest},
    {dbgCmdMakeCatalogOptical, 0, "debug.makeCatalogOptical", makeOptical},
    {dbgCmdMakeCatalogFolder, 0, "debug.makeCatalogFolder", makeFolder},
    {dbgCmdTestCatalogs, 0, "debug.testCatalogs", testCatalogs},
    {dbgCmdNewTemporaryCatalog, 0, "debug.newTemporaryCatalog", newTestCatalog},
    {dbgCmdCheckCatalogContent, 0, "debug.checkCatalogContent", checkContent},
    {dbgCmdProcessAttributes, 0, "debug.processCatalogAttributes", processAttributes},
    {dbgCmdExportCatalog, 0, "debug.exportCatalog", exportCatalog},
    {dbgCmdSaveCatalog32, dbgCmdSaveCatalog64, "debug.saveCatalogInFormat", saveInFormat},
    {dbgCmdRemovePerformanceStats, dbgCmdRemovePreferredPath, "debug.removeCatalogNameEntry", removeNameEntry},
};

}  // namespace

bool dbgOpticalMediumFor(uint64_t usedSize, dbgOpticalMedium* out) {
  for (const dbgOpticalMedium& m : kMedia)
    if (usedSize < m.capacity) {
      *out = m;
      return true;
    }
  return false;
}

void dbgSetCatalogExport(dbgCatalogExport f) { g_export = f; }
void dbgSetTestCatalogCount(uint32_t n) { g_testCatalogs = n; }

const actCommand* dbgCatalogCommands(size_t* count) {
  *count = std::size(kCommands);
  return kCommands;
}
