/*
 * Lays out the controls and passes what the user does on to the geoFind.h functions and the map
 * view's mv calls; the position itself is not kept here. The map view arrives after construction
 * through setMap, so the wheel handler tests for it. Zoom runs both ways between slider and map,
 * and settingSlider_ marks the slider changes made by code so that they do not go back to the map
 * as requests. Closing has two routes, told apart by quiet_: one by the user, which tears down the
 * state, and one that just closes the widget.
 */
#include "findui/map/geoFindWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/upcalls.h"
#include "findui/map/geoFind.h"
#include "findui/map/mapViewWidget.h"
#include "imaging/graphicsIcons.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/actions.h"
#include "uiservices/display.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"

namespace {

// The picture is freed on return; the pixmap holds its own copy of the pixels. A missing icon
// gives a null pixmap, which leaves the label or button without an image.
QPixmap iconPixmap(uint16_t id, int size) {
  std::unique_ptr<gdiPicture> p(gdiResourceIcon(id, size));
  return p && p->pixels() ? QPixmap::fromImage(*p->pixels()) : QPixmap();
}

template <class W>
W* named(W* w, uint32_t id) {
  w->setObjectName(QString::number(id));
  return w;
}

constexpr uint16_t kPicture = 163, kPlaceMenuIcon = 902;

}  // namespace

geoFindWindow::geoFindWindow(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setObjectName(QStringLiteral("HolmvaneGeoFindWindow"));
  setWindowTitle(qtResource(8661).left(39));
  setMinimumSize(geoMinWidth, geoMinHeight);

  // The controls take their natural height (about the 177 pixels of the
  // design with the desktop's font); the map takes the rest.
  auto* top = new QWidget(this);
  top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* grid = new QHBoxLayout(top);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setSpacing(4);
  auto* left = new QVBoxLayout;
  auto* picture = new QLabel(top);
  picture->setPixmap(iconPixmap(kPicture, 80));
  picture->setFixedSize(84, 84);
  left->addWidget(picture, 0, Qt::AlignHCenter);
  zoom_ = named(new QSlider(Qt::Horizontal, top), geoCtlZoom);
  // The slider counts hundredths of the map's scale, so this is scale 0 to 5 until a scale notice
  // brings the map's own limits.
  zoom_->setRange(0, 500);
  zoom_->setFixedWidth(84);
  zoom_->installEventFilter(this);
  left->addWidget(zoom_);
  left->addStretch();
  grid->addLayout(left);

  auto* groups = new QVBoxLayout;
  groups->setSpacing(0);
  const auto compact = [](QLayout* l) {
    l->setContentsMargins(6, 2, 6, 2);
    l->setSpacing(3);
  };
  auto* place = new QGroupBox(qtResource(8662), top);
  auto* pg = new QGridLayout(place);
  compact(pg);
  position_ = named(new QLabel(qtResource(8663), place), geoCtlPosition);
  QFont bold = position_->font();
  bold.setBold(true);
  position_->setFont(bold);
  // QLabel has no double-click signal, so eventFilter catches the event.
  position_->installEventFilter(this);
  pg->addWidget(position_, 0, 0);
  placeMenu_ = named(new QToolButton(place), geoCtlPlaceMenu);
  placeMenu_->setIcon(QIcon(iconPixmap(kPlaceMenuIcon, 16)));
  placeMenu_->setMinimumWidth(80);
  pg->addWidget(placeMenu_, 0, 1);
  placeName_ = named(new QLineEdit(place), geoCtlPlaceName);
  placeName_->setPlaceholderText(qtResource(8193));
  pg->addWidget(placeName_, 1, 0);
  locate_ = named(new QPushButton(qtResource(8664), place), geoCtlLocate);
  locate_->setMinimumWidth(80);
  pg->addWidget(locate_, 1, 1);
  pg->setColumnStretch(0, 1);
  groups->addWidget(place);

  auto* perimeter = new QGroupBox(qtResource(8669), top);
  auto* rg = new QHBoxLayout(perimeter);
  compact(rg);
  rg->addWidget(new QLabel(qtResource(8666), perimeter));
  distance_ = named(new QLineEdit(perimeter), geoCtlDistance);
  distance_->setFixedWidth(60);
  distance_->setText(QString::number(optGetInt(prfLastUsedGPSdistance)));
  rg->addWidget(distance_);
  units_ = named(new QComboBox(perimeter), geoCtlUnits);
  // The order matters: the item index is the unit number that geoMetresOf takes and option 31
  // stores.
  for (uint32_t s = 8600; s <= 8603; ++s) units_->addItem(qtResource(s));
  // The comparison is unsigned, so a stored value beyond the list, such as 7, selects the last
  // unit, miles.
  units_->setCurrentIndex(int(std::min<uint32_t>(optGetInt(prfLastUsedGPSunit), 3)));
  rg->addWidget(units_);
  auto* search = named(new QPushButton(qtResource(8634), perimeter), geoCtlSearch);
  search->setMinimumWidth(80);
  rg->addWidget(search);
  groups->addWidget(perimeter);

  auto* select = new QGroupBox(qtResource(8692), top);
  auto* sg = new QHBoxLayout(select);
  compact(sg);
  sg->addWidget(new QLabel(qtResource(8689) + qtResource(8454), select));
  mapType_ = named(new QComboBox(select), geoCtlMapType);
  mapType_->addItem(qtResource(8690), geoItemWorldMap);
  mapType_->addItem(qtResource(8691), geoItemTiles);
  // Chosen before currentIndexChanged is connected; otherwise this would already call the map,
  // which does not exist yet.
  mapType_->setCurrentIndex(int32_t(optGetInt(prfLastUsedMapMode)) == mapTypeTiles ? 1 : 0);
  sg->addWidget(mapType_, 1);
  groups->addWidget(select);
  grid->addLayout(groups, 1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(top);

  connect(locate_, &QPushButton::clicked, this, [] { geoLocatePlace(); });
  // Enter goes through the button because click does nothing on a disabled one: while Locate is
  // disabled, Enter cannot start another search.
  connect(placeName_, &QLineEdit::returnPressed, locate_, &QPushButton::click);
  // Typing abandons a running look-up: its answer cannot overwrite the text.
  connect(placeName_, &QLineEdit::textEdited, this, [] { geoAbandonLookUp(); });
  connect(search, &QPushButton::clicked, this, [] { geoFindAround(); });
  connect(distance_, &QLineEdit::returnPressed, search, &QPushButton::click);
  connect(placeMenu_, &QToolButton::clicked, this, [this] { openPlaceMenu(); });
  connect(mapType_, &QComboBox::currentIndexChanged, this, [this](int) {
    const uint32_t view = geoMapViewId();
    mvSetMapType(view, mapType_->currentData().toInt() == geoItemTiles ? mapTypeTiles : mapTypeWorld);
    mvFocus(view);
  });
  // A user's move to 250 asks the map for scale 2.5.
  connect(zoom_, &QSlider::valueChanged, this, [this](int value) {
    if (!settingSlider_) askScale(float(value) / 100.0f);
  });
}

geoFindWindow::~geoFindWindow() = default;

// The cast relies on the constructor's QVBoxLayout. The map is the one entry with a stretch
// factor. Notices sent before this connection do not reach the slider.
void geoFindWindow::setMap(mapViewWidget* map) {
  map_ = map;
  static_cast<QVBoxLayout*>(layout())->addWidget(map, 1);
  connect(map, &mapViewWidget::notice, this, [this](uint32_t code, const mapNotice& n) {
    if (code == mapNoticePinSet) geoSetPosition(n.pinLatitude, n.pinLongitude, true);
    if (code == mapNoticeScale) showScale(n);
  });
}

// A scale of 0 leaves the slider alone, and a limit or step of 0 keeps the old one. The limits go
// first: a value of 800 set against an old maximum of 500 would be cut to 500. Changing a limit
// can itself move the value, so the flag covers these calls too. Fractions are cut off: scale
// 1.239 becomes 123.
void geoFindWindow::showScale(const mapNotice& n) {
  settingSlider_ = true;
  if (n.scale != 0) {
    if (n.minimum != 0) zoom_->setMinimum(int(n.minimum * 100));
    if (n.maximum != 0) zoom_->setMaximum(int(n.maximum * 100));
    if (n.step != 0) zoom_->setSingleStep(int(n.step * 100));
    zoom_->setValue(int(n.scale * 100));
  }
  settingSlider_ = false;
}

// The map may accept another scale than the one asked for, and the slider is put back to that:
// asking 0 with a minimum of 0.25 leaves it at 25. The flag is set only after mvSetScale, since a
// notice arriving during that call would run showScale, which clears it.
void geoFindWindow::askScale(float scale) {
  const float accepted = mvSetScale(geoMapViewId(), scale, true);
  settingSlider_ = true;
  zoom_->setValue(int(accepted * 100));
  settingSlider_ = false;
}

// The menu opens at the button's lower left corner. It is deleted before the command runs, so only
// the number is carried over; 0 means nothing was chosen.
void geoFindWindow::openPlaceMenu() {
  QMenu* menu = geoPlaceMenu(this);
  const uint32_t command = uiPopupMenu(menu, placeMenu_->mapToGlobal(QPoint(0, placeMenu_->height())));
  delete menu;
  if (command) geoPlaceCommand(command);
}

void geoFindWindow::placeOnTop(bool on) { wmSetTopmost(this, on); }

// The flag is never reset, so this object stays quiet for any later close as well.
void geoFindWindow::closeQuietly() {
  quiet_ = true;
  close();
}

void geoFindWindow::closeEvent(QCloseEvent* e) {
  e->accept();
  if (quiet_) return;
  // The user closed it: the window manager unchecks 40042 and forgets it.
  geoClose(true);
  // geoClose has destroyed the window, so no member may be used from here on; the message carries
  // only the window number.
  shellUp().postMessage(appEventWindowClosed, nullptr, int64_t(geoWindowNumber));
}

void geoFindWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // Geometry changes of a hidden window are not stored, so setting it up cannot overwrite the
  // saved rectangle.
  if (isVisible()) geoSavePlacement();
}

void geoFindWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (isVisible()) geoSavePlacement();
}

// Gets the wheel turns that the controls leave unhandled, such as those over a label, so they work
// on the map too.
void geoFindWindow::wheelEvent(QWheelEvent* e) {
  if (!map_ || !mvForwardMessage(geoMapViewId(), e)) QWidget::wheelEvent(e);
}

// Returning true ends the event here; otherwise QSlider would also act on Home and End and jump to
// its own limits.
bool geoFindWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == position_ && e->type() == QEvent::MouseButtonDblClick) {
    geoRestartLookUp(false);
    return true;
  }
  if (watched == zoom_ && e->type() == QEvent::KeyPress) {
    // Home asks for scale 5 and End for 0, which the map raises to its minimum.
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Home || key == Qt::Key_End) {
      askScale(key == Qt::Key_Home ? 5.0f : 0.0f);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}
