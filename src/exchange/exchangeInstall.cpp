// The start-up registrations of the export and import.
#include "exchange/exchangeInstall.h"

#include "exchange/exportSettings.h"
#include "prefs/prefsHooks.h"

void exchangeInstall() {
  prefsExportHooks h{};
  h.exportSettingsValid = expSettingsValid;
  setPrefsExportHooks(&h);
}
