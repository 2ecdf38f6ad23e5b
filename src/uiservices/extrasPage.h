// Page 5 of the Preferences sheet, "Extras" (dialog 158): the names of the
// five custom fields of catalogs and the automatic serial number of new
// catalogs (prefix, next number, suffix), the eight text entries of option
// 353.
//
// A field name left empty keeps its former name; the prefix and the suffix
// may be emptied. The next number is taken only as an unsigned decimal
// number: other text keeps the former number (with the failure sound). OK
// replaces the live entries and saves the options only when something
// changed.
#pragma once
#include "uiservices/preferencesPage.h"

class QLineEdit;

class extrasPage : public preferencesPage {
  Q_OBJECT
 public:
  extrasPage(optionsRecord* copy, QWidget* parent);
  void setActive() override;
  bool killActive() override;
  bool apply() override;

 private:
  void readEdits();

  QLineEdit* edits_[8];
  bool changed_ = false;
};
