// Module scan: the generator requests of a folder's files sent ahead to helper instances.
#include "scan/scanInFlight.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/log.h"
#include "database/dbSettings.h"
#include "scan/scan.h"
#include "scan/scanEntries.h"
#include "scan/scanRead.h"
#include "system/fileTypeEngine.h"

namespace {

constexpr uint32_t maxInFlight = 4;
// Requests sent ahead per helper. One slow file (a large HEIF or RAW picture)
// holds the walk while the helpers go on: with room for many requests they
// read the files behind it meanwhile, so the walk then takes their answers
// at once; only the answers waiting to be taken are held.
constexpr size_t aheadPerHelper = 16;
std::atomic<uint32_t> g_tuned{0};

uint32_t fromEnvironmentOrProcessors() {
  if (const char* e = std::getenv("ORV_SCAN_FILES_IN_FLIGHT"); e && *e) {
    const long n = std::strtol(e, nullptr, 10);
    if (n >= 1) return uint32_t(std::min<long>(n, maxInFlight));
  }
  // Asked once: the walk asks for every entry, and each answer reads a system file.
  static const uint32_t cpus = std::thread::hardware_concurrency();
  return std::clamp<uint32_t>(cpus, 1, maxInFlight);
}

}  // namespace

uint32_t scnFilesInFlight() {
  const uint32_t n = g_tuned.load();
  return n ? std::min(n, maxInFlight) : fromEnvironmentOrProcessors();
}

void scnSetFilesInFlight(uint32_t n) { g_tuned.store(n); }

// One request sent ahead: what the walk will ask, and its answer.
struct flightRequest {
  enum state { queued, reading, done } stage = queued;
  std::u16string path;
  uint32_t typeCode = 0;
  uint64_t size = 0;
  scanForm form{};
  statusCode status = stFail;
  scnAnswer answer{};
  bool abandoned = false;  // the walk went on: the helper frees the answer
};

class scnInFlight {
 public:
  scnInFlight(const scanForm& form, uHandle cancel, uint32_t helpers) : form_(form), cancel_(cancel) {
    for (uint32_t i = 0; i < helpers; ++i) threads_.emplace_back([this] { helper(); });
  }
  ~scnInFlight() {
    {
      std::lock_guard lock(lock_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
    dropAll();
  }
  scnInFlight(const scnInFlight&) = delete;
  scnInFlight& operator=(const scnInFlight&) = delete;

  // Requests queued or in work, and the helpers that still run.
  size_t outstanding() {
    std::lock_guard lock(lock_);
    return requests_.size();
  }
  uint32_t helpers() {
    std::lock_guard lock(lock_);
    return running_;
  }
  size_t cursor = 0;  // the first entry of the folder not looked at yet

  void queue(std::u16string path, uint32_t typeCode, uint64_t size, const scanForm& form) {
    auto q = std::make_shared<flightRequest>();
    q->path = std::move(path);
    q->typeCode = typeCode;
    q->size = size;
    std::memcpy(&q->form, &form, sizeof form);
    {
      std::lock_guard lock(lock_);
      requests_.push_back(std::move(q));
    }
    changed_.notify_all();
  }

  bool take(std::u16string_view path, uint32_t typeCode, uint64_t size, const scanForm& form, statusCode* status,
            scnAnswer* answer) {
    std::unique_lock lock(lock_);
    auto it = std::find_if(requests_.begin(), requests_.end(), [&](const auto& q) { return q->path == path; });
    if (it == requests_.end()) return false;
    // The walk passed the requests before this one: their answers are not wanted.
    for (auto d = requests_.begin(); d != it; ++d) abandon(**d);
    it = requests_.erase(requests_.begin(), it);
    std::shared_ptr<flightRequest> q = *it;
    requests_.erase(it);
    const bool fits = q->typeCode == typeCode && q->size == size && std::memcmp(&q->form, &form, sizeof form) == 0;
    if (q->stage == flightRequest::queued) return false;  // the walk reads it on its own instance
    if (!fits) {
      abandon(*q);
      return false;
    }
    finished_.wait(lock, [&] { return q->stage == flightRequest::done; });
    *status = q->status;
    *answer = q->answer;
    q->answer = scnAnswer{};
    return true;
  }

  void dropAll() {
    cursor = 0;
    std::lock_guard lock(lock_);
    for (auto& q : requests_) abandon(*q);
    requests_.clear();
  }

 private:
  // A request nobody takes: a queued one is never read; the answer of one
  // in work is freed by its helper, that of a finished one here.
  void abandon(flightRequest& q) {
    q.abandoned = true;
    if (q.stage == flightRequest::done) scnFreeAnswer(&q.answer);
  }

  void helper() {
    uint32_t instance = 0;
    if (scnGeneratorUp().startInstance(form_, &instance) != stOk) {
      logMsg(logNormal, "scan helper: no generator instance: files are read one at a time", 0, 0, LOGSRC, __LINE__);
      if (instance) scnGeneratorUp().stopInstance(instance);
      return;
    }
    {
      std::lock_guard lock(lock_);
      ++running_;
    }
    while (true) {
      std::shared_ptr<flightRequest> q;
      {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [&] {
          return stopping_ || std::any_of(requests_.begin(), requests_.end(),
                                          [](const auto& r) { return r->stage == flightRequest::queued; });
        });
        if (stopping_) break;
        for (auto& r : requests_)
          if (r->stage == flightRequest::queued) {
            q = r;
            break;
          }
        q->stage = flightRequest::reading;
      }
      strBlock path = strFromView(q->path);
      scnAnswer a{};
      const statusCode st =
          scnGeneratorUp().getMetadata(instance, path, q->typeCode, q->size, q->form, cancel_, &a);
      memFreeDA(&path);
      {
        std::lock_guard lock(lock_);
        q->status = st;
        q->answer = a;
        q->stage = flightRequest::done;
        if (q->abandoned) scnFreeAnswer(&q->answer);
      }
      finished_.notify_all();
    }
    {
      std::lock_guard lock(lock_);
      --running_;
    }
    scnGeneratorUp().stopInstance(instance);
  }

  const scanForm form_;
  const uHandle cancel_;
  std::mutex lock_;
  std::condition_variable changed_, finished_;
  std::deque<std::shared_ptr<flightRequest>> requests_;
  std::vector<std::thread> threads_;
  uint32_t running_ = 0;
  bool stopping_ = false;
};

namespace {

bool flightWanted(const ScanRecord& r) {
  return r.useGenerator && !r.generatorDown && !r.isUpdate && r.own && scnFilesInFlight() > 1;
}

// The type code the walk will give the file, or 0 when the walk may read it
// another way (forced extensions, a text step) or not at all.
uint32_t requestCode(ScanRecord* r, const dbsSnapshot& settings, const pf::folderEntry& e, std::u16string_view name,
                     const strBlock& path) {
  const scanForm& f = r->form;
  if (e.isFolder || e.isLink || !S_ISREG(e.info.mode) || e.info.size == 0) return 0;
  if (f.maxFileSize && e.info.size >= f.maxFileSize) return 0;
  if (f.ignoreInvisible && (name.starts_with(u".") || name.starts_with(u"Thumbs.db") ||
                            (scnAttributes(e) & scnAttrHidden)))
    return 0;
  if (!settings.texts[dbsTotallyIgnoreSuffixes].empty() && dbsIgnoreFile(settings, name)) return 0;
  const uint32_t code = scnFileTypeCode(path, e.info.size, f.identifyByContent);
  if (code == 0 || code == ftNoCode) return 0;
  if (!ftIsImage(code, nullptr, true) && dbsHasForcedExtensions(settings)) return 0;
  if (scnSkipMetadata(settings, name, e.info.size, code)) return 0;
  if ((f.textPreviews || f.scnXpdfReadContent) && scnReadersUp().textPreviewKind(code, path)) return 0;
  if (!scnGeneratorUp().wanted(code, e.info.size, f)) return 0;
  return code;
}

}  // namespace

void scnFlightAhead(ScanRecord* r, const std::vector<pf::folderEntry>& entries, size_t from) {
  if (!r || !flightWanted(*r)) return;
  scanOwned& own = *r->own;
  // A folder of image sequences makes items of its own: its files go one at a time.
  if (own.sequences.data && own.sequences.count) return;
  if (!own.flight) {
    size_t files = 0;
    for (size_t i = from; i < entries.size() && files < 2; ++i) files += !entries[i].isFolder;
    if (files < 2) return;
    own.flight = new scnInFlight(r->form, r->cancelEvent, scnFilesInFlight() - 1);
  }
  scnInFlight& flight = *own.flight;
  const size_t window = aheadPerHelper * size_t(scnFilesInFlight() - 1);
  if (flight.outstanding() >= window) return;
  dbsSnapshotPtr hold;
  const dbsSnapshot& settings = scnSettings(*r, &hold);
  const std::u16string_view folder = strView(own.currentFolder);
  // Past the last entry looked at: the listing goes forward only.
  size_t i = std::max(from, flight.cursor);
  for (; i < entries.size() && flight.outstanding() < window; ++i) {
    const pf::folderEntry& e = entries[i];
    strBlock n = strFromFileName(e.name);
    std::u16string path(folder);
    if (path.empty() || path.back() != u'/') path += u'/';
    path += strView(n);
    strBlock p = strFromView(path);
    const uint32_t code = requestCode(r, settings, e, strView(n), p);
    memFreeDA(&p);
    memFreeDA(&n);
    if (code) flight.queue(std::move(path), code, e.info.size, r->form);
  }
  flight.cursor = i;
}

bool scnFlightTake(ScanRecord* r, const strBlock& path, uint32_t typeCode, uint64_t size, statusCode* status,
                   scnAnswer* answer) {
  if (!r || !r->own || !r->own->flight) return false;
  return r->own->flight->take(strView(path), typeCode, size, r->form, status, answer);
}

void scnFlightDropAll(ScanRecord* r) {
  if (r && r->own && r->own->flight) r->own->flight->dropAll();
}

void scnFlightEnd(scnInFlight* flight) { delete flight; }
