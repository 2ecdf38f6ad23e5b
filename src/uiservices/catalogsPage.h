// Page 3 of the Preferences sheet, "Catalogs" (dialog 146 in its page
// form): the default scan settings of new catalogs and updates, the
// extended catalog format and the two switches on when settings are asked
// for (confirm before every scan, prefer a catalog's stored settings).
//
// The first time the extended format is checked a notice (22044) explains
// it; OK there marks it shown in the working copy (saved with the sheet's
// OK, so a cancelled sheet shows it again), Cancel unchecks the box. The
// size lists offer the large sizes as the box stands. OK writes the whole
// ScanSettings block and the options 26, 555, 428 and 438 into the live
// record and saves them; a changed catalog format refreshes the catalog
// tree. The PDF, 7-Zip and book switches are not on this page and pass
// through unchanged.
#pragma once
#include "uiservices/preferencesPage.h"

class scanSettingsForm;

class catalogsPage : public preferencesPage {
  Q_OBJECT
 public:
  catalogsPage(optionsRecord* copy, QWidget* parent);
  void setActive() override;
  bool killActive() override;
  bool apply() override;

 private:
  void onClicked(uint32_t id);

  scanSettingsForm* form_;
};
