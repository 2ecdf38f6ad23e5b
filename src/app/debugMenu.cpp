/*
 * Builds the debug menu on the main window's menu bar, keeps its marks and greyed items in step
 * with the options and the tools found, and carries out its commands. dbgMenuInsert puts the popup
 * where a placeholder item stands, and forwardCommands ties its items to mainOnCommand. The
 * handlers in kDebugCommands answer by command number, through dbgOnCommand or through the
 * registration in dbgRegisterCommands. Bar and menu sit in one shared debugState, and the helpers
 * that mark or grey items do nothing while it holds no menu. Toggles take their new value from the
 * item's mark, not from the option, so the marks must be set up before the menu is used.
 */
#include "app/debugMenu.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <utility>
#include <iterator>
#include <string>

#include "app/Holmvane.h"
#include "app/debugCatalogCommands.h"
#include "app/debugFileCommands.h"
#include "app/appManager.h"
#include "app/mainWindow.h"
#include "app/windowPresets.h"
#include "archives/sevenZipEngine.h"
#include "core/log.h"
#include "core/stringEngine.h"
#include "core/upcalls.h"
#include "database/dbCatChecks.h"
#include "database/dbCatValues.h"
#include "database/tokenEngine.h"
#include "frame/mainMenu/mainMenuState.h"
#include "generatorlink/scanMetadata.h"
#include "inspector/ispSave.h"
#include "inspector/ispShowing.h"
#include "platform/keyProbe.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsConfig.h"
#include "prefs/optionsRegistry.h"
#include "readers/media/miDocTexts.h"
#include "resources/menuTables.h"
#include "scan/driveEngine.h"
#include "scan/scanRun.h"
#include "system/debug.h"
#include "uiservices/keyTracker.h"
#include "uiservices/actions.h"
#include "uiservices/catalogChecks.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "system/utilityRegistry.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"
#include "uiservices/display.h"
#include "uiservices/menus.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/qtStrings.h"
#include "vocabularies/keywords.h"
#include "views/window/windowManager.h"

namespace {

// The check items and their boolean options, searched in this order.
struct checkItem {
  uint16_t command;
  uint16_t option;
};
// A toggled command needs a row here as well as a toggle row in kDebugCommands: the handler looks
// up the option in this table, and a number it does not find changes nothing. Each number stands
// here once; dbgToggleOption does not stop at its first match.
constexpr checkItem kCheckItems[] = {
    {47010, prfFndItemDblClkShowInCatalog}, {47011, prfFindDefaultToDetailsView},
    {47012, prfUseContentSpecificLvView},   {47013, prfHideSatellitesOnDeactivate},
    {47070, prfScnIgnoreMacBundles},        {47071, prfScnShowPerformanceStats},
    {47072, prfScnThoroughQkUpd},           {47405, rtScanDebug},
    {47073, prfScnStoreFailedIDs},          {47074, prfAskForPartialCatalogs},
    {47075, prfScnIdentifyBContent},        {47120, prfScnQupdCheckXMPsidecars},
    {47122, prfScnFileNotFoundIsScanError}, {47121, prfScnQupdIgnoreCreationDates},
    {47076, prfScnAucdReadCoverArtA},       {47077, prfScnReadZipWith7zip},
    {47078, prfScnReadRAWwithXFT},          {47079, prfUseVolumeIDs},
    {47080, prfUseOldFileDialogs},          {47081, prfLogAutoSync},
    {47082, prfLogKeepArchives},            {47083, prfLogRemoveOldArchives},
    {47453, prfPreferStoredSettings},       {47123, prfAllowEditIPTC},
    {47124, prfSaveIPTCinFiles},            {47125, prfAlwaysRenameLinkedFiles},
    {47126, prfEnableFileDelete},           {47084, prfUseDecimalBytes},
    {47085, prfUseSIbyteUnits},             {47086, prfSortTags},
    {47087, prfScnXFTdisarmLargeFileSupport}, {47088, prfDndExcludeLongPaths},
    {47089, prfSearchSmallCatsFirst},       {47220, prfDisarmDS},
    {47221, prfDisarmQT},                   {47222, prfScnIgnoreMOVmetadata},
    {47246, prfScnIgnoreXMPinMOV},          {47223, prfScnIgnoreEXIForientation},
    {47247, prfScnIgnoreEbookArchives},     {47224, prfPreferXMP},
    {47225, prfDisarmXMP},                  {47226, prfDisarmFLAC},
    {47227, prfDisarmRAW},                  {47228, prfDisarmXFT},
    {47229, prfDisarmIFW},                  {47235, prfScnPreferMP4coverArt},
    {47230, prfScnIgnoreVOB},               {47231, prfScnIgnoreMTS},
    {47232, prfScnIgnoreTS},                {47234, prfScnFFmpegFFFF},
    {47233, prfScnAskShellThumbs},          {47241, prfScnIgnoreCode},
    {47242, prfScnIgnoreXML},               {47243, prfScnIgnorePDFparser},
    {47244, prfScnIgnoreWord},              {47245, prfScnIgnoreRTF},
    {47118, prfWriteExtendedCatalogs},
};

// The choice groups: each item stands for one value of an integer option.
struct choice {
  uint16_t command;
  int32_t value;
};
// The items pointer refers to one of the constant arrays below, so a group owns nothing. alsoValue
// covers a setting that has no item of its own: a thumbnail threshold of 300 equals none of the
// listed values and checks 47023, the item for 320.
struct choiceGroup {
  uint16_t option;
  const choice* items;
  size_t count;
  int32_t alsoValue, alsoCommand;  // a further value that checks an item at set-up (-2: none)
};
constexpr choice kThumbnailThreshold[] = {{47020, 0},    {47021, 128},  {47022, 256},  {47023, 320}, {47024, 512},
                                          {47025, 1024}, {47026, 2048}, {47027, 4096}, {47028, 9999}};
constexpr choice kMoviePreviewPercent[] = {{47030, 0},  {47031, 1},  {47032, 2},  {47033, 11}, {47034, 22},
                                           {47035, 33}, {47036, 44}, {47037, 55}, {47038, 66}, {47039, 77},
                                           {47040, 88}, {47041, 99}, {47042, 100}};
constexpr choice kTextPreviewSize[] = {{47050, 0},       {47051, 256},     {47052, 1000},    {47053, 65000},
                                       {47054, 256000},  {47055, 512000},  {47056, 1024000}, {47057, 2048000},
                                       {47058, 10240000}, {47059, -1}};
// Here and in kTextPreviewSize -1 is a real item value, so the "none" mark in kGroups has to be a
// different number; -2 belongs to no item.
constexpr choice kMaxFileSize[] = {{47060, 0}, {47061, 70000000}, {47062, 2000000000}, {47063, -1}};
constexpr choiceGroup kGroups[] = {
    {prfThumbnailsHqThreshold, kThumbnailThreshold, std::size(kThumbnailThreshold), 300, 47023},
    {prfScnMoviePrvPrcnt, kMoviePreviewPercent, std::size(kMoviePreviewPercent), -2, 0},
    {prfScnTextPrvSize, kTextPreviewSize, std::size(kTextPreviewSize), 1024, 47052},
    {prfScnMaxFileSize, kMaxFileSize, std::size(kMaxFileSize), -2, 0},
};

// The guarded pointers turn null by themselves when Qt destroys the bar or the menu, so testing
// them is enough to know whether the object still exists.
struct debugState {
  QPointer<QMenuBar> bar;
  QPointer<QMenu> menu;
  dbgKeyProbe probe = nullptr;
};
debugState& state() {
  static debugState s;
  return s;
}

// The keys held now, as the key tracker saw them go down (it tells the
// right Shift from the left one); a probe set by a test answers instead.
bool keysHeld(uint32_t* held) {
  *held = 0;
  // The probe's own return value is passed on, while the tracker path below returns true even when
  // no key is held.
  if (state().probe) return state().probe(held);
  const uint32_t m = keyTrackerModifiers();
  if (m & keyHeldLeftShift) *held |= pf::keyLeftShift;
  if (m & keyHeldRightShift) *held |= pf::keyRightShift;
  // Only Shift keeps its sides apart, since dbgShowMenuByKey asks for the right one; either
  // Control gives keyCtrl and either Alt gives keyAlt.
  if (m & (keyHeldLeftControl | keyHeldRightControl)) *held |= pf::keyCtrl;
  if (m & (keyHeldLeftAlt | keyHeldRightAlt)) *held |= pf::keyAlt;
  const std::pair<int, uint32_t> keys[] = {{Qt::Key_Escape, pf::keyEscape}, {Qt::Key_1, pf::keyDigit1},
                                           {Qt::Key_F7, pf::keyF7},          {Qt::Key_F8, pf::keyF8},
                                           {Qt::Key_Space, pf::keySpace}};
  for (const auto& [key, bit] : keys)
    if (keyTrackerIsDown(key)) *held |= bit;
  return true;
}

// Asks the UI services, not keysHeld, so a probe set through dbgSetKeyProbe has no influence on
// the commands that use Shift as a switch.
bool shiftHeld() { return (uiUp().modifierKeys() & uiKeyShift) != 0; }

QAction* itemOf(uint32_t command) { return state().menu ? uiMenuFind(state().menu, command) : nullptr; }
// False for a missing menu or item as well as for an unchecked one, so a handler that flips the
// mark then treats the setting as off.
bool marked(uint32_t command) {
  const QAction* a = itemOf(command);
  return a && a->isChecked();
}
void check(uint32_t command, bool on) {
  if (state().menu) uiMenuCheck(state().menu, command, on);
}
void grey(uint32_t command, bool greyed) {
  if (state().menu) uiMenuGrey(state().menu, command, greyed);
}

// Sets *item only on a match, so callers start it at null. Both results point into the constant
// tables and stay valid for the whole run.
const choiceGroup* groupOf(uint32_t command, const choice** item) {
  for (const choiceGroup& g : kGroups)
    for (size_t i = 0; i < g.count; ++i)
      if (g.items[i].command == command) {
        *item = &g.items[i];
        return &g;
      }
  return nullptr;
}

void setUpGroups() {
  for (const choiceGroup& g : kGroups) {
    // The cast brings back negative choices: chooseInGroup stores -1 as 0xFFFFFFFF, which must
    // read as -1 again to equal the item's value.
    const int32_t value = int32_t(optGetInt(g.option));
    // Items are unchecked here as well as checked, so a repeated set-up leaves no old mark. A
    // value that matches neither an item nor alsoValue leaves the group without a mark.
    for (size_t i = 0; i < g.count; ++i) check(g.items[i].command, g.items[i].value == value);
    // Has to follow the loop, which would clear this mark again. For a text preview size of 1024
    // the loop checks nothing and this line checks 47052, the item for 1000.
    if (value == g.alsoValue) check(uint32_t(g.alsoCommand), true);
  }
}

// The chosen item is the one checked, also when it was checked before: the
// group always shows the value its option holds.
void chooseInGroup(const choiceGroup& g, const choice& c) {
  // Clearing the whole group also removes a mark that came from alsoValue. With a threshold of
  // 300, item 47023 is checked; choosing 47024 clears it, stores 512 and checks 47024.
  for (size_t i = 0; i < g.count; ++i) check(g.items[i].command, false);
  optSetInt(g.option, uint32_t(c.value));
  check(c.command, true);
}

// The catalog-folder root in the item list and in the inspector.
void showLibraryRoot() {
  const Token root = tokenSpecial(tokenSpecialLibrary);
  amShowToken(root, true, false);
  ispShowItem(root, ispShowAlways);
}

}  // namespace

bool dbgKeysHeld(uint32_t* held) { return keysHeld(held); }

// The first selected token of the active view, normalised.
Token dbgSelectedToken(bool normalise) {
  Token t = wmPaneFirstSelected(0, wmActiveView());
  if (!normalise) return t;
  // When normalising yields a token of kind 0, the token is returned as it was selected, so the
  // selection is not lost.
  const Token n = tokenNormalize(t, false);
  return n.kind ? n : t;
}

// The file behind an item token; empty when it cannot be reached.
strBlock dbgItemFile(Token t) {
  // Tokens of other kinds, a catalog for example, get the empty block without a lookup on the
  // drives.
  if (t.kind != tokenKindItem) return strBlock{};
  statusCode st = stOk;
  return drveGtlfp(&t, true, false, 0, &st, nullptr, false, false);
}

// A tool's text in a message box and in the log (a long one's tail once more).
void dbgShowText(strBlock text, int line) {
  // Takes over the text: both ways out free it, so the caller must not use or free the block
  // afterwards. The view points into that block, which is why the freeing comes last.
  const std::u16string_view v = strView(text);
  if (v.empty()) {
    memFreeDA(&text);
    uiUp().beep(0);
    return;
  }
  const std::string utf8 = strViewToUtf8(v);
  logMsg(logDetail, utf8.c_str(), 0, 0, "Holmvane", line);
  // Sizes count UTF-16 units. A text of 3000 units is logged whole and then again from unit 1976
  // on, with the line number raised by 2 to tell the two entries apart; one of exactly 2048 units
  // is logged once.
  if (v.size() > 2048) {
    const std::string tail = strViewToUtf8(v.substr(v.size() - 1024));
    logMsg(logDetail, tail.c_str(), 0, 0, "Holmvane", line + 2);
  }
  dspMsgBox(text, -1, -1, strBlock{});
  memFreeDA(&text);
}

namespace {

// Catalog checks on the catalog of the selected catalog or item (a found
// item stands for its item).
uint32_t selectedCatalog() {
  const Token t = dbgSelectedToken(true);
  // 0xFFFFFFFF means that no catalog is selected, and callers must test for it before they use the
  // number. For both accepted kinds the catalog is taken from id2.
  return t.kind == tokenKindCatalog || t.kind == tokenKindItem ? t.id2 : 0xFFFFFFFFu;
}

void matchCatalogVolume() {
  const uint32_t cat = selectedCatalog();
  if (cat == 0xFFFFFFFFu) {
    uiUp().beep(0);
    return;
  }
  // The wait cursor covers only the check itself and is switched off before the message box asks
  // for the user's attention.
  uiUp().waitCursor(true);
  strBlock text{};
  drvIVfCO(cat, nullptr, &text, nullptr, shiftHeld());
  uiUp().waitCursor(false);
  dspMsgBox(text, -1, -1, strBlock{});
  memFreeDA(&text);
}

// Every item of the menu and its popups runs its command.
void forwardCommands(QMenu* menu) {
  // An item that opens a popup is not connected itself, only the items inside it. Items without a
  // command number, or with one above 16 bits, are left out because mainOnCommand takes a
  // uint16_t. Connecting adds up: a second pass over the same menu would run each command twice
  // per click, so dbgMenuInsert calls this once for a menu it has built.
  for (QAction* a : menu->actions()) {
    if (a->menu()) {
      forwardCommands(a->menu());
    } else if (const uint32_t c = uiActionCommand(a); c && c <= 0xFFFF) {
      // Qt has flipped a checkable item's mark already: the command reads the
      // mark it had and sets the new one itself.
      QObject::connect(a, &QAction::triggered, a, [a, c] {
        // setChecked emits toggled but not triggered, so undoing the flip does not start the
        // command a second time.
        if (a->isCheckable()) a->setChecked(!a->isChecked());
        mainOnCommand(uint16_t(c));
      });
    }
  }
}

}  // namespace

QMenu* dbgMenu() { return state().menu; }

void dbgSetKeyProbe(dbgKeyProbe probe) { state().probe = probe; }

// Returns 0 in each case, also when the bar is null or the popup could not be built; failures show
// up only in the log.
int dbgMenuInsert(QMenuBar* bar) {
  debugState& s = state();
  if (!bar) logErr(stFail, "Holmvane", 501);
  // The test of s.menu keeps a repeated call from adding a second menu. Once the menu has been
  // destroyed the guarded pointer is null and a new one can be built.
  if (bar && optGetBool(prfShowDebugMenu) && !s.menu) {
    QMenu* menu = uiBuildPopup(menuDebug, bar, true);
    if (!menu) logErr(stFail, "Holmvane", 505);
    QAction* placeholder = nullptr;
    for (QAction* a : bar->actions())
      if (uiActionCommand(a) == dbgPlaceholder) placeholder = a;
    // Without a placeholder there is no position for the menu, so the popup is deleted and nothing
    // is recorded in the state.
    if (menu && !placeholder) {
      logErr(stFail, "Holmvane", 507);
      delete menu;
      menu = nullptr;
    }
    if (menu) {
      menu->setObjectName(QStringLiteral("menuDebug"));
      // insertMenu puts the menu in front of the placeholder, which therefore has to stay on the
      // bar until this is done.
      bar->insertMenu(placeholder, menu);
      // Its items run through the main command switch, as the accelerators do.
      forwardCommands(menu);
      s.bar = bar;
      // Must be set before dbgMenuSetup runs, because that function returns at once while the
      // state holds no menu.
      s.menu = menu;
      dbgMenuSetup();
      logMsg(logNormal, "init: added debug menu!", 0, 0, LOGSRC, __LINE__);
    }
  }
  // The placeholder goes even when the option is off or building failed, so it does not remain as
  // a dead entry. actions() returns a list of its own, which makes removing from the bar inside
  // the loop possible.
  if (bar)
    for (QAction* a : bar->actions())
      if (uiActionCommand(a) == dbgPlaceholder) bar->removeAction(a);
  return 0;
}

int dbgMenuSetup() {
  if (!state().menu) return 0;
  // Every check item shows its option (47231 too; 47224 as well, so that the
  // mark never differs from what the option says).
  for (const checkItem& c : kCheckItems)
    if (c.command != 47405) check(c.command, optGetBool(c.option) == 1);
  setUpGroups();
  grey(47087, true);
  grey(47411, false);
  grey(47412, optGetBool(prfWriteExtendedCatalogs) != 1);
  // The frameworks: state only.
  check(47200, false);
  check(47201, false);
  grey(47200, true);
  grey(47201, true);
  // For a tool that is not found, the items that depend on it are greyed; set-up does not enable
  // them again later.
  const bool exiftool = xftAvailable();
  check(47202, exiftool);
  if (!exiftool) {
    grey(47421, true);
    grey(47420, true);
  }
  check(47203, optGetBool(rtXpdfFound) == 1);
  const bool generator = smdLocateGenerator() == 1;
  // Provisional: the call to dbgMenuGeneratorState at the end may take this mark away again when
  // the generator was found but could not be started.
  check(47210, generator);
  if (!generator)
    for (uint32_t c : {47437u, 47450u, 47451u, 47452u}) grey(c, true);
  const bool ffmpeg = ffeAvailable(true, false, false);
  check(47204, ffmpeg);
  if (!ffmpeg) grey(47431, true);
  const bool sevenZip = szeAvailable();
  check(47205, sevenZip);
  if (!sevenZip) grey(47433, true);
  // The keyword list.
  const uint32_t keywords = kwCount();
  // The text is fetched afresh each time, so the @ is there to be replaced even after an earlier
  // set-up. The count is written in the user's locale, for example 1,234 in US English. With no
  // keywords the text is left alone and the item only greyed.
  if (keywords) {
    QString text = qtResource(8936);
    text.replace(QLatin1Char('@'), QLocale().toString(qulonglong(keywords)));
    uiMenuSetText(state().menu, 47290, text);
  }
  grey(47290, keywords == 0);
  // Starts at 0 and is accepted only after a successful read, so a missing registry value counts
  // as off.
  uint8_t multi = 0;
  uint32_t size = sizeof multi;
  check(47450, uRegRead(regIdLogMultiInstances, strBlock{}, 0, &multi, &size) == stOk && multi == 1);
  // The database lists' own menu is not offered here.
  grey(47280, true);
  dbgMenuGeneratorState();
  return 0;
}

// Can run on its own after set-up to refresh the generator's items. Found but not started leaves
// 47210 enabled without its mark, while 47442 and 47437 are greyed.
int dbgMenuGeneratorState() {
  if (!state().menu) return 0;
  const bool found = smdLocateGenerator() == 1;
  const bool unusable = optGetBool(rtGenNotStarted) == 1;
  grey(47210, !found);
  check(47210, found && !unusable);
  grey(47442, !found || unusable);
  grey(47437, !found || unusable);
  const std::pair<uint32_t, uint32_t> abilities[] = {
      {47212, rtGenReportsRaw}, {47211, rtGenReportsMovies}, {47213, rtGenReportsFFmpeg}};
  for (const auto& [command, option] : abilities) {
    // An ability of 0 gives an enabled, unchecked item and 1 an enabled, checked one; 255 gives a
    // greyed item without a mark.
    const uint8_t v = optGetBool(option);  // 255 until the generator answered
    grey(command, v != 0 && v != 1);
    check(command, v == 1);
  }
  grey(47411, false);
  grey(47412, optGetBool(prfWriteExtendedCatalogs) != 1);
  return 0;
}

void dbgToggleOption(uint32_t command, uint8_t value) {
  for (const checkItem& c : kCheckItems)
    if (c.command == command) {
      // Option and mark change together, because the next toggle reads the mark to decide on the
      // new value.
      optSetBool(c.option, value);
      check(command, value == 1);
    }
}

void dbgShowMenuByKey() {
  uint32_t held = 0;
  keysHeld(&held);
  // Does nothing without the right Shift key, or when the option already says that the menu is
  // shown.
  if (!(held & pf::keyRightShift) || optGetBool(prfShowDebugMenu)) return;
  QMenuBar* bar = state().bar ? state().bar.data() : nullptr;
  if (!bar)
    if (QMainWindow* w = mainWindowObject()) bar = w->menuBar();
  if (!bar) return;
  const QList<QAction*> items = bar->actions();
  QAction* placeholder = new QAction(QStringLiteral("Dbg"), bar);
  placeholder->setData(QVariant::fromValue<uint>(dbgPlaceholder));
  // The menu becomes the fifth entry: with six entries the placeholder goes before items[4]. With
  // four or fewer the null position appends it at the end.
  bar->insertAction(items.size() > 4 ? items[4] : nullptr, placeholder);
  // Must come before dbgMenuInsert, which builds the menu only when this option is on.
  optSetBool(prfShowDebugMenu, 1);
  dbgMenuInsert(bar);
  showLibraryRoot();
}

namespace {

// The debug menu's own commands; each reads the mark its item had.
uint8_t toggle(uint32_t command, const actTarget&) {
  // A worked click: the option is 0 and the item unchecked, Qt checks it, forwardCommands unchecks
  // it again, and marked() returns false. The option becomes 1 and the item is checked for good.
  dbgToggleOption(command, marked(command) ? 0 : 1);
  // Units, tag order and the editing switches change what the inspector shows.
  if ((command >= 47084 && command <= 47086) || (command >= 47123 && command <= 47126)) ispRefresh(false);
  return 1;
}

uint8_t choose(uint32_t command, const actTarget&) {
  const choice* item = nullptr;
  if (const choiceGroup* g = groupOf(command, &item)) chooseInGroup(*g, *item);
  return 1;
}

// A preset that amWindowPreset turns down gives 0, which makes dbgOnCommand report the command as
// not handled.
uint8_t windowPreset(uint32_t command, const actTarget&) { return amWindowPreset(command) ? 1 : 0; }

// Decides whether the menu comes back at the next start: on is written to the registry unless
// rtNoSave is set, off deletes the stored value. The menu now on the bar stays; hideMenu is what
// removes it.
uint8_t keepMenu(uint32_t command, const actTarget&) {
  const uint8_t keep = marked(command) ? 0 : 1;
  optSetBool(prfShowDebugMenu, keep);
  if (keep && !optGetBool(rtNoSave)) optRegWrite(prfShowDebugMenu, &keep, 1);
  if (!keep) optRegDelete(prfShowDebugMenu);
  check(command, keep == 1);
  return 1;
}

uint8_t hideMenu(uint32_t, const actTarget&) {
  // With the option at 0, dbgShowMenuByKey can bring the menu back; it returns early while the
  // option is on.
  optSetBool(prfShowDebugMenu, 0);
  if (state().bar && state().menu) state().bar->removeAction(state().menu->menuAction());
  // Deleting the menu clears the guarded pointer in the state, which lets dbgMenuInsert build a
  // new one. The bar pointer is kept for that.
  delete state().menu.data();
  showLibraryRoot();
  return 1;
}

uint8_t logInstances(uint32_t command, const actTarget&) {
  const bool was = marked(command);
  // Off is stored as a missing value, not as 0, which fits the way dbgMenuSetup reads it: only a
  // stored 1 checks the item.
  if (was) {
    uRegDelete(regIdLogMultiInstances, strBlock{});
  } else {
    const uint8_t on = 1;
    uRegWrite(regIdLogMultiInstances, strBlock{}, 0, &on, 1);
  }
  check(command, !was);
  return 1;
}

uint8_t keywords(uint32_t, const actTarget&) {
  dspShowKeywords(true);
  return 1;
}

// "Load Keywords from Catalogs": asked, then every catalog's keywords
// gathered into the global list behind a progress window.
uint8_t gatherKeywords(uint32_t, const actTarget&) {
  kwGatherAsk();
  return 1;
}

uint8_t newUuid(uint32_t, const actTarget&) {
  const uint32_t cat = selectedCatalog();
  if (cat != 0xFFFFFFFFu) dbAssignCatUUID(cat, shiftHeld());
  return 1;
}

uint8_t checkBlobs(uint32_t, const actTarget&) {
  const uint32_t cat = selectedCatalog();
  if (cat == 0xFFFFFFFFu) {
    uiUp().beep(0);
    return 1;
  }
  chkBlobsCommand(cat, shiftHeld());
  return 1;
}

uint8_t trailingNuls(uint32_t, const actTarget&) {
  std::vector<Token> list;
  Token current{};
  wmCurrentToken(&list, &current, false, nullptr, nullptr);
  // With several entries selected the list is used as it is. Otherwise the current token replaces
  // it, normalised where that gives a kind, so the list has a first element for the test below.
  if (list.size() <= 1) {
    const Token t = tokenNormalize(current, false);
    list.assign(1, t.kind ? t : current);
  }
  if (list.front().kind) chkNulCommand(list);
  return 1;
}

// Wraps a function without parameters as a command handler that reports success. The function is a
// template argument, so each use yields an ordinary function pointer that fits the constant table.
template <void (*f)()>
uint8_t plain(uint32_t, const actTarget&) {
  f();
  return 1;
}
void newGeneratorInstance() { smdInstanceForThread(); }
void packConfig() { optArchiveConfig(1); }

// A row covers first to last inclusive, or just first when last is 0. A toggle or choose range
// must have an entry in the option tables for each number, since those handlers return 1 even when
// they find none.
constexpr actCommand kDebugCommands[] = {
    {47001, 47008, "debug.windowSize", windowPreset},
    {47009, 0, "debug.keepMenu", keepMenu},
    {47010, 47013, "debug.hiddenSetting", toggle},
    {47020, 47028, "debug.thumbnailsHqThreshold", choose},
    {47030, 47042, "debug.moviePreviewPercent", choose},
    {47050, 47059, "debug.textPreviewSize", choose},
    {47060, 47063, "debug.maxFileSize", choose},
    {47070, 47089, "debug.hiddenSetting", toggle},
    {47118, 0, "debug.extendedCatalogs", toggle},
    {47120, 47126, "debug.hiddenSetting", toggle},
    {47220, 47235, "debug.framework", toggle},
    {47241, 47247, "debug.ignore", toggle},
    {47291, 0, "debug.keywords", keywords},
    {47292, 0, "debug.gatherKeywords", gatherKeywords},
    {47402, 0, "debug.newCatalogUuid", newUuid},
    {47405, 0, "debug.blobRelief", toggle},
    {47407, 0, "debug.checkCatalogBlobs", checkBlobs},
    {47408, 0, "debug.matchCatalogVolume", plain<matchCatalogVolume>},
    {47444, 0, "debug.trailingNuls", trailingNuls},
    {47450, 0, "debug.logGeneratorInstances", logInstances},
    {47451, 0, "debug.startGeneratorInstance", plain<newGeneratorInstance>},
    {47452, 0, "debug.showGeneratorLog", plain<dbgShowGeneratorLog>},
    {47453, 0, "debug.preferStoredSettings", toggle},
    {47490, 0, "debug.packConfig", plain<packConfig>},
    {47499, 0, "debug.hideMenu", hideMenu},
    {43000, 0, "debug.showMenu", plain<dbgShowMenuByKey>},
};

}  // namespace

void dbgRegisterCommands() {
  // The table has static storage, so its rows outlive this call.
  actRegister(actContext::mainWindow, kDebugCommands, std::size(kDebugCommands));
  size_t n = 0;
  const actCommand* files = dbgFileCommands(&n);
  actRegister(actContext::mainWindow, files, n);
  const actCommand* catalogs = dbgCatalogCommands(&n);
  actRegister(actContext::mainWindow, catalogs, n);
}

// Tells the caller whether the command was carried out. 43000 lies outside the accepted range, so
// dbgShowMenuByKey is reached through the registered table and not from here.
bool dbgOnCommand(uint32_t command) {
  if (command < 47000 || command > 47500) return false;
  // The debug menu's own and its file commands; the others (the file
  // repairs and the geotag tools) are the main window's.
  size_t files = 0, catalogs = 0;
  const actCommand* fileRows = dbgFileCommands(&files);
  const actCommand* catalogRows = dbgCatalogCommands(&catalogs);
  // The first row that covers the number decides, and its result is final: after a handler returns
  // 0 no later row is tried. For 47075 the row 47070 to 47089 matches and runs toggle; for 47009,
  // whose last is 0, only that number itself matches.
  for (const auto& [rows, count] : {std::pair{kDebugCommands, std::size(kDebugCommands)}, std::pair{fileRows, files},
                                    std::pair{catalogRows, catalogs}})
    for (size_t i = 0; i < count; ++i)
      if (command >= rows[i].first && command <= (rows[i].last ? rows[i].last : rows[i].first))
        return rows[i].handler(command, actTarget{}) == 1;
  return false;
}
