/*
 * Keeps the record of each map view under its id and works out scroll offsets, corner coordinates
 * and extents from centre, scale and window size. An operation that changes centre, scale or type
 * finds the record, writes the new values and lets mvRebuild settle picture, scroll and extent
 * before the window repaints. Where size or map type changes, mvUpdateLimits runs before that,
 * because the scale is held within the limits it sets. Tiles that come in later reach the view
 * through a hook holding only its id, and are drawn into the picture already composed.
 */
#include "findui/map/model/mapView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/log.h"
#include "findui/map/model/mapTileManager.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthKm = 6380.0;
// Converts between the two scales when the map type changes: world scale 5 becomes tile zoom 7,
// and zoom 7 becomes scale 5 again.
constexpr double kZoomPerScale = 1.4;
constexpr float kTileMaximum = 19, kWorldMaximum = 16, kWorldStep = 0.1f;
constexpr int kWideWindow = 640;

// The nodes of a std::map stay in place as others come and go, so a pointer from mvRecord holds
// until that view is unregistered.
std::map<uint32_t, mapViewRec>& registry() {
  static std::map<uint32_t, mapViewRec> r;
  return r;
}
uint32_t g_nextId = mvFirstId;

double rad(double degrees) { return degrees * kPi / 180.0; }
bool tiles(const mapViewRec& v) { return v.mapType == mapTypeTiles; }
// Tiles exist at whole levels only, so a tileZoom of 5.7 is drawn and measured at level 5.
int zoomOf(const mapViewRec& v) { return int(std::trunc(v.tileZoom)); }
// The scale field that belongs to the current type; writing through it leaves the other type's
// field alone.
float& scaleRef(mapViewRec& v) { return tiles(v) ? v.tileZoom : v.worldScale; }

void redraw(mapViewRec& v) {
  if (v.window) v.window->redraw();
}
// The notice carries the limits and scale as they stand now, so update them before calling.
void notify(mapViewRec& v, uint32_t notice) {
  if (v.window) v.window->notifyParent(notice, mvNoticeOf(v));
}
// A rebuild under the wait cursor.
void rebuildBusy(mapViewRec& v) {
  if (v.window) v.window->busy(true);
  mvRebuild(v);
  if (v.window) v.window->busy(false);
}

// Tiles that arrive after a composition are drawn into it.
void tileArrived(uint32_t viewId, const tileKey& key) {
  // Looked up by id, so a tile that comes in after mvUnregister finds no record and is dropped.
  mapViewRec* v = mvRecord(viewId);
  // A tile of another zoom level than the composed one would not fit the picture, as after a zoom
  // made while it was loading.
  if (!v || !tiles(*v) || v->picture.isNull() || key.zoom != v->composedZoom) return;
  // The composed centre is passed, not the current one: mvMoveCenterBy shifts the centre without
  // composing the picture again.
  if (mtmPlaceTile(v->tileManager, &v->picture, v->composedLatitude, v->composedLongitude, v->composedZoom, key))
    redraw(*v);
}

}  // namespace

// ---- the registry -------------------------------------------------------------------------

uint32_t mvRegister(mapViewRec* creator) {
  // The id is set before the copy is taken, so both the creator's record and the registered one
  // carry it. Later changes to the creator's record do not reach the registry.
  creator->viewId = g_nextId++;
  registry()[creator->viewId] = *creator;
  return creator->viewId;
}

mapViewRec* mvRecord(uint32_t viewId) {
  auto it = registry().find(viewId);
  return it == registry().end() ? nullptr : &it->second;
}

statusCode mvFindView(uint32_t viewId, mapViewRec* out) {
  const mapViewRec* v = mvRecord(viewId);
  if (!v) return mvUnknownView;
  if (out) *out = *v;
  return stOk;
}

statusCode mvUnregister(uint32_t viewId) {
  auto it = registry().find(viewId);
  if (it == registry().end()) return mvUnknownView;
  if (it->second.tileManager) mtmRelease(it->second.tileManager);
  registry().erase(it);
  return stOk;
}

// ---- the arithmetic -------------------------------------------------------------------------

float mvScaleOf(const mapViewRec& v) { return tiles(v) ? v.tileZoom : v.worldScale; }

// With image false, p is a window point measured from the view's centre. With image true, the
// scroll offset is added and p is measured from the middle of the picture; on the world map the
// stored centre then plays no part, which lets callers derive the centre from the scroll.
void mvPointToCoords(const mapViewRec& v, QPoint p, double* longitude, double* latitude, bool image) {
  double lon = 0, lat = 0;
  const int R = v.clientWidth, B = v.clientHeight, W = v.imageWidth, H = v.imageHeight;
  if (tiles(v)) {
    const double dx = image ? p.x() + v.scrollX - std::trunc(W * 0.5) : p.x() - std::trunc(R * 0.5);
    const double dy = image ? p.y() + v.scrollY - std::trunc(H * 0.5) : p.y() - std::trunc(B * 0.5);
    mvUnproject(dx, dy, zoomOf(v), v.centreLongitude, v.centreLatitude, &lon, &lat);
  } else {
    const double s = v.worldScale;
    // Degrees per pixel: a picture 1000 wide at scale 2 gives 360 / 2000 = 0.18, so 100 pixels to
    // the right are 18 degrees east. ddy is negative because y grows downward while latitude grows
    // upward. Without a picture or scale both are 0, which avoids a division by zero.
    const double ddx = W && H && s ? 360.0 / (W * s) : 0, ddy = W && H && s ? -180.0 / (H * s) : 0;
    if (image) {
      lon = (p.x() + v.scrollX - std::trunc(W * s * 0.5)) * ddx;
      lat = (p.y() + v.scrollY - std::trunc(H * s * 0.5)) * ddy;
    } else {
      lon = (p.x() - R / 2) * ddx + v.centreLongitude;
      lat = (p.y() - B / 2) * ddy + v.centreLatitude;
    }
  }
  if (longitude) *longitude = lon;
  if (latitude) *latitude = lat;
}

// With image true the result is a point in the scaled picture, scroll not subtracted, whereas
// mvPointToCoords takes a window point and adds the scroll itself.
QPoint mvCoordsToPoint(const mapViewRec& v, double longitude, double latitude, bool image) {
  const int R = v.clientWidth, B = v.clientHeight, W = v.imageWidth, H = v.imageHeight;
  const auto point = [](double x, double y) {
    // Converting a double beyond the range of int is undefined, so far-off points are held to a
    // thousand million pixels first.
    const auto fit = [](double d) { return int(std::clamp(std::trunc(d), -1e9, 1e9)); };
    return QPoint(fit(x), fit(y));
  };
  if (tiles(v)) {
    double px = 0, py = 0, cx = 0, cy = 0;
    mvProject(latitude, longitude, zoomOf(v), &px, &py);
    mvProject(v.centreLatitude, v.centreLongitude, zoomOf(v), &cx, &cy);
    const double halfX = image ? std::trunc(W * 0.5) : std::trunc(R * 0.5);
    const double halfY = image ? std::trunc(H * 0.5) : std::trunc(B * 0.5);
    // The projected y difference is negated, so a point with a larger projected y lies higher in
    // the window.
    return point(px - cx + halfX, -(py - cy) + halfY);
  }
  const double s = v.worldScale;
  // Without a picture or scale the answer is point (0, 0), which mvIsPointVisible counts as
  // inside.
  if (!W || !H || !s) return {};
  const double ddx = 360.0 / (W * s), ddy = -180.0 / (H * s);
  if (image) return point(W * s * 0.5 + longitude / ddx, H * s * 0.5 + latitude / ddy);
  return point((longitude - v.centreLongitude) / ddx + R * 0.5, (latitude - v.centreLatitude) / ddy + B * 0.5);
}

bool mvIsPointVisible(const mapViewRec& v, double latitude, double longitude) {
  const QPoint p = mvCoordsToPoint(v, longitude, latitude, false);
  return p.x() >= 0 && p.x() <= v.clientWidth && p.y() >= 0 && p.y() <= v.clientHeight;
}

void mvUpdateLimits(mapViewRec& v) {
  if (tiles(v)) {
    // One side over 640 pixels is enough to raise the smallest zoom to 2.
    v.minimum = v.clientHeight > kWideWindow || v.clientWidth > kWideWindow ? 2 : 1;
    v.maximum = kTileMaximum;
    v.step = 1;
    v.tileZoom = std::max(v.tileZoom, v.minimum);
    // Overwrites the world scale, so mvSetMapType must read the old one before it calls this.
    v.worldScale = 1;
  } else {
    // The smallest scale at which the picture fills the window's height: a window 600 high over a
    // picture 1000 high gives 0.6. Only this lower limit is enforced here; callers clamp to the
    // upper one.
    v.minimum = v.imageHeight ? float(v.clientHeight) / float(v.imageHeight) : 0;
    v.maximum = kWorldMaximum;
    v.step = kWorldStep;
    v.worldScale = std::max(v.worldScale, v.minimum);
  }
}

// Reads centre, scale and client size, so call it after any of them changes. The width is measured
// between the two sides at the top edge's latitude, the height along the left edge.
void mvUpdateExtent(mapViewRec& v) {
  mvPointToCoords(v, QPoint(0, 0), &v.leftLongitude, &v.topLatitude, false);
  mvPointToCoords(v, QPoint(v.clientWidth, v.clientHeight), &v.rightLongitude, &v.bottomLatitude, false);
  const double p1 = rad(v.topLatitude), l1 = rad(v.leftLongitude), p2 = rad(v.bottomLatitude),
               l2 = rad(v.rightLongitude);
  // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp. A quarter of
  // the equator gives acos(0) * 6380, about 10022 km.
  const auto arc = [](double c) { return std::acos(std::clamp(c, -1.0, 1.0)) * kEarthKm; };
  v.eastWestKm = float(arc(std::cos(l2 - l1) * std::cos(p1) * std::cos(p1) + std::sin(p1) * std::sin(p1)));
  v.northSouthKm = float(arc(std::cos(p2) * std::cos(p1) + std::sin(p2) * std::sin(p1)));
}

void mvRebuild(mapViewRec& v) {
  const int R = v.clientWidth, B = v.clientHeight;
  if (tiles(v)) {
    v.picture = mtmCompose(v.tileManager, v.centreLatitude, v.centreLongitude, zoomOf(v), v.imageWidth,
                           v.imageHeight);
    // Remembered for tileArrived, which must place late tiles by the centre and zoom this picture
    // was made for.
    v.composedLatitude = v.centreLatitude;
    v.composedLongitude = v.centreLongitude;
    v.composedZoom = zoomOf(v);
  }
  const float s = tiles(v) ? 1.0f : v.worldScale;
  const QPoint c = mvCoordsToPoint(v, v.centreLongitude, v.centreLatitude, true);
  const int sx = int(std::trunc(c.x() - R * 0.5)), sy = int(std::trunc(c.y() - B * 0.5));
  // Keeps the window within the picture. World map 1000 wide at scale 2, window 800, centre 170
  // east: the centre is at pixel 1944, sx is 1544, and the limit 2000 - 800 cuts it to 1200.
  v.scrollX = std::min(std::max(sx, 0), int(std::trunc(v.imageWidth * s - R)));
  v.scrollY = std::min(std::max(sy, 0), int(std::trunc(v.imageHeight * s - B)));
  // When the scroll was cut, the centre is read back from it; in the example above it becomes 108
  // east. This needs scrollX and scrollY already stored. A tile picture is composed around the
  // centre, so its centre is left alone.
  if ((v.scrollX != sx || v.scrollY != sy) && !tiles(v))
    mvPointToCoords(v, QPoint(R / 2, B / 2), &v.centreLongitude, &v.centreLatitude, true);
  mvUpdateExtent(v);
}

mapNotice mvNoticeOf(const mapViewRec& v) {
  return {v.pinLatitude, v.pinLongitude, mvScaleOf(v), v.minimum, v.maximum, v.step};
}

mapGeometry mvGeometryOf(const mapViewRec& v) {
  // Filled by position: the order must follow mapGeometry's fields, as a swap between two doubles
  // would still compile.
  return {v.centreLatitude, v.centreLongitude, v.topLatitude, v.leftLongitude, v.bottomLatitude,
          v.rightLongitude,  v.northSouthKm,    v.eastWestKm};
}

void mvMoveCenterBy(mapViewRec& v, int dx, int dy) {
  // For tiles the offset is unprojected from the current centre. The world map ignores dx and dy
  // and takes the centre from the scroll, which must therefore hold the new position before the
  // call.
  if (tiles(v)) {
    if (dx || dy) {
      double lon = 0, lat = 0;
      mvUnproject(dx, dy, zoomOf(v), v.centreLongitude, v.centreLatitude, &lon, &lat);
      v.centreLongitude = lon;
      v.centreLatitude = lat;
    }
  } else {
    mvPointToCoords(v, QPoint(v.clientWidth / 2, v.clientHeight / 2), &v.centreLongitude, &v.centreLatitude, true);
  }
  mvUpdateExtent(v);
}

// ---- operations -------------------------------------------------------------------------

statusCode mvSetLocation(uint32_t viewId, double latitude, double longitude, bool showPin) {
  mapViewRec* v = mvRecord(viewId);
  if (!v) return mvUnknownView;
  // Nothing to do for an unchanged pin in view; an unchanged pin that has left the window goes on
  // and is centred again.
  if (latitude == v->pinLatitude && longitude == v->pinLongitude && showPin == v->pinShown &&
      mvIsPointVisible(*v, latitude, longitude))
    return stOk;
  // Written as a negated range test so that NaN is refused too. It stands before the assignments,
  // so a refused call leaves the record as it was.
  if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180)) return stFail;
  v->pinLatitude = latitude;
  v->pinLongitude = longitude;
  v->pinShown = showPin;
  if (v->pinShown && !mvIsPointVisible(*v, latitude, longitude)) {
    v->centreLatitude = latitude;
    v->centreLongitude = longitude;
    rebuildBusy(*v);
  }
  redraw(*v);
  return stOk;
}

bool mvIsLocationSet(uint32_t viewId) {
  const mapViewRec* v = mvRecord(viewId);
  return v && v->pinShown;
}

statusCode mvClearPin(uint32_t viewId) {
  mapViewRec* v = mvRecord(viewId);
  if (!v) return mvUnknownView;
  // Only the flag changes; the coordinates stay, and mvGetPosition still returns them.
  v->pinShown = false;
  redraw(*v);
  return stOk;
}

statusCode mvCenterOn(uint32_t viewId, double latitude, double longitude) {
  mapViewRec* v = mvRecord(viewId);
  if (!v) return mvUnknownView;
  v->centreLatitude = latitude;
  v->centreLongitude = longitude;
  // On the world map the rebuild may pull the centre back from an edge, so the stored centre can
  // differ from the one asked for.
  rebuildBusy(*v);
  redraw(*v);
  return stOk;
}

float mvSetScale(uint32_t viewId, float scale, bool centreOnPin) {
  mapViewRec* v = mvRecord(viewId);
  if (!v) return 0;
  // A small picture can put the minimum above the maximum, and std::clamp is undefined for such
  // bounds; the inner max then makes the minimum win. Unlike mvZoomBy, this sends the parent no
  // notice.
  const float applied = std::clamp(scale, v->minimum, std::max(v->minimum, v->maximum));
  scaleRef(*v) = applied;
  if (v->pinShown && centreOnPin &&
      (v->centreLatitude != v->pinLatitude || v->centreLongitude != v->pinLongitude)) {
    v->centreLatitude = v->pinLatitude;
    v->centreLongitude = v->pinLongitude;
  }
  rebuildBusy(*v);
  redraw(*v);
  return applied;
}

statusCode mvZoomBy(uint32_t viewId, float steps) {
  mapViewRec* v = mvRecord(viewId);
  if (!v) return mvUnknownView;
  float& s = scaleRef(*v);
  // A step is one level for tiles and 0.1 for the world map, so 3 steps take scale 1 to 1.3. Half
  // steps add up on tiles: 5 becomes 5.5, still drawn at level 5, then 6.
  s = std::clamp(s + steps * v->step, v->minimum, std::max(v->minimum, v->maximum));
  // Tested with the new scale already applied, so a pin that zooming in pushes out of the window
  // does not draw the centre to it.
  if (v->pinShown && mvIsPointVisible(*v, v->pinLatitude, v->pinLongitude)) {
    v->centreLatitude = v->pinLatitude;
    v->centreLongitude = v->pinLongitude;
  }
  rebuildBusy(*v);
  notify(*v, mapNoticeScale);
  redraw(*v);
  return stOk;
}

statusCode mvSetMapType(uint32_t viewId, int32_t mapType) {
  mapViewRec* v = mvRecord(viewId);
  if (!v) return mvUnknownView;
  // A value that is neither type changes no field here, but the view is still logged, announced
  // and rebuilt, and the answer is stOk.
  if (mapType == mapTypeWorld) {
    v->picture = v->worldMap;
    v->imageWidth = v->worldMap.width();
    v->imageHeight = v->worldMap.height();
    v->heightDegrees = 180;
    v->widthDegrees = 360;
    const float zoom = v->tileZoom;
    v->mapType = mapType;
    // A zoom of 1 or less gives 0, which mvUpdateLimits raises to the scale that fits the window's
    // height.
    v->worldScale = zoom > 1 ? zoom / float(kZoomPerScale) : 0;
    mvUpdateLimits(*v);
    v->worldScale = std::clamp(v->worldScale, v->minimum, std::max(v->minimum, v->maximum));
  } else if (mapType == mapTypeTiles) {
    v->picture = QImage();
    // Created on the first switch to tiles and kept through later switches; mvUnregister releases
    // it.
    if (!v->tileManager) {
      v->tileManager = mtmInit();
      const uint32_t id = v->viewId;
      mtmSetArrivalHook(v->tileManager, [id](const tileKey& key) { tileArrived(id, key); });
    }
    // Twice the window, so a window 800 wide has 400 pixels of picture to spare on either side.
    v->imageWidth = 2 * v->clientWidth;
    v->imageHeight = 2 * v->clientHeight;
    const float scale = v->worldScale;
    v->mapType = mapType;
    // Rounds to the nearest whole level: scale 3 gives 4.2 and so level 4. A scale of 0, never
    // set, starts at level 1.
    v->tileZoom = scale != 0 ? std::floor(scale * float(kZoomPerScale) + 0.5f) : 1;
    mvUpdateLimits(*v);
    v->tileZoom = std::clamp(v->tileZoom, v->minimum, std::max(v->minimum, v->maximum));
  }
  mvLogStats(viewId);
  notify(*v, mapNoticeScale);
  rebuildBusy(*v);
  redraw(*v);
  return stOk;
}

int32_t mvGetMapType(uint32_t viewId) {
  const mapViewRec* v = mvRecord(viewId);
  return v ? v->mapType : -1;
}

statusCode mvGetPosition(uint32_t viewId, int which, double* latitude, double* longitude, int32_t* radius) {
  const mapViewRec* v = mvRecord(viewId);
  if (!v || !latitude || !longitude) return stFail;
  switch (which) {
    case mvWhichPin:
      *latitude = v->pinLatitude, *longitude = v->pinLongitude;
      break;
    case mvWhichTopLeft:
      *latitude = v->topLatitude, *longitude = v->leftLongitude;
      break;
    case mvWhichBottomRight:
      *latitude = v->bottomLatitude, *longitude = v->rightLongitude;
      break;
    default:
      *latitude = v->centreLatitude, *longitude = v->centreLongitude;
      break;
  }
  // A fifth of the smaller extent, from the metres themselves: a view under
  // a kilometre across still searches its own vicinity.
  if (radius) {
    // The extents are floats, so metres are rounded before the division: 0.7 km is stored slightly
    // low and would otherwise give 139 instead of 140.
    const double metres = std::round(double(std::min(v->northSouthKm, v->eastWestKm)) * 1000.0);
    *radius = int32_t(std::max(1.0, std::trunc(metres / 5.0)));
  }
  return stOk;
}

statusCode mvGetBounds(uint32_t viewId, double* topLatitude, double* leftLongitude, double* bottomLatitude,
                       double* rightLongitude) {
  const mapViewRec* v = mvRecord(viewId);
  if (!v) return stFail;
  // Places passed as null are skipped. The values date from the last mvUpdateExtent.
  if (topLatitude) *topLatitude = v->topLatitude;
  if (leftLongitude) *leftLongitude = v->leftLongitude;
  if (bottomLatitude) *bottomLatitude = v->bottomLatitude;
  if (rightLongitude) *rightLongitude = v->rightLongitude;
  return stOk;
}

uint64_t mvLogStats(uint32_t viewId) {
  const mapViewRec* v = mvRecord(viewId);
  if (!v) return 0;
  const uint64_t bmp = uint64_t(v->worldMap.depth()) * v->worldMap.height() * v->worldMap.width() / 8;
  // In world mode the picture is the world map itself, already counted in bmp.
  const uint64_t img = v->picture.isNull() || tiles(*v) == false ? 0 : uint64_t(v->picture.width()) * v->picture.height() * 24;
  const uint64_t mtm = v->tileManager ? mtmCountsOf(v->tileManager).capacity : 0;
  const uint64_t sum = bmp + img + mtm;
  logFmt(logNormal, LOGSRC, __LINE__, "mapView ID:%lu, bmp:%lu, img:%lu, mtm:%lu ; sum:%lu", (unsigned long)viewId,
         (unsigned long)bmp, (unsigned long)img, (unsigned long)mtm, (unsigned long)sum);
  // The full 64-bit sum, even where unsigned long has 32 bits and the logged figures are cut.
  return sum;
}

statusCode mvResized(uint32_t viewId, int width, int height) {
  mapViewRec* v = mvRecord(viewId);
  if (!v) return mvUnknownView;
  v->clientWidth = width;
  v->clientHeight = height;
  if (tiles(*v)) {
    const auto follow = [](int client, int* image) {
      // The picture size is kept while the window takes between 0.2 and 0.666 of it: with 1600, a
      // window of 1000 (0.625) keeps it and one of 1100 (0.6875) makes it 2200. A picture size of
      // 0 counts as ratio 1 and is set anew.
      const double r = *image ? double(client) / *image : 1;
      if (r < 0.2 || r > 0.666) *image = 2 * client;
    };
    follow(height, &v->imageHeight);
    follow(width, &v->imageWidth);
  }
  // Saved before mvUpdateLimits overwrites them, to tell below whether the parent needs a notice.
  const float minimum = v->minimum, maximum = v->maximum, scale = mvScaleOf(*v);
  mvUpdateLimits(*v);
  mvRebuild(*v);
  // New limits (a window that grew needs a larger smallest scale) go to the parent.
  if (v->minimum != minimum || v->maximum != maximum || mvScaleOf(*v) != scale) notify(*v, mapNoticeScale);
  redraw(*v);
  return stOk;
}
