// Dialog 199 "Confirm Deletion": the question before catalogs, or files
// inside catalogs (also from their volume), are deleted. Text 1372, the box
// 1373 "Always confirm before deleting items or catalogs" (option 426),
// "delete" and "cancel", the 128-pixel icon "icon". A physical deletion of a
// list, or of an object without a token, keeps Delete disabled (under the
// wait cursor) for a delay of 1,000 ms; the focus starts on Cancel. Delete
// ends with 4875, Cancel with 4876; either stores the box in option 426 when
// it is shown. Modal over the main window.
#pragma once
#include <QDialog>

#include <cstdint>

#include "system/uiServices.h"

class QCheckBox;
class QPushButton;

enum : int32_t { dspDeleteConfirmed = 4875, dspDeleteCancelled = 4876 };

class confirmDeletionDialog final : public QDialog {
 public:
  confirmDeletionDialog(const uiDeletionRequest& request, QWidget* owner);
  void reject() override;

 private:
  void finish(int32_t code);

  QCheckBox* always_;
  QPushButton* delete_;
  QPushButton* cancel_;
};

// True when the deletion may go ahead: at once while option 426 is off;
// otherwise only for Delete (the dialog runs on the user-interface thread).
bool dspConfirmDelete(const uiDeletionRequest& request);

// The delay before Delete is enabled (1,000 ms; tests change it).
void dspSetDeleteDelay(int ms);
