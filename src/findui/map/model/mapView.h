// The map view's records and arithmetic: a view shows the built-in world
// map (one plate-carrée picture, scaled freely) or the tile map (composed of
// Web-Mercator tiles at a whole zoom level, mapTileManager.h), with one pin,
// the marked position. Other parts set the pin and the centre, ask for the
// pin, the centre, the corners and a search radius, and switch the map type;
// the window side (findui/map/mapViewWidget.h) paints, follows the mouse and
// shows the host's context menu.
//
// Views are numbered upward from 68476. Every operation takes the view id
// first and does nothing for an unknown one (22002, -1 or 0 as noted).
// User-interface thread only.
#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>

#include "core/status.h"

// The map types, stored in options 79 and 95.
enum : int32_t { mapTypeWorld = 35468, mapTypeTiles = 35469 };
constexpr uint32_t mvFirstId = 68476;
constexpr statusCode mvUnknownView = 22002;

// The notices a view sends its parent: the user set the pin; the scale or
// its limits changed.
enum : uint32_t { mapNoticePinSet = 32991, mapNoticeScale = 32992 };
struct mapNotice {
  double pinLatitude = 0, pinLongitude = 0;
  float scale = 0, minimum = 0, maximum = 0, step = 0;
};

// What the host's callback is told: the view, its pin, extents and state.
struct mapGeometry {
  double centreLatitude = 0, centreLongitude = 0;
  double topLatitude = 0, leftLongitude = 0, bottomLatitude = 0, rightLongitude = 0;
  float northSouthKm = 0, eastWestKm = 0;
};
class QMenu;
struct mapEventRec {
  uint32_t viewId = 0;
  double pinLatitude = 0, pinLongitude = 0;
  uint64_t northSouthKm = 0, eastWestKm = 0;  // whole kilometres, truncated
  double mouseLatitude = 0, mouseLongitude = 0;  // the menu request
  QMenu* menu = nullptr;  // set by the host in answer to the menu request
  uint32_t command = 0;   // the command message
  uint32_t mapType = 0;   // the menu request
  const mapGeometry* geometry = nullptr;  // valid during the call only
};
// The host's messages: the context menu asked for; a command chosen.
enum : uint32_t { mapHostMenu = 36266, mapHostCommand = 36267 };
// The host's callback: 1 when it handled the message.
using mapHostCallback = uint8_t (*)(uint32_t viewId, uint32_t message, mapEventRec* event);

// The window of a view: what the arithmetic asks of it.
class mapViewWindow {
 public:
  virtual void redraw() = 0;
  virtual void notifyParent(uint32_t notice, const mapNotice& n) = 0;
  virtual void busy(bool on) = 0;  // the wait cursor around a rebuild

 protected:
  ~mapViewWindow() = default;
};

struct mapViewRec {
  uint32_t viewId = 0;
  int32_t mapType = mapTypeWorld;
  mapViewWindow* window = nullptr;
  QImage cornerIcon;    // optional, drawn 16 x 16 in the lower right corner
  QImage worldMap;      // the world map picture
  QImage picture;       // what the window shows: the world map or the composed tiles
  uint32_t tileManager = 0;
  QRect creationRect;
  int clientWidth = 0, clientHeight = 0;
  int imageWidth = 0, imageHeight = 0;
  int scrollX = 0, scrollY = 0;
  float worldScale = 0, tileZoom = 0;
  float minimum = 0, maximum = 0, step = 0;
  double heightDegrees = 0, widthDegrees = 0;
  double centreLatitude = 0, centreLongitude = 0;
  double topLatitude = 0, leftLongitude = 0, bottomLatitude = 0, rightLongitude = 0;
  float northSouthKm = 0, eastWestKm = 0;
  mapHostCallback host = nullptr;
  bool rightClickSetsPin = false;
  bool pinShown = false;
  double pinLatitude = 0, pinLongitude = 0;
  QPoint lastMouse;
  // The centre and zoom the tile picture was composed for (tiles that arrive
  // later are drawn into it).
  double composedLatitude = 0, composedLongitude = 0;
  int composedZoom = -1;
};

// ---- the registry -------------------------------------------------------------------------

// Registers a copy of the creator's record under the next id (written back
// into it); the window is the creator's. The view is not yet shown: its
// map type is selected by mvSetMapType.
uint32_t mvRegister(mapViewRec* creator);
// The registered record, or null.
mapViewRec* mvRecord(uint32_t viewId);
// mvFindView: a copy of the record, or 22002.
statusCode mvFindView(uint32_t viewId, mapViewRec* out);
// Forgets the record: the tile manager released. 0, or 22002.
statusCode mvUnregister(uint32_t viewId);

// ---- operations -------------------------------------------------------------------------

// The pin: a latitude beyond ±90 or a longitude beyond ±180 is refused; a
// shown pin outside the window moves the centre to it.
statusCode mvSetLocation(uint32_t viewId, double latitude, double longitude, bool showPin);
bool mvIsLocationSet(uint32_t viewId);
statusCode mvClearPin(uint32_t viewId);
statusCode mvCenterOn(uint32_t viewId, double latitude, double longitude);
// The scale clamped to the limits and applied; the scale applied, 0 for an
// unknown id.
float mvSetScale(uint32_t viewId, float scale, bool centreOnPin);
statusCode mvZoomBy(uint32_t viewId, float steps);
statusCode mvSetMapType(uint32_t viewId, int32_t mapType);
int32_t mvGetMapType(uint32_t viewId);
// which: 0 centre, 1 pin, 2 top-left, 3 bottom-right; the radius (metres)
// is a fifth of the smaller extent, at least 1. -1 for an unknown id or a
// missing latitude or longitude place.
enum : int { mvWhichCentre = 0, mvWhichPin = 1, mvWhichTopLeft = 2, mvWhichBottomRight = 3 };
statusCode mvGetPosition(uint32_t viewId, int which, double* latitude, double* longitude, int32_t* radius);
statusCode mvGetBounds(uint32_t viewId, double* topLatitude, double* leftLongitude, double* bottomLatitude,
                       double* rightLongitude);
// Logs the memory the view holds; the sum.
uint64_t mvLogStats(uint32_t viewId);

// The client size changed: the tile picture follows it, then limits and rebuild.
statusCode mvResized(uint32_t viewId, int width, int height);

// ---- the arithmetic on a record -----------------------------------------------------------

QPoint mvCoordsToPoint(const mapViewRec& v, double longitude, double latitude, bool image);
void mvPointToCoords(const mapViewRec& v, QPoint point, double* longitude, double* latitude, bool image);
void mvUpdateLimits(mapViewRec& v);
void mvUpdateExtent(mapViewRec& v);
void mvRebuild(mapViewRec& v);
// The current type's scale.
float mvScaleOf(const mapViewRec& v);
// The pin's window point lies within the window.
bool mvIsPointVisible(const mapViewRec& v, double latitude, double longitude);
// The notice of the view's state.
mapNotice mvNoticeOf(const mapViewRec& v);
mapGeometry mvGeometryOf(const mapViewRec& v);
// The user moved the map by a pixel offset (a drag).
void mvMoveCenterBy(mapViewRec& v, int dx, int dy);
