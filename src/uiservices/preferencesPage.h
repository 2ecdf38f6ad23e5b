// A page of the Preferences sheet (uiservices/preferences.h): it edits the
// sheet's working copy of the options (prefs/optionsEditing.h), which it
// never frees nor keeps beyond its own life.
#pragma once
#include <QWidget>

#include "prefs/options.h"

class preferencesPage : public QWidget {
  Q_OBJECT
 public:
  preferencesPage(optionsRecord* copy, QWidget* parent);
  ~preferencesPage() override;
  // Each time the page is shown: its controls from the copy.
  virtual void setActive() = 0;
  // Each time the page is left (also on OK): its controls into the copy;
  // false keeps the page shown.
  virtual bool killActive() = 0;
  // OK: the copy's values into the live options; false keeps the sheet open
  // (on this page).
  virtual bool apply() = 0;
  // Cancel: nothing is written.
  virtual void reset() {}

 protected:
  optionsRecord* copy_;
};
