/*
 * Builds a status bar from plain labels and keeps their geometry itself. The right edges in edges_
 * come from one of three sources, named by mode_: equal division, option 314 with the parent's
 * width, or the owner's own values. place() turns them into label rectangles, and a resize
 * recomputes them first unless the owner set them. The free functions at the end check the bar and
 * its parts, fetch counts, sizes and memory figures and pass the finished text to setPartText.
 */
#include "frame/statusBar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>

#include "database/database.h"
#include "database/dbCatFolders.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr int kNoticeMax = 2047;

// The size grip sits in the bar's bottom right corner: the part that reaches
// the border stops before it.
int gripRoom(const QStatusBar* bar) { return bar->isSizeGripEnabled() ? bar->height() : 0; }

}  // namespace

// The labels are children of the bar but are not handed to QStatusBar's own layout; place()
// positions them. For equal parts the constructor just computes the edges, and the resize event
// does the placing.
dspStatusBar::dspStatusBar(QWidget* parent, uint32_t equalParts)
    : QStatusBar(parent), mode_(equalParts ? mode::equal : mode::main) {
  setObjectName(QString::number(statusBarId));
  setProperty("controlId", statusBarId);
  setSizeGripEnabled(true);
  const uint32_t n = equalParts ? equalParts : statusMainParts;
  for (uint32_t i = 0; i < n; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("part%1").arg(i));
    l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Shows characters such as "<" as they are, where automatic detection could take a text for
    // markup.
    l->setTextFormat(Qt::PlainText);
    l->setIndent(2);
    labels_.push_back(l);
  }
  // Tall enough for a line of text in a sunken part.
  setMinimumHeight(labels_.front()->sizeHint().height() + 4);
  // Laid out for the parent's width until the bar gets its own.
  const int w = parent ? parent->width() : width();
  if (mode_ == mode::equal) edges_ = statusEqualEdges(w, n);
  else layoutMainParts(w);
}

QString dspStatusBar::partText(int part) const {
  return part >= 0 && part < parts() ? labels_[size_t(part)]->text() : QString();
}

bool dspStatusBar::setPartText(int part, const QString& text) {
  if (part < 0 || part >= parts()) return false;
  QLabel* l = labels_[size_t(part)];
  l->setText(text);
  l->setToolTip(text);
  return true;
}

// A short vector is filled up with -1 and a long one cut. With {100, 200} on five parts, part 2
// takes the rest of the bar and parts 3 and 4 get no width.
void dspStatusBar::setEdges(const std::vector<int>& edges) {
  mode_ = mode::owner;
  edges_ = edges;
  edges_.resize(labels_.size(), -1);
  place();
}

// Also ends the owner's layout by going back to main mode. A bar of equal parts is left alone, so
// a stray call cannot change its kind.
void dspStatusBar::layoutMainParts(int width) {
  if (mode_ == mode::equal) return;
  mode_ = mode::main;
  const auto e = statusPartEdges(width, int(optGetInt(prfMainWndVBarPos)));
  edges_.assign(e.begin(), e.end());
  place();
}

// Clamps the edges for drawing without changing edges_. With 580 pixels before the grip, the edges
// 300, 500, 700, 900, -1 are drawn as 300, 500, 580, 580, 580, so the last two parts have zero
// width and no width turns negative.
void dspStatusBar::place() {
  const int h = height();
  const int right = width() - gripRoom(this);
  int left = 0;
  for (size_t i = 0; i < labels_.size(); ++i) {
    int end = i < edges_.size() ? edges_[i] : -1;
    if (end < 0 || end > right) end = right;
    if (end < left) end = left;
    labels_[i]->setGeometry(left, 1, end - left, h - 2);
    left = end;
  }
}

void dspStatusBar::resizeEvent(QResizeEvent* e) {
  QStatusBar::resizeEvent(e);
  if (mode_ == mode::equal) edges_ = statusEqualEdges(width(), uint32_t(labels_.size()));
  else if (mode_ == mode::main) {
    // The edges follow the parent's width, not the bar's. layoutMainParts places the labels
    // itself, hence the early return.
    layoutMainParts(parentWidget() ? parentWidget()->width() : width());
    return;
  }
  place();
}

void dspStatusBar::mouseDoubleClickEvent(QMouseEvent* e) {
  const int part = partAt(int(e->position().x()));
  if (doubleClick_ && part >= 0) {
    doubleClick_(part, (e->modifiers() & Qt::ShiftModifier) != 0);
    e->accept();
    return;
  }
  QStatusBar::mouseDoubleClickEvent(e);
}

statusCode dspCreateStatusBar(QWidget* parent, uint32_t parts, dspStatusBar** out) {
  // Cleared before the checks, so a refused call does not leave the caller with an old pointer. On
  // success the parent owns the bar, as with other Qt children.
  if (out) *out = nullptr;
  if (!parent || !out || parts > statusMaxParts) return stFail;
  *out = new dspStatusBar(parent, parts);
  if (parts == 0) dspLayoutStatusBar(*out, parent);
  return stOk;
}

statusCode dspLayoutStatusBar(dspStatusBar* bar, QWidget* parent) {
  if (!bar) return stFail;
  bar->layoutMainParts(parent ? parent->width() : bar->width());
  return stOk;
}

statusCode dspSetStatusPart2(dspStatusBar* bar, uint32_t, strBlock text, bool freeFlag) {
  // The text is copied into a QString before its block may be freed, and the free comes before the
  // bar is tested so that a missing bar does not leak it.
  QString t = qtText(text).left(kNoticeMax);
  strFreeIfTemp(&text, freeFlag);
  return bar && bar->setPartText(2, t) ? stOk : stFail;
}

statusCode dspShowRamStatus(dspStatusBar* bar, uint32_t) {
  if (!bar || bar->parts() <= 4) return stFail;
  memStatus m{};
  memGetStatus(&m);
  const std::u16string text = statusMemoryText(m, optGetBool(prfShowDebugMenu));
  // An empty text means that there are no figures; the part then keeps what it showed before.
  if (text.empty()) return stOk;
  return bar->setPartText(4, qtText(text)) ? stOk : stFail;
}

// Stops at the first part that refuses, leaving the earlier ones written. A bar of four parts gets
// its counts and selection and still returns -1, because the memory part is missing.
statusCode dspSetStatusCounts(dspStatusBar* bar, uint32_t selected, uint64_t bytes, uint32_t total) {
  if (!bar) return stFail;
  if (!bar->setPartText(0, qtText(statusCountsText(dbCatCount(), dbCatFldCount())))) return stFail;
  if (selected != statusNoCount && !bar->setPartText(1, qtText(statusSelectionText(selected, bytes, total))))
    return stFail;
  return dspShowRamStatus(bar);
}
