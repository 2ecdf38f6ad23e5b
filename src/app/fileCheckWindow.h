// "Verify FileCheck data" (40035) and its differences window (dialog 162,
// "Orvisto : FileCheck Differences"): a modeless window owned by the main
// window that lists, with the columns of the find results (option 349),
// every file a FileCheck run found changed or gone. There is at most one:
// each run adds its rows to the open window (app event 32787, sent by the
// run's worker), and once it is closed the next difference opens a new one.
// Its Close button is disabled while a run adds to it and enabled at the
// end of each run. UI thread only.
#pragma once
#include <QDialog>
#include <cstdint>

#include "core/status.h"
#include "core/token.h"

class QLabel;
class QPushButton;

class fileCheckWindow : public QDialog {
  Q_OBJECT
 public:
  explicit fileCheckWindow(QWidget* owner);
  ~fileCheckWindow() override;
  uint32_t listId() const { return listId_; }
  void setCloseEnabled(bool on);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLabel* text_ = nullptr;
  QPushButton* close_ = nullptr;
  uint32_t listId_ = 0;
};

// The smallest size of the window.
constexpr int dspFileCheckDiffMinWidth = 419, dspFileCheckDiffMinHeight = 427;

// Opens the differences window; its window-record id (0 when its list
// could not be made).
uint32_t dspFileCheckDiffOpen();
// Adds a row for the item (opening the window when none is open; a token
// already listed is listed again). 0; 22002 when the window cannot be made.
statusCode dspFileCheckAddDiff(const Token& t);
// Enables the open window's Close button: 0; 22002 when none is open.
statusCode dspFileCheckDiffEnableClose();
// The open window, or null.
fileCheckWindow* dspFileCheckDiffWindow();

// Registers 40035 for the main window, the lists and the trees, the
// receiver of app event 32787 and the run's hooks.
void amRegisterFileCheckCommands();
