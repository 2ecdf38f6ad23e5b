// The base of an info sheet's pages: the 32-pixel icon at 16, 12, a grid
// for the page's rows, and the four moments of a page's life: shown
// (fill), left (leave), OK (apply) and Cancel (cancel). A page is made when
// it is first shown and reached by OK only then.
#pragma once
#include <QIcon>
#include <QWidget>

#include "core/status.h"

class QGridLayout;
class QLabel;
class QLineEdit;

class infoPage : public QWidget {
  Q_OBJECT
 public:
  infoPage(const QIcon& icon, QWidget* parent = nullptr);
  // Fills the controls anew each time the page becomes the shown one (from
  // the pending texts where the user edited earlier).
  virtual void fill() = 0;
  // Keeps the editable fields' texts as pending ones.
  virtual void leave() {}
  // Stores what differs from the stored values: 0, or the status of a store
  // that was refused (the sheet then shows this page again and stops).
  virtual statusCode apply() { return stOk; }
  virtual void cancel() {}

 protected:
  QGridLayout* grid() const { return grid_; }
  // A label and a read-only value field in the next row; the value's object
  // name is the control id. The label's object name is "label" + labelId
  // when a label id is given.
  QLabel* addRow(const QString& label, int32_t valueId, int32_t labelId = 0);
  // The header field (the object's name) in the first row beside the icon.
  QLineEdit* addHeader(int32_t id);
  int nextRow() const;

 private:
  QGridLayout* grid_;
};
