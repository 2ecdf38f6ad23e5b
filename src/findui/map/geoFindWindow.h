// The RorOdoved's window (object name "HolmvaneGeoFindWindow"): a tool
// window with the place group (position text, place menu, place name box,
// Locate), the perimeter search group (distance, unit, GeoFind), the map
// select group and, below, its map view with the right button setting the
// pin. The controls carry their numbers as object names. What the controls
// do is geoFind.h's; the window hands its events there.
#pragma once
#include <QWidget>
#include <cstdint>

#include "findui/map/model/mapView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class QPushButton;
class mapViewWidget;

class geoFindWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit geoFindWindow(QWidget* owner);
  ~geoFindWindow() override;

  QLabel* positionText() const { return position_; }
  QLineEdit* placeName() const { return placeName_; }
  QLineEdit* distance() const { return distance_; }
  QComboBox* units() const { return units_; }
  QComboBox* mapType() const { return mapType_; }
  QSlider* zoom() const { return zoom_; }
  QPushButton* locateButton() const { return locate_; }
  QToolButton* placeMenuButton() const { return placeMenu_; }

  // Embeds the map view's window below the controls.
  void setMap(mapViewWidget* map);
  // The slider after the map's scale notice (or the scale it accepted).
  void showScale(const mapNotice& n);
  // Keep on top by the window flag; the window stays shown.
  void placeOnTop(bool on);
  // Closed by the window manager (the open option stays set): no close event.
  void closeQuietly();

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void askScale(float scale);
  void openPlaceMenu();

  QLabel* position_ = nullptr;
  QLineEdit* placeName_ = nullptr;
  QLineEdit* distance_ = nullptr;
  QComboBox* units_ = nullptr;
  QComboBox* mapType_ = nullptr;
  QSlider* zoom_ = nullptr;
  QPushButton* locate_ = nullptr;
  QToolButton* placeMenu_ = nullptr;
  mapViewWidget* map_ = nullptr;
  bool settingSlider_ = false;
  bool quiet_ = false;
};
