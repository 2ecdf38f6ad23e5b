/*
 * Turns positions into tiles and tiles into one picture, with a disk cache between the view and
 * the tile server. A composition works out which tiles it touches and asks for each in turn:
 * cached bytes are decoded at once, a missing tile goes to the worker pool and leaves background
 * colour behind. The worker downloads, checks and stores the bytes, then posts the arrival hook by
 * manager id, so the caller can compose again or draw in that one tile. Managers are shared
 * objects found through a registry, which lets a worker finish with one that has been released
 * meanwhile. The registry lock and a manager's lock are never held together.
 */
#include "findui/map/model/mapTileManager.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>
#include <QRunnable>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/log.h"
#include "core/stringEngine.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/utilityInternet.h"
#include "system/utilityRegistry.h"

using namespace pf;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTileSize = 256;
constexpr size_t kLoggedAnswerBytes = 512;
constexpr auto kRetryAfter = std::chrono::seconds(30);

// The world's side in pixels: 256 at zoom 0, doubling per level, so 2^20 = 1048576 at zoom 12.
double worldSize(int zoom) { return std::ldexp(1.0, zoom + 8); }

struct keyHash {
  // Up to zoom 21 a row number stays below 2^21, so the shifted column and the row share no bits:
  // columns and rows swapped, as in 16, 10 and 10, 16, hash differently. The casts through
  // uint32_t keep a negative number from spreading its sign over the upper half.
  size_t operator()(const tileKey& k) const {
    return (size_t(uint32_t(k.zoom)) * 0x9E3779B97F4A7C15ull) ^ (size_t(uint32_t(k.x)) << 21) ^ size_t(uint32_t(k.y));
  }
};
using keySet = std::unordered_set<tileKey, keyHash>;
using steadyClock = std::chrono::steady_clock;

// The lock guards everything but id and folder, which are set in mtmInit and then read without it.
// Workers hold a shared_ptr, so the object can outlive its registry entry.
struct manager {
  uint32_t id = 0;
  std::string folder;
  std::mutex lock;
  std::condition_variable idle;
  // A listed key promises no file: mtmLoadTile may have deleted it, or the store may have failed.
  // Readers must cope with empty bytes.
  keySet tiles;                                            // the cache list
  // A key stays here from queueFetch until its worker has finished, which keeps one manager from
  // queueing the same tile twice.
  keySet pending;                                          // asked of the workers
  std::unordered_map<tileKey, steadyClock::time_point, keyHash> failed;  // when a download last failed
  uint64_t fetched = 0;
  // Set once by mtmRelease; a worker that comes back later sees it and neither stores its tile nor
  // calls the hook.
  bool released = false;
  std::function<void(const tileKey&)> arrived;
};

// Guards the registry map and g_nextId, and is held just for the lookup or change itself. It is
// not recursive, so no code may call find() while holding it.
std::mutex g_registryLock;
std::map<uint32_t, std::shared_ptr<manager>>& registry() {
  static std::map<uint32_t, std::shared_ptr<manager>> r;
  return r;
}
uint32_t g_nextId = mtmFirstId;

std::shared_ptr<manager> find(uint32_t id) {
  std::lock_guard g(g_registryLock);
  auto it = registry().find(id);
  return it == registry().end() ? nullptr : it->second;
}

// At most four connections to the tile server at once, for every manager.
// At the program's end the downloads under way are waited for (each is
// bounded by the internet layer's time-outs) and the threads end, so that
// none outlives the process's objects.
QThreadPool& downloads() {
  // Work is queued only for a manager that is already registered, so the registry's static is
  // built before this one and destroyed after it. Workers still finishing in the destructor can
  // therefore call find().
  static struct pool {
    QThreadPool* workers = [] {
      auto* p = new QThreadPool;
      p->setMaxThreadCount(4);
      p->setExpiryTimeout(5000);
      return p;
    }();
    ~pool() {
      // Drops the downloads that have not started, which leaves at most the four running ones to
      // wait for.
      workers->clear();
      delete workers;  // waits for them, and their threads end
    }
  } p;
  return *p.workers;
}

bool isPicture(const std::string& b) {
  // The second signature holds a zero byte, so it needs the explicit length of 4; as a plain C
  // string it would end after three characters.
  if (b.size() >= 4 && (b.compare(0, 4, "GIF8") == 0 || b.compare(0, 4, std::string("II*\0", 4)) == 0)) return true;
  const uint32_t code = ftSniffMagic(b.data(), b.size());
  return ftCodeIn(code, {ftCode(".JPG"), ftCode(".PNG"), ftCode(".BMP"), ftCode("TIFF"), ftCode(".PSD")});
}

std::string tileFileName(const tileKey& k) {
  return std::to_string(k.zoom) + "-" + std::to_string(k.x) + "-" + std::to_string(k.y) + ".png";
}

// Zoom z has 2^z columns and rows, so at zoom 3 both run from 0 to 7. The cap of 30 keeps the
// largest tile number within int32_t.
bool insideWorld(const tileKey& k) {
  if (k.zoom < 0 || k.zoom > 30) return false;
  const int64_t n = int64_t(1) << k.zoom;
  return k.x >= 0 && k.y >= 0 && k.x < n && k.y < n;
}

// Bytes that passed isPicture by their first few characters may still fail to decode; the result
// is then a null image, the same as for empty input.
QImage decode(const std::string& bytes) {
  QImage image;
  if (!bytes.empty()) image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
  return image;
}

// Downloads one tile on a worker, stores it and tells the manager's hook.
void fetchOnWorker(std::shared_ptr<manager> m, tileKey key) {
  const std::string bytes = mtmDownloadTile(mtmTileAddress(key));
  bool stored = false;
  {
    // The lock is let go again before storing, because mtmStoreTile and mtmLoadTile take the same
    // non-recursive mutex.
    std::lock_guard g(m->lock);
    if (!m->released && !bytes.empty()) stored = true;
  }
  // Storing never replaces a file, so it fails when another manager sharing the folder was
  // quicker. It lists the key even so, and the load then finds that file and counts the tile as
  // arrived.
  if (stored) stored = mtmStoreTile(m->id, bytes, key) == stOk || mtmLoadTile(m->id, key).size();
  bool tell = false;
  {
    std::lock_guard g(m->lock);
    tell = stored && !m->released && m->arrived;
  }
  // Posted before the tile leaves the pending set, so that whoever waits for
  // an idle manager finds its arrivals queued already.
  if (tell && QCoreApplication::instance()) {
    const uint32_t id = m->id;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [id, key]() {
          // The event carries the id and not the manager, so an arrival posted before mtmRelease
          // but run after it finds nothing and ends.
          std::shared_ptr<manager> live = find(id);
          if (!live) return;
          std::function<void(const tileKey&)> h;
          {
            std::lock_guard g(live->lock);
            // The hook is copied and then run without the lock, since it will typically call back
            // into routines such as mtmCompose or mtmPlaceTile that lock the same manager.
            h = live->arrived;
          }
          if (h) h(key);
        },
        Qt::QueuedConnection);
  }
  std::lock_guard g(m->lock);
  m->pending.erase(key);
  // Counts failures too. The failure time is noted under the same lock that clears the pending
  // key, so queueFetch can't slip in between and ask again at once.
  ++m->fetched;
  if (bytes.empty())
    m->failed[key] = steadyClock::now();
  else
    m->failed.erase(key);
  m->idle.notify_all();
}

// Asks the workers for the tile unless it is on its way or failed lately.
void queueFetch(const std::shared_ptr<manager>& m, const tileKey& key) {
  {
    std::lock_guard g(m->lock);
    if (m->released || m->pending.count(key)) return;
    // The entry is not removed when the half minute is over; the next download overwrites it on
    // failure or erases it on success.
    if (auto it = m->failed.find(key); it != m->failed.end() && steadyClock::now() - it->second < kRetryAfter) return;
    // Must come before the worker starts: a quick worker would otherwise erase the key first, and
    // the late insert would leave it pending for good.
    m->pending.insert(key);
  }
  downloads().start(QRunnable::create([m, key] { fetchOnWorker(m, key); }));
}

}  // namespace

// ---- the projection ------------------------------------------------------------------

void mvProject(double latitude, double longitude, int zoom, double* x, double* negY) {
  const double w = worldSize(zoom);
  // Without the clamp a pole gives s = 1 or -1, and the logarithm below becomes infinite.
  const double phi = std::clamp(latitude, -mvMercatorLimit, mvMercatorLimit) * kPi / 180.0;
  const double s = std::sin(phi);
  // Longitude is not clamped. At zoom 0, longitude 180 gives 256 / 360 * 180 + 128 = 256, the
  // right edge.
  if (x) *x = w / 360.0 * longitude + w / 2;
  if (negY) *negY = -(w / 2 - 0.5 * std::log((1 + s) / (1 - s)) * w / (2 * kPi));
}

// Projects the reference point, adds the offset in southward pixels and inverts both axes. Either
// output may be null.
void mvUnproject(double dx, double dy, int zoom, double refLongitude, double refLatitude, double* longitude,
                 double* latitude) {
  const double w = worldSize(zoom);
  double px = 0, negY = 0;
  mvProject(refLatitude, refLongitude, zoom, &px, &negY);
  const double X = px + dx, Y = -negY + dy;
  // Runs from pi at the top edge through 0 at the equator to -pi at the bottom; tanh of it is the
  // sine of the latitude.
  const double u = kPi - 2 * kPi * Y / w;
  // tanh(u), without the overflow of e^(2u) far outside the world.
  const double t = std::tanh(u);
  if (longitude) *longitude = (X - w / 2) / (w / 360.0);
  // Equals the arc sine of t. The max guards the root against a tiny negative value from rounding.
  if (latitude) *latitude = std::atan2(t, std::sqrt(std::max(0.0, 1 - t * t))) * 180.0 / kPi;
}

// ---- managers ---------------------------------------------------------------------------

std::string mtmCacheFolder() {
  strBlock data{};
  std::string folder;
  if (feSpecialFolder(feFolderLocalAppData, &data, true) == stOk) folder = strToFileName(data);
  memFreeDA(&data);
  if (folder.empty()) return folder;
  if (folder.back() != '/') folder += '/';
  return folder + "mapTileCache/";
}

// Trailing slashes of the setting are stripped so that the path joins with exactly one: tile {5,
// 16, 10} adds "/5/16/10.png". The setting is asked for on each call.
std::string mtmTileAddress(const tileKey& k) {
  std::u16string base = uRegReadText(mtmSettingServer, mtmDefaultServer);
  while (!base.empty() && base.back() == u'/') base.pop_back();
  return strViewToUtf8(base) + "/" + std::to_string(k.zoom) + "/" + std::to_string(k.x) + "/" +
         std::to_string(k.y) + ".png";
}

uint32_t mtmInit() {
  auto m = std::make_shared<manager>();
  m->folder = mtmCacheFolder();
  if (m->folder.empty() || (!isFolder(m->folder.c_str()) && makeFolders(m->folder, 0700) != 0)) {
    logMsg(logNormal, "mapTileCache: no cache folder", 0, 0, LOGSRC, __LINE__);
    return 0;
  }
  m->tiles.reserve(20);
  {
    std::lock_guard g(g_registryLock);
    m->id = g_nextId++;
    registry()[m->id] = m;
  }
  // Runs after the entry is made and its lock released, because mtmScanCache finds the manager by
  // id through that same lock.
  mtmScanCache(m->id);
  return m->id;
}

// Taking the entry out first makes new calls with this id fail, and a second release returns
// stNotFound. The pending set is left to the workers, so a thread already in mtmWaitIdle is still
// woken.
statusCode mtmRelease(uint32_t id) {
  std::shared_ptr<manager> m;
  {
    std::lock_guard g(g_registryLock);
    auto it = registry().find(id);
    if (it == registry().end()) return stNotFound;
    m = it->second;
    registry().erase(it);
  }
  std::lock_guard g(m->lock);
  m->released = true;
  m->arrived = nullptr;
  // Assigning a new set gives the bucket array back as well, which clear() need not do.
  m->tiles = keySet{};
  return stOk;
}

void mtmSetArrivalHook(uint32_t id, std::function<void(const tileKey&)> hook) {
  if (std::shared_ptr<manager> m = find(id)) {
    std::lock_guard g(m->lock);
    m->arrived = std::move(hook);
  }
}

mtmCounts mtmCountsOf(uint32_t id) {
  mtmCounts c;
  if (std::shared_ptr<manager> m = find(id)) {
    std::lock_guard g(m->lock);
    c.listed = m->tiles.size();
    // An estimate, not a measurement: one pointer per bucket, and a key plus a link per tile,
    // leaving out allocator overhead.
    c.capacity = m->tiles.bucket_count() * sizeof(void*) + m->tiles.size() * (sizeof(tileKey) + sizeof(void*));
    c.pending = m->pending.size();
    c.fetched = m->fetched;
  }
  return c;
}

// An unknown or released id counts as idle. Blocking the application's thread here also holds back
// its posted hooks, which run once its events are processed again.
bool mtmWaitIdle(uint32_t id, int timeoutMs) {
  std::shared_ptr<manager> m = find(id);
  if (!m) return true;
  std::unique_lock g(m->lock);
  return m->idle.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return m->pending.empty(); });
}

// ---- the cache ------------------------------------------------------------------------------

tileKey mtmParseTileName(const std::string& name) {
  tileKey k;
  if (name.size() < 2) return k;
  const size_t first = name.find('-');
  if (first == std::string::npos) return k;
  const auto number = [&](size_t from, size_t to) {
    int64_t v = 0;
    // Each step is capped at INT32_MAX, so the next multiplication by 10 fits in 64 bits however
    // long the name is: "99999999999" yields 2147483647.
    for (size_t i = from; i < to && i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
      v = std::min<int64_t>(v * 10 + (name[i] - '0'), INT32_MAX);
    return int32_t(v);
  };
  k.zoom = number(0, first);
  const size_t second = name.find('-', first + 1);
  if (second == std::string::npos) return k;
  k.x = number(first + 1, second);
  k.y = number(second + 1, name.size());
  return k;
}

size_t mtmScanCache(uint32_t id) {
  std::shared_ptr<manager> m = find(id);
  if (!m) return 0;
  std::vector<folderEntry> entries;
  // The folder is read before the lock is taken, so a slow disk doesn't hold up the workers.
  listFolder(m->folder.c_str(), &entries);
  size_t listed = 0;
  std::lock_guard g(m->lock);
  for (const folderEntry& e : entries) {
    if (e.isFolder || e.name.empty() || e.name[0] == '.') continue;
    const tileKey k = mtmParseTileName(e.name);
    // Zoom 0 is also what a name without a leading number parses to, so this drops files such as
    // "notes.txt" along with "0-0-0.png".
    if (k.zoom == 0) continue;
    m->tiles.insert(k);
    ++listed;
  }
  return listed;
}

std::string mtmLoadTile(uint32_t id, const tileKey& key) {
  std::shared_ptr<manager> m = find(id);
  if (!m) return {};
  {
    std::lock_guard g(m->lock);
    // The list decides, not the disk: an unlisted tile costs no file access, even if another
    // manager has stored it since the last scan.
    if (!m->tiles.count(key)) return {};
  }
  const std::string path = m->folder + tileFileName(key);
  std::string bytes = readSmallFile(path.c_str());
  // A bad file has to be deleted, not just ignored, because mtmStoreTile would refuse to write
  // over it.
  if (isPicture(bytes)) return bytes;
  // Unreadable, empty or no picture: gone, so that the tile is got again.
  deleteFile(path.c_str());
  return {};
}

statusCode mtmStoreTile(uint32_t id, const std::string& bytes, const tileKey& key) {
  std::shared_ptr<manager> m = find(id);
  if (!m) return stNotFound;
  const std::string path = m->folder + tileFileName(key);
  // The folder again when the user deleted it while the map was open.
  if (!isFolder(m->folder.c_str())) makeFolders(m->folder, 0700);
  replacement r;
  uint32_t e = replaceBegin(path.c_str(), &r, 0600);
  // A short write counts as a failure, so a truncated tile is abandoned and not committed.
  if (e == 0 && writeAt(r.fd, 0, bytes.data(), bytes.size()) != int64_t(bytes.size())) e = 1;
  if (e == 0) e = replaceCommit(&r, true);
  else replaceAbort(&r);
  if (e != 0)
    logFmt(logDetail, LOGSRC, __LINE__, "mapTileCache: tile could not be stored... %s (%llu bytes, manager %lu)",
           path.c_str(), (unsigned long long)bytes.size(), (unsigned long)id);
  std::lock_guard g(m->lock);
  // Listed even when the write failed, since the usual cause is a file already there, which
  // mtmLoadTile can now read. If there is none, the load just returns empty.
  if (!m->released) m->tiles.insert(key);
  return e == 0 ? stOk : stFail;
}

std::string mtmDownloadTile(const std::string& address) {
  uint32_t length = 0;
  strBlock url = strFromUtf8(address.data(), address.size());
  void* body = uHttpGet(url, &length, false);
  memFreeDA(&url);
  if (!body) return {};
  std::string bytes(static_cast<const char*>(body), length);
  // The body belongs to the caller and comes from malloc's heap, so it is copied and then freed
  // here.
  std::free(body);
  // Judged by the leading bytes alone, so an HTML error page is turned away whatever its address
  // promised.
  if (isPicture(bytes)) return bytes;
  // A server's error page, in part: enough to read it, never a whole answer.
  const std::string head = bytes.substr(0, kLoggedAnswerBytes);
  logFmt(logDetail, LOGSRC, __LINE__, "mapTileCache: no picture from %s (%lu bytes): %s", address.c_str(),
         (unsigned long)length, head.c_str());
  return {};
}

// ---- tiles and compositions ----------------------------------------------------------------

QImage mtmGetTile(uint32_t id, const tileKey& key, mtmFetch fetch) {
  // Holding the shared_ptr keeps the manager alive for queueFetch even if another thread releases
  // the id meanwhile.
  std::shared_ptr<manager> m = find(id);
  if (!m || !insideWorld(key)) return {};
  std::string bytes = mtmLoadTile(id, key);
  if (bytes.empty()) {
    if (fetch == mtmFetch::queued) queueFetch(m, key);
    if (fetch != mtmFetch::now) return {};
    // This direct path skips the pending set and the retry delay, so each call for a missing tile
    // makes a request.
    bytes = mtmDownloadTile(mtmTileAddress(key));
    if (bytes.empty()) return {};
    // The result is ignored on purpose: the picture is at hand and is returned even when the cache
    // can't take it.
    mtmStoreTile(id, bytes, key);
  }
  return decode(bytes);
}

// Position 0, 0 at zoom 1 lies at pixel 256, 256 of a 512-pixel world, which gives tile {1, 1, 1}
// with offset 0, 0.
tilePos mtmTilePos(double latitude, double longitude, int zoom) {
  double px = 0, negY = 0;
  mvProject(latitude, longitude, zoom, &px, &negY);
  const double py = -negY;
  tilePos p;
  p.key = {zoom, int32_t(std::trunc(px / kTileSize)), int32_t(std::trunc(py / kTileSize))};
  p.x = px - kTileSize * double(p.key.x);
  p.y = py - kTileSize * double(p.key.y);
  return p;
}

QImage mtmTileAt(uint32_t id, double latitude, double longitude, int zoom, tilePos* at, mtmFetch fetch) {
  const tilePos p = mtmTilePos(latitude, longitude, zoom);
  if (at) *at = p;
  return mtmGetTile(id, p.key, fetch);
}

namespace {

// Where a composition centred on the position puts the top-left corner of
// the centre tile.
QPoint centreCorner(const tilePos& centre, int width, int height) {
  // In a 400 x 300 picture a position 128, 128 inside its tile puts the corner at 200 - 128 = 72
  // and 150 - 128 = 22.
  return {width / 2 - int(std::trunc(centre.x)), height / 2 - int(std::trunc(centre.y))};
}

}  // namespace

// Position and zoom must be those the picture was composed with, as the tile's place is worked out
// from them again; only the zoom can be checked, against the key.
bool mtmPlaceTile(uint32_t id, QImage* picture, double latitude, double longitude, int zoom, const tileKey& key) {
  if (!picture || picture->isNull() || key.zoom != zoom) return false;
  const tilePos centre = mtmTilePos(latitude, longitude, zoom);
  const QPoint corner = centreCorner(centre, picture->width(), picture->height());
  const QPoint at(corner.x() + (key.x - centre.key.x) * kTileSize, corner.y() + (key.y - centre.key.y) * kTileSize);
  // Tested before loading, so a tile that has scrolled out of view costs no file read.
  if (!QRect(at, QSize(kTileSize, kTileSize)).intersects(picture->rect())) return false;
  const QImage tile = mtmGetTile(id, key, mtmFetch::never);
  if (tile.isNull()) return false;
  QPainter(picture).drawImage(at, tile);
  return true;
}

QImage mtmCompose(uint32_t id, double latitude, double longitude, int zoom, int width, int height) {
  if (width <= 0 || height <= 0 || !find(id)) return {};
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  out.fill(mtmBackground);
  tilePos centre;
  QImage tile = mtmTileAt(id, latitude, longitude, zoom, &centre, mtmFetch::queued);
  const int tw = tile.isNull() ? kTileSize : tile.width(), th = tile.isNull() ? kTileSize : tile.height();
  const QPoint corner = centreCorner(centre, width, height);
  const int cornerX = corner.x(), cornerY = corner.y();
  // Tiles to each side of the centre; the loops below add one more for an off-centre position. For
  // 400 x 300 both are 1, giving columns from centre - 2 to centre + 2, of which the test in the
  // drawing loop drops those out of view.
  const int nx = (width / tw + 1) / 2, ny = (height / th + 1) / 2;
  // Nearest first, so the workers bring the middle of the view before its rim.
  std::vector<tileKey> keys;
  for (int col = std::max(0, centre.key.x - nx - 1); col <= centre.key.x + nx + 1; ++col)
    for (int row = std::max(0, centre.key.y - ny - 1); row <= centre.key.y + ny + 1; ++row)
      keys.push_back({zoom, col, row});
  // Distance is columns plus rows, so a diagonal neighbour (2) comes after a direct one (1); ties
  // keep their column order.
  std::stable_sort(keys.begin(), keys.end(), [&](const tileKey& a, const tileKey& b) {
    const auto d = [&](const tileKey& k) { return std::abs(k.x - centre.key.x) + std::abs(k.y - centre.key.y); };
    return d(a) < d(b);
  });
  QPainter painter(&out);
  for (const tileKey& k : keys) {
    const int x = cornerX + (k.x - centre.key.x) * tw, y = cornerY + (k.y - centre.key.y) * th;
    // Only tiles that meet the picture: the ring around them is not asked for.
    if (x >= width || y >= height || x + tw <= 0 || y + th <= 0) continue;
    // The centre tile was loaded or queued above and is reused. Keys past the world's right or
    // bottom edge come back null, so the background stays there.
    const QImage t = k == centre.key ? tile : mtmGetTile(id, k, mtmFetch::queued);
    if (!t.isNull()) painter.drawImage(QPoint(x, y), t);
  }
  return out;
}
