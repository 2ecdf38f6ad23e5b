// Dialog 152, "Export Catalog(s)": the modal dialog in which the user
// chooses the format and every other field of the export settings before an
// interactive export. It opens from the stored record (the initial format,
// when not 0, in place of the stored one), shows only what the chosen
// format uses (exportDialogModel.h), and on OK writes the record into the
// options record and saves all options; Cancel and closing change nothing.
//
// Every control carries its control id as its object name ("1120" the
// format list, "1229" the field button, "1" OK ...). The field button's
// menu holds "Select All" (40040) and "Select None" (40177), with the
// command ids as the actions' data. UI thread only.
#pragma once
#include <QDialog>

#include <cstdint>
#include <vector>

#include "exchange/exportDialogModel.h"
#include "exchange/exportSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

class exportDialog final : public QDialog {
 public:
  exportDialog(int32_t initialFormat, QWidget* owner);

  // The record the dialog opened from (the stored one, its format replaced).
  const exportSettings& opened() const { return record_; }
  // The command the field menu returned last (0: none).
  uint32_t lastFieldCommand() const { return lastCommand_; }

 protected:
  void accept() override;  // OK: store and save

 private:
  void applyLayout(const exportSettings& s);
  void relayout();  // after the format or a picture switch changed
  void runFieldMenu();
  void selectFields(bool on);
  QCheckBox* box(uint32_t id) const;
  QWidget* control(uint32_t id) const;
  static int32_t valueOf(const QComboBox* c);

  exportSettings record_{};
  uint32_t lastCommand_ = 0;
  QComboBox* format_;
  QComboBox* levels_;
  QComboBox* dates_;
  QComboBox* columns_;
  QComboBox* thumbnailSize_;
  QComboBox* imageSize_;
  QComboBox* fontSize_;
  QToolButton* fieldButton_;
  QPushButton* ok_;
};

// Runs the dialog modally over the owner (the main window when null): 1
// after OK, -1 after Cancel.
int32_t expRunExportDialog(int32_t initialFormat, QWidget* owner);

// The field menu at the cursor (or at the point, for tests): the chosen
// command, 0 when none.
uint32_t expFieldsMenu(QWidget* parent);

// Whether the dialog's control is both shown and enabled.
bool expCtlActive(const QWidget* dialog, uint32_t controlId);

// Registers the dialog as the export's dialog (exportUiHooks::exportDialog).
void exportDialogInstall();
