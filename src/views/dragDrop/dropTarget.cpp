/*
 * Turns Qt's drag events on a view's surface into messages to the view's callback. Enter judges
 * the formats and fixes the allowed effects; later moves and timer ticks ask the view through
 * hoverTest, whose latest answer and copy flag decide what drop does. The timer runs from an
 * accepted enter to leave or drop and counts the pointer's rest in dwell_, which a real move sets
 * back to zero.
 */
#include "views/dragDrop/dropTarget.h"

#include <QAbstractScrollArea>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <cstdlib>
#include <QWidget>

#include "uiservices/clipFormats.h"
#include "views/token/models/tokenMime.h"

namespace {

constexpr int kTickMs = 50;
// Ticks of rest before the view scrolls at an edge, and before it expands.
constexpr uint8_t kScrollAfter = 20;
constexpr uint8_t kExpandAfter = 40;
// The band at the top and the bottom where a resting pointer scrolls.
constexpr int kEdge = 20;

bool sourceSet(const QDropEvent* e) { return e->source() != nullptr; }
// One check for all targets in the process, so a replacement by setOwnDragCheck reaches targets
// that already exist.
bool (*g_ownDrag)(const QDropEvent*) = sourceSet;
bool ownDrag(const QDropEvent* e) { return g_ownDrag(e); }

}  // namespace

// Ctrl is tested first, so Ctrl with Shift copies. A key whose effect is not allowed falls through
// to the keyless order: Ctrl with only Move allowed gives Move.
Qt::DropAction dspDropEffect(Qt::KeyboardModifiers keys, Qt::DropActions allowed) {
  if (keys & Qt::ControlModifier) {
    if (allowed & Qt::CopyAction) return Qt::CopyAction;
  } else if (keys & Qt::ShiftModifier) {
    if (allowed & Qt::MoveAction) return Qt::MoveAction;
  }
  if (allowed & Qt::MoveAction) return Qt::MoveAction;
  if (allowed & Qt::CopyAction) return Qt::CopyAction;
  return Qt::IgnoreAction;
}

bool dspDropPayloadOf(const QMimeData* data, bool own, dropPayload* out) {
  // Read into a local notice first, so a refusal leaves the payload as it was.
  viewNotice n{};
  if (!tokenMimeToNotice(data, n, own)) return false;
  out->kind = n.kind;
  out->token = n.token;
  out->tokens = std::move(n.tokens);
  out->path = n.path;
  out->paths = std::move(n.paths);
  return true;
}

bool dspDropFromThisProcess(const QDropEvent* e) { return e && ownDrag(e); }

void dspFreeDropPayload(dropPayload* p) {
  memFreeDA(&p->path);
  for (strBlock& s : p->paths) memFreeDA(&s);
  p->paths.clear();
}

bool dspDropNotice(const dropPayload& p, viewNotice& n) {
  switch (p.kind) {
    case vnDropToken: n.token = p.token; break;
    case vnDropTokenList: n.tokens = p.tokens; break;
    case vnDropFile: n.path = p.path; break;
    case vnDropFiles: n.paths = p.paths; break;
    default: return false;
  }
  n.kind = p.kind;
  return true;
}

void dropTarget::setOwnDragCheck(bool (*check)(const QDropEvent*)) { g_ownDrag = check ? check : sourceSet; }

dropTarget::dropTarget(QWidget* view, dropTargetCallback callback)
    : QObject(view), view_(view), surface_(view), callback_(std::move(callback)) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(view)) surface_ = area->viewport();
  surface_->installEventFilter(this);
  surface_->setAcceptDrops(true);
  view->setAcceptDrops(true);
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &dropTarget::tick);
}

dropTarget::~dropTarget() {
  // The viewport can be destroyed before this target, as both are children of the view; surface_
  // is null then.
  if (surface_) surface_->removeEventFilter(this);
}

Qt::DropActions dropTarget::allowedOf(const QMimeData* data, bool own, Qt::DropActions offered) const {
  // A drag of ours names what it allows inside the program.
  if (own && data && data->hasFormat(QLatin1String(dragEffectsMime))) {
    const QByteArray b = data->data(QLatin1String(dragEffectsMime));
    // For a byte of 2 this gives Move, even though Qt was offered only Copy and Link.
    if (b.size() == 1) return Qt::DropActions(int(uint8_t(b[0])));
  }
  return offered;
}

uint8_t dropTarget::hoverTest() {
  dropPayload p{};
  const uint8_t answer = callback_ ? callback_(view_, dtHoverTest, last_, &p) : 0;
  accept_ = answer;
  copy_ = p.copyFlag;
  return answer;
}

bool dropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != surface_ || !view_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
      enter(static_cast<QDropEvent*>(event));
      return true;
    case QEvent::DragMove:
      move(static_cast<QDropEvent*>(event));
      return true;
    case QEvent::DragLeave:
      leave();
      return true;
    case QEvent::Drop:
      drop(static_cast<QDropEvent*>(event));
      return true;
    default:
      return false;
  }
}

// Looks only at which token formats are present; their bytes are decoded at the drop, so a
// malformed token list can enter and still be refused there.
void dropTarget::enter(QDropEvent* e) {
  const QMimeData* data = e->mimeData();
  const bool own = ownDrag(e);
  const bool tokens = own && data && (data->hasFormat(QLatin1String(clipTokenListMime)) ||
                                      data->hasFormat(QLatin1String(clipTokenMime)));
  bool files = false;
  if (!tokens && data) {
    std::vector<strBlock> paths = clipReadFilePaths(data);
    files = !paths.empty();
    for (strBlock& s : paths) memFreeDA(&s);
  }
  accept_ = tokens || files ? 1 : 0;
  dwell_ = 0;
  copy_ = 0;
  last_ = e->position().toPoint();
  keys_ = e->modifiers();
  allowed_ = allowedOf(data, own, e->possibleActions());
  if (!accept_) {
    e->ignore();
    return;
  }
  // Qt is given only an action it offered. For a Move drag of ours, Copy and Link (1 | 4) masked
  // with Move (2) is 0, so the proposed action stands and the view learns of the move from
  // copyFlag 0 at the drop.
  e->setDropAction(e->possibleActions() & dspDropEffect(keys_, allowed_) ? dspDropEffect(keys_, allowed_)
                                                                         : e->proposedAction());
  e->accept();
  view_->setFocus(Qt::OtherFocusReason);
  timer_.start();
}

void dropTarget::move(QDropEvent* e) {
  const QPoint at = e->position().toPoint();
  // A move of less than 2 pixels either way counts as rest.
  if (std::abs(at.x() - last_.x()) >= 2 || std::abs(at.y() - last_.y()) >= 2) dwell_ = 0;
  // The next move is measured from here, so a slow drift of 1 pixel per event still counts as
  // rest.
  last_ = at;
  keys_ = e->modifiers();
  if (!hoverTest()) {
    e->ignore();
    return;
  }
  const Qt::DropAction effect = dspDropEffect(keys_, allowed_);
  e->setDropAction(e->possibleActions() & effect ? effect : e->proposedAction());
  e->accept();
}

void dropTarget::tick() {
  if (!view_) return;
  ++dwell_;
  hoverTest();
  if (!view_) return;
  // The first scroll comes on tick 21, after 21 * 50 = 1050 ms. Both edge branches return even
  // without a scroll bar, which keeps them from reaching the expand. With a height of 200 the
  // bands are y up to 20 and 180 to 199.
  if (dwell_ > kScrollAfter) {
    const int height = surface_->height();
    auto* area = qobject_cast<QAbstractScrollArea*>(view_.data());
    QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
    if (last_.y() <= kEdge) {
      if (bar) bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
      return;
    }
    if (last_.y() >= height - kEdge && last_.y() < height) {
      if (bar) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      return;
    }
  }
  if (dwell_ > kExpandAfter) {
    if (callback_) callback_(view_, dtHoverExpand, last_, nullptr);
    dwell_ = 0;
  }
}

void dropTarget::leave() {
  timer_.stop();
  accept_ = 0;
  if (callback_) callback_(view_, dtLeave, last_, nullptr);
}

void dropTarget::drop(QDropEvent* e) {
  timer_.stop();
  last_ = e->position().toPoint();
  keys_ = e->modifiers();
  const Qt::DropAction effect = dspDropEffect(keys_, allowed_);
  dropPayload p{};
  p.copyFlag = effect == Qt::CopyAction || copy_ ? 1 : 0;
  // The payload is read last, once the hover answer and the effect allow the drop, so a refusal
  // leaves no paths to free.
  if (!accept_ || effect == Qt::IgnoreAction || !dspDropPayloadOf(e->mimeData(), ownDrag(e), &p)) {
    e->ignore();
    return;
  }
  if (callback_) callback_(view_, dtDrop, last_, &p);
  // The paths end here, so a view that keeps them must copy them during the callback.
  dspFreeDropPayload(&p);
  e->setDropAction(e->possibleActions() & effect ? effect : e->proposedAction());
  e->accept();
}

bool dspRegisterDropTarget(QWidget* view, dropTarget** out, dropTargetCallback callback) {
  if (out) *out = nullptr;
  if (!view) return false;
  auto* t = new dropTarget(view, std::move(callback));
  if (out) *out = t;
  return true;
}
