// The four-part status bar of a find window of its own.
#include "findui/find/findStatusBar.h"

#include <QHBoxLayout>

// Builds a row of sunken labels once, then reads and writes them by index through one
// bounds-checked lookup, so a bad index is ignored or yields an empty result.
findStatusBar::findStatusBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("findStatusBar"));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  for (int i = 0; i < parts; ++i) {
    auto* p = new QLabel(this);
    p->setObjectName(QStringLiteral("findStatusPart%1").arg(i));
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setContentsMargins(3, 0, 3, 0);
    // An explicit minimum overrides the label's text-based one, so long text is clipped instead of
    // widening the window.
    p->setMinimumWidth(1);
    line->addWidget(p, 1);  // four equal parts
    parts_[size_t(i)] = p;
  }
  setFixedHeight(fontMetrics().height() + 8);
}

void findStatusBar::setPartText(int index, const QString& text) {
  if (QLabel* p = part(index)) p->setText(text);
}

QString findStatusBar::partText(int index) const {
  const QLabel* p = part(index);
  return p ? p->text() : QString();
}

// In the bar's own coordinates, and meaningful only once the layout has run.
QRect findStatusBar::partRect(int index) const {
  const QLabel* p = part(index);
  return p ? p->geometry() : QRect();
}

QLabel* findStatusBar::part(int index) const { return index >= 0 && index < parts ? parts_[size_t(index)] : nullptr; }
