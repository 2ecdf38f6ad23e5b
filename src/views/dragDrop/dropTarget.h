// A view's drop target: an event filter on the view's viewport that turns
// Qt's drag enter, move, leave and drop into the four messages of the
// view's drop callback, with what was dragged read from the program's
// private formats and file URLs (uiservices/clipFormats.h).
//
// - Enter accepts a token list, a token, or a URL list holding files; the
//   private formats only from a drag this process started (QDropEvent's
//   source set): from another program they are passed over, so that a
//   forged drop can never move or delete catalogs.
// - dtHoverTest goes to the view at every move and at every tick of a 50 ms
//   timer that runs while a drag is over the view (Qt sends moves only when
//   the pointer moves): the view's answer 1 lets the data drop there, and
//   the copy flag it leaves in the payload is kept for the drop.
// - A tick also counts how long the pointer has rested within 1 pixel:
//   after 20 ticks a view that scrolls moves one line up or down per tick
//   while the pointer lies in the 20 pixels at its top or bottom; after 40
//   ticks elsewhere dtHoverExpand goes to the view once and the count
//   starts again.
// - dtLeave when the drag leaves; dtDrop with the dropped data (a token
//   list before a token before files). The drop's effect follows
//   dspDropEffect from the keys held and the effects the source allows.
//
// The point a message carries is in the viewport's coordinates.
#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/stringEngine.h"
#include "core/token.h"
#include "views/viewNotice.h"

class QAbstractScrollArea;
class QDropEvent;
class QMimeData;
class QWidget;

enum : uint32_t { dtHoverTest = 64976, dtHoverExpand = 64977, dtLeave = 64978, dtDrop = 64979 };

// What a drop carries to the view, made and freed by the drop target: kind
// vnDropToken (token), vnDropTokenList (tokens), vnDropFile (path),
// vnDropFiles (paths); the copy flag: at dtHoverTest the view's answer, at
// dtDrop 1 when the effect is copy or the view's last answer asked for copy.
struct dropPayload {
  uint32_t kind = 0;
  strBlock path{};
  Token token{};
  std::vector<Token> tokens;
  std::vector<strBlock> paths;
  uint8_t copyFlag = 0;
};

// The view's routine: the view's widget, the message, the point and the
// payload (null for dtHoverExpand and dtLeave); its answer to dtHoverTest.
using dropTargetCallback = std::function<uint8_t(QWidget* view, uint32_t message, QPoint point, dropPayload* payload)>;

// The drop's effect: with Ctrl held copy when the source allows it; else
// with Shift held move when allowed; failing that, or without either key,
// move when allowed, else copy when allowed, else none (Qt::IgnoreAction).
Qt::DropAction dspDropEffect(Qt::KeyboardModifiers keys, Qt::DropActions allowed);

// The MIME type under which a drag of this program names the effects it
// allows inside the program (one byte of Qt::DropActions): the drag offers
// other programs only Copy and Link.
inline constexpr const char* dragEffectsMime = "application/x-hlvdropeffects";

// What the data hold for a drop, read into the payload (kind and contents):
// false, the payload untouched, without anything a view takes. ownDrag: the
// drag came from this process (only then count the private formats).
bool dspDropPayloadOf(const QMimeData* data, bool ownDrag, dropPayload* out);
// Whether the event's drag was started by this process (the check that
// setOwnDragCheck replaces in tests).
bool dspDropFromThisProcess(const QDropEvent* e);
// Frees the paths of a payload.
void dspFreeDropPayload(dropPayload* p);
// Puts what a drop carries into the view's notice (kind and contents; the
// paths stay the payload's): false, the notice untouched, for a payload of
// no kind a view takes.
bool dspDropNotice(const dropPayload& p, viewNotice& n);

class dropTarget : public QObject {
  Q_OBJECT
 public:
  // The target of the view (a scroll area's events come from its viewport).
  dropTarget(QWidget* view, dropTargetCallback callback);
  ~dropTarget() override;

  // One tick of the rest timer, as the timer runs it (tests run it by hand).
  void tick();
  // Whether a drop event's drag was started by this process (its source
  // set); tests that make drag events replace it, nullptr restores it.
  static void setOwnDragCheck(bool (*check)(const QDropEvent*));
  uint8_t dwell() const { return dwell_; }
  bool accepting() const { return accept_ != 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void enter(QDropEvent* e);
  void move(QDropEvent* e);
  void drop(QDropEvent* e);
  void leave();
  uint8_t hoverTest();
  Qt::DropActions allowedOf(const QMimeData* data, bool ownDrag, Qt::DropActions offered) const;

  QPointer<QWidget> view_;
  QPointer<QWidget> surface_;  // the widget whose events come (the viewport of a scroll area)
  dropTargetCallback callback_;
  QTimer timer_;
  uint8_t accept_ = 0;
  uint8_t copy_ = 0;
  uint8_t dwell_ = 0;
  QPoint last_;
  Qt::KeyboardModifiers keys_;
  Qt::DropActions allowed_;
};

// Installs a drop target on the view and lets it take drops; the target is
// a child of the view and goes with it. *out (when given) gets the target.
bool dspRegisterDropTarget(QWidget* view, dropTarget** out, dropTargetCallback callback);
