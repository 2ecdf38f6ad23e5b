// The modal sheet of the info sheets: a tab per page, OK and Cancel (no
// Apply), the caption "Info: " and the name. Pages are added as makers and
// made when first shown; leaving a page keeps its edits (leave), showing it
// fills it anew (fill). OK reaches the made pages in order: a page whose
// store is refused gets the could-not-save message with the status, is
// shown again and the sheet stays open; nothing after it is stored.
#pragma once
#include <QDialog>
#include <QIcon>

#include <functional>
#include <vector>

#include "core/token.h"

class QTabWidget;
class infoPage;

class infoSheet : public QDialog {
  Q_OBJECT
 public:
  using pageMaker = std::function<infoPage*()>;
  infoSheet(const QString& name, QWidget* parent = nullptr);
  void addPage(const QString& title, pageMaker make);
  // The token named by the could-not-save message.
  void setToken(const Token& t) { token_ = t; }
  // The page made at the index (null before it was first shown).
  infoPage* page(int index) const;
  QTabWidget* tabs() const { return tabs_; }
  // Shows the first page and runs the sheet: 1 OK, 0 Cancel.
  int run();

 public slots:
  void accept() override;
  void reject() override;

 private:
  void showPage(int index);
  QTabWidget* tabs_;
  std::vector<pageMaker> makers_;
  std::vector<infoPage*> pages_;
  int shown_ = -1;
  Token token_{};
};
