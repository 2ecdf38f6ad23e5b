// The scan options dialog (dialog 146 in its dialog form): asked before a
// new catalog is made, before an update, when a catalog's stored settings
// are edited and before a single file is tested.
//
// Above the settings a list of presets (scanPresets.h); beside them the
// PDF, 7-Zip and book switches, "Make these settings the default", Cancel
// and the action button ("Scan", "Update" for an update, "Save" for stored
// settings). Choosing a preset shows its settings, dropping the edits made
// before. The action button hands the settings back; with "Make these
// settings the default" checked they become the live defaults (saved with
// the next save); Shift or Alt held at an update's action asks for a
// thorough QuickUpdate in this scan only. Cancel, too, keeps the state of
// "Confirm these options before every scan" (option 26). A read-only
// catalog's dialog can only be cancelled. "Force full update" is offered
// only for an update; the single-file test cannot make defaults.
//
// optScanOptionsDialog runs the dialog modally over the main window: 0
// with the chosen block copied into out (when given), -1 when cancelled.
// scanOptionsEntry is the UI services' entry (system/uiServices.h): a
// worker's call runs the dialog on the user-interface thread and waits.
#pragma once
#include <QDialog>

#include "system/uiServices.h"
#include "uiservices/scanPresets.h"

class QComboBox;
class QPushButton;
class scanSettingsForm;

class scanOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  scanOptionsDialog(const scanDialogRecord& record, QWidget* owner);
  const scanDialogRecord& record() const { return record_; }
  scanSettingsForm* form() const { return form_; }

 private:
  void presetChosen(int index);
  void act();
  void cancel();
  void reject() override;

  scanDialogRecord record_;
  scanSettingsForm* form_;
  QComboBox* presets_;
  QPushButton* action_;
};

int optScanOptionsDialog(ScanSettings* out, uint32_t kind, const Token* token, bool startWithStored);
statusCode scanOptionsEntry(ScanSettings* settings, const uiScanOptionsRequest& request);
