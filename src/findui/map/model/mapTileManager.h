// The map's projection and the tile manager: Web-Mercator pixels of a
// position at a zoom level and back, and the 256-pixel tiles of the tile
// server, kept as files in the cache folder ($XDG_DATA_HOME/Orvisto/
// mapTileCache/, one "z-x-y.png" per tile, the server's bytes as they came)
// and composed into the picture a map view shows.
//
// Each map view that shows the tile map has its own tile manager, numbered
// upward from 86367; all share the cache folder. A tile manager's list of
// cached tiles only grows while it lives.
//
// Downloads never run on the calling thread when a view composes: a missing
// tile is asked of a pool of at most four workers, each with one connection
// (uHttpGet), and the composition shows the background colour there for now.
// When a tile has arrived and been stored, the manager's arrival hook runs on
// the user-interface thread (posted), and the view composes again from the
// cache. A tile file is written under a temporary name and linked into place
// without replacing, so no reader meets half a file. A failed download is not
// asked again for half a minute.
//
// The registry and each manager's lists have their own mutex: every routine
// may be called from any thread; the arrival hooks run on the thread of the
// application object.
#pragma once
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>

#include "core/status.h"

// ---- the projection ------------------------------------------------------------------

// The latitude the Web-Mercator world ends at, north and south.
constexpr double mvMercatorLimit = 85.05112878;

// World pixel x and the negated world pixel y (growing northward) of a
// position at the zoom (the world 2^(zoom + 8) pixels wide and high); the
// latitude is taken within ±mvMercatorLimit, where the projection is finite.
void mvProject(double latitude, double longitude, int zoom, double* x, double* negY);
// Longitude and latitude of the reference point moved by the pixel offset
// (dy growing southward) at the zoom.
void mvUnproject(double dx, double dy, int zoom, double refLongitude, double refLatitude, double* longitude,
                 double* latitude);

// ---- tiles ---------------------------------------------------------------------------------

struct tileKey {
  int32_t zoom = 0, x = 0, y = 0;
  bool operator==(const tileKey&) const = default;
};
// A tile and the pixel offset of a position inside it (0 to 256).
struct tilePos {
  tileKey key;
  double x = 0, y = 0;
};

constexpr uint32_t mtmFirstId = 86367;
// The background of a composition where no tile lies.
constexpr QRgb mtmBackground = 0xFFB5D0D0;
// The tile server setting of the registry layer, and its default.
constexpr const char16_t* mtmSettingServer = u"mapTileServerAddress";
constexpr const char16_t* mtmDefaultServer = u"https://tile.openstreetmap.org";

// A new tile manager: the cache folder made when missing and scanned. Its id
// (from 86367 upward), 0 when the folder cannot be made.
uint32_t mtmInit();
// Ends a tile manager: its lists freed, its pending downloads dropped (their
// tiles are still stored). 0, or stNotFound for an unknown id.
statusCode mtmRelease(uint32_t id);
// The hook run on the user-interface thread after a tile of the manager
// arrived (null: none).
void mtmSetArrivalHook(uint32_t id, std::function<void(const tileKey&)> hook);

// The cache folder, with a final '/'.
std::string mtmCacheFolder();
// The tile's address on the server: the base address and "/z/x/y.png".
std::string mtmTileAddress(const tileKey& key);

// How a missing tile is got.
enum class mtmFetch : uint8_t {
  now,     // downloaded on the calling thread
  queued,  // asked of the workers; none for now
  never,   // the cache only
};
// The tile as a picture: from the cache, else as fetch says; a null picture
// for a tile outside the world, an unknown id or a tile not (yet) got.
QImage mtmGetTile(uint32_t id, const tileKey& key, mtmFetch fetch = mtmFetch::now);
// The tile that holds the position and the position's offset in it.
tilePos mtmTilePos(double latitude, double longitude, int zoom);
QImage mtmTileAt(uint32_t id, double latitude, double longitude, int zoom, tilePos* at,
                 mtmFetch fetch = mtmFetch::now);
// A picture of width x height centred on the position, laid together from
// the tiles around it over the background colour; missing tiles are asked
// of the workers. Null for a width or height of 0 or an unknown id.
QImage mtmCompose(uint32_t id, double latitude, double longitude, int zoom, int width, int height);

// Draws a cached tile into a composition made by mtmCompose with that
// centre and zoom: false when it is not cached or falls outside it.
bool mtmPlaceTile(uint32_t id, QImage* picture, double latitude, double longitude, int zoom, const tileKey& key);

// The bytes of a cached tile (empty when not listed, unreadable or no
// picture; a listed file that is no picture is deleted, its key kept).
std::string mtmLoadTile(uint32_t id, const tileKey& key);
// Writes the tile file (never over an existing one) and lists the key: 0,
// stFail when the file could not be made (logged), stNotFound for an
// unknown id.
statusCode mtmStoreTile(uint32_t id, const std::string& bytes, const tileKey& key);
// One GET of the address: the bytes when they are a picture, else empty
// (the answer's first 512 bytes logged).
std::string mtmDownloadTile(const std::string& address);
// Lists every tile file of the cache folder; the number listed.
size_t mtmScanCache(uint32_t id);
// The three numbers of a tile file name ("12-2138-1420.png"), 0 where missing.
tileKey mtmParseTileName(const std::string& name);

// What a manager holds, for the statistics line and the tests.
struct mtmCounts {
  size_t listed = 0;     // tiles in the cache list
  size_t capacity = 0;   // bytes the list takes
  size_t pending = 0;    // downloads asked and not done
  uint64_t fetched = 0;  // downloads done, with or without a picture
};
mtmCounts mtmCountsOf(uint32_t id);
// Blocks until no download of the manager is pending or the time is up:
// true when none is (tests, benchmarks).
bool mtmWaitIdle(uint32_t id, int timeoutMs);
