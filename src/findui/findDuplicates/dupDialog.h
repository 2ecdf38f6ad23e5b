// The "Find Duplicates" dialog (195): it edits a duplicate query in place
// (the catalogs, the properties compared, the items that take part). Its
// controls carry their ids as object names ("2001" ... "2033", "1154", and
// "1" and "2" for OK and Cancel). User-interface thread only.
#pragma once
#include <QDialog>

#include <vector>

#include "findui/findDuplicates/model/dupQuery.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

class dupDialog final : public QDialog {
  Q_OBJECT
 public:
  dupDialog(dupQuery* q, QWidget* parent);
  dupQuery* query() const { return q_; }
  // The control of the id (null when the dialog has none).
  QWidget* control(int id) const;

 public slots:
  // OK: the controls read into the query; the dialog stays open at each
  // refusal (FileCheck as the only comparison, a kind limit without a kind
  // or on folders while folders are ignored, a level outside 1 to 100).
  void accept() override;

 private:
  // The comparison and limit switches read into the query.
  void readSwitches();
  friend void fdUpdateDialogState(dupDialog* d, dupQuery* q);

  dupQuery* q_;
  QComboBox *sources_ = nullptr, *targets_ = nullptr, *kind_ = nullptr, *sizeOperator_ = nullptr;
  QComboBox *unit_ = nullptr, *dateOperator_ = nullptr, *level_ = nullptr;
  QPushButton *chooseSources_ = nullptr, *chooseTargets_ = nullptr, *ok_ = nullptr;
  QRadioButton *among_ = nullptr, *against_ = nullptr;
  QCheckBox *inclSame_ = nullptr, *inclSrc_ = nullptr;
  QCheckBox *findDup_ = nullptr, *uniques_ = nullptr, *sizes_ = nullptr, *dates_ = nullptr, *names_ = nullptr;
  QCheckBox *fileCheck_ = nullptr, *isrc_ = nullptr, *ignArc_ = nullptr, *ignFld_ = nullptr, *ignHidden_ = nullptr;
  QCheckBox *limitKind_ = nullptr, *limitSize_ = nullptr, *limitDate_ = nullptr, *pathContains_ = nullptr;
  QCheckBox *limitLevel_ = nullptr, *onlySrc_ = nullptr;
  QLineEdit *size_ = nullptr, *path_ = nullptr;
  QDateEdit* date_ = nullptr;
};

// The enabled and checked states that depend on the query.
void fdUpdateDialogState(dupDialog* d, dupQuery* q);
// Lets the user choose the catalogs of one list: 0 with the list replaced,
// -1 when cancelled (the list unchanged).
statusCode fdChooseCatalogs(std::vector<Token>* list);
// Runs the dialog modally over the parent: 0 on OK, -1 on Cancel (the
// record keeps what was already changed in it).
int fdDialogProc(dupQuery* q, QWidget* parent);
