// The status bar of the main window and of the find windows: a bar with a
// size grip and up to 12 parts, each a label whose tooltip is its text.
//
// The main window's bar has five parts (statusParts.h): 0 the catalog and
// catalog-folder counts, 1 the selection with its size, 2 a notice text,
// 3 not written here, 4 the memory use. A bar of equal parts keeps them
// equal when it is resized; the main window's bar follows option 314 until
// its owner gives it edges of its own (the window manager's layout, which
// knows the right column), and keeps those until the next
// dspLayoutStatusBar. A double click on a part goes to the owner's callback
// with the Shift state.
//
// UI thread only; workers reach part 2 through app events to the main window.
#pragma once
#include <QStatusBar>

#include <functional>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "frame/statusParts.h"

class QLabel;

class dspStatusBar final : public QStatusBar {
 public:
  // A bar of n equal parts, or of the main window's five parts for 0.
  dspStatusBar(QWidget* parent, uint32_t equalParts);

  int parts() const { return int(labels_.size()); }
  QString partText(int part) const;
  // The text (and tooltip) of a part; false for a part the bar lacks.
  bool setPartText(int part, const QString& text);
  // The right edges now (-1: to the border).
  const std::vector<int>& edges() const { return edges_; }
  // Edges that the owner laid out; they stand until dspLayoutStatusBar.
  void setEdges(const std::vector<int>& edges);
  // The main window's five parts from option 314 and the width.
  void layoutMainParts(int width);
  // The part under x in the bar's coordinates, or -1.
  int partAt(int x) const { return statusPartAt(edges_, x); }
  void onPartDoubleClick(std::function<void(int part, bool shift)> f) { doubleClick_ = std::move(f); }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  enum class mode { equal, main, owner };
  void place();

  mode mode_;
  std::vector<QLabel*> labels_;
  std::vector<int> edges_;
  std::function<void(int, bool)> doubleClick_;
};

// Creates a bar in the parent with n equal parts (n <= 12), or the five
// parts of the main window for 0: 0 and the bar; -1 and a null bar for a
// null parent or more than 12 parts.
statusCode dspCreateStatusBar(QWidget* parent, uint32_t parts, dspStatusBar** out);
// Sets the main window's five parts for the parent's width: -1 for a null bar.
statusCode dspLayoutStatusBar(dspStatusBar* bar, QWidget* parent);
// The notice text into part 2 (at most 2,047 characters; empty clears it):
// 0, or -1 when there is no bar or it has no part 2. The text is freed when
// it carries strTempMark or freeFlag is set, on every path.
statusCode dspSetStatusPart2(dspStatusBar* bar, uint32_t unused, strBlock text, bool freeFlag);
// The memory text into part 4: 0 (also when the counters cannot be read and
// nothing is written), -1 when the bar lacks part 4.
statusCode dspShowRamStatus(dspStatusBar* bar, uint32_t unused = 4);
// Parts 0 and 1 (the selection only when the count has a value: statusNoCount
// and statusNoBytes, or 0 bytes, mean none), then the memory part: -1 for no
// bar or a refused part, else dspShowRamStatus's result.
statusCode dspSetStatusCounts(dspStatusBar* bar, uint32_t selected, uint64_t bytes, uint32_t total);
