// The date of a date row: a check box for "no date" beside a date edit. The
// earliest date it takes is 1960-01-01, the first day the catalog's time
// values hold.
#pragma once
#include <QCheckBox>
#include <QDateEdit>
#include <QWidget>
#include <functional>

class ispDateEdit final : public QWidget {
 public:
  explicit ispDateEdit(QWidget* parent);
  QCheckBox* check() const { return check_; }
  QDateEdit* edit() const { return edit_; }
  bool hasDate() const { return check_->isChecked(); }
  void setDate(bool has, const QDate& d);

 public:
  std::function<void(bool hasDate)> onDateState;

 private:
  QCheckBox* check_;
  QDateEdit* edit_;
};
