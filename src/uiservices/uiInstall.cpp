#include "uiservices/uiInstall.h"

#include "uiservices/appEvents.h"
#include "uiservices/display.h"
#include "uiservices/keyTracker.h"
#include "uiservices/photoExportDialog.h"
#include "uiservices/progress.h"
#include "uiservices/shellUpcallsQt.h"
#include "uiservices/uiServicesQt.h"

void uiInstall() {
  dspInit();
  appEventsInstall();
  keyTrackerInstall();
  uiRegisterShellUpcalls();
  uiRegisterQtServices();
  piCnvRegisterDialog();
}

void uiShutdown() {
  appEventsShutdown();
  // The workers the progress windows launched are asked to stop and given a
  // little time; none is joined beyond that.
  dspPrgStopWorkers(3000);
}
