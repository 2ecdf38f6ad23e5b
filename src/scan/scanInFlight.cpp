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
#include <set>
#include <string>
#include <thread>
#include <unordered_set>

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
constexpr size_t aheadPerHelper = 48;
// Entries looked at beyond the walk's folder without a request among them,
// after which nothing more goes ahead there until a request is sent: a tree
// of files the generator has nothing to read is not listed twice.
constexpr size_t dryEntries = 256;
std::atomic<uint32_t> g_tuned{0};

// What reading a file is expected to cost, in bytes of a plain file: the
// pictures that are decoded whole or read by exiftool (HEIF, RAW, PSD and
// the other extra kinds, movies) cost a fixed start and eight times their
// size; every other file its size.
uint64_t costOf(uint32_t typeCode, uint64_t size) {
  constexpr uint64_t costlyStart = 1 << 20;
  if (ftIsExtraImageKind(typeCode) || ftIsRaw(typeCode) || ftIsVideo(typeCode)) return costlyStart + size * 8;
  return size;
}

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
  std::u16string folder, path;
  uint32_t typeCode = 0;
  uint64_t size = 0;
  uint64_t cost = 0;  // costOf the type and size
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

  // No more requests: the helpers stop their instances now, each on its own
  // thread, while the caller goes on; the requests left are dropped.
  void finish() {
    {
      std::lock_guard lock(lock_);
      stopping_ = true;
    }
    changed_.notify_all();
    dropAll();
  }
  bool finishing() {
    std::lock_guard lock(lock_);
    return stopping_;
  }
  // While held, the helpers take no request: requests sent together are
  // then all there when a helper chooses the costliest.
  void hold(bool on) {
    {
      std::lock_guard lock(lock_);
      held_ = on;
    }
    if (!on) changed_.notify_all();
  }

  // Requests queued or in work, and the helpers that still run.
  size_t outstanding() {
    std::lock_guard lock(lock_);
    return requests_.size();
  }
  uint32_t helpers() {
    std::lock_guard lock(lock_);
    return running_;
  }
  // The walk's order ahead of the walk (the walk's thread alone uses it):
  // one frame for each folder from the one being sent ahead up to the
  // folder the walk is in; a folder's files come first, then its folders.
  struct aheadFrame {
    std::u16string folder;
    std::vector<pf::folderEntry> entries;
    size_t nextFile = 0, nextFolder = 0;
  };
  std::vector<aheadFrame> ahead;
  std::set<std::u16string> listedAhead;  // folders listed ahead that the walk has not come to
  std::u16string walkFolder;             // the folder of the walk's last call
  // The root as the scan's start listed it, until the walk takes it.
  std::u16string root;
  std::vector<pf::folderEntry> rootEntries;
  size_t dry = 0;                        // entries looked at ahead of the walk's folder since the last request

  // Whether a request of the path was queued and not yet taken or dropped.
  bool queued(std::u16string_view path) {
    std::lock_guard lock(lock_);
    return paths_.contains(path);
  }

  void queue(std::u16string folder, std::u16string path, uint32_t typeCode, uint64_t size, const scanForm& form) {
    auto q = std::make_shared<flightRequest>();
    q->folder = std::move(folder);
    q->path = std::move(path);
    q->typeCode = typeCode;
    q->size = size;
    q->cost = costOf(typeCode, size);
    std::memcpy(&q->form, &form, sizeof form);
    {
      std::lock_guard lock(lock_);
      requests_.push_back(std::move(q));
      paths_.insert(requests_.back()->path);
    }
    changed_.notify_all();
  }

  bool take(std::u16string_view path, uint32_t typeCode, uint64_t size, const scanForm& form, uint32_t ownInstance,
            statusCode* status, scnAnswer* answer) {
    std::unique_lock lock(lock_);
    if (!paths_.contains(path)) return false;
    auto it = std::find_if(requests_.begin(), requests_.end(), [&](const auto& q) { return q->path == path; });
    if (it == requests_.end()) return false;
    // The walk passed the requests before this one: their answers are not wanted.
    for (auto d = requests_.begin(); d != it; ++d) {
      abandon(**d);
      paths_.erase((*d)->path);
    }
    it = requests_.erase(requests_.begin(), it);
    std::shared_ptr<flightRequest> q = *it;
    paths_.erase(q->path);
    requests_.erase(it);
    const bool fits = q->typeCode == typeCode && q->size == size && std::memcmp(&q->form, &form, sizeof form) == 0;
    if (q->stage == flightRequest::queued) return false;  // the walk reads it on its own instance
    if (!fits) {
      abandon(*q);
      return false;
    }
    // While a helper reads this file, the walk's own instance reads the next
    // request nobody has begun, so that every instance is at work.
    while (q->stage != flightRequest::done) {
      std::shared_ptr<flightRequest> next = ownInstance ? firstQueued() : nullptr;
      if (!next) {
        finished_.wait(lock, [&] { return q->stage == flightRequest::done; });
        break;
      }
      next->stage = flightRequest::reading;
      lock.unlock();
      read(ownInstance, *next);
      lock.lock();
    }
    *status = q->status;
    *answer = q->answer;
    q->answer = scnAnswer{};
    return true;
  }

  // Drops the requests of the folder that are left (the walk left it), or
  // every request.
  void drop(const std::u16string* folder) {
    std::lock_guard lock(lock_);
    for (auto it = requests_.begin(); it != requests_.end();) {
      if (folder && (*it)->folder != *folder) {
        ++it;
        continue;
      }
      abandon(**it);
      paths_.erase((*it)->path);
      it = requests_.erase(it);
    }
  }
  void dropAll() { drop(nullptr); }

 private:
  // A request nobody takes: a queued one is never read; the answer of one
  // in work is freed by its helper, that of a finished one here.
  void abandon(flightRequest& q) {
    q.abandoned = true;
    if (q.stage == flightRequest::done) scnFreeAnswer(&q.answer);
  }

  std::shared_ptr<flightRequest> firstQueued() {
    for (auto& r : requests_)
      if (r->stage == flightRequest::queued) return r;
    return nullptr;
  }

  // The queued request a helper reads next: the costliest, so that a large
  // HEIF or RAW picture far ahead is under way while the walk takes the
  // cheap answers before it (its own instance reads the walk's next ones);
  // the first of equal costs.
  std::shared_ptr<flightRequest> costliestQueued() {
    std::shared_ptr<flightRequest> best;
    uint64_t bestCost = 0;
    for (auto& r : requests_) {
      if (r->stage != flightRequest::queued) continue;
      if (!best || r->cost > bestCost) {
        best = r;
        bestCost = r->cost;
      }
    }
    return best;
  }

  // Reads a request that was marked as read (without the lock held) and
  // gives it its answer.
  void read(uint32_t instance, flightRequest& q) {
    strBlock path = strFromView(q.path);
    scnAnswer a{};
    const statusCode st = scnGeneratorUp().getMetadata(instance, path, q.typeCode, q.size, q.form, cancel_, &a);
    memFreeDA(&path);
    {
      std::lock_guard lock(lock_);
      q.status = st;
      q.answer = a;
      q.stage = flightRequest::done;
      if (q.abandoned) scnFreeAnswer(&q.answer);
    }
    finished_.notify_all();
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
        changed_.wait(lock, [&] { return stopping_ || (!held_ && (q = costliestQueued()) != nullptr); });
        if (stopping_) break;
        q->stage = flightRequest::reading;
      }
      read(instance, *q);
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
  // The paths of requests_, looked up for every entry sent ahead; each
  // views the path of its request, which lives while it is in requests_.
  std::unordered_set<std::u16string_view> paths_;
  std::vector<std::thread> threads_;
  uint32_t running_ = 0;
  bool stopping_ = false;
  bool held_ = false;
};

namespace {

bool flightWanted(const ScanRecord& r) {
  return r.useGenerator && !r.generatorDown && !r.isUpdate && r.own && scnFilesInFlight() > 1;
}

// The type code the walk will give the file, or 0 when the walk may read it
// another way (forced extensions, a text step) or not at all. Without
// suffixes, the settings' lists of ignored endings are not looked at (the
// first such look of a process studies the collator, some milliseconds).
uint32_t requestCode(ScanRecord* r, const dbsSnapshot& settings, const pf::folderEntry& e, std::u16string_view name,
                     const strBlock& path, bool suffixes = true) {
  const scanForm& f = r->form;
  if (e.isFolder || e.isLink || !S_ISREG(e.info.mode) || e.info.size == 0) return 0;
  if (f.maxFileSize && e.info.size >= f.maxFileSize) return 0;
  if (f.ignoreInvisible && (name.starts_with(u".") || name.starts_with(u"Thumbs.db") ||
                            (scnAttributes(e) & scnAttrHidden)))
    return 0;
  if (suffixes && !settings.texts[dbsTotallyIgnoreSuffixes].empty() && dbsIgnoreFile(settings, name)) return 0;
  const uint32_t code = scnFileTypeCode(path, e.info.size, f.identifyByContent);
  if (code == 0 || code == ftNoCode) return 0;
  if (!ftIsImage(code, nullptr, true) && dbsHasForcedExtensions(settings)) return 0;
  if (suffixes && scnSkipMetadata(settings, name, e.info.size, code)) return 0;
  if ((f.textPreviews || f.scnXpdfReadContent) && scnReadersUp().textPreviewKind(code, path)) return 0;
  if (!scnGeneratorUp().wanted(code, e.info.size, f)) return 0;
  return code;
}

}  // namespace

namespace {

// Whether the walk goes into the folder of the entry: the walk's own rules
// for folders (its file system, invisible entries, ignored names). A folder
// the walk does not go into costs the requests sent ahead into it only.
bool walkedInto(ScanRecord* r, const dbsSnapshot& settings, const pf::folderEntry& e, std::u16string_view name,
                std::u16string_view path) {
  if (!e.isFolder || e.isLink || e.info.device != r->own->rootDevice) return false;
  if (name == u"." || name == u"..") return false;
  if (r->form.ignoreInvisible && (name.starts_with(u".") || (scnAttributes(e) & scnAttrHidden))) return false;
  return !dbsIgnoreFolder(settings, name) && !scnIgnoreFolderName(name, r->form, path);
}

std::u16string joined(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(folder);
  if (path.empty() || path.back() != u'/') path += u'/';
  path += name;
  return path;
}

// The folder's entries as the walk lists them; empty when it cannot be listed.
std::vector<pf::folderEntry> listed(const std::u16string& folder) {
  std::vector<pf::folderEntry> entries;
  strBlock f = strFromView(folder);
  const std::string bytes = strToFileName(f);
  memFreeDA(&f);
  int fd = -1;
  if (pf::openFolderFd(-1, bytes.c_str(), &fd) != pf::errSuccess) return entries;
  if (pf::listFolderFd(fd, &entries, true) != pf::errSuccess) entries.clear();
  if (pf::folderIsFat(fd))
    for (pf::folderEntry& e : entries) pf::dosAttributesAt(fd, e.name.c_str(), &e.info);
  pf::closeFolderFd(fd);
  return entries;
}

}  // namespace

namespace {

// Whether the folder's tree holds two files to read at least: its entries,
// then those of its folders, and so on, up to a few listings. A tree whose
// first listings hold fewer counts as one of one file.
// The root's entries are kept in *rootEntries.
bool severalFiles(const ScanRecord& r, const std::u16string& root, std::vector<pf::folderEntry>* rootEntries) {
  constexpr size_t listings = 16;
  std::deque<std::u16string> folders{root};
  size_t files = 0;
  for (size_t n = 0; n < listings && !folders.empty(); ++n) {
    const std::u16string folder = std::move(folders.front());
    folders.pop_front();
    std::vector<pf::folderEntry> entries = listed(folder);
    const bool first = n == 0;
    bool several = false;
    for (const pf::folderEntry& e : entries) {
      if (r.form.ignoreInvisible && e.name.starts_with('.')) continue;
      if (e.isFolder && !e.isLink) {
        strBlock name = strFromFileName(e.name);
        folders.push_back(joined(folder, strView(name)));
        memFreeDA(&name);
      } else if (!e.isFolder && !e.isLink && S_ISREG(e.info.mode) && e.info.size > 0 && ++files >= 2) {
        several = true;
        break;
      }
    }
    if (first) *rootEntries = std::move(entries);
    if (several) return true;
  }
  return false;
}

// Whether the folder's first files hold two that the walk sends to the
// generator, each looked at as the walk will ask it but for the settings'
// ignored endings (which the requests then apply): a quick look before the
// folder is listed with every entry's details, so that the helpers'
// instances start at once, also in a process's first scan.
bool twoFilesFirst(ScanRecord* r, const std::u16string& folder) {
  constexpr size_t looked = 16;
  strBlock f = strFromView(folder);
  const std::string bytes = strToFileName(f);
  memFreeDA(&f);
  int fd = -1;
  if (pf::openFolderFd(-1, bytes.c_str(), &fd) != pf::errSuccess) return false;
  std::vector<pf::folderEntry> names;
  if (pf::listFolderFd(fd, &names, false) != pf::errSuccess) names.clear();
  const bool fat = !names.empty() && pf::folderIsFat(fd);
  dbsSnapshotPtr hold;
  const dbsSnapshot& settings = scnSettings(*r, &hold);
  size_t seen = 0, files = 0;
  for (pf::folderEntry& e : names) {
    if (e.isFolder || e.isLink) continue;
    if (++seen > looked || files >= 2) break;
    if (pf::infoAt(fd, e.name.c_str(), &e.info) != pf::errSuccess) continue;
    if (fat) pf::dosAttributesAt(fd, e.name.c_str(), &e.info);
    strBlock n = strFromFileName(e.name);
    strBlock p = strFromView(joined(folder, strView(n)));
    files += requestCode(r, settings, e, strView(n), p, false) != 0;
    memFreeDA(&p);
    memFreeDA(&n);
  }
  pf::closeFolderFd(fd);
  return files >= 2;
}

// Sends requests ahead of the walk from its frames while fewer than window
// are out; with filesOnly, the files of the innermost frame only.
void sendAhead(ScanRecord* r, scnInFlight& flight, size_t window, bool filesOnly) {
  dbsSnapshotPtr hold;
  const dbsSnapshot& settings = scnSettings(*r, &hold);
  while (!flight.ahead.empty() && flight.outstanding() < window) {
    scnInFlight::aheadFrame& f = flight.ahead.back();
    const bool beyond = f.folder != flight.walkFolder;
    if (beyond && flight.dry >= dryEntries) break;
    if (f.nextFile < f.entries.size()) {
      const pf::folderEntry& e = f.entries[f.nextFile++];
      flight.dry += beyond;
      if (e.isFolder) continue;
      strBlock n = strFromFileName(e.name);
      std::u16string path = joined(f.folder, strView(n));
      strBlock p = strFromView(path);
      const uint32_t code = requestCode(r, settings, e, strView(n), p);
      memFreeDA(&p);
      memFreeDA(&n);
      if (code && !flight.queued(path)) {
        flight.queue(f.folder, std::move(path), code, e.info.size, r->form);
        flight.dry = 0;
      }
      continue;
    }
    if (filesOnly || flight.dry >= dryEntries) break;
    if (f.nextFolder < f.entries.size() && !r->form.discoverSequences) {
      const pf::folderEntry& e = f.entries[f.nextFolder++];
      if (!e.isFolder) continue;
      ++flight.dry;
      strBlock n = strFromFileName(e.name);
      std::u16string path = joined(f.folder, strView(n));
      const bool into = walkedInto(r, settings, e, strView(n), path);
      memFreeDA(&n);
      if (!into) continue;
      std::vector<pf::folderEntry> inner = listed(path);
      flight.listedAhead.insert(path);
      flight.ahead.push_back({std::move(path), std::move(inner), 0, 0});
      continue;
    }
    flight.ahead.pop_back();
  }
}

}  // namespace

void scnFlightStart(ScanRecord* r, const strBlock& root) {
  if (!r || !flightWanted(*r) || r->own->flight) return;
  std::vector<pf::folderEntry> entries;
  const std::u16string folder(strView(root));
  // Two files to read among the root's first: the helpers start now, while
  // the root is listed; else the listing and a look further down decide.
  if (twoFilesFirst(r, folder)) {
    r->own->flight = new scnInFlight(r->form, r->cancelEvent, scnFilesInFlight() - 1);
    entries = listed(folder);
  } else {
    if (!severalFiles(*r, folder, &entries)) return;
    r->own->flight = new scnInFlight(r->form, r->cancelEvent, scnFilesInFlight() - 1);
  }
  // The root's files go out now, from the listing just made, as many as
  // the walk's first folder would send: the helpers read them as soon as
  // their instances run, while the walk waits for its own instance; the
  // walk's first folder is the root, whose listing it takes from here
  // (scnFlightRootListing), and it goes on from where these end. They are
  // all queued before a helper takes one, so the costliest still goes
  // first. The root's folders wait for the walk, which learns the root's
  // device as it comes to it.
  if (entries.empty()) return;
  scnInFlight& flight = *r->own->flight;
  flight.root = folder;
  flight.rootEntries = entries;
  if (r->form.discoverSequences) return;
  flight.walkFolder = folder;
  flight.ahead.push_back({folder, std::move(entries), 0, 0});
  flight.hold(true);
  sendAhead(r, flight, aheadPerHelper * size_t(scnFilesInFlight() - 1), true);
  flight.hold(false);
}

bool scnFlightRootListing(ScanRecord* r, const strBlock& folder, std::vector<pf::folderEntry>* entries) {
  if (!r || !r->own || !r->own->flight || !entries) return false;
  scnInFlight& flight = *r->own->flight;
  if (flight.rootEntries.empty() || flight.root != strView(folder)) return false;
  *entries = std::move(flight.rootEntries);
  flight.rootEntries.clear();
  return true;
}

void scnFlightAhead(ScanRecord* r, const std::vector<pf::folderEntry>& entries, size_t from) {
  if (!r || !flightWanted(*r)) return;
  scanOwned& own = *r->own;
  if (own.flight && own.flight->finishing()) return;
  // A folder of image sequences makes items of its own: its files go one at
  // a time; a scan that finds sequences sends nothing ahead into folders
  // the walk has not listed yet.
  if (own.sequences.data && own.sequences.count) return;
  if (!own.flight) {
    if (entries.size() < from + 2) return;
    own.flight = new scnInFlight(r->form, r->cancelEvent, scnFilesInFlight() - 1);
  }
  scnInFlight& flight = *own.flight;
  const std::u16string_view folder = strView(own.currentFolder);
  if (folder != flight.walkFolder) {
    // The walk came to another folder: the requests go on from where they
    // are when they went ahead into it, else from here.
    flight.walkFolder = folder;
    if (!flight.listedAhead.erase(flight.walkFolder)) {
      flight.ahead.clear();
      flight.listedAhead.clear();
      flight.ahead.push_back({flight.walkFolder, entries, from, 0});
    }
  }
  const size_t window = aheadPerHelper * size_t(scnFilesInFlight() - 1);
  if (flight.outstanding() >= window) return;
  sendAhead(r, flight, window, false);
}

bool scnFlightTake(ScanRecord* r, const strBlock& path, uint32_t typeCode, uint64_t size, statusCode* status,
                   scnAnswer* answer) {
  if (!r || !r->own || !r->own->flight) return false;
  return r->own->flight->take(strView(path), typeCode, size, r->form, r->useGenerator ? r->generatorId : 0, status,
                              answer);
}

void scnFlightLeave(ScanRecord* r) {
  if (!r || !r->own || !r->own->flight) return;
  scnInFlight& flight = *r->own->flight;
  const std::u16string folder(strView(r->own->currentFolder));
  flight.drop(&folder);
  // The walk passed the folder's files: none of them is sent ahead now.
  for (scnInFlight::aheadFrame& f : flight.ahead)
    if (f.folder == folder) f.nextFile = f.entries.size();
}

void scnFlightFinish(ScanRecord* r) {
  if (r && r->own && r->own->flight) r->own->flight->finish();
}

void scnFlightEnd(scnInFlight* flight) { delete flight; }
