// The set-up the item list's benchmarks share: a home of their own with the
// program's registrations, the catalog lists and a catalog folder; the main
// window with the window manager's item list on the benchmark's thread; and
// the end of both before the application ends.
#pragma once
#include <QMainWindow>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchFolder.h"
#include "benchProgramHome.h"
#include "catalogfiles/catalogFile.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbUnload.h"
#include "dbCatalogs.h"
#include "generator/fnkOptions.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "startup/programStart.h"
#include "system/fileTypeEngine.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"

// The main window with the item list shown, the benchmark's thread the
// user-interface thread from here on: the list's view id, 0 when it did not come.
inline uint32_t benchItemList(std::unique_ptr<QMainWindow>& main) {
  static shellUpcalls ui{};
  ui.postMessage = shellUp().postMessage;
  ui.onUiThread = [] { return true; };
  setShellUpcalls(&ui);
  main = std::make_unique<QMainWindow>();
  auto* host = new QWidget;
  main->setCentralWidget(host);
  main->resize(1000, 700);
  wmInit(main.get());
  wmSetSlotHost(host);
  if (wmCreatePane(paneItemList, 0, nullptr, nullptr) != stOk) return 0;
  main->show();
  wmLayout();
  return uint32_t(wmPaneViewId(paneItemList));
}

// The windows and lists end, then the catalogs and the settings.
inline void benchItemListEnd(std::unique_ptr<QMainWindow>& main) {
  for (const wmWinInfo& r : wmAllWindows()) wmCloseWindow(r.windowNumber, 0);
  wmFree();
  main.reset();
  dbReleaseAllCatalogs();
  lsReleaseStorage();
  ftRelease();
  optReleaseRecord();
  fnkOptionsRelease();  // read by the picture layer the start registered
}
