// The Preferences sheet: a modal dialog over the main window whose pages
// edit one working copy of the options (prefs/optionsEditing.h). Nothing
// reaches the live options until OK, which applies every page that was shown
// at least once, in page order; a page may refuse, and the sheet then stays
// open on it. Cancel throws the copy away. A few page actions take effect at
// once and stay after Cancel (the Database page's temp folder and release).
//
// Pages are numbered 1 to 9 (General, Database, Catalogs, Labels, Extras,
// Appearance, Audio-CD, Helpers, Logging); each registers its maker, and the
// sheet shows the registered pages in that order as tabs, each made the first
// time it is shown. A start page that has not registered opens page 1.
//
// UI thread only.
#pragma once
#include <QDialog>

#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "prefs/options.h"

class QComboBox;
class QTabWidget;
class preferencesPage;

// What the pages need of the layers above the UI services: registered by the
// program's start, each with a neutral default.
struct preferencesHooks {
  // Makes the folder the catalog folder and loads its catalogs (non-zero: refused).
  // Default: the database's own folder switch.
  int32_t (*reloadCatalogFolder)(const strBlock& folder);
  // The number of finds running. Default: 0.
  uint32_t (*runningFinds)();
  // App event 32793 to the inspector's pane alone. Default: nothing.
  void (*settingsToInspector)();
  // The main menu's states after a change. Default: nothing.
  void (*updateMainMenu)();
  // Fills the combo box from the recent list (entries of the type, at most
  // maxCount), selecting the index. Default: nothing.
  void (*fillRecentCombo)(QComboBox* box, FDA* list, uint32_t type, int32_t select, uint32_t maxCount);
  // The folder chooser. Default: dspChooseFolder.
  strBlock (*chooseFolder)(strBlock title, strBlock start);
  // Milliseconds of a monotonic clock. Default: the system's.
  uint64_t (*nowMs)();
  // Total and free bytes of the volume of the path (0: measured). Default:
  // drveGetFreeSpace.
  statusCode (*freeSpace)(const strBlock& path, uint64_t* total, uint64_t* free);
  // Enables or greys a command of the main menu. Default: nothing.
  void (*enableMainMenuCommand)(uint32_t command, bool enabled);
  // Opens the path in the file manager (reveal: shown selected in its
  // folder) or in its program. Default: drveShellOpenPath.
  statusCode (*openPath)(const strBlock& path, bool reveal);
  // Opens a web or mail address with the desktop's opener. Default:
  // dspShellOpen.
  statusCode (*openAddress)(const strBlock& address);
  // The frameworks information: the program's version and process, which
  // outside tools are usable (a new string). Default: the version line.
  strBlock (*frameworksInfo)();
  // Whether an installed 7-Zip can be used. Default: szeAvailable.
  bool (*sevenZipAvailable)();
  // The live column layouts changed: the list pane is filled again with
  // what it shows, the find windows take the found items' layout. Default:
  // nothing.
  void (*columnsChanged)();

  static constexpr auto members() {
    return std::tuple{&preferencesHooks::reloadCatalogFolder, &preferencesHooks::runningFinds,
                      &preferencesHooks::settingsToInspector, &preferencesHooks::updateMainMenu,
                      &preferencesHooks::fillRecentCombo,     &preferencesHooks::chooseFolder,
                      &preferencesHooks::nowMs,               &preferencesHooks::freeSpace,
                      &preferencesHooks::enableMainMenuCommand, &preferencesHooks::openPath,
                      &preferencesHooks::openAddress,           &preferencesHooks::frameworksInfo,
                      &preferencesHooks::sevenZipAvailable,     &preferencesHooks::columnsChanged};
  }
};
const preferencesHooks& prefsDialogUp();
void setPreferencesHooks(const preferencesHooks* t);
void mergePreferencesHooks(const preferencesHooks& t);

// The pages' numbers.
enum : uint32_t {
  prefsPageGeneral = 1,
  prefsPageDatabase = 2,
  prefsPageCatalogs = 3,
  prefsPageLabels = 4,
  prefsPageExtras = 5,
  prefsPageAppearance = 6,
  prefsPageAudioCd = 7,
  prefsPageHelpers = 8,
  prefsPageLogging = 9,
  prefsPageCount = 9,
};
using preferencesPageMaker = preferencesPage* (*)(optionsRecord* copy, QWidget* parent);
// Registers the maker of a page (1 to 9); a later registration replaces it,
// null takes it away. General and Database are registered from the start.
void optRegisterPreferencesPage(uint32_t page, preferencesPageMaker make);

// The sheet ("Preferences"): its tabs are the registered pages, each made
// when first shown.
class preferencesSheet : public QDialog {
  Q_OBJECT
 public:
  preferencesSheet(optionsRecord* copy, uint32_t startPage, QWidget* owner);
  // The page of the number when it has been made, else null.
  preferencesPage* page(uint32_t number) const;
  void accept() override;
  void reject() override;

 private:
  void showTab(int index);
  preferencesPage* made(int index);

  optionsRecord* copy_;
  QTabWidget* tabs_;
  int shown_ = -1;
  bool settingTab_ = false;
};

// Opens the sheet modally on the page (1 to 9) over the main window and
// releases the working copy once it has closed; the dialog's result, or 0
// when the copy could not be made.
int optPreferencesDialog(uint32_t startPage);
