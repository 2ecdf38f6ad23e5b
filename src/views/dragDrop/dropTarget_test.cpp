/*
 * Sends hand-made Qt drag events to a real list's viewport and compares what the drop target's
 * callback hears with the expected results. Such events have no source, so the fixture replaces
 * the own-drag check with one that answers fromUs. Its callback accepts every hover and copies
 * each message into heard_, which last and count then search. The rest timer is driven by direct
 * calls of tick, since no event loop runs here.
 */
#include "views/dragDrop/dropTarget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <memory>
#include <string>

#include "database/tokenEngine.h"
#include "uiservices/clipFormats.h"
#include "views/dragDrop/dragRun.h"

namespace {

// Read anew at every enter and drop, so it must be set before the events of a case are sent.
bool fromUs = true;
bool ourDrag(const QDropEvent*) { return fromUs; }

// One message as plain copies: the target frees the payload's paths once the callback returns, so
// pointers into it would not last.
struct heard {
  uint32_t message;
  QPoint point;
  uint32_t kind;
  size_t count;            // tokens or paths
  std::string firstPath;   // the bytes of the (first) path
  uint8_t copyFlag;
};

// A list of 200 rows, 200 pixels high, with a drop target that records what
// it hears and accepts every hover.
class dropFixture : public ::testing::Test {
 protected:
  // The replaced check is shared by the whole process, which is why TearDown puts the default
  // back.
  void SetUp() override {
    dropTarget::setOwnDragCheck(ourDrag);
    fromUs = true;
    view_ = std::make_unique<QListWidget>();
    for (int i = 0; i < 200; ++i) view_->addItem(QString::number(i));
    view_->resize(200, 200);
    view_->show();
    ASSERT_TRUE(dspRegisterDropTarget(view_.get(), &target_, [this](QWidget*, uint32_t m, QPoint at, dropPayload* p) {
      // Leave and expand come with a null payload and are recorded with zeros.
      heard h{m, at, p ? p->kind : 0, 0, {}, p ? p->copyFlag : uint8_t(0)};
      if (p && m == dtDrop) {
        h.count = p->kind == vnDropTokenList ? p->tokens.size() : p->kind == vnDropFiles ? p->paths.size() : 1;
        if (p->kind == vnDropFile) h.firstPath = strToFileName(p->path);
        if (p->kind == vnDropFiles) h.firstPath = strToFileName(p->paths.front());
      }
      heard_.push_back(h);
      // Only the answer to dtHoverTest is used; for the other messages the value is ignored.
      return uint8_t(1);
    }));
    ASSERT_NE(target_, nullptr);
  }
  void TearDown() override { dropTarget::setOwnDragCheck(nullptr); }

  QWidget* surface() { return view_->viewport(); }
  // Enter and a first move at the point; whether the view took the drag.
  bool enter(const QMimeData& data, QPoint at, Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction,
             Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QDragEnterEvent e(at, actions, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(surface(), &e);
    // Stops before the move: the callback's 1 to the hover test would set the target's acceptance
    // again and hide the refusal.
    if (!e.isAccepted()) return false;
    QDragMoveEvent m(at, actions, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(surface(), &m);
    return m.isAccepted();
  }
  // The drop at the point: its effect, Qt::IgnoreAction when refused.
  Qt::DropAction drop(const QMimeData& data, QPoint at, Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction,
                      Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QDropEvent e(QPointF(at), actions, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(surface(), &e);
    return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
  }
  // The newest entry with the message; the pointer holds only until heard_ is cleared or grows.
  const heard* last(uint32_t message) const {
    for (auto i = heard_.rbegin(); i != heard_.rend(); ++i)
      if (i->message == message) return &*i;
    return nullptr;
  }
  int count(uint32_t message) const {
    int n = 0;
    for (const heard& h : heard_) n += h.message == message;
    return n;
  }

  std::unique_ptr<QListWidget> view_;
  // Owned by the view as its child, so the fixture does not delete it.
  dropTarget* target_ = nullptr;
  std::vector<heard> heard_;
};

// Writes n token records one after another, with 1 to n in the fourth field so that they differ.
QByteArray tokens(size_t n) {
  QByteArray b(qsizetype(n * tokenByteSize), '\0');
  for (size_t i = 0; i < n; ++i)
    tokenToBytes(Token{tokenKindItem, 1, 2, uint32_t(i + 1), 0}, reinterpret_cast<uint8_t*>(b.data()) + i * tokenByteSize);
  return b;
}

TEST(dropEffect, TheEffectRule) {
  const Qt::DropActions copyMove = Qt::CopyAction | Qt::MoveAction;
  struct row {
    const char* what;
    Qt::KeyboardModifiers keys;
    Qt::DropActions allowed;
    Qt::DropAction effect;
  };
  // The last row allows Copy & Move, which is 1 & 2 = 0, so none of the branches matches and the
  // rule ends at IgnoreAction.
  const row rows[] = {
      {"copy-only, no keys", Qt::NoModifier, Qt::CopyAction, Qt::CopyAction},
      {"copy-only, Shift", Qt::ShiftModifier, Qt::CopyAction, Qt::CopyAction},
      {"Ctrl+Shift", Qt::ControlModifier | Qt::ShiftModifier, copyMove, Qt::CopyAction},
      {"Ctrl", Qt::ControlModifier, copyMove, Qt::CopyAction},
      {"Shift", Qt::ShiftModifier, copyMove, Qt::MoveAction},
      {"no keys", Qt::NoModifier, copyMove, Qt::MoveAction},
      {"move-only, Ctrl", Qt::ControlModifier, Qt::MoveAction, Qt::MoveAction},
      {"a copy-only drag onto a target that only moves", Qt::NoModifier, Qt::CopyAction & Qt::MoveAction,
       Qt::IgnoreAction},
  };
  for (const row& r : rows) EXPECT_EQ(dspDropEffect(r.keys, r.allowed), r.effect) << r.what;
  EXPECT_EQ(dspDragOffered(), Qt::CopyAction | Qt::LinkAction) << "never Move to another program";
}

// What a drop hands the view, and which formats it prefers.
TEST_F(dropFixture, DropsByKind) {
  struct row {
    const char* what;
    bool ours;
    std::vector<std::pair<const char*, QByteArray>> formats;
    uint32_t kind;  // 0: refused
    size_t count;
  };
  const QByteArray twoFiles = "file:///tmp/a.jpg\r\nfile:///tmp/b.jpg\r\n";
  const row rows[] = {
      {"a token list beside a token", true, {{clipTokenMime, tokens(1)}, {clipTokenListMime, tokens(3)}},
       vnDropTokenList, 3},
      {"a token", true, {{clipTokenMime, tokens(1)}}, vnDropToken, 1},
      {"one file", true, {{"text/uri-list", "file:///tmp/a.jpg\r\n"}}, vnDropFile, 1},
      {"two files", true, {{"text/uri-list", twoFiles}}, vnDropFiles, 2},
      {"tokens of another program", false, {{clipTokenListMime, tokens(2)}}, 0, 0},
      {"tokens and a file of another program", false, {{clipTokenMime, tokens(1)}, {"text/uri-list", twoFiles}},
       vnDropFiles, 2},
      {"a web link", true, {{"text/uri-list", "http://example.com/a.jpg\r\n"}}, 0, 0},
      {"a token list of 37 bytes", true, {{clipTokenListMime, QByteArray(37, '\1')}}, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Without this, last(dtDrop) could find the drop of an earlier row and a refusal would look
    // like a drop.
    heard_.clear();
    fromUs = r.ours;
    QMimeData data;
    for (const auto& [type, bytes] : r.formats) data.setData(QString::fromLatin1(type), bytes);
    const QPoint at(50, 100);
    // Not checked for refused rows, because the broken token list does enter: its format is
    // present, and only the drop decodes the bytes.
    const bool entered = enter(data, at);
    const Qt::DropAction effect = drop(data, at);
    const heard* h = last(dtDrop);
    if (!r.kind) {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(effect, Qt::IgnoreAction);
      continue;
    }
    EXPECT_TRUE(entered);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, r.kind);
    EXPECT_EQ(h->count, r.count);
    EXPECT_EQ(h->point, at);
    // No row names its inner effects, so even drags of ours fall back to the offered Copy and
    // Link, from which the rule without keys picks Copy.
    EXPECT_EQ(effect, Qt::CopyAction);
    EXPECT_EQ(h->copyFlag, 1) << "another program's drag copies";
  }
}

// A drag of ours names what it allows inside: Move then wins without keys,
// while the drag offers only Copy and Link to Qt.
TEST_F(dropFixture, OurDragsAllowedEffectsHold) {
  QMimeData data;
  data.setData(QString::fromLatin1(clipTokenMime), tokens(1));
  dspSetDragEffects(&data, Qt::MoveAction);
  ASSERT_TRUE(enter(data, QPoint(40, 100), dspDragOffered()));
  // The returned effect is not compared: Move (2) is not among the offered 1 | 4, so the event
  // keeps its proposed action and copyFlag alone shows the move.
  drop(data, QPoint(40, 100), dspDragOffered());
  ASSERT_NE(last(dtDrop), nullptr);
  EXPECT_EQ(last(dtDrop)->copyFlag, 0) << "a move inside the program";
  heard_.clear();
  // A copy-only drag copies, Shift held or not.
  dspSetDragEffects(&data, Qt::CopyAction);
  // A new enter is needed, as the target reads the effects byte only there. Shift asks for Move, 1
  // & 2 = 0 refuses it, and the rule falls back to Copy.
  ASSERT_TRUE(enter(data, QPoint(40, 100), dspDragOffered(), Qt::ShiftModifier));
  drop(data, QPoint(40, 100), dspDragOffered(), Qt::ShiftModifier);
  ASSERT_NE(last(dtDrop), nullptr);
  EXPECT_EQ(last(dtDrop)->copyFlag, 1);
}

// Paths come whole from the URL's bytes: a name that is not UTF-8 and a
// path of 5,000 characters.
TEST_F(dropFixture, PathsReachTheViewWhole) {
  const std::string longPath = "/tmp/" + std::string(5000, 'x');
  QMimeData data;
  // %E9 stands for the single byte E9, which is not valid UTF-8 alone. Two URLs make this a
  // vnDropFiles drop, while the single long path below goes through vnDropFile.
  data.setData(QStringLiteral("text/uri-list"),
               QByteArray("file:///tmp/caf%E9.jpg\r\nfile://") + QByteArray::fromStdString(longPath) + "\r\n");
  ASSERT_TRUE(enter(data, QPoint(10, 100)));
  drop(data, QPoint(10, 100));
  const heard* h = last(dtDrop);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->firstPath, "/tmp/caf\xE9.jpg");
  QMimeData one;
  one.setData(QStringLiteral("text/uri-list"), QByteArray("file://") + QByteArray::fromStdString(longPath));
  ASSERT_TRUE(enter(one, QPoint(10, 100)));
  drop(one, QPoint(10, 100));
  EXPECT_EQ(last(dtDrop)->firstPath, longPath);
}

// The rest timer: at the top edge one line up per tick from the 21st on,
// never an expand; elsewhere one expand after 41 ticks, then counting anew.
TEST_F(dropFixture, RestingScrollsAtTheEdgesAndExpandsElsewhere) {
  QMimeData data;
  data.setData(QString::fromLatin1(clipTokenMime), tokens(1));
  QScrollBar* bar = view_->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 60);
  // Leaves room to scroll up: ticks 21 to 25 take the bar from 49 to 45.
  bar->setValue(50);
  ASSERT_TRUE(enter(data, QPoint(50, 5)));
  std::vector<int> values;
  for (int i = 0; i < 25; ++i) {
    target_->tick();
    values.push_back(bar->value());
  }
  EXPECT_EQ(values[19], 50) << "no scroll within 20 ticks";
  for (int i = 20; i < 25; ++i) EXPECT_EQ(values[size_t(i)], 50 - (i - 19)) << "tick " << i + 1;
  // Brings the count to 85, well past the 40 that would expand away from an edge.
  for (int i = 0; i < 60; ++i) target_->tick();
  EXPECT_EQ(count(dtHoverExpand), 0) << "an edge never expands";

  const int height = view_->viewport()->height();
  // The jump from y 5 to the bottom band resets the count, so 21 ticks give exactly one step.
  QDragMoveEvent bottom(QPoint(50, height - 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(surface(), &bottom);
  const int before = bar->value();
  for (int i = 0; i < 21; ++i) target_->tick();
  EXPECT_EQ(bar->value(), before + 1) << "the bottom edge scrolls down";

  QDragMoveEvent middle(QPoint(50, height / 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(surface(), &middle);
  EXPECT_EQ(target_->dwell(), 0) << "a move starts the count again";
  for (int i = 0; i < 40; ++i) target_->tick();
  EXPECT_EQ(count(dtHoverExpand), 0);
  target_->tick();
  EXPECT_EQ(count(dtHoverExpand), 1) << "the 41st tick expands";
  for (int i = 0; i < 41; ++i) target_->tick();
  EXPECT_EQ(count(dtHoverExpand), 2) << "and counts again";
  // A move of one pixel is still rest.
  QDragMoveEvent nudge(QPoint(51, height / 2 + 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // One tick first makes the count 1, since a count of 0 could not show whether the nudge reset
  // it.
  target_->tick();
  const uint8_t dwell = target_->dwell();
  QCoreApplication::sendEvent(surface(), &nudge);
  EXPECT_EQ(target_->dwell(), dwell);

  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(surface(), &leave);
  EXPECT_NE(last(dtLeave), nullptr);
  EXPECT_EQ(view_->verticalScrollBar()->value(), bar->value());
}

}  // namespace
