// A loopback tile server for the map's tests: tiles that ImageMagick makes in
// nine colours, the colour of tile x, y being colourOf(x, y), so that
// neighbouring tiles differ; the server counts its requests by path and may
// stall or answer with an error page instead. Its address becomes the tile
// server setting; the cache folder starts empty.
#pragma once
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/stringEngine.h"
#include "findui/map/model/mapTileManager.h"
#include "platform/folders.h"
#include "system/utilityRegistry.h"
#include "loopbackHttp.h"
#include "testEnv.h"

namespace maptest {

inline QRgb colourOf(int x, int y) {
  static const QRgb colours[9] = {0xFFE6194B, 0xFF3CB44B, 0xFFFFE119, 0xFF4363D8, 0xFFF58231,
                                  0xFF911EB4, 0xFF42D4F4, 0xFFF032E6, 0xFFBFEF45};
  return colours[(x % 3) * 3 + (y % 3)];
}

// The PNG bytes of a 256 x 256 tile of the colour, made by ImageMagick once.
inline std::string tilePng(QRgb c) {
  static std::map<QRgb, std::string> made;
  static std::mutex lock;
  std::lock_guard g(lock);
  if (auto it = made.find(c); it != made.end()) return it->second;
  const std::string tool = testenv::haveTool("convert") ? "convert" : "magick";
  std::string out;
  const std::string colour = QColor(c).name().toStdString();
  if (testenv::run({tool, "-size", "256x256", "xc:" + colour, "png:-"}, &out) != 0) out.clear();
  return made[c] = out;
}

inline bool haveImageMagick() { return testenv::haveTool("convert") || testenv::haveTool("magick"); }

// A text setting of the registry layer (the servers' addresses).
inline void setText(const char16_t* name, const std::string& value) {
  strBlock v = strFromUtf8(value);
  std::u16string w(strView(v));
  memFreeDA(&v);
  uRegWrite(0, strFromWide(name, 0, true), regWide, w.c_str(), uint32_t((w.size() + 1) * 2));
}
inline void setServer(const std::string& address) { setText(mtmSettingServer, address); }

class tileServer {
 public:
  enum class mode { tiles, errorPage };
  explicit tileServer(int stallMs = 0, mode m = mode::tiles) : stallMs_(stallMs), mode_(m) {
    pf::removeTree(mtmCacheFolder().c_str());
    server_ = std::make_unique<testenv::loopbackHttp>(
        [this](const std::string& target, const std::string&) { return answer(target); }, 120000);
    setServer(server_->url(""));
  }
  ~tileServer() { setServer("http://127.0.0.1:9"); }
  int requests(const std::string& path) {
    std::lock_guard g(lock_);
    return counts_[path];
  }
  int total() {
    std::lock_guard g(lock_);
    int n = 0;
    for (auto& [p, c] : counts_) n += c;
    return n;
  }
  std::map<std::string, int> counts() {
    std::lock_guard g(lock_);
    return counts_;
  }
  std::atomic<int> stallMs_;
  std::string errorBody = std::string("<html><body>") + std::string(3000, 'E') + "</body></html>";

 private:
  testenv::httpReply answer(const std::string& target) {
    {
      std::lock_guard g(lock_);
      ++counts_[target];
    }
    if (mode_ == mode::errorPage) return testenv::httpReply(200, errorBody, {"Content-Type: text/html"});
    int z = 0, x = 0, y = 0;
    if (std::sscanf(target.c_str(), "/%d/%d/%d.png", &z, &x, &y) != 3) return testenv::httpReply(404, "no");
    return testenv::httpReply(200, tilePng(colourOf(x, y)), {"Content-Type: image/png"}, true, stallMs_.load());
  }
  std::unique_ptr<testenv::loopbackHttp> server_;
  std::mutex lock_;
  std::map<std::string, int> counts_;
  mode mode_;
};

}  // namespace maptest
