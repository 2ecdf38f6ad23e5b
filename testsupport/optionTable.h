// A preferences table for tests whose code reads options through the
// preferences upcalls: integers, on/off values and strings set by the test
// (the logging level, option 46, starts at the given level), and the log tap
// of logCapture for the lines written meanwhile. Unset ids answer as the
// defaults do (-1, false, empty).
#pragma once
#include <map>
#include <mutex>
#include <string>

#include "core/stringEngine.h"
#include "core/upcalls.h"
#include "logCapture.h"

class optionTable {
 public:
  explicit optionTable(int level = 2) : log_(level) {
    setInt(46, level);
    prefsUpcalls p{};
    p.getInt = [](uint32_t id) -> int32_t {
      std::lock_guard<std::mutex> g(state().lock);
      auto it = state().ints.find(id);
      return it == state().ints.end() ? -1 : it->second;
    };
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
        if (it != state().strings.end()) v = it->second;
      }
      *out = strFromFileName(v);
      if (!out->data) *out = strFromView(std::u16string_view());
      if (temp) strSetTempMark(out);
      return stOk;
    };
    setPrefsUpcalls(&p);
  }
  ~optionTable() {
    setPrefsUpcalls(nullptr);
    std::lock_guard<std::mutex> g(state().lock);
    state().ints.clear();
    state().bools.clear();
    state().strings.clear();
  }
  optionTable(const optionTable&) = delete;
  optionTable& operator=(const optionTable&) = delete;

  void setInt(uint32_t id, int32_t v) {
    if (id == 46) log_.setLevel(v);
    std::lock_guard<std::mutex> g(state().lock);
    state().ints[id] = v;
  }
  void setBool(uint32_t id, bool v) {
    std::lock_guard<std::mutex> g(state().lock);
    state().bools[id] = v;
  }
  void setString(uint32_t id, const std::string& utf8) {
    std::lock_guard<std::mutex> g(state().lock);
    state().strings[id] = utf8;
  }
  const logCapture& log() const { return log_; }

 private:
  struct values {
    std::mutex lock;
    std::map<uint32_t, int32_t> ints;
    std::map<uint32_t, bool> bools;
    std::map<uint32_t, std::string> strings;
  };
  static values& state() {
    static values v;
    return v;
  }
  logCapture log_;  // installed first; the table above replaces its preferences
};
