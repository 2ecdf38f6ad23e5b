#include "uiservices/uiInstall.h"

#include "uiservices/appEvents.h"
#include "uiservices/keyTracker.h"
#include "uiservices/shellUpcallsQt.h"
#include "uiservices/uiServicesQt.h"

void uiInstall() {
  appEventsInstall();
  keyTrackerInstall();
  uiRegisterShellUpcalls();
  uiRegisterQtServices();
}

void uiShutdown() { appEventsShutdown(); }
