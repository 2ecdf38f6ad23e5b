// Dialog 177 "File Exists": a file is in the way of one that is to be
// written, copied or renamed. The upper half shows the existing file (its
// name 982 in bold after the text 1294, icon 850 in 1295, the file's icon
// 1296, size 1285, date 1286); the lower half the new one (icon 1297, size
// 1287, date 1288), left out without a new path. "Append" and "Skip" share
// one place: with " Apply to All" offered "Append" is hidden, otherwise the
// box is hidden and "Skip" gives way to "Append" when that is offered.
// "Replace" is disabled unless allowed. The buttons ("replace", "rename",
// "skip", "append", "cancel") end the dialog with their choice
// (dspFileExistsChoice), the box is "applyToAll"; the controls with a
// number carry it as their object name. Modal over the main window.
#pragma once
#include <QDialog>

#include <cstdint>

#include "system/fileExistsChoice.h"
#include "system/uiServices.h"

class QCheckBox;

class fileExistsDialog final : public QDialog {
 public:
  fileExistsDialog(const uiFileExistsRequest& request, QWidget* owner);
  // The choice, once the dialog closed (Cancel when it was closed otherwise).
  uint16_t choice() const { return choice_; }

 private:
  void choose(fileExistsButton b);

  bool applyOffered_;
  QCheckBox* applyToAll_;
  uint16_t choice_ = fileExistsCancel;
};

// Shows "File Exists" for the paths (newPath may be null or empty) on the
// user-interface thread and answers the choice (Cancel once shutdown has
// begun).
uint16_t dspFileExistsDlg(const strBlock* newPath, const strBlock& existing, bool offerApplyToAll, bool offerAppend,
                          bool allowReplace);
