// The status bar of a find window of its own: four parts of a quarter of its
// width each, numbered from 0 ("findStatusPart0" to "findStatusPart3"). Part
// 1 holds the found-items text, part 2 the catalogs-to-search text, part 3
// the progress bar of a running find; find windows do not write part 0.
#pragma once
#include <QLabel>
#include <QWidget>

#include <array>

class findStatusBar final : public QWidget {
 public:
  static constexpr int parts = 4;
  explicit findStatusBar(QWidget* parent);

  void setPartText(int part, const QString& text);
  QString partText(int part) const;
  // The part's rectangle in the bar's coordinates (empty for another part).
  QRect partRect(int part) const;
  // The part's widget (a progress bar goes into part 3's).
  QLabel* part(int index) const;

 private:
  std::array<QLabel*, parts> parts_{};
};
