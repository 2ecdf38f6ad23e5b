// What the import tests share: fresh catalog storage over a fresh root
// catalog folder, a user-interface thread of the test's own that answers app
// event 32907 as the program's handler does (lsRunCatRequest into the real
// catalog list, optionally after a delay or with a failure), the app events
// and messages recorded, a launcher that runs the import worker on a thread
// of its own with a window id, and small XML fixtures written to files.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbSave.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "database/tokenEngine.h"
#include "exchange/exportEntry.h"
#include "exchange/exportSettings.h"
#include "exchange/importXMLCatalogs.h"
#include "prefs/options.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace imptest {

constexpr uint32_t kWindow = 4242;

struct uiRecord {
  std::mutex lock;
  std::vector<uint32_t> messages;                   // showError ids
  std::vector<std::pair<uint32_t, int64_t>> events;  // (app event, catalog id or request code)
  std::vector<uint64_t> ranges;
  std::atomic<uint64_t> lastPosition{0};
  int progressEnds = 0;
  std::atomic<int> cancelAfter{-1};   // progressPos answers cancelled from this position on
  std::atomic<int> handOverDelayMs{0};
  std::atomic<statusCode> handOverAnswer{stOk};
  std::atomic<int> failNth{0};        // the request of this number (from 1) answers handOverAnswer
  std::atomic<int> requests{0};
  std::atomic<bool> inHandOver{false};
  std::vector<std::string> texts;  // message texts posted (appEventMessageText)
  std::vector<uint32_t> textIds;   // strings shown in the progress window's lines
};

inline uiRecord& rec() {
  static uiRecord r;
  return r;
}

// A thread that stands for the user-interface thread: requests sent to it
// run there one at a time while the sender waits.
class uiThread {
 public:
  uiThread() : t_([this] { loop(); }) {}
  ~uiThread() {
    {
      std::lock_guard g(m_);
      quit_ = true;
    }
    cv_.notify_all();
    t_.join();
  }
  static uiThread*& current() {
    static uiThread* u = nullptr;
    return u;
  }
  bool onIt() const { return std::this_thread::get_id() == t_.get_id(); }
  void send(const std::function<void()>& fn) {
    std::unique_lock g(m_);
    const uint64_t ticket = ++queued_;
    jobs_.push_back(fn);
    cv_.notify_all();
    cv_.wait(g, [&] { return done_ >= ticket; });
  }

 private:
  void loop() {
    std::unique_lock g(m_);
    for (;;) {
      cv_.wait(g, [&] { return quit_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      auto fn = jobs_.front();
      jobs_.erase(jobs_.begin());
      g.unlock();
      fn();
      g.lock();
      ++done_;
      cv_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::function<void()>> jobs_;
  uint64_t queued_ = 0, done_ = 0;
  bool quit_ = false;
  std::thread t_;
};

inline uint16_t postMessage(uint32_t ev, void* payload, int64_t value) {
  uiRecord& r = rec();
  if (ev == appEventUiRequest) {
    auto* q = static_cast<lsCatRequest*>(payload);
    {
      std::lock_guard g(r.lock);
      r.events.emplace_back(ev, q->code);
    }
    auto run = [q, &r] {
      r.inHandOver = true;
      if (const int ms = r.handOverDelayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      const int n = ++r.requests;
      if (r.handOverAnswer.load() != stOk && (r.failNth.load() == 0 || r.failNth.load() == n))
        q->result = r.handOverAnswer.load();
      else lsRunCatRequest(q);
      r.inHandOver = false;
    };
    if (uiThread::current() && !uiThread::current()->onIt()) uiThread::current()->send(run);
    else run();
    return 0;
  }
  std::lock_guard g(r.lock);
  if (ev == appEventMessageText && payload) {
    auto* t = static_cast<strBlock*>(payload);
    r.texts.push_back(strViewToUtf8(strView(*t)));
    memFreeDA(t);
  }
  r.events.emplace_back(ev, ev == appEventCatalogAdded && payload ? static_cast<Token*>(payload)->id2 : value);
  if (ev == appEventCatalogAdded) r.events.emplace_back(0, value);  // its value beside it
  return 0;
}

// The recorded UI services; with launcher the worker runs on a thread of its
// own with window kWindow (else the headless launcher: window 0, synchronous).
inline void installUi(bool launcher) {
  uiServices u{};
  u.showError = [](uint32_t id) {
    std::lock_guard g(rec().lock);
    rec().messages.push_back(id);
  };
  u.progressRange = [](uint32_t, uint64_t total) {
    std::lock_guard g(rec().lock);
    rec().ranges.push_back(total);
  };
  u.progressPos = [](uint32_t, uint64_t pos) -> int32_t {
    rec().lastPosition = pos;
    const int after = rec().cancelAfter.load();
    return after >= 0 && pos >= uint64_t(after) ? stCancelled : 0;
  };
  u.progressEnd = [](uint32_t) {
    std::lock_guard g(rec().lock);
    ++rec().progressEnds;
  };
  u.progressTextId = [](uint32_t, uint32_t id, uint32_t) {
    std::lock_guard g(rec().lock);
    rec().textIds.push_back(id);
  };
  if (launcher) {
    u.runWithProgress = [](uiProgressWorker worker, void* arg, uint32_t, uint32_t, uint32_t) -> statusCode {
      std::thread([worker, arg] { worker(kWindow, arg); }).detach();
      return stOk;
    };
    u.runWithPauseProgress = u.runWithProgress;
  }
  setUiServices(&u);
}

// Storage, root folder, hooks, the UI thread and the recorder for a test.
class importEnv {
 public:
  explicit importEnv(bool launcher = false) {
    uiRecord& r = rec();
    {
      std::lock_guard g(r.lock);
      r.messages.clear();
      r.events.clear();
      r.texts.clear();
      r.textIds.clear();
      r.ranges.clear();
      r.progressEnds = 0;
    }
    r.cancelAfter = -1;
    r.handOverDelayMs = 0;
    r.handOverAnswer = stOk;
    r.failNth = 0;
    r.requests = 0;
    lsRegisterHooks();
    root_ = testenv::freshDir("library");
    dbTestRootFolder(root_);
    uiThread::current() = &ui_;
    recordMessages(true);
    installUi(launcher);
  }
  // The app events recorded and the catalog requests run on the UI thread,
  // or (off) the headless upcalls, for a scan of the real scan.
  static void recordMessages(bool on) {
    shellUpcalls s{};
    s.postMessage = postMessage;
    s.onUiThread = [] { return uiThread::current() && uiThread::current()->onIt(); };
    setShellUpcalls(on ? &s : nullptr);
  }
  ~importEnv() {
    setShellUpcalls(nullptr);
    setUiServices(nullptr);
    setXmlImporters(nullptr);
    uiThread::current() = nullptr;
  }
  const std::string& root() const { return root_; }

  std::vector<uint32_t> messages() {
    std::lock_guard g(rec().lock);
    return rec().messages;
  }
  std::vector<std::pair<uint32_t, int64_t>> events() {
    std::lock_guard g(rec().lock);
    return rec().events;
  }
  // The catalogs announced by app event 32786, in order.
  std::vector<uint32_t> added() {
    std::vector<uint32_t> ids;
    for (const auto& [ev, v] : events())
      if (ev == appEventCatalogAdded) ids.push_back(uint32_t(v));
    return ids;
  }

 private:
  dbTestStorage storage_;
  std::string root_;
  uiThread ui_;
};

// A file with the text in a fresh folder; its path.
inline std::string writeFixture(const std::string& name, const std::string& text) {
  const std::string path = testenv::freshDir("xml") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The file of a saved catalog.
inline std::string catalogPath(uint32_t catId) {
  strBlock p = dbCatFilePath(catId);
  std::string s = strToFileName(p);
  memFreeDA(&p);
  return s;
}

// The item table of a catalog in the catalog list.
inline std::vector<itemInfo> itemsOf(uint32_t catId) {
  DA t{};
  EXPECT_EQ(dbCatItemTable(catId, &t), stOk);
  const auto* p = reinterpret_cast<const itemInfo*>(t.data);
  return std::vector<itemInfo>(p, p + t.count);
}

// The bytes of an item's data entry of the type ("" when it has none).
inline std::string entry(uint32_t catId, uint32_t itemId, uint32_t type) {
  FDA store{};
  if (dbCatGetItemStore(catId, &store, false) != stOk) return {};
  uint32_t len = 0;
  uint8_t* data = nullptr;
  if (memGetFDA(&store, itemId, type, &len, &data) != stOk || !data) return {};
  return std::string(reinterpret_cast<char*>(data), len);
}

// A catalog text, and an item's name, as UTF-8.
inline std::string text(uint32_t catId, uint32_t type) { return dbTestUtf8(dbCatText(catId, type)); }
inline std::string itemName(uint32_t catId, uint32_t itemId) { return dbTestUtf8(dbItemText(catId, itemId, ieName)); }

// The catalogs exported whole to XML by a silent export: the file's path.
inline std::string exportXml(const std::vector<uint32_t>& catIds, bool editable = false) {
  exportSettings s{};
  // The editable data: created date, comment and tags beside the name.
  s.includeCreated = s.includeComment = s.includeTags = editable;
  s.format = expFormatXml;
  s.levels = 9999;
  s.dateFormat = 2894;
  s.includeName = 1;
  uint8_t b[expSettingsSize];
  expSettingsToBytes(s, b);
  optSetExportSettings(b);
  DA l{};
  memInitDA(&l, sizeof(Token), catIds.size() + 1, false);
  for (const uint32_t id : catIds) {
    const Token t = tokenMake(2, id, 0);
    memAppendDA(&l, &t);
  }
  const std::string path = testenv::freshDir("export") + "/catalogs.xml";
  strBlock p = strFromUtf8(path);
  EXPECT_EQ(expExport(&l, nullptr, expFormatXml, true, &p), stOk);
  memFreeDA(&p);
  memFreeDA(&l);
  return path;
}

// The text of an export's file (UTF-16, little-endian) as UTF-8.
inline std::string exportedText(const std::string& path) {
  const std::string b = testenv::readFile(path);
  std::u16string t;
  for (size_t i = 0; i + 1 < b.size(); i += 2) t += char16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8);
  return strViewToUtf8(t);
}

// The number of times the text holds the pattern.
inline size_t countOf(const std::string& text, const std::string& pattern) {
  size_t n = 0;
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) ++n;
  return n;
}

#ifdef ORV_CATALOG_READER
// The fields the second reader of the format prints for a catalog file.
inline std::map<std::string, std::string> readerFields(const std::string& path) {
  std::string out;
  EXPECT_EQ(testenv::run({ORV_PYTHON, ORV_CATALOG_READER, path}, &out), 0) << out;
  std::map<std::string, std::string> f;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (const size_t eq = line.find('='); eq != std::string::npos) f[line.substr(0, eq)] = line.substr(eq + 1);
  return f;
}

// Each saved catalog's file is taken by the second reader with all its
// items, and a reload from it gives the same item table.
inline void expectReadAndReloaded(const std::vector<uint32_t>& ids) {
  for (const uint32_t id : ids) {
    SCOPED_TRACE(id);
    const std::vector<itemInfo> before = itemsOf(id);
    const auto f = readerFields(catalogPath(id));
    EXPECT_EQ(f.at("itemCount"), std::to_string(before.size()));
    ASSERT_EQ(lsReloadCatalog(id, nullptr, false), stOk);
    ASSERT_EQ(lsLoadCatData(id, false, false), stOk);
    const std::vector<itemInfo> after = itemsOf(id);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(itemInfo)), 0);
  }
}
#endif

inline statusCode dispatchFile(const std::string& path, uint32_t window = 0, uint32_t folder = 0) {
  strBlock p = strFromFileName(path);
  const statusCode st = xmlImpDispatch(window, p, folder);
  memFreeDA(&p);
  return st;
}

}  // namespace imptest
