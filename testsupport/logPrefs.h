// A preferences table for tests of the log: the logging level
// (prfLoggingLevel), the log path (prfLogFilePath) and its folder
// (rtLogFolder), and the on/off options the log reads (prfLogKeepArchives,
// prfLogMultiInstances …), with a hook for the configuration files of the
// turnover; and any other string option a test sets. Installing it closes
// the logs, so that the next line opens them anew. To see the lines as well,
// make a logCapture first: the table made last is the one in force. It needs
// the events log: for the tests of system and above.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "core/stringEngine.h"
#include "core/upcalls.h"
#include "system/debug.h"

class logPrefs {
 public:
  explicit logPrefs(int level = 2) {
    state().level = level;
    prefsUpcalls p{};
    p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? state().level.load() : -1; };
    p.getBool = [](uint32_t id) -> bool {
      std::lock_guard<std::mutex> g(state().lock);
      auto it = state().bools.find(id);
      return it != state().bools.end() && it->second;
    };
    p.getString = [](strBlock* out, uint32_t id, bool temp) -> statusCode {
      std::string v;
      {
        std::lock_guard<std::mutex> g(state().lock);
        auto it = state().strings.find(id);
        v = id == prfLogFilePath ? state().path
            : id == rtLogFolder  ? state().folder
            : it != state().strings.end() ? it->second
                                          : "";
      }
      *out = v.empty() ? strFromView(std::u16string_view()) : strFromFileName(v);
      if (temp) strSetTempMark(out);
      return stOk;
    };
    p.configFileNames = [](void* zip) -> statusCode {
      if (!zip) return stFail;
      if (auto fn = state().configFiles.load()) fn(zip);
      return stOk;
    };
    setPrefsUpcalls(&p);
    logCloseAll();
  }
  ~logPrefs() {
    logCloseAll();
    setPrefsUpcalls(nullptr);
    std::lock_guard<std::mutex> g(state().lock);
    state().path.clear();
    state().folder.clear();
    state().bools.clear();
    state().strings.clear();
    state().configFiles = nullptr;
  }
  void setLevel(int level) { state().level = level; }
  // prfLogFilePath and, when given, rtLogFolder (the folder of the path otherwise).
  void setPath(const std::string& path, const std::string& folder = std::string()) {
    std::lock_guard<std::mutex> g(state().lock);
    state().path = path;
    state().folder = folder;
  }
  void setBool(uint32_t id, bool on) {
    std::lock_guard<std::mutex> g(state().lock);
    state().bools[id] = on;
  }
  void setString(uint32_t id, const std::string& utf8) {
    std::lock_guard<std::mutex> g(state().lock);
    state().strings[id] = utf8;
  }
  using configFn = void (*)(void* zip);
  void setConfigFiles(configFn fn) { state().configFiles = fn; }

 private:
  struct values {
    std::mutex lock;
    std::atomic<int> level{2};
    std::string path, folder;
    std::map<uint32_t, bool> bools;
    std::map<uint32_t, std::string> strings;
    std::atomic<configFn> configFiles{nullptr};
  };
  static values& state() {
    static values v;
    return v;
  }
};
