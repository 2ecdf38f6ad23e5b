// Helpers of the imaging tests: the engine started once per test program,
// the options the engine reads (logging level, high-quality threshold) with
// the log lines written meanwhile, pictures and files made for a test, and
// ImageMagick for fixtures and checks.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "core/stringEngine.h"
#include "core/upcalls.h"
#include "imaging/graphicsEngine.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "testEnv.h"

namespace imgtest {

// Starts the engine (and its offscreen application) before the first test,
// with the designed high-quality threshold of 300.
constexpr int32_t kThreshold = 300;
class engineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    gdiStart();
    optSetInt(prfThumbnailsHqThreshold, kThreshold);
  }
  void TearDown() override {
    optReleaseRecord();
    gdiShutdown();
  }
};
inline ::testing::Environment* const kEngine = ::testing::AddGlobalTestEnvironment(new engineEnvironment);

// The options the engine reads (the logging level, the high-quality
// threshold), and the log lines written while it lives.
class engineOptions {
 public:
  explicit engineOptions(int32_t threshold = kThreshold) {
    setThreshold(threshold);
    {
      std::lock_guard<std::mutex> g(state().lock);
      state().lines.clear();
    }
    prefsUpcalls p{};
    p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? 2 : -1; };
    setPrefsUpcalls(&p);
    logSetTap([](const char* line, size_t len) {
      std::lock_guard<std::mutex> g(state().lock);
      state().lines.emplace_back(line, len);
    });
  }
  ~engineOptions() {
    logSetTap(nullptr);
    setPrefsUpcalls(nullptr);
    setThreshold(kThreshold);
  }
  void setThreshold(int32_t t) { optSetInt(prfThumbnailsHqThreshold, uint32_t(t)); }
  bool logged(const std::string& text) const {
    std::lock_guard<std::mutex> g(state().lock);
    for (const auto& l : state().lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> g(state().lock);
    return state().lines;
  }

 private:
  struct values {
    std::mutex lock;
    std::vector<std::string> lines;
  };
  static values& state() {
    static values v;
    return v;
  }
};

// The decode limit lowered for one test.
struct allocationLimit {
  explicit allocationLimit(int mb) : old(gdiAllocationLimit()) { gdiSetAllocationLimit(mb); }
  ~allocationLimit() { gdiSetAllocationLimit(old); }
  int old;
};

struct ownedPicture {
  explicit ownedPicture(gdiPicture* p = nullptr) : p(p) {}
  ~ownedPicture() { delete p; }
  ownedPicture(const ownedPicture&) = delete;
  ownedPicture& operator=(const ownedPicture&) = delete;
  gdiPicture* operator->() const { return p; }
  gdiPicture* get() const { return p; }
  gdiPicture** out() {
    delete p;
    p = nullptr;
    return &p;
  }
  gdiPicture* p;
};

struct ownedBlob {
  ownedBlob() { std::memset(&b, 0xEE, sizeof b); }
  ~ownedBlob() {
    if (b.capacity != 0xEEEEEEEEEEEEEEEEull) memFreeDA(&b);
  }
  ownedBlob(const ownedBlob&) = delete;
  ownedBlob& operator=(const ownedBlob&) = delete;
  std::string bytes() const { return imgBlobHasData(b) ? std::string(reinterpret_cast<char*>(b.data), b.count) : ""; }
  imgBlob b;
};

struct ownedBytes {
  ~ownedBytes() { std::free(p); }
  std::string bytes() const { return p ? std::string(reinterpret_cast<char*>(p), n) : ""; }
  uint8_t* p = nullptr;
  uint64_t n = 0;
};

struct path {
  explicit path(const std::string& utf8) : s(strFromFileName(utf8)) {}
  ~path() { memFreeDA(&s); }
  path(const path&) = delete;
  path& operator=(const path&) = delete;
  strBlock s;
};

// ImageMagick's convert (Debian's own name first: a "convert" early on PATH
// need not be ImageMagick); empty when absent.
inline std::string magick(const char* tool = "convert") {
  for (std::string name : {std::string(tool) + "-im6.q16", std::string(tool)})
    if (testenv::haveTool(name)) return name;
  return "";
}
#define REQUIRE_MAGICK()                                             \
  if (imgtest::magick().empty()) GTEST_SKIP() << "ImageMagick absent"

// Runs convert with the arguments; true when it succeeded.
inline bool convert(const std::vector<std::string>& args) {
  std::vector<std::string> argv{magick()};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    execvp(a[0], a.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// identify -format of a file.
inline std::string identify(const std::string& file, const std::string& format) {
  std::string out;
  if (testenv::run({magick("identify"), "-format", format, file + "[0]"}, &out) != 0) return "";
  return out;
}

// A picture of the size in a colour, decoded (no source).
inline gdiPicture* solid(int w, int h, QRgb argb, QImage::Format f = QImage::Format_ARGB32) {
  QImage image(w, h, f);
  image.fill(QColor::fromRgba(argb));
  return gdiPicture::fromImage(image);
}

inline std::string encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter w(&buffer, format);
  w.setQuality(quality);
  w.write(image);
  return std::string(bytes.constData(), size_t(bytes.size()));
}

inline bool startsJfif(const std::string& b) { return b.size() > 4 && b.compare(0, 4, "\xFF\xD8\xFF\xE0") == 0; }

// The size of a preview's picture; empty unless the bytes are a JFIF file.
inline QSize previewSize(const std::string& bytes) {
  if (!startsJfif(bytes)) return QSize();
  gdiRect r{};
  gdiImageSizeFromBytes(&r, bytes.data(), bytes.size());
  return QSize(r.width, r.height);
}

}  // namespace imgtest
