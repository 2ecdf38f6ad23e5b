/*
 * Shows a map view's record in a Qt widget and turns the user's input into changes of that record.
 * The widget holds only the view id and a little input state; scroll, scale, centre and pin live
 * in the record, which is looked up by id in each handler. mvCreate ties record and widget
 * together and mvDestroy parts them. Menu requests go to the record's host through mvBuildMenu,
 * and the chosen command comes back through mvOnMenuCommand, which tries the view's own handlers
 * before the host. A handler's return value decides whether the host hears of the command too.
 */
#include "findui/map/mapViewWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>
#include <map>
#include <memory>

#include "core/log.h"
#include "imaging/graphicsIcons.h"
#include "imaging/picture.h"
#include "prefs/optionsHelpers.h"
#include "prefs/prefsHooks.h"
#include "resources/commandIds.h"
#include "resources/menuTables.h"
#include "uiservices/actions.h"
#include "uiservices/display.h"
#include "uiservices/menus.h"

namespace {

constexpr int kPinSize = 32;
constexpr int kCornerSize = 16;
constexpr float kPinZoom = 13;
constexpr int kWheelNotch = 120;
constexpr int kMarginPercent = 8;

// The widgets by view id, without owning them. An entry goes in mvDestroy or, when a parent
// deletes the widget, through the destroyed signal connected in mvCreate.
std::map<uint32_t, mapViewWidget*>& windows() {
  static std::map<uint32_t, mapViewWidget*> w;
  return w;
}

// The pin: a red drop on a dark outline with its point on the position's
// pixel row, drawn once.
const QImage& pinPicture() {
  static const QImage pin = [] {
    QImage p(kPinSize, kPinSize, QImage::Format_ARGB32_Premultiplied);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath drop;
    // The drop starts and ends at (16, 16), the middle of the 32 pixel image. paintEvent relies on
    // this when it draws the image 16 pixels up and left of the position, so a new shape must keep
    // its tip there.
    drop.moveTo(16, 16);
    drop.cubicTo(12, 11, 8, 8, 8, 4.5);
    drop.arcTo(8, -3.5, 16, 16, 180, -180);
    drop.cubicTo(24, 8, 20, 11, 16, 16);
    g.setPen(QPen(QColor(60, 20, 20), 1.2));
    g.setBrush(QColor(215, 40, 40));
    g.drawPath(drop);
    g.setBrush(Qt::white);
    g.drawEllipse(QPointF(16, 4.5), 2.5, 2.5);
    return p;
  }();
  return pin;
}

mapViewRec* recordOf(uint32_t id) { return mvRecord(id); }

constexpr uint16_t kWorldMapPicture = 171;

// The world map picture of the program, when the creator gave none: the
// map file, else the picture built into the program.
QImage programWorldMap() {
  QImage image;
  if (const uint64_t handle = optMapFile()) {
    auto* picture = reinterpret_cast<gdiPicture*>(uintptr_t(handle));
    // The pixels are taken before the handle is deleted, and the handle is deleted even when it
    // has none. An empty result then falls through to the built-in picture.
    if (picture->pixels()) image = *picture->pixels();
    prefsImaging().deleteBitmap(handle);
  }
  if (image.isNull()) {
    std::unique_ptr<gdiPicture> built(gdiLoadResourceBitmap(kWorldMapPicture));
    if (built && built->pixels()) image = *built->pixels();
  }
  return image;
}

}  // namespace

// ---- the widget ---------------------------------------------------------------------------

mapViewWidget::mapViewWidget(uint32_t viewId, QWidget* parent) : QWidget(parent), viewId_(viewId) {
  setObjectName(QStringLiteral("HolmvaneMapView"));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  setCursor(Qt::OpenHandCursor);
  setFocusPolicy(Qt::ClickFocus);
}

void mapViewWidget::redraw() { update(); }
void mapViewWidget::notifyParent(uint32_t code, const mapNotice& n) { emit notice(code, n); }
void mapViewWidget::busy(bool on) {
  if (on)
    dspSetWaitCursor();
  else
    dspSetArrowCursor();
}

void mapViewWidget::paintEvent(QPaintEvent*) {
  // A widget can outlive its record for a moment, since mvDestroy unregisters the view before
  // deleting the window. Without a record just the background is left.
  const mapViewRec* v = recordOf(viewId_);
  if (!v) return;
  QPainter p(this);
  const bool world = v->mapType == mapTypeWorld;
  // The tile picture is drawn pixel for pixel. The world picture is scaled while painting: at
  // scale 2 a scroll of 720 starts at picture column 360, and a 720 pixel wide window shows 360
  // columns. Smoothing is used just when the world is shrunk.
  const float s = world ? v->worldScale : 1.0f;
  if (!v->picture.isNull() && s > 0) {
    // The scroll offset counts pixels of the scaled image.
    const QRectF source(v->scrollX / s, v->scrollY / s, v->clientWidth / s, v->clientHeight / s);
    p.setRenderHint(QPainter::SmoothPixmapTransform, world && s < 1);
    p.drawImage(QRectF(0, 0, v->clientWidth, v->clientHeight), v->picture, source);
  }
  if (v->pinShown) {
    const QPoint at = mvCoordsToPoint(*v, v->pinLongitude, v->pinLatitude, false);
    p.drawImage(at - QPoint(kPinSize / 2, kPinSize / 2), pinPicture());
  }
  if (!v->cornerIcon.isNull())
    p.drawImage(QRect(v->clientWidth - kCornerSize, v->clientHeight - kCornerSize, kCornerSize, kCornerSize),
                v->cornerIcon);
}

void mapViewWidget::resizeEvent(QResizeEvent*) {
  if (recordOf(viewId_)) mvResized(viewId_, width(), height());
}

void mapViewWidget::mousePressEvent(QMouseEvent* e) {
  mapViewRec* v = recordOf(viewId_);
  if (!v) return QWidget::mousePressEvent(e);
  const bool left = e->button() == Qt::LeftButton;
  // The right button is taken only in the mode where it sets the pin, and it never starts a drag.
  // Other presses go to the base class, which ignores them so that the parent can see them.
  if (left || (e->button() == Qt::RightButton && v->rightClickSetsPin)) {
    setFocus(Qt::MouseFocusReason);
    v->lastMouse = e->position().toPoint();
    dragging_ = left;
    return;
  }
  QWidget::mousePressEvent(e);
}

void mapViewWidget::mouseReleaseEvent(QMouseEvent* e) {
  mapViewRec* v = recordOf(viewId_);
  if (!v) return QWidget::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton) {
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    // Alt with a click is the map pane's pin gesture (many desktops take it
    // for moving windows; the menu's "Set Pin" does the same).
    if (!v->rightClickSetsPin && (e->modifiers() & Qt::AltModifier)) mvSetPinAtPoint(*v, v->lastMouse);
    return;
  }
  if (e->button() == Qt::RightButton && v->rightClickSetsPin) {
    mvSetPinAtPoint(*v, v->lastMouse);
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

void mapViewWidget::mouseMoveEvent(QMouseEvent* e) {
  mapViewRec* v = recordOf(viewId_);
  if (!v || !dragging_ || !(e->buttons() & Qt::LeftButton)) return;
  setCursor(Qt::ClosedHandCursor);
  const QPoint at = e->position().toPoint();
  // Last position minus new one: dragging 10 pixels to the left adds 10 to scrollX and brings the
  // east into view. lastMouse follows at the end, so each move counts only its own distance.
  const int dx = v->lastMouse.x() - at.x(), dy = v->lastMouse.y() - at.y();
  v->scrollX += dx;
  v->scrollY += dy;
  if (v->mapType == mapTypeTiles) {
    // The centre moves before the margin test, because mvRebuild composes the picture around the
    // new centre. With a 640 pixel window on a 1280 pixel picture the margin is 102 pixels, so
    // scrollX below 102 or above 538 composes it again.
    mvMoveCenterBy(*v, dx, dy);
    const int mx = v->imageWidth * kMarginPercent / 100, my = v->imageHeight * kMarginPercent / 100;
    if (v->scrollY > v->imageHeight - v->clientHeight - my || v->scrollY < my ||
        v->scrollX > v->imageWidth - v->clientWidth - mx || v->scrollX < mx)
      mvRebuild(*v);
  } else {
    const float s = v->worldScale;
    // The world map has nothing beyond its edges, so the scroll is held between 0 and the scaled
    // size less the window: 720 columns at scale 2 in a 720 pixel window allow 0 to 720.
    v->scrollY = std::min(std::max(v->scrollY, 0), int(std::trunc(v->imageHeight * s - v->clientHeight)));
    v->scrollX = std::min(std::max(v->scrollX, 0), int(std::trunc(v->imageWidth * s - v->clientWidth)));
    // A move by nothing brings the centre in line with the scroll just limited. Passing dx and dy
    // here would push the centre past the edge where the picture stopped.
    mvMoveCenterBy(*v, 0, 0);
  }
  v->lastMouse = at;
  update();
}

void mapViewWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  mapViewRec* v = recordOf(viewId_);
  if (!v || e->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(e);
  const bool ctrl = e->modifiers() & Qt::ControlModifier, shift = e->modifiers() & Qt::ShiftModifier;
  if (ctrl) {
    // Ctrl goes to the close scale, and Ctrl with Shift to the widest view. The last argument asks
    // for the pin as centre, which suits just the close scale; with no pin shown the centre stays.
    mvSetScale(viewId_, shift ? v->minimum : kPinZoom, !shift);
    return;
  }
  // The change wanted in scale: half the present scale on the world map, one level on the tile
  // map. mvZoomBy counts in steps, hence the division. A scale of 2 becomes 3, and with Shift a
  // scale of 3 becomes 1.5.
  float amount = v->mapType == mapTypeWorld ? v->worldScale * 0.5f : 1.0f;
  if (shift) amount = -amount;
  // The clicked point becomes the centre before the zoom. At the minimum zoom a Shift double click
  // therefore still moves the map.
  mvPointToCoords(*v, e->position().toPoint(), &v->centreLongitude, &v->centreLatitude, false);
  mvZoomBy(viewId_, v->step ? amount / v->step : 0);
}

void mapViewWidget::wheelEvent(QWheelEvent* e) {
  if (!recordOf(viewId_)) return QWidget::wheelEvent(e);
  // Fine-grained wheels send parts of a notch: the zoom waits for whole ones.
  wheelRest_ += e->angleDelta().y();
  // The division rounds towards zero, so the rest keeps its sign. Two turns of 60 make one notch;
  // a turn of -180 makes one notch back and leaves -60.
  const int notches = wheelRest_ / kWheelNotch;
  wheelRest_ -= notches * kWheelNotch;
  if (notches) mvZoomBy(viewId_, float(notches));
  e->accept();
}

void mapViewWidget::contextMenuEvent(QContextMenuEvent* e) {
  mapViewRec* v = recordOf(viewId_);
  if (!v || v->rightClickSetsPin) return;
  QMenu* menu = mvBuildMenu(*v, e->pos());
  if (!menu) return;
  const QPoint at = e->pos();
  // A dismissed menu gives command 0, which is passed on like a choice so that the host learns of
  // it.
  const uint32_t command = uiPopupMenu(menu, e->globalPos());
  delete menu;
  if (mapViewRec* live = recordOf(viewId_)) mvOnMenuCommand(*live, command, at);
}

// ---- operations ---------------------------------------------------------------------------

bool mvRegisterClass() { return true; }

statusCode mvCreate(mapViewRec* creator, QWidget* parent) {
  const uint32_t id = mvRegister(creator);
  auto* w = new mapViewWidget(id, parent);
  mapViewRec* v = mvRecord(id);
  v->window = w;
  if (v->worldMap.isNull()) v->worldMap = programWorldMap();
  // A hidden widget gets its resize event only when shown, so the client size is written by hand
  // here. mvSetMapType needs both the size and the world map, as the smallest scale is worked out
  // from them.
  w->setGeometry(creator->creationRect);
  v->clientWidth = w->width();
  v->clientHeight = w->height();
  windows()[id] = w;
  QObject::connect(w, &QObject::destroyed, [id] { windows().erase(id); });
  mvSetMapType(id, v->mapType);
  w->show();
  return stOk;
}

statusCode mvDestroy(uint32_t viewId) {
  mapViewWidget* w = mvWidget(viewId);
  if (!w) return mvUnknownView;
  w->hide();
  // Both lookups are emptied before the delete, so code that runs while the widget is being
  // destroyed finds neither window nor record.
  windows().erase(viewId);
  mvUnregister(viewId);
  delete w;
  return stOk;
}

mapViewWidget* mvWidget(uint32_t viewId) {
  auto it = windows().find(viewId);
  return it == windows().end() ? nullptr : it->second;
}

statusCode mvSetRect(uint32_t viewId, const QRect& rect) {
  mapViewWidget* w = mvWidget(viewId);
  mapViewRec* v = mvRecord(viewId);
  if (!w || !v) return mvUnknownView;
  w->setGeometry(rect);
  // Written directly as well, since a hidden window would report its new size only once it is
  // shown.
  v->clientWidth = rect.width();
  v->clientHeight = rect.height();
  mvUpdateLimits(*v);
  return stOk;
}

statusCode mvShow(uint32_t viewId, bool shown) {
  mapViewWidget* w = mvWidget(viewId);
  if (!w) {
    logMsg(logNormal, "mvShow: no such map view", viewId, 0, LOGSRC, __LINE__);
    return mvUnknownView;
  }
  w->setVisible(shown);
  w->update();
  return stOk;
}

statusCode mvFocus(uint32_t viewId) {
  mapViewWidget* w = mvWidget(viewId);
  if (!w) return mvUnknownView;
  w->setFocus(Qt::OtherFocusReason);
  return stOk;
}

bool mvForwardMessage(uint32_t viewId, QEvent* event) {
  mapViewWidget* w = mvWidget(viewId);
  return w && QCoreApplication::sendEvent(w, event) && event->isAccepted();
}

// ---- mouse, menu and commands ----------------------------------------------------------------

void mvSetPinAtPoint(mapViewRec& v, QPoint point) {
  double lat = 0, lon = 0;
  mvPointToCoords(v, point, &lon, &lat, false);
  // The id is kept so that the record can be looked up afresh after mvSetLocation, and the notice
  // then carries the position as the record now holds it.
  const uint32_t id = v.viewId;
  mvSetLocation(id, lat, lon, true);
  if (mapViewRec* live = mvRecord(id); live && live->window) live->window->notifyParent(mapNoticePinSet, mvNoticeOf(*live));
}

namespace {

mapEventRec eventOf(const mapViewRec& v, const mapGeometry* g) {
  mapEventRec e;
  e.viewId = v.viewId;
  e.pinLatitude = v.pinLatitude;
  e.pinLongitude = v.pinLongitude;
  // Negative extents are cut to 0 before the conversion, which is undefined for negative numbers
  // in an unsigned type. Fractions are dropped: 12.7 km becomes 12.
  e.northSouthKm = uint64_t(std::max(0.0f, v.northSouthKm));
  e.eastWestKm = uint64_t(std::max(0.0f, v.eastWestKm));
  e.geometry = g;
  return e;
}

// The point where the view's menu was opened, for Set Pin.
QPoint g_menuPoint;

actTarget targetOf(const mapViewRec& v) {
  actTarget t;
  t.context = actContext::mapView;
  t.viewId = v.viewId;
  t.widget = mvWidget(v.viewId);
  return t;
}

// The handlers answer 1 when the command ends in the view, 0 when the host
// is told of it as well.
uint8_t setPin(uint32_t, const actTarget& t) {
  if (mapViewRec* v = mvRecord(t.viewId)) mvSetPinAtPoint(*v, g_menuPoint);
  return 0;
}
uint8_t centreOnPin(uint32_t, const actTarget& t) {
  if (mapViewRec* v = mvRecord(t.viewId); v && v->pinShown) mvCenterOn(t.viewId, v->pinLatitude, v->pinLongitude);
  return 0;
}
uint8_t clearPin(uint32_t, const actTarget& t) {
  mapViewRec* v = mvRecord(t.viewId);
  if (!v || !v->pinShown) return 0;
  // Puts the stored position back to 0, 0 without showing it, so the centre stays; mvClearPin then
  // takes the pin away. With no pin shown the handler has answered 0 and the host gets the
  // command.
  mvSetLocation(t.viewId, 0, 0, false);
  mvClearPin(t.viewId);
  return 1;
}
uint8_t worldMap(uint32_t, const actTarget& t) {
  mvSetMapType(t.viewId, mapTypeWorld);
  return 1;
}
uint8_t tileMap(uint32_t, const actTarget& t) {
  mvSetMapType(t.viewId, mapTypeTiles);
  return 1;
}
// One level on the tile map; 1.5 or 0.5 times the scale on the world map.
float zoomSteps(const mapViewRec& v) {
  if (v.mapType == mapTypeTiles) return 1;
  return v.step ? v.worldScale * 0.5f / v.step : 0;
}
uint8_t zoomIn(uint32_t, const actTarget& t) {
  if (mapViewRec* v = mvRecord(t.viewId)) mvZoomBy(t.viewId, zoomSteps(*v));
  return 0;
}
uint8_t zoomOut(uint32_t, const actTarget& t) {
  if (mapViewRec* v = mvRecord(t.viewId)) mvZoomBy(t.viewId, -zoomSteps(*v));
  return 0;
}
uint8_t zoomOnPin(uint32_t, const actTarget& t) {
  mvSetScale(t.viewId, kPinZoom, true);
  return 1;
}
uint8_t zoomWorld(uint32_t, const actTarget& t) {
  if (mapViewRec* v = mvRecord(t.viewId)) mvSetScale(t.viewId, v->minimum, false);
  return 1;
}

// The menu's marks for the view: its map type checked, the pin's entries
// greyed while no pin is shown, and no "Clear All Pins" (one pin a view).
void updateMenu(uint32_t, QMenu* menu, const actTarget& t) {
  const mapViewRec* v = mvRecord(t.viewId);
  if (!menu || !v) return;
  uiMenuCheck(menu, cmdMapWorld, v->mapType == mapTypeWorld);
  uiMenuCheck(menu, cmdMapTiles, v->mapType == mapTypeTiles);
  uiMenuRemove(menu, cmdMapClearAllPins);
  uiMenuGreyAll(menu, {cmdMapCenterOnPin, cmdMapClearPin, cmdMapZoomOnPin}, !v->pinShown);
}

}  // namespace

void mvRegisterCommands() {
  static bool done = false;
  if (done) return;
  done = true;
  actRegister(actContext::mapView, {{cmdMapSetPin, 0, "map.setPin", setPin},
                                    {cmdMapCenterOnPin, 0, "map.centerOnPin", centreOnPin},
                                    {cmdMapClearPin, 0, "map.clearPin", clearPin},
                                    {cmdMapWorld, 0, "map.worldMap", worldMap},
                                    {cmdMapTiles, 0, "map.tileMap", tileMap},
                                    {cmdMapZoomIn, 0, "map.zoomIn", zoomIn},
                                    {cmdMapZoomOut, 0, "map.zoomOut", zoomOut},
                                    {cmdMapZoomOnPin, 0, "map.zoomOnPin", zoomOnPin},
                                    {cmdMapZoomWorld, 0, "map.zoomWorld", zoomWorld}});
  actSetUpdate(actContext::mapView, updateMenu);
}

QMenu* mvBuildMenu(mapViewRec& v, QPoint point) {
  if (!v.host) return nullptr;
  // The event points at this local geometry, so a host may read it only during the call.
  const mapGeometry g = mvGeometryOf(v);
  mapEventRec e = eventOf(v, &g);
  mvPointToCoords(v, point, &e.mouseLongitude, &e.mouseLatitude, false);
  e.mapType = uint32_t(v.mapType);
  if (v.host(v.viewId, mapHostMenu, &e) != 1 || !e.menu) {
    // A menu that came with an answer other than 1 is not used, and the view deletes it because it
    // owns what the host puts here.
    delete e.menu;
    return nullptr;
  }
  updateMenu(menuMapInspectorTools, e.menu, targetOf(v));
  return e.menu;
}

int mvOnMenuCommand(mapViewRec& v, uint32_t command, QPoint point) {
  // Makes the handlers available even when nobody has registered them yet; later calls return at
  // once.
  mvRegisterCommands();
  const uint32_t id = v.viewId;
  g_menuPoint = point;
  if (command && actHandlerOf(command, actContext::mapView) && actRun(command, targetOf(v))) return 0;
  // The command may have changed or ended the view, so the record is looked up again and the host
  // sees the state after it. Set Pin, for instance, reaches the host with the new pin position.
  mapViewRec* live = mvRecord(id);
  if (!live || !live->host) return -1;
  const mapGeometry g = mvGeometryOf(*live);
  mapEventRec e = eventOf(*live, &g);
  e.command = command;
  return live->host(id, mapHostCommand, &e) == 1 ? 0 : -1;
}

// A menu built for a view's host: menu 187 in the map views' context.
QMenu* mvHostMenu(uint32_t viewId) {
  mapViewRec* v = mvRecord(viewId);
  return v ? actBuildPopup(menuMapInspectorTools, targetOf(*v)) : nullptr;
}
