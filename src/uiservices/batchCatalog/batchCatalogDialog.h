// Dialog 144 "Automatic Batch Cataloging": the picture, the drive combo with
// "Retract" and "Eject", the text, the folder combo, Cancel and OK. OK is
// enabled only while a drive is chosen; it starts a batch, after which the
// dialog is minimised with its start controls disabled until the batch is
// stopped. Cancel (or closing the dialog) stops a running batch first.
// Modeless, owned by the main window; the controls carry their ids as object
// names.
#pragma once
#include <QDialog>

#include <cstdint>

class QComboBox;
class QPushButton;

class batchCatalogDialog final : public QDialog {
 public:
  explicit batchCatalogDialog(QWidget* owner);
  ~batchCatalogDialog() override;

  uint32_t recordId() const { return recordId_; }
  uint32_t scanId() const { return scanId_; }
  // The batch started, or given back (controls enabled, the window restored).
  void setRunning(uint32_t scanId);
  void givenBack();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void onOk();
  void stopBatch();
  uint8_t chosenDrive() const;

  uint32_t recordId_ = 0;
  uint32_t scanId_ = 0;
  bool running_ = false;
  bool dying_ = false;  // being destroyed: nothing is shown again
  QComboBox* drives_ = nullptr;
  QComboBox* folders_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* eject_ = nullptr;
  QPushButton* retract_ = nullptr;
};
