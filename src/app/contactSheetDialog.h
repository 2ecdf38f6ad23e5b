// "Create Movie Contact Sheet..." (40098) and its dialog 193: the first
// movie's preview, name, media information and path (with "and n other
// movies..." for several), the sheet's format, frame size (typed values up
// to 1280), columns, rows, borders, cell borders, timestamps and shadows
// (only with cell borders), and the folder the sheets go to. Create hands
// the choices to the run (uiservices/contactSheets.h). UI thread only.
#pragma once
#include <QDialog>

#include "core/token.h"

struct mcsParams;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class contactSheetDialog : public QDialog {
  Q_OBJECT
 public:
  contactSheetDialog(mcsParams* p, QWidget* owner);

 private:
  void cellBordersClicked();
  void chooseFolder();
  void createClicked();

  mcsParams* p_;
  QComboBox* format_ = nullptr;
  QComboBox* size_ = nullptr;
  QComboBox* columns_ = nullptr;
  QComboBox* rows_ = nullptr;
  QCheckBox* borders_ = nullptr;
  QCheckBox* cellBorders_ = nullptr;
  QCheckBox* timestamps_ = nullptr;
  QCheckBox* shadows_ = nullptr;
  QLineEdit* destination_ = nullptr;
  QPushButton* create_ = nullptr;
};

// Registers 40098 for the main window (the last sheet opened when one item
// is selected), the lists and the trees (always opened), and the dialog.
void amRegisterContactSheetCommands();
