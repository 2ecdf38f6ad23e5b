// Dialog 184, "Orvisto : Catalog selection": the prompt (control 1221),
// the tree of check boxes, the count line (1010), Select None (1307),
// Select All (1306), Cancel (2) and OK (1). It works on its request
// (catalogSelection.h): OK replaces the request's selection with the ticked
// tokens of its kind. UI thread only.
#pragma once
#include <QDialog>

#include <cstdint>

#include "uiservices/catalogSelection/catalogSelection.h"

class QLabel;

class catalogSelectionDialog final : public QDialog {
  Q_OBJECT

 public:
  catalogSelectionDialog(catSelRequest* request, QWidget* owner);
  ~catalogSelectionDialog() override;

  uint32_t treeId() const { return tree_; }
  QString countLine() const;

 public slots:
  void selectAll();
  void selectNone();

 protected:
  void done(int result) override;

 private:
  void showCount(int64_t count);

  catSelRequest* request_;
  uint32_t tree_ = 0;
  QLabel* count_ = nullptr;
};
