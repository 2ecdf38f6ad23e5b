// The window of a map view (object name "HolmvaneMapView"): paints the view's
// picture, its pin and corner icon, follows its size, lets the user drag the
// map, zoom it with the wheel and double clicks and set the pin with the
// mouse, and shows the host's context menu (187). The record and the
// arithmetic are the model's (findui/map/model/mapView.h).
//
// In the RorOdoved the right mouse button sets the pin and there is no
// context menu; in the map pane the right button opens the menu and Alt with
// a left click sets the pin. The notices go to the parent through the
// notice signal, delivered at once (the parent reads the record during it).
// User-interface thread only.
#pragma once
#include <QWidget>
#include <cstdint>

#include "core/status.h"
#include "findui/map/model/mapView.h"

class mapViewWidget final : public QWidget, public mapViewWindow {
  Q_OBJECT
 public:
  mapViewWidget(uint32_t viewId, QWidget* parent);
  uint32_t viewId() const { return viewId_; }

  void redraw() override;
  void notifyParent(uint32_t notice, const mapNotice& n) override;
  void busy(bool on) override;

 signals:
  void notice(uint32_t notice, const mapNotice& n);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  uint32_t viewId_;
  bool dragging_ = false;
  int wheelRest_ = 0;  // wheel angles below a notch, in 120ths
};

// ---- the view's operations on its window -------------------------------------------------

// Nothing to register on Qt: true.
bool mvRegisterClass();
// Makes the window as a child of parent at the creator's rectangle, registers
// the record (the id written back) and selects its map type; 0, or -1 when
// the window cannot be made (logged). Without a world map the program's map
// picture (optMapFile) is taken.
statusCode mvCreate(mapViewRec* creator, QWidget* parent);
statusCode mvDestroy(uint32_t viewId);
statusCode mvSetRect(uint32_t viewId, const QRect& rect);
statusCode mvShow(uint32_t viewId, bool shown);
statusCode mvFocus(uint32_t viewId);
// Sends the event to the view's window: whether it took it (false for an
// unknown id).
bool mvForwardMessage(uint32_t viewId, QEvent* event);
// The window of a view, or null.
mapViewWidget* mvWidget(uint32_t viewId);

// Sets the pin under the window point and tells the parent (32991).
void mvSetPinAtPoint(mapViewRec& v, QPoint point);
// The host's context menu for the point, marked for the view's state; null
// when the view has no host or the host gives none. The caller deletes it.
QMenu* mvBuildMenu(mapViewRec& v, QPoint point);
// Carries a menu command out or hands it to the host: 0 when the host
// handled it or the view ended it, -1 otherwise.
int mvOnMenuCommand(mapViewRec& v, uint32_t command, QPoint point);
// Menu 187 for a host to answer the menu request with, in the map views'
// action context (the caller, or the view, deletes it).
QMenu* mvHostMenu(uint32_t viewId);
// The view's own commands in the map views' action context.
void mvRegisterCommands();
