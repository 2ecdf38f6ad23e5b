#include "app/appMain.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>

#include "app/mainWindow.h"
#include "core/log.h"
#include "startup/programStart.h"
#include "system/debug.h"
#include "uiservices/uiInstall.h"

int appMain(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  // Qt set the user's locale; numbers are read and written in the C locale.
  std::setlocale(LC_NUMERIC, "C");
  logInstallEventsLog();
  programRegister(programKind::orvisto);
  uiInstall();
  int rc = 0;
  {
    mainWindow w;
    w.show();
    rc = QApplication::exec();
    uiShutdown();
  }
  return rc;
}
