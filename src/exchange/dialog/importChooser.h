// The open chooser of the XML import: the file dialog for XML files with,
// below it, the label "Import XML from:" and the template list 1300 (the
// texts of strings 16100 to 16105, each entry carrying its string id, the
// first selected). UI thread only.
#pragma once
#include <QWidget>

#include <cstdint>

#include "core/stringEngine.h"

class QComboBox;

// The panel below the file dialog (its list has the object name "1300").
class importTemplatePanel final : public QWidget {
 public:
  explicit importTemplatePanel(QWidget* parent = nullptr);
  // The string id of the selected template.
  uint32_t templateId() const;

 private:
  QComboBox* list_ = nullptr;
};

// The chooser: true with the path and the template; false on cancel.
bool importChooseFile(strBlock* out, uint32_t* templateId);

// Registers the chooser as importUiHooks::chooseImportFile.
void importChooserInstall();
