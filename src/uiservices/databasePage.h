// Page 2 of the Preferences sheet, "Database" (dialog 153): AutoSync and its
// speed, the share of physical memory that loaded catalogs may use, what
// memory, catalogs and free disk space there are, and two actions that take
// effect at once and stay after Cancel: "Release" unloads the loaded
// catalogs, "Change" and "Remove custom" choose or drop a custom temp folder
// (written to the settings store at once, unless nothing is saved in this run).
//
// The free space of the catalog folder's and of the temp folder's volumes is
// measured at most once in 20 seconds, program-wide.
#pragma once
#include "uiservices/preferencesPage.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

class databasePage : public preferencesPage {
  Q_OBJECT
 public:
  databasePage(optionsRecord* copy, QWidget* parent);
  void setActive() override;
  bool killActive() override;
  bool apply() override;

  // Fills the memory, catalog and free-space texts for the percentage (0:
  // the memory slider's position).
  void showMemoryAndSpace(uint32_t percent);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void syncClicked(bool on);
  void release();
  void changeTemp();
  void removeTemp();
  void showTempFolder();
  void followLiveTemp();

  QCheckBox* sync_;
  QSlider* speed_;
  QSlider* memory_;
  QPushButton* removeCustom_;
};
