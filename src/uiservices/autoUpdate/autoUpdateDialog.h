// Dialog 189 "Catalog AutoUpdate": the auto-update list as a token list of
// its catalogs (list kind 48661) with the schedule controls under it, the
// tools button and the auto-update log at the bottom. Modeless, owned by the
// main window, at least 486 x 560 pixels; its controls carry their ids as
// object names. The operations on it are those of autoUpdateWindow.h; the
// dialog's own handlers call them.
#pragma once
#include <QDialog>

#include <cstdint>
#include <vector>

#include "core/token.h"
#include "views/viewNotice.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;

class autoUpdateDialog final : public QDialog {
 public:
  // The window of the record id; reset (Shift or Alt held at opening) brings
  // the default columns back and forgets the stored rectangle.
  autoUpdateDialog(uint32_t recordId, bool reset, QWidget* owner);
  ~autoUpdateDialog() override;

  uint32_t recordId() const { return recordId_; }
  uint32_t listId() const { return listId_; }

  // The schedule controls follow the list's selection.
  void selectionChanged();
  // The controls the switch 430 enables ("+", "-", the day boxes, the note).
  void enableControls(bool on);
  // The schedule controls into the selected catalogs.
  void applySchedule();
  // The rows anew from the auto-update list (sorted), the selection kept
  // where it was given.
  void refillRows(const std::vector<Token>& select = {});
  // The rows of the tokens selected (the selection reported, the list focused).
  void selectTokens(const std::vector<Token>& tokens);
  std::vector<Token> selection() const;
  // The log edit: the whole auto-update log, scrolled to its end.
  void reloadLog();
  void emptyLog();
  // Every row repainted and the rows sorted again.
  void redrawRows();
  // The window's rectangle into option 92.
  void storeRect();
  // The tools menu for the keys held (a new menu the caller deletes).
  QMenu* toolsMenu(uint32_t keys);

  // The user's Close: option 91 becomes 0 and the window goes.
  void closeByUser();

  // The list's notices to its owner (views/viewNotice.h): the context menu
  // for the selection and the keys held, its command carried out, a row
  // opened in the panes; a drop of catalogs, folders or collections onto
  // the list adds their catalogs (aupdDrop's answer; the token list view
  // takes no drops yet).
  void listMenuWanted(viewNotice& n);
  void listMenuChosen(viewNotice& n);
  void listOpenWanted(const viewNotice& n);
  void listDropped(viewNotice& n);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  void buildControls();
  void fillInterval();
  void place(bool reset);
  void onEnableClicked();
  void onDayClicked(bool weekdays);
  void onAdd();
  void onRemove();
  void onUpdateNow();
  void onTools();

  uint32_t recordId_;
  uint32_t listId_ = 0;
  bool closing_ = false;
  // Whether the interval box shows the selection's code (rows whose codes
  // differ leave it at its entry, which is then not written until chosen).
  bool intervalKnown_ = false;
  bool updatingControls_ = false;
  QCheckBox* enable_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QLabel* atTime_ = nullptr;
  QTimeEdit* time_ = nullptr;
  QComboBox* interval_ = nullptr;
  QCheckBox* weekdays_ = nullptr;
  QCheckBox* weekends_ = nullptr;
  QPushButton* updateNow_ = nullptr;
  QPushButton* close_ = nullptr;
  QLabel* note_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QToolButton* tools_ = nullptr;
};
