// What the program's start, main window and shutdown need of the parts of
// the shell and of the windows that come later (the find windows, the
// collections, the vocabularies, the inspector, the auto-update window, the
// command line's tasks, the exports): one table with a harmless default for
// each, registered by those parts at start-up (core/serviceTable.h).
#pragma once
#include <cstdint>
#include <tuple>

class QWidget;

// The satellites, in the order they are shown and hidden.
enum : uint32_t {
  satInspector = 0,  // prfInspectorIsOpen on, prfInspectorIsDocked off
  satFind,           // prfFindIsOpen on, prfFindIsDocked off
  satRorOdoved,      // prfRorOdovedIsOpen; kept on top: prfRorOdovedKeepOnTop
  satKeywords,       // prfKeywordsIsOpen; prfKeywordsKeepOnTop
  satPeople,         // prfPeopleIsOpen; prfPeopleKeepOnTop
  satPresets,        // prfPresetsIsOpen; prfPresetsKeepOnTop
  satAutoUpdate,     // prfAutoUpdateIsOpen
  satCount,
};

struct mainHooks {
  // ---- start-up
  // The first-run greeting (amFirstContact). Default: nothing.
  void (*firstContact)();
  // The start-up report of the keys held at start. Default: nothing.
  void (*startupReport)();
  // The global lists of the windows still to come, each loaded at the start
  // with its status logged: the people (pplLoad), the metadata presets
  // (xppInitPresets), the annotations (ansInit). Default: 0, nothing loaded.
  int16_t (*loadPeople)();
  int16_t (*loadPresets)();
  int16_t (*loadAnnotations)();

  // ---- the reload of the catalog folder, once the catalogs are back
  void (*refreshPresets)();     // xppRefreshPresets with the reload switch
  void (*refillAnnotations)();  // ansFillDisplay with the reload switch
  void (*refillKeywords)();     // kwFillDisplay with the reload switch
  void (*refillPeople)();       // pplFillDisplay with the reload switch
  // The navigation history started again (wmHistoryReset, the default).
  void (*historyReset)();

  // ---- the main window
  // The tool window that floats beside the main window (satellite number
  // below), or null when it does not exist. Default: none.
  QWidget* (*toolWindow)(uint32_t satellite);
  // The preferences at a page (optPreferencesDialog). Default: nothing.
  void (*preferencesPage)(uint32_t page);
  // Whether a find runs in the docked find pane (the window then keeps its
  // size). Default: false.
  bool (*dockedFindRuns)();

  // ---- closing
  // Whether a task of the command line ("/x", "/x:", "/efi:", "/rpx") is set. Default: false.
  bool (*commandLineTasks)();
  // The number of running exports, and its reset to 0. Default: 0, nothing.
  uint32_t (*exportCount)();
  void (*resetExportCount)();

  // ---- the shutdown, in its order
  void (*stopFind)();              // 2: findWndStopFind of the find pane
  void (*stopDuplicateSearch)();   // 3: the duplicate search's cancel event
  void (*stopExports)();           // after 1: the exports and the other finds are told to end
  bool (*workersRunning)();        // before 19: a find, an export or the duplicate search still runs
  void (*saveAlbums)();            // 6: sfSaveChangedAlbums, sfFree
  void (*clearDuplicates)();       // 7: fdClearResults
  void (*saveVocabularies)();      // 15: kwSave, pplSave, xppFree, ansSaveAndFree
  void (*releaseFrame)();          // 16: dspFilterRelease, barcodeRelease
  void (*closeAupdWindow)();       // 18: dspAupdLayout with the close flag
  void (*freeInspector)();         // 19: ispFree
  void (*clearAupdList)();         // 20: aupdClear with 1

  static constexpr auto members() {
    return std::tuple{&mainHooks::firstContact,     &mainHooks::startupReport,
                      &mainHooks::loadPeople,       &mainHooks::loadPresets,     &mainHooks::loadAnnotations,
                      &mainHooks::refreshPresets,   &mainHooks::refillAnnotations, &mainHooks::refillKeywords,
                      &mainHooks::refillPeople,     &mainHooks::historyReset,
                      &mainHooks::toolWindow,
                      &mainHooks::preferencesPage,
                      &mainHooks::dockedFindRuns,
                      &mainHooks::commandLineTasks, &mainHooks::exportCount,     &mainHooks::resetExportCount,
                      &mainHooks::stopFind,         &mainHooks::stopDuplicateSearch, &mainHooks::stopExports,
                      &mainHooks::workersRunning,   &mainHooks::saveAlbums,      &mainHooks::clearDuplicates,
                      &mainHooks::saveVocabularies,
                      &mainHooks::releaseFrame,     &mainHooks::closeAupdWindow,
                      &mainHooks::freeInspector,    &mainHooks::clearAupdList};
  }
};
const mainHooks& mainUp();
void setMainHooks(const mainHooks* t);
// Registers only the table's non-null members, keeping the others' registrations.
void mergeMainHooks(const mainHooks& t);
