/*
 * Puts the XML template list below the file dialog and hands back path and template together, or
 * nothing when no file is chosen.
 */
#include "exchange/dialog/importChooser.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "exchange/importXMLCatalogs.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/choosers.h"
#include "uiservices/qtStrings.h"

importTemplatePanel::importTemplatePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("importTemplates"));
  auto* row = new QHBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Import XML from:"), this);
  list_ = new QComboBox(this);
  list_->setObjectName(QStringLiteral("1300"));
  for (uint32_t id = xmlTemplateFirst; id <= xmlTemplateLast; ++id) list_->addItem(qtResource(id), id);
  list_->setCurrentIndex(0);
  label->setBuddy(list_);
  row->addWidget(label);
  row->addWidget(list_, 1);
}

uint32_t importTemplatePanel::templateId() const { return list_->currentData().toUInt(); }

bool importChooseFile(strBlock* out, uint32_t* templateId) {
  bool chosen = false;
  // The lambda captures locals by reference and chosen is read right after the call, so the work
  // must finish before uiRunOnUiThread returns.
  uiRunOnUiThread([&] {
    auto* panel = new importTemplatePanel;
    uint32_t picked = xmlTemplateFirst;
    dspFilePanel p;
    p.widget = panel;
    // Copies the selection out while the panel is there to ask; later code reads only picked.
    p.accepted = [&picked, panel] { picked = panel->templateId(); };
    strBlock path = dspGetFileName(strBlock{}, false, int32_t(uiFileKindXml), &p);
    // An empty path counts as cancel: both out parameters keep their old values. Otherwise the
    // caller owns the path block and frees it.
    if (!strLength(path)) {
      memFreeDA(&path);
      return;
    }
    *out = path;
    *templateId = picked;
    chosen = true;
  });
  return chosen;
}

void importChooserInstall() {
  importUiHooks h{};
  h.chooseImportFile = importChooseFile;
  setImportUiHooks(&h);
}
