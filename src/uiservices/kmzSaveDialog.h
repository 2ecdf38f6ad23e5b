// The save chooser of the KMZ export with its options row (dialog 170 below
// the file dialog): the combo box "1246" (KMZ Photo Size: None, Small,
// Medium, Large with the edges 0, 160, 320, 640) and the check boxes "1263"
// (Add metadata) and "1264" (Add time information). The dialog's object name
// is "kmzSave"; it asks for a ".kmz" name and gives the options only when a
// name was confirmed.
#pragma once
#include <QFileDialog>

#include "system/uiServices.h"

class QCheckBox;
class QComboBox;

class kmzSaveDialog final : public QFileDialog {
 public:
  kmzSaveDialog(const uiKmzOptions& options, QWidget* owner);
  // The options as the row shows them now.
  uiKmzOptions options() const;

 private:
  QComboBox* size_;
  QCheckBox* metadata_;
  QCheckBox* time_;
};

// The UI service: runs the dialog on the user-interface thread.
bool qtChooseKmzFile(strBlock* out, uiKmzOptions* options);
