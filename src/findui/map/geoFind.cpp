/*
 * Runs the single window that shows a position on a map, names the place there, finds a typed
 * place and starts a search around the position. Everything works on one shared record that lives
 * as long as the program, so a position outlives its window and returns at the next opening.
 * Changes of position go through geoSetPosition, which updates the record, the text fields and the
 * map together. The two look-ups run on pool threads with copied values and queue their answers to
 * the user-interface thread, where a generation number decides whether they still count. The
 * registration functions at the end connect the commands, the pane and the token hook to this.
 */
#include "findui/map/geoFind.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <cmath>
#include <memory>

#include "catalogmedia/itemPositions.h"
#include "core/log.h"
#include "findui/map/geoFindWindow.h"
#include "findui/map/mapViewWidget.h"
#include "frame/mainMenu/mainMenuState.h"
#include "imaging/graphicsIcons.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/exifReader.h"
#include "readers/image/gpsEarth.h"
#include "readers/image/gpsInfos.h"
#include "resources/commandIds.h"
#include "search/queryEngine.h"
#include "uiservices/actions.h"
#include "uiservices/display.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "views/panes/viewPanes.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"

namespace {

struct geoState {
  QPointer<geoFindWindow> window;
  bool visible = false;
  // Tells "no position yet" apart from a position of 0, 0; geoGetPosition fails until it is set.
  // Closing the window does not reset it.
  bool positionSet = false;
  double latitude = 0, longitude = 0;
  // 0 while there is no map view, which is also the case when the window opened but its map could
  // not be made.
  uint32_t mapViewId = 0;
  // The current generations of the two look-ups: an answer of another is dropped.
  uint64_t nameGeneration = 0, locateGeneration = 0;
  bool identifyWaiting = false;  // the wait cursor of "Identify" is on
  bool locating = false;         // the wait cursor of "Locate" is on
};
// Touched on the user-interface thread only: the workers get copies and never read it.
geoState& state() {
  static geoState s;
  return s;
}

constexpr uint16_t kCornerIcon = 849;

// The stored rectangle corrected (edges below 1 become 2, the smallest size)
// and fitted onto the screen that holds it.
QRect startRect() {
  optRect r = optGetRect(prfRorOdovedWinRect);
  if (r.left < 1) r.left = 2;
  if (r.top < 1) r.top = 2;
  // The size is checked after the corner, because it is measured from the corrected edges. A
  // stored 0, 0, 0, 0 first gets left 2 and top 2; the width is then 0 - 2 = -2, below the
  // minimum, so right becomes 2 + geoMinWidth, and the height follows the same way.
  if (r.right - r.left < geoMinWidth) r.right = r.left + geoMinWidth;
  if (r.bottom - r.top < geoMinHeight) r.bottom = r.top + geoMinHeight;
  return wmFitRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), nullptr, true);
}

void storeRect(const QWidget* w) {
  // A minimized or maximized window leaves the stored rectangle alone, so the last normal
  // placement is what the next opening uses.
  if (w->isMinimized() || w->isMaximized()) return;
  const QRect r = w->geometry();
  // QRect's right and bottom are the last pixel inside, while the option holds the edge after it.
  // A window at left 10 and 300 wide has right() 309 and stores 310, and startRect gets 310 - 10 =
  // 300 back; without the + 1 the window would shrink by a pixel at each reopening.
  optSetRect(prfRorOdovedWinRect, optRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}

int32_t storedMapType() {
  // Any stored number other than the tiles type, an unknown one included, falls back to the world
  // map.
  return int32_t(optGetInt(prfLastUsedMapMode)) == mapTypeTiles ? mapTypeTiles : mapTypeWorld;
}

// The position of the item behind a token: 0, 0 when it has none.
bool tokenPosition(const Token& t, double* latitude, double* longitude) {
  geoPosition at{};
  if (gpsGetItemPosition(t, &at) != stOk || (at.latitude == 0 && at.longitude == 0)) return false;
  *latitude = at.latitude;
  *longitude = at.longitude;
  return true;
}

// The flag pairs each wait cursor of "Identify" with one reset: a second call does nothing, so
// callers need not know whether a cursor is on.
void identifyDone() {
  geoState& s = state();
  if (!s.identifyWaiting) return;
  s.identifyWaiting = false;
  dspSetArrowCursor();
}

// The answers on the user-interface thread: applied only while theirs is the
// current generation and the window is open.
void applyPlaceName(uint64_t generation, const QString& name) {
  geoState& s = state();
  if (generation != s.nameGeneration) return;
  // The cursor goes back before the window is checked, so it does not depend on the window still
  // being there.
  identifyDone();
  if (s.window) s.window->placeName()->setText(name);
}

void applyLocated(uint64_t generation, bool found, double longitude, double latitude) {
  geoState& s = state();
  if (generation != s.locateGeneration) return;
  if (s.locating) {
    s.locating = false;
    dspSetArrowCursor();
  }
  if (s.window) s.window->locateButton()->setEnabled(true);
  // A found place becomes the position with a new name look-up, so the typed text gives way to the
  // name that look-up returns. An answer of 0, 0 counts as not found and only beeps.
  if (found && (longitude != 0 || latitude != 0))
    geoSetPosition(latitude, longitude, true);
  else
    dspBeep(dspSoundDone);
}

void makeWindow() {
  geoState& s = state();
  auto* w = new geoFindWindow(wmMainWindow());
  w->setGeometry(startRect());
  // Set before the map is made, since geoSetPosition at the end reaches the text fields and the
  // map through this record.
  s.window = w;
  mapViewRec rec;
  rec.mapType = storedMapType();
  rec.creationRect = QRect(0, geoMapTop, geoMinWidth, geoMinHeight - geoMapTop);
  rec.rightClickSetsPin = true;
  if (std::unique_ptr<gdiPicture> icon(gdiResourceIcon(kCornerIcon, 16)); icon && icon->pixels())
    rec.cornerIcon = *icon->pixels();
  else
    logMsg(logNormal, "geoOpen: no corner icon", kCornerIcon, 0, LOGSRC, __LINE__);
  // A failed map is logged and the window still opens; the map view id then stays 0 and position
  // changes reach the text fields alone.
  if (mvCreate(&rec, w) == stOk) {
    s.mapViewId = rec.viewId;
    w->setMap(mvWidget(rec.viewId));
    w->showScale(mvNoticeOf(*mvRecord(rec.viewId)));
  } else {
    logErr(stFail, LOGSRC, __LINE__);
  }
  if (optGetBool(prfRorOdovedKeepOnTop)) w->placeOnTop(true);
  // Brings back the position from before the window was closed, or one set while there was none.
  // No look-up is started, so the name field stays empty until one is asked for.
  if (s.positionSet) geoSetPosition(s.latitude, s.longitude, false);
}

actTarget placeTarget() {
  actTarget t;
  t.context = actContext::mapView;
  t.paneId = paneRorOdoved;
  t.viewId = state().mapViewId;
  t.widget = state().window;
  return t;
}

uint8_t useEarthLocation(uint32_t, const actTarget&) {
  geoPosition view{};
  // There is no globe whose view could be read here: the position stays.
  if (gpsGetGoogleEarthView(&view) == stOk) geoSetPosition(view.latitude, view.longitude, true);
  return 1;
}

uint8_t showInEarth(uint32_t, const actTarget&) {
  geoPosition view{};
  view.longitude = state().longitude;
  view.latitude = state().latitude;
  gpsSetGoogleEarthView(&view);
  return 1;
}

uint8_t identify(uint32_t, const actTarget&) {
  geoRestartLookUp(true);
  return 1;
}

uint8_t keepOnTop(uint32_t, const actTarget&) {
  const bool on = !optGetBool(prfRorOdovedKeepOnTop);
  optSetBool(prfRorOdovedKeepOnTop, on ? 1 : 0);
  if (geoFindWindow* w = state().window) w->placeOnTop(on);
  return 1;
}

uint8_t storedPlace(uint32_t command, const actTarget&) {
  DA places{};
  optGetList(&places, rtGeoPlaces);
  // The command's distance from the first one is the index, so geoCmdPlaceFirst + 2 is the third
  // place. The list is read anew here and may be shorter than when the menu was built, hence the
  // check against its count.
  const uint64_t i = command - geoCmdPlaceFirst;
  if (i < memCountDA(&places)) {
    const geoPlace& p = *static_cast<const geoPlace*>(memAtDA(&places, i));
    // Must come before the name is set: without a look-up geoSetPosition clears the name field,
    // and it also drops a running look-up whose answer would overwrite the stored name.
    geoSetPosition(p.latitude, p.longitude, false);
    if (geoFindWindow* w = state().window) {
      w->placeName()->setText(qtText(p.name));
      w->distance()->setText(QString::number(p.distance));
    }
  }
  memFreeDA(&places);  // a flat copy: the names stay the option's
  return 1;
}

QWidget* makePane(QWidget*, const QRect&, uint32_t* viewId, uint32_t* listViewId) {
  geoFindWindow* w = nullptr;
  // With 0, 0 and no token the window opens without changing the position.
  geoOpen(0, 0, nullptr, reinterpret_cast<QWidget**>(&w));
  *viewId = geoWindowNumber;
  *listViewId = 0;
  return w;
}

}  // namespace

bool geoRegisterClass() { return mvRegisterClass(); }

geoFindWindow* geoWindow() { return state().window; }
uint32_t geoMapViewId() { return state().window ? state().mapViewId : 0; }

// Reuses an open window instead of making a second one. A given position wins over the token's;
// when neither yields one, the position stays as it was. The visible flag set here is what lets
// geoShowToken act.
uint32_t geoOpen(double longitude, double latitude, const Token* t, QWidget** window) {
  geoState& s = state();
  if (s.window) {
    s.window->raise();
    s.window->activateWindow();
  } else {
    makeWindow();
  }
  // Any pair but 0, 0 is a position: the equator and the prime meridian are places.
  if (longitude != 0 || latitude != 0)
    geoSetPosition(latitude, longitude, true);
  else if (double lat = 0, lon = 0; t && tokenPosition(*t, &lat, &lon))
    geoSetPosition(lat, lon, true);
  if (geoFindWindow* w = s.window) {
    s.visible = true;
    w->showNormal();
    w->raise();
    w->update();
    if (optGetBool(prfRorOdovedKeepOnTop)) w->placeOnTop(true);
    storeRect(w);
    optSetBool(prfRorOdovedIsOpen, 1);
  }
  if (window) *window = s.window;
  return geoWindowNumber;
}

// Hiding keeps the window, its map and the position, unlike geoClose, and does not change the
// option that says the window is open. While hidden, geoShowToken answers stFail.
void geoShow(bool show) {
  geoState& s = state();
  geoFindWindow* w = s.window;
  if (!w) return;
  s.visible = show;
  if (!show) {
    w->hide();
    return;
  }
  wmFitOnScreen(w, nullptr);
  w->show();
  w->raise();
  w->update();
  if (optGetBool(prfRorOdovedKeepOnTop)) w->placeOnTop(true);
}

// Fails only when the window is not shown. A token without a position leaves the old one in place
// and still answers stOk, and the window still comes to the front if asked.
statusCode geoShowToken(const Token& t, bool toFront, bool lookUp) {
  geoState& s = state();
  if (!s.visible || !s.window) return stFail;
  double lat = 0, lon = 0;
  if (tokenPosition(t, &lat, &lon)) geoSetPosition(lat, lon, lookUp);
  if (toFront) {
    s.window->raise();
    s.window->activateWindow();
  }
  return stOk;
}

void geoSetPosition(double latitude, double longitude, bool lookUp) {
  geoState& s = state();
  // Recorded before the window is looked at, so a position set while it is closed shows at the
  // next opening.
  s.latitude = latitude;
  s.longitude = longitude;
  s.positionSet = true;
  if (geoFindWindow* w = s.window) {
    strBlock text{};
    exifLatLongText(&text, latitude, longitude, false);
    w->positionText()->setText(qtText(text));
    memFreeDA(&text);
    if (lookUp) {
      geoRestartLookUp(false);
    } else {
      ++s.nameGeneration;  // the caller knows the name: no answer may replace it
      identifyDone();
      w->placeName()->clear();
    }
  }
  if (s.mapViewId && s.window) mvSetLocation(s.mapViewId, latitude, longitude, true);
}

void geoRestartLookUp(bool waitCursor) {
  geoState& s = state();
  // Raised before the early return, so an older answer is dropped even when no new look-up starts,
  // as at 0, 0 or without a window.
  const uint64_t generation = ++s.nameGeneration;
  identifyDone();
  if (!s.window || (s.latitude == 0 && s.longitude == 0)) return;
  s.window->placeName()->setText(QStringLiteral("..."));
  if (waitCursor) {
    s.identifyWaiting = true;
    dspSetWaitCursor();
  }
  const double lat = s.latitude, lon = s.longitude;
  // The worker captures plain values only. Its answer is queued to the application object, which
  // lives on the user-interface thread, so the record and the widgets are not touched from the
  // pool.
  QThreadPool::globalInstance()->start([generation, lat, lon] {
    strBlock name = gpsNearbyPlaceName(lon, lat);
    const QString text = qtText(name);
    memFreeDA(&name);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [generation, text] { applyPlaceName(generation, text); }, Qt::QueuedConnection);
  });
}

// The running worker is not stopped; its answer no longer matches the generation and is ignored.
// The name field keeps its text.
void geoAbandonLookUp() {
  ++state().nameGeneration;
  identifyDone();
}

void geoLocatePlace() {
  geoState& s = state();
  geoFindWindow* w = s.window;
  if (!w) return;
  // The text is read here and handed to the worker.
  const QString place = w->placeName()->text().trimmed();
  if (place.isEmpty()) return;
  const uint64_t generation = ++s.locateGeneration;
  w->locateButton()->setEnabled(false);
  // A call made while another is running takes over its wait cursor rather than setting a second
  // one; the older answer is dropped, and the newest one resets the cursor and enables the button.
  if (!s.locating) {
    s.locating = true;
    dspSetWaitCursor();
  }
  QThreadPool::globalInstance()->start([generation, place] {
    double lon = 0, lat = 0;
    const bool found = gpsFindPlace(strFromView(qtView(place), true), &lon, &lat) == stOk;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [generation, found, lon, lat] { applyLocated(generation, found, lon, lat); },
        Qt::QueuedConnection);
  });
}

// Turns a typed whole number into metres by unit index: 0 metres, 1 kilometres, 2 feet, 3 miles.
// Empty text, other characters, numbers above 4294967295 and unknown units give 0.
uint32_t geoMetresOf(const QString& number, int unit) {
  const QString t = number.trimmed();
  bool ok = !t.isEmpty();
  // isDigit also accepts digits of other scripts, so the code is limited to ASCII. Signs, points
  // and separators fail too: "1.5" and "-3" both give 0.
  for (QChar c : t) ok = ok && c.isDigit() && c.unicode() < 128;
  const uint64_t n = ok ? t.toULongLong(&ok) : 0;
  if (!ok || n > 4294967295u) return 0;
  switch (unit) {
    case 0: return uint32_t(n);
    // The product is formed in 64 bits and then capped: 5 gives 5000, while 4294968 would give
    // 4294968000 and is held at 4294967295.
    case 1: return uint32_t(std::min<uint64_t>(n * 1000, 4294967295u));
    // Fractions are cut off: 100 feet are 30.48 metres and give 30, as 1 mile below gives 1609.
    case 2: return uint32_t(std::min(double(n) * 0.3048, 4294967295.0));
    case 3: return uint32_t(std::min(double(n) * 1609.344, 4294967295.0));
    default: return 0;
  }
}

uint32_t geoDistanceMeters() {
  geoFindWindow* w = state().window;
  if (!w) return 0;
  const QString number = w->distance()->text();
  const int unit = w->units()->currentIndex();
  // Unit 0 keeps the number as typed, so "12" with kilometres stores 12 beside the unit and
  // returns 12000. Text that is no number stores 0.
  optSetInt(prfLastUsedGPSdistance, geoMetresOf(number, 0));
  // An empty unit list has index -1: the stored unit is then kept, and the distance comes out as
  // 0.
  if (unit >= 0) optSetInt(prfLastUsedGPSunit, uint32_t(unit));
  return geoMetresOf(number, unit);
}

statusCode geoGetPosition(double* longitude, double* latitude, int32_t* metres) {
  const geoState& s = state();
  if (!s.positionSet) return stFail;
  if (longitude) *longitude = s.longitude;
  if (latitude) *latitude = s.latitude;
  // Asking for the distance also stores the typed number and unit as last used. The cap keeps
  // large distances from turning negative in the signed result.
  if (metres) *metres = int32_t(std::min<uint32_t>(geoDistanceMeters(), INT32_MAX));
  return stOk;
}

void geoFindAround() {
  const geoState& s = state();
  // Before any position the search goes round 0, 0.
  const uint32_t metres = geoDistanceMeters();
  findQuery* q = queryNew(scopeAll, 0, 0, 0, 0);
  if (!q) return;
  queryAddCoordinate(q, s.latitude, s.longitude, metres);
  queryRun(q);
  queryFree(q, 1);
}

void geoSavePlacement() {
  const geoState& s = state();
  if (!s.window) return;
  storeRect(s.window);
  // Only a positive map type is stored, so the last one chosen is kept otherwise.
  if (const int32_t t = mvGetMapType(s.mapViewId); t > 0) optSetInt(prfLastUsedMapMode, uint32_t(t));
}

statusCode geoClose(bool clearOpen) {
  geoState& s = state();
  geoFindWindow* w = s.window;
  if (!w) return stFail;
  // Saved first, while the window and the map view it reads still exist.
  geoSavePlacement();
  if (clearOpen) optSetBool(prfRorOdovedIsOpen, 0);
  // Both generations move on, so answers still under way are dropped and cannot touch a window
  // opened later. As those answers will not reset the cursors, that is done here.
  ++s.nameGeneration;
  ++s.locateGeneration;
  identifyDone();
  if (s.locating) {
    s.locating = false;
    dspSetArrowCursor();
  }
  if (s.mapViewId) mvDestroy(s.mapViewId);
  s.mapViewId = 0;
  s.visible = false;
  // The record lets go of the window now, but deleteLater destroys it only once control is back in
  // the event loop, so a caller holding the pointer can still use it until then.
  s.window = nullptr;
  w->hide();
  w->deleteLater();
  return stOk;
}

QMenu* geoPlaceMenu(QWidget* parent) {
  auto* m = new QMenu(parent);
  auto add = [m](uint32_t command, const QString& text) {
    QAction* a = uMenuInsert(m, -1, command, strFromView(qtView(text), true), true);
    return a;
  };
  add(geoCmdUseEarthLocation, qtResource(8651));
  add(geoCmdShowInEarth, qtResource(8538));
  m->addSeparator();
  add(geoCmdIdentify, qtResource(8665));
  m->addSeparator();
  QAction* top = add(geoCmdKeepOnTop, qtResource(9030));
  top->setCheckable(true);
  top->setChecked(optGetBool(prfRorOdovedKeepOnTop));
  DA places{};
  optGetList(&places, rtGeoPlaces);
  // Both ends of the command range are included, hence the + 1. Places beyond it get no menu
  // entry, since no command number is left for them.
  const uint64_t count = std::min<uint64_t>(memCountDA(&places), geoCmdPlaceLast - geoCmdPlaceFirst + 1);
  if (count) m->addSeparator();
  // The entry's offset in the command range is its index in the list, which storedPlace turns
  // back.
  for (uint64_t i = 0; i < count; ++i)
    add(uint32_t(geoCmdPlaceFirst + i), qtText(static_cast<const geoPlace*>(memAtDA(&places, i))->name));
  memFreeDA(&places);
  return m;
}

uint8_t geoPlaceCommand(uint32_t command) { return actRun(command, placeTarget()); }

void geoRegisterCommands() {
  static bool done = false;
  if (done) return;
  done = true;
  actRegister(actContext::mapView, {{geoCmdUseEarthLocation, 0, "geoFind.useEarthLocation", useEarthLocation},
                                    {geoCmdShowInEarth, 0, "geoFind.showInEarth", showInEarth},
                                    {geoCmdIdentify, 0, "geoFind.identify", identify},
                                    {geoCmdKeepOnTop, 0, "geoFind.keepOnTop", keepOnTop},
                                    {geoCmdPlaceFirst, geoCmdPlaceLast, "geoFind.storedPlace", storedPlace}});
  actRegister(actContext::mainWindow, {{cmdShowInMap, 0, "geoFind.window", [](uint32_t, const actTarget&) -> uint8_t {
                                          const geoFindWindow* w = state().window;
                                          const bool show = !(w && w->isVisible());
                                          // The window has to be shown first, because geoShowToken
                                          // refuses while it is not visible.
                                          dspShowRorOdoved(show);
                                          // Opened, it goes to the selected item's position.
                                          Token t{};
                                          if (show && wmCurrentToken(nullptr, &t, true, nullptr, nullptr) == stOk)
                                            geoShowToken(t, false, true);
                                          return 1;
                                        }}});
}

void geoRegisterPane() {
  static bool done = false;
  if (done) return;
  done = true;
  geoRegisterClass();
  geoRegisterCommands();
  wmViewPane p;
  p.paneId = paneRorOdoved;
  p.viewKind = vkRorOdoved;
  p.tableCommands = true;
  p.make = makePane;
  // The window manager's own closing (as at shutdown) keeps the open option.
  p.close = [](const wmWinInfo&) -> statusCode {
    // The pointer is taken before geoClose clears it from the record; the window itself is still
    // alive for the next call, as its deletion is deferred.
    if (geoFindWindow* w = state().window) {
      geoClose(false);
      w->closeQuietly();
    }
    return stOk;
  };
  // Showing goes through geoOpen without a position, which raises the window and marks it as open.
  // Without a window it fails instead of making one.
  p.show = [](const wmWinInfo&, bool shown) -> statusCode {
    if (!state().window) return stFail;
    if (shown)
      geoOpen(0, 0, nullptr, nullptr);
    else
      geoShow(false);
    return stOk;
  };
  p.position = [](uint32_t, double* latitude, double* longitude, double* third) -> statusCode {
    int32_t metres = 0;
    // The order differs between the two: the pane gives latitude first, geoGetPosition takes
    // longitude first. Without a position the distance handed on is 0.
    const statusCode st = geoGetPosition(longitude, latitude, &metres);
    if (third) *third = metres;
    return st;
  };
  wmRegisterViewPane(p);
  wmShellHooks h{};
  h.rorOdovedShow = [](const Token& t, bool focus) { geoShowToken(t, focus, true); };
  wmSetShellHooks(&h);
}
