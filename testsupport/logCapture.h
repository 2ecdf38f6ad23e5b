// Collects the events-log lines built while it lives (through the log tap),
// with the logging level (prfLoggingLevel) set to the given value meanwhile;
// every other option reads as it did before, and the table of option
// questions it found comes back when the outermost capture ends. Needs only
// the log port of core, so the tests of every folder from core up can use it.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/upcalls.h"

class logCapture {
 public:
  explicit logCapture(int level = 2) {
    std::lock_guard<std::mutex> g(lock());
    lines().clear();
    logLevel() = level;
    if (depth()++ == 0) outer() = prefsUp();
    prefsUpcalls p = outer();
    p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? logLevel().load() : outer().getInt(id); };
    setPrefsUpcalls(&p);
    logSetTap(&logCapture::tap);
  }
  ~logCapture() {
    logSetTap(nullptr);
    std::lock_guard<std::mutex> g(lock());
    if (--depth() == 0) setPrefsUpcalls(&outer());
  }
  void setLevel(int level) { logLevel() = level; }

  std::vector<std::string> all() const {
    std::lock_guard<std::mutex> g(lock());
    return lines();
  }
  // Number of lines containing the text.
  size_t count(const std::string& text) const {
    size_t n = 0;
    for (const auto& l : all())
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
  bool has(const std::string& text) const { return count(text) > 0; }

 private:
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  // The option questions as they were before the outermost capture.
  static prefsUpcalls& outer() {
    static prefsUpcalls t{};
    return t;
  }
  static int& depth() {
    static int n = 0;
    return n;
  }
  static std::atomic<int>& logLevel() {
    static std::atomic<int> level{2};
    return level;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> v;
    return v;
  }
  static void tap(const char* line, size_t len) {
    std::lock_guard<std::mutex> g(lock());
    lines().emplace_back(line, len);
  }
};
