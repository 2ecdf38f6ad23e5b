#include "uiservices/uiInstall.h"

#include "uiservices/appEvents.h"
#include "uiservices/display.h"
#include "uiservices/keyTracker.h"
#include "uiservices/shellUpcallsQt.h"
#include "uiservices/uiServicesQt.h"

void uiInstall() {
  dspInit();
  appEventsInstall();
  keyTrackerInstall();
  uiRegisterShellUpcalls();
  uiRegisterQtServices();
}

void uiShutdown() { appEventsShutdown(); }
