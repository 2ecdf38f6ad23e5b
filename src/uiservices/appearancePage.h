// Page 6 of the Preferences sheet, "Appearance" (dialog 157): the columns of
// the item lists for three kinds of list (catalogs and catalog folders,
// files and folders, found and album items), offered as a tree of column
// groups and columns with check boxes; three push-like buttons switch the
// tree between the kinds.
//
// The checks of a kind are taken into the working copy's layout when the
// kind is left: "name" always stays, an unchecked column leaves the layout
// (the others keep their order), a newly checked one is appended with its
// position the entry count. OK replaces the live layouts of the kinds that
// changed and has the list pane and the find windows take them; the
// layouts are stored with the next save.
#pragma once
#include "uiservices/preferencesPage.h"

class QPushButton;
class QTreeWidget;

class appearancePage : public preferencesPage {
  Q_OBJECT
 public:
  appearancePage(optionsRecord* copy, QWidget* parent);
  void setActive() override;
  bool killActive() override;
  bool apply() override;

 private:
  void showKind(uint32_t kind);
  void takeChecks();
  void switchTo(uint32_t kind);
  void setAllChecks(bool on);
  void setDefaults();

  QTreeWidget* tree_;
  QPushButton* kinds_[3];
  uint32_t shown_ = 0;
  bool changed_[3] = {};
};
