// Shell thumbnails: the freedesktop thumbnail cache and the thumbnail service.
#include "system/shellThumbnail.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "core/md5.h"
#include "platform/desktopBus.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/hexDigits.h"
#include "platform/mimeInfo.h"
#include "platform/sysError.h"
#include "platform/xdgFolders.h"

namespace {

using clockType = std::chrono::steady_clock;

// ---- the thumbnail cache ------------------------------------------------------------

struct flavour {
  const char* name;
  uint16_t edge;
};
constexpr flavour kFlavours[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
constexpr uint32_t kThumbnailLookMs = 50;
constexpr size_t kThumbnailMaxBytes = size_t{64} << 20;

std::string md5Hex(const std::string& text) {
  md5Context c;
  md5Init(&c);
  md5Update(&c, text.data(), text.size());
  uint8_t d[16];
  md5Final(&c, d);
  std::string hex;
  for (uint8_t b : d) {
    hex += hexDigitsLower[b >> 4];
    hex += hexDigitsLower[b & 15];
  }
  return hex;
}

// The flavours to look in for an edge: the smallest one that holds it first,
// then the larger ones, then the smaller ones from the largest down.
std::vector<size_t> flavourOrder(uint16_t edge) {
  constexpr size_t n = std::size(kFlavours);
  size_t first = n - 1;
  for (size_t i = 0; i < n; ++i)
    if (kFlavours[i].edge >= edge) {
      first = i;
      break;
    }
  std::vector<size_t> order;
  for (size_t i = first; i < n; ++i) order.push_back(i);
  for (size_t i = first; i-- > 0;) order.push_back(i);
  return order;
}

// The PNG of the cache file when it speaks of this file as it is now.
bool freshThumbnail(const std::string& file, const std::string& uri, int64_t mtime, std::string* png) {
  std::string bytes = pf::readSmallFile(file.c_str(), kThumbnailMaxBytes);
  if (bytes.empty()) return false;
  std::vector<std::pair<std::string, std::string>> texts;
  if (!uPngTexts(bytes, &texts)) return false;
  bool uriMatches = false, timeMatches = false;
  for (const auto& [key, value] : texts) {
    if (key == "Thumb::URI") uriMatches = value == uri;
    if (key == "Thumb::MTime") {
      // Whole seconds; some writers add a fraction.
      const std::string whole = value.substr(0, value.find('.'));
      timeMatches = !whole.empty() && whole == std::to_string(mtime);
    }
  }
  if (!uriMatches || !timeMatches) return false;
  *png = std::move(bytes);
  return true;
}

bool cachedThumbnail(const std::string& base, const std::string& name, const std::vector<size_t>& order,
                     const std::string& uri, int64_t mtime, std::string* png) {
  for (size_t i : order)
    if (freshThumbnail(base + "/" + kFlavours[i].name + "/" + name, uri, mtime, png)) return true;
  return false;
}

// A thumbnailer that could not make one leaves a file in fail/<its name>/.
bool thumbnailFailed(const std::string& base, const std::string& name) {
  std::vector<pf::folderEntry> programs;
  if (pf::listFolder((base + "/fail").c_str(), &programs) != pf::errSuccess) return false;
  for (const pf::folderEntry& p : programs)
    if (pf::pathExists((base + "/fail/" + p.name + "/" + name).c_str())) return true;
  return false;
}

// Whether the thumbnail service makes thumbnails of the type. Its answer is
// kept for a minute (a service may be replaced); while there is none it is
// asked each time, which the bus answers at once.
bool serviceMakes(const std::string& mimeType) {
  static std::mutex lock;
  static std::vector<std::string> types;
  static clockType::time_point asked{};
  std::lock_guard<std::mutex> g(lock);
  const clockType::time_point now = clockType::now();
  if (types.empty() || now - asked > std::chrono::minutes(1)) {
    pf::thumbnailTypes(&types);
    asked = now;
  }
  return std::find(types.begin(), types.end(), mimeType) != types.end();
}

uint32_t bigEndian32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

bool uPngTexts(std::string_view png, std::vector<std::pair<std::string, std::string>>* texts) {
  static constexpr unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || std::string_view(png.data(), 8) != std::string_view(reinterpret_cast<const char*>(sig), 8))
    return false;
  const auto* b = reinterpret_cast<const unsigned char*>(png.data());
  size_t at = 8;
  while (png.size() - at >= 12) {
    const uint32_t length = bigEndian32(b + at);
    const std::string_view type(png.data() + at + 4, 4);
    if (length > png.size() - at - 12) break;  // a cut chunk ends the look
    const std::string_view data(png.data() + at + 8, length);
    if (type == "IDAT" || type == "IEND") break;
    const size_t nul = data.find('\0');
    if ((type == "tEXt" || type == "iTXt") && nul != std::string_view::npos && nul > 0) {
      std::string key(data.substr(0, nul));
      std::string_view rest = data.substr(nul + 1);
      bool take = type == "tEXt";
      if (type == "iTXt" && rest.size() >= 2 && rest[0] == 0) {
        // Not compressed: skip the method byte, the language tag and the translated keyword.
        rest.remove_prefix(2);
        const size_t lang = rest.find('\0');
        const size_t tr = lang == std::string_view::npos ? lang : rest.find('\0', lang + 1);
        if (tr != std::string_view::npos) {
          rest.remove_prefix(tr + 1);
          take = true;
        }
      }
      bool seen = false;
      for (const auto& kv : *texts) seen |= kv.first == key;
      if (take && !seen) texts->emplace_back(std::move(key), std::string(rest));
    }
    at += 12 + size_t{length};
  }
  return true;
}

bool uShellThumbnail(const strBlock& path, uint16_t width, uint16_t height, std::string* png) {
  if (!png) return false;
  png->clear();
  const std::string local = strToFileName(path);
  pf::fileInfo info;
  if (local.empty() || local[0] != '/' || pf::infoOfPath(local.c_str(), &info) != pf::errSuccess || info.isFolder)
    return false;
  if (width == 0) width = 256;
  if (height == 0) height = width;
  const uint16_t edge = std::max(width, height);
  const std::string cache = pf::cacheHome();
  if (cache.empty()) return false;
  const std::string base = cache + "/thumbnails";
  const std::string uri = pf::fileUriForThumbnails(local);
  const std::string name = md5Hex(uri) + ".png";
  const int64_t mtime = info.modified.tv_sec;
  const std::vector<size_t> order = flavourOrder(edge);
  if (cachedThumbnail(base, name, order, uri, mtime, png)) return true;

  // None cached: the desktop's thumbnail service is asked once, for a kind
  // of file it makes thumbnails of.
  const std::string mimeType = pf::mimeTypeOfFile(local);
  if (!serviceMakes(mimeType)) return false;
  const clockType::time_point deadline = clockType::now() + std::chrono::milliseconds(pf::busThumbnailMs);
  const pf::busAnswer a = pf::queueThumbnail(uri, mimeType, kFlavours[order.front()].name);
  if (!a.ok()) {
    if (a.status != pf::busStatus::absent)
      logFmt(logDetail, LOGSRC, __LINE__, "uShellThumbnail: the thumbnail service refused: %s", a.error);
    return false;
  }
  while (clockType::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kThumbnailLookMs));
    if (cachedThumbnail(base, name, order, uri, mtime, png)) return true;
    if (thumbnailFailed(base, name)) break;
  }
  return false;
}

