// The custom selection dialog's widget (object name "Dialog215"); its rules
// are those of customSelection.h.
#pragma once
#include <QDialog>

#include <cstdint>

#include "frame/match/dspFilterMatch.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class customSelectionDialog : public QDialog {
  Q_OBJECT
 public:
  customSelectionDialog(uint32_t recordId, QWidget* owner);
  ~customSelectionDialog() override;

  uint32_t recordId() const { return recordId_; }
  // Closed, and going once control returns to the event loop.
  bool ended() const { return ended_; }
  dspCstFilterSet read() const;
  void show(const dspCstFilterSet& set, bool reset);
  // The icon button's menu: the chosen command run in the dialog's context.
  void iconMenu();
  // Its two commands: "Refresh while selecting" (turned on, it turns the
  // filter's switch on and hands the dialog's selection over) and "Always use
  // this custom selection".
  void flipRefresh();
  void flipAlwaysUse();
  // The selection the dialog edits: the panel's (its own without a panel).
  static dspCstFilterSet selection();

 signals:
  // The panel's selection took the dialog's (announced or not).
  void taken(const dspCstFilterSet& set);

 protected:
  void reject() override;

 private:
  void fillCombos();
  void placeFromOptions();
  void kindClicked(uint32_t index);
  void onlineClicked();
  void comboChosen();
  void showAll();
  void storePlace();
  // The dialog's selection becomes the panel's; announced when asked and
  // the filter is in effect.
  void take(const dspCstFilterSet& set, bool announce);

  uint32_t recordId_;
  bool placeStored_ = false;
  bool ended_ = false;
  QCheckBox* boxes_[11] = {};
  QComboBox* combos_[12] = {};
  QPushButton* showAll_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* icon_ = nullptr;
};
