/*
 * Starts the program, runs its event loop and returns the loop's exit code.
 */
#include "app/appMain.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>

#include "app/appPoster.h"
#include "app/mainWindow.h"
#include "core/log.h"
#include "startup/programStart.h"
#include "system/debug.h"
#include "uiservices/uiInstall.h"

void appNumbersInCLocale() { std::setlocale(LC_NUMERIC, "C"); }

int appMain(int argc, char** argv) {
  // Set before QApplication is constructed, because that is when Qt chooses its platform.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  logInstallQtMessages();
  QApplication app(argc, argv);
  appNumbersInCLocale();
  logInstallEventsLog();
  programRegister(programKind::orvisto);
  uiInstall();
  mainRegisterPoster();
  int rc = 0;
  {
    // The block destroys the window after uiShutdown() but while app still exists.
    mainWindow w;
    w.show();
    rc = QApplication::exec();
    uiShutdown();
  }
  return rc;
}
