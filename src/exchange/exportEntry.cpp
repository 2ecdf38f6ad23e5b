// The export entry and its workers.
#include "exchange/exportEntry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/log.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "exchange/exportFields.h"
#include "exchange/exportHtml.h"
#include "exchange/exportItems.h"
#include "exchange/exportPaths.h"
#include "exchange/exportWalk.h"
#include "exchange/exportXml.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

// Ceiling for a believable g_running. A count that wrapped below 0 would read 4294967295 and keep
// expStopAll waiting, so lowerCounter and expRunningExports take a value above this as 0.
constexpr uint32_t kCounterCorrupt = 251658240;
constexpr uint32_t kStrTitle = 8640;       // "Exporting data"
constexpr uint32_t kStrLabel = 8641;       // "Export"
constexpr uint32_t kStrCountLabel = 8642;  // "items exported"

// Raised in expExport just before the launch and lowered as the last step of expFinish, so 0 means
// that the jobs' files and memory have been given back too.
std::atomic<uint32_t> g_running{0};

// The running exports' jobs, for the shutdown's stop.
std::mutex g_jobsLock;
// The set holds plain pointers and owns nothing. Hold g_jobsLock for every access; expFinish takes
// a job out before it deletes it.
std::set<exportJob*>& jobs() {
  static std::set<exportJob*> s;
  return s;
}

// What the worker carries beside the job: its stop flag.
struct running {
  // Must stay the first member: runningOf casts a job's address straight to its running record.
  exportJob job;
  // Set by expStopAll from another thread and read by the worker. The walk gets its address
  // through expWalkSetStop, so it must outlive the walk.
  std::atomic<bool> stop{false};
  bool begun = false;  // the worker wrote the document's start
};
static_assert(std::is_standard_layout_v<running>, "the job is the record's first member");

// Valid just for a job that lives inside a running record, as expExport makes it; a bare exportJob
// has no stop flag behind it.
running* runningOf(exportJob* job) { return reinterpret_cast<running*>(job); }

// A failed exchange loads the current value into v, so the next round computes from fresh data
// when two exports finish together. 3 becomes 2, 0 stays 0, and 251658241 becomes 0.
void lowerCounter() {
  uint32_t v = g_running.load();
  while (true) {
    const uint32_t next = v == 0 || v > kCounterCorrupt ? 0 : v - 1;
    if (g_running.compare_exchange_weak(v, next)) return;
  }
}

bool isXml(const exportSettings& s) { return s.format == expFormatXml; }

void writeAscii(pf::fileHandle file, const char* text) {
  strBlock t = strFromAnsi(text);
  expWriteText(file, t);
  memFreeDA(&t);
}

// The byte-order mark, into an empty file only (an appended export follows
// the earlier one without a second mark).
void writeMark(pf::fileHandle file) {
  int64_t size = 0;
  // A size that cannot be read counts as empty, and the mark is written.
  if (feHandleSize(file, &size) == stOk && size > 0) return;
  const uint8_t bom[2] = {0xFF, 0xFE};
  feA2f(file, 2, bom);
}

// The start every worker shares: the log line, the stop flag, then (false
// and the job finished for an empty list) the mark, the wait cursor, the
// counts, the progress range and the XML document's start.
bool begin(uint32_t window, exportJob* job, const char* line, uint32_t* catalogs, uint64_t* items) {
  logMsg(logDetail, line, 0, 0, expLogSource, __LINE__);
  // The walk functions take no stop flag as an argument; they learn of it here, and expFinish
  // withdraws it.
  expWalkSetStop(&runningOf(job)->stop);
  if (!job->tokens.count) {
    uiUp().progressEnd(window);
    // This deletes the job, so a caller that gets false must return without touching it again.
    expFinish(job);
    return false;
  }
  // From here on expFinish writes the XML footer. A job that never got this far has no root
  // element to close.
  runningOf(job)->begun = true;
  writeMark(job->file);
  uiUp().waitCursor(true);
  *catalogs = 0;
  *items = 0;
  expSelectionSummary(job->tokens, catalogs, items, nullptr, nullptr, nullptr);
  uiUp().progressRange(window, *items);
  if (isXml(job->settings)) {
    // Switched off in the job's own settings, so the header tests in the workers need no XML case
    // of their own.
    job->settings.columnHeaders = 0;
    expXmlHeader(job, *catalogs, uint32_t(*items));
  }
  return true;
}

// The end every worker shares. The finish comes last: once the counter is
// down nothing of the worker touches the program's state any more.
void end(uint32_t window, exportJob* job, bool cancelled, const char* cancelLine) {
  // The job is gone when this returns, and with it a worker's reference to job->settings. Results
  // such as writtenItems have to be stored before the call.
  uiUp().waitCursor(false);
  uiUp().progressEnd(window);
  if (optGetBool(prfPlaySound)) uiUp().beep(uiSoundInformation);
  if (cancelled) logMsg(logDetail, cancelLine, stCancelled, -1, expLogSource, __LINE__);
  expFinish(job);
}

// Both values are reported even if the first call already answers with a cancel, because the
// stored result is tested last.
bool moved(uint32_t window, uint64_t count) {
  const bool a = uiUp().progressPos(window, count) != stCancelled;
  return uiUp().progressCount(window, count) != stCancelled && a;
}

// The format decides first, then the tokens: an HTML layout goes to its own worker whatever the
// selection holds. Otherwise a single found item anywhere in the list sends the whole list to the
// found-items worker.
void runWorker(uint32_t window, void* arg) {
  auto* job = static_cast<exportJob*>(arg);
  const expFormatInfo* info = expFormat(job->settings.format);
  if (info && info->html) {
    expHtmlThread(window, job);
    return;
  }
  bool found = false;
  for (uint64_t i = 0; i < job->tokens.count && !found; ++i)
    found = tokenListAt(&job->tokens, i).kind == tokenKindFoundItem;
  if (found) expFoundItemsThread(window, job);
  else expCatalogsThread(window, job);
}

}  // namespace

// The reset replaces just the value that was read. If another thread changed the counter
// meanwhile, the exchange fails and that newer value stays.
uint32_t expRunningExports() {
  uint32_t v = g_running.load();
  if (v > kCounterCorrupt) {
    g_running.compare_exchange_strong(v, 0);
    return 0;
  }
  return v;
}

// Without a job it just lowers the counter. With one the order matters: the footer needs the open
// file, the job leaves the set before its memory goes, and the counter drops last, because
// expStopAll takes 0 as proof that nothing is left to wait for.
statusCode expFinish(exportJob* job) {
  if (!job) {
    logMsg(logDetail, "finishing export...", 0, 0, expLogSource, __LINE__);
    lowerCounter();
    return stOk;
  }
  if (isXml(job->settings) && runningOf(job)->begun) expXmlFooter(job);
  if (job->file >= 0) feClose(job->file);
  job->file = -1;
  logMsg(logDetail, "finishing export....", job->writtenItems, int64_t(job->totalSize), expLogSource, __LINE__);
  {
    // expStopAll sets the stop flags under the same lock, so it cannot reach a record that is
    // about to be deleted.
    std::lock_guard<std::mutex> g(g_jobsLock);
    jobs().erase(job);
  }
  // The flag lives in the record deleted below; the walk must not keep its address.
  expWalkSetStop(nullptr);
  expWalkForget();
  expFreeJob(job);
  delete runningOf(job);
  lowerCounter();
  return stOk;
}

namespace {

// An item: a file as one row, a folder walked with its levels (none: as one
// row); counted, and the cancel asked.
statusCode walkItem(const Token& t, exportJob* job, uint32_t window, uint64_t* count) {
  const exportSettings& s = job->settings;
  statusCode st = stOk;
  Token normal{};
  if (!expTokenIsContainer(t, &normal)) expWriteItem(job->file, t, s, job);
  else if (s.levels != 0)
    st = expWalkFolder(job->file, normal.id2, normal.id3, 1, s, window, count, job, false);
  else
    expWriteItem(job->file, t, s, job);
  ++*count;
  // A walk that was already cancelled is not asked again. Other statuses, expStBeyondLevels among
  // them, pass through to expCatalogsThread.
  if (st != stCancelled && !moved(window, *count)) st = stCancelled;
  if (runningOf(job)->stop) st = stCancelled;
  return st;
}

// The export's walk column of the kind table: how a selected token of the
// kind is written; other kinds are left out.
struct walkColumn {
  // A kind without a row yields a null pointer here, which expCatalogsThread tests before it
  // calls.
  statusCode (*walk)(const Token& t, exportJob* job, uint32_t window, uint64_t* count);
};
constexpr tokenKindColumns<walkColumn> kWalks{
    {{tokenKindCatFolder},
     {[](const Token& t, exportJob* job, uint32_t window, uint64_t* count) {
       return expWalkCatalogFolder(t, job->file, job->settings, window, count, job);
     }}},
    {{tokenKindCatalog},
     {[](const Token& t, exportJob* job, uint32_t window, uint64_t* count) {
       return expWalkCatalog(t, job->file, job->settings, window, count, job);
     }}},
    {{tokenKindItem}, {walkItem}},
    {{tokenKindAlbum},
     {[](const Token& t, exportJob* job, uint32_t window, uint64_t* count) {
       return expWalkAlbum(t, job->file, job->settings, window, count, job);
     }}},
};

}  // namespace

statusCode expCatalogsThread(uint32_t window, exportJob* job) {
  uint32_t catalogs = 0;
  uint64_t items = 0;
  if (!begin(window, job, "exporting items", &catalogs, &items)) return stFail;
  exportSettings& s = job->settings;

  // A selection of items of one catalog stands in one Catalog element.
  bool onlyItems = true;
  for (uint64_t i = 0; i < job->tokens.count && onlyItems; ++i)
    onlyItems = tokenListAt(&job->tokens, i).kind == tokenKindItem;
  // Five items of one catalog give catalogs 1 and items 5 for 5 tokens, so they are enclosed.
  // Items of two catalogs are not, since one element could not name both.
  const bool enclosed = onlyItems && catalogs <= 1 && items == job->tokens.count;
  if (enclosed) {
    const Token first = tokenListAt(&job->tokens, 0);
    // The first token's catalog can stand for the whole list because the selection covers at most
    // one.
    expCatalogStart(dbCatToken(first.id2), job->file, s, job);
    if (s.columnHeaders) expItemHeader(job->file, s);
  }

  statusCode st = stOk;
  uint64_t count = 0;
  for (uint64_t i = 0; i < job->tokens.count && st != stCancelled; ++i) {
    const Token t = tokenListAt(&job->tokens, i);
    if (const auto walk = kWalks.of(t).walk) st = walk(t, job, window, &count);
    // Reaching the level limit ends one token's walk, not the export.
    if (st == expStBeyondLevels) st = stOk;
    // Headers repeat per catalog section only when catalog info separates
    // the sections.
    if (st != stCancelled && s.columnHeaders && (s.levels == -2 || !s.catalogInfo)) s.columnHeaders = 0;
  }
  // Stands after the loop, so a cancelled export closes its element as well.
  if (enclosed) expCatalogEnd(job->file, s);
  job->writtenItems = uint32_t(count);
  end(window, job, st == stCancelled, "export canceled.");
  return stOk;
}

statusCode expFoundItemsThread(uint32_t window, exportJob* job) {
  uint32_t catalogs = 0;
  uint64_t items = 0;
  if (!begin(window, job, "exporting found items", &catalogs, &items)) return stFail;
  exportSettings& s = job->settings;

  // The catalogs the found items stand for, each once, in the order first met.
  if (s.catalogInfo) {
    if (s.columnHeaders) expCatInfoHeader(job->file, s);
    std::vector<uint32_t> seen;
    for (uint64_t i = 0; i < job->tokens.count; ++i) {
      Token t = tokenListAt(&job->tokens, i);
      // Turns a hit into the item or catalog it stands for, whose id2 is the catalog. Hits in
      // Alpha, Beta and Alpha again give two info lines.
      const Token n = tokenNormalize(t, false);
      if (n.kind != tokenKindItem && n.kind != tokenKindCatalog) continue;
      if (std::find(seen.begin(), seen.end(), n.id2) != seen.end()) continue;
      seen.push_back(n.id2);
      expCatInfoLine(job->file, n.id2, s, nullptr);
    }
  }
  if (s.columnHeaders) expItemHeader(job->file, s);
  if (isXml(s)) writeAscii(job->file, "<Items>\n");
  bool cancelled = false;
  uint64_t written = 0;
  for (uint64_t i = 0; i < job->tokens.count; ++i) {
    Token t = tokenListAt(&job->tokens, i);
    if (tokenNormalize(t, false).kind != tokenKindItem) continue;
    // The writer gets the found token as selected, not its normalized form. Rows that fail to be
    // written are left out of the count.
    if (expWriteFoundItem(job->file, tokenListAt(&job->tokens, i), s, job) == stOk) ++written;
    uiUp().progressPos(window, written);
    if (uiUp().progressCount(window, written) == stCancelled || runningOf(job)->stop) {
      cancelled = true;
      break;
    }
  }
  // Outside the loop, so that a cancel still leaves a closed element for the footer to follow.
  if (isXml(s)) writeAscii(job->file, "</Items>\n");
  job->writtenItems = uint32_t(written);
  end(window, job, cancelled, "found items export canceled.");
  return stOk;
}

statusCode expHtmlThread(uint32_t window, exportJob* job) {
  logMsg(logDetail, "exporting items to HTML", 0, 0, expLogSource, __LINE__);
  expWalkSetStop(&runningOf(job)->stop);
  // Tests the data, not the count as begin does: a list that was made but holds no tokens still
  // gets its page.
  if (!job->tokens.data) {
    uiUp().progressEnd(window);
    expFinish(job);
    return stFail;
  }
  expHtmlPreparePictureFolders(*job);
  uiUp().waitCursor(true);
  uint32_t containers = 0;
  expSelectionSummary(job->tokens, nullptr, nullptr, nullptr, &containers, nullptr);
  // With 3 tokens and 2 containers the range is 3 for the sheet and 5 for the other two layouts.
  const uint64_t range = job->tokens.count + (job->settings.format == expFormatHtmlSheet ? 0 : containers);
  uiUp().progressRange(window, range);
  const statusCode st = expHtmlWritePage(window, job, 1);
  end(window, job, st == stCancelled, "html export canceled.");
  return stOk;
}

statusCode expExport(const DA* tokens, const Token* source, int32_t format, bool silent, const strBlock* path) {
  if (!tokens || !tokens->data || !tokens->count) return stFail;
  if (!silent && exportUi().exportDialog(format) != 1) {
    logErr(stFail, expLogSource, __LINE__);
    return stOk;
  }
  uint8_t bytes[expSettingsSize];
  // Read after the dialog has returned, so that a choice it stored is the one used.
  optGetExportSettings(bytes);
  exportSettings settings = expSettingsFromBytes(bytes);
  // Changes the local copy; the stored options keep their format.
  if (silent && format != 0) {
    settings.format = format;
    settings.chooserKind = expFormatDefault(format);
  }
  const expFormatInfo* info = expFormat(settings.format);
  if (!info) {
    logMsg(logNormal, "export: no writer for the format", settings.format, -1, expLogSource, __LINE__);
    return stFail;
  }
  uint32_t found = 0;
  uint64_t totalSize = 0;
  // The total size is asked for just the HTML formats; the others pass null and their job's total
  // is not set here.
  expSelectionSummary(*tokens, nullptr, nullptr, &found, nullptr, info->html ? &totalSize : nullptr);
  logMsg(logDetail, "exporting data...", settings.format, int64_t(tokens->count), expLogSource, __LINE__);

  bool append = false;
  // The path block belongs to this function until the job takes it over, so each early return
  // before that frees it.
  strBlock out = expOutputPath(*tokens, settings, silent, path, &append);
  if (!strLength(out)) {
    memFreeDA(&out);
    return stFail;
  }
  pf::fileHandle file = -1;
  statusCode st = append ? feOpen(out, &file, true, 0, false) : feCreate(out, &file, false, false);
  if (st != stOk) {
    logErr(st, expLogSource, __LINE__);
    memFreeDA(&out);
    return st;
  }
  logFmt(logDetail, expLogSource, __LINE__, "export fileName...: %s", out);

  auto* r = new (std::nothrow) running;
  if (!r) {
    feClose(file);
    memFreeDA(&out);
    return stNoMemory;
  }
  r->job = expNewJob(settings, *tokens, source ? *source : Token{});
  exportJob* job = &r->job;
  job->outputPath = out;
  job->file = file;
  if (info->html) {
    job->totalSize = totalSize;
    // Works on the job's copy of the list; the caller's tokens stay as they were.
    expHtmlExpandSelection(&job->tokens, &job->source);
  }
  {
    std::lock_guard<std::mutex> g(g_jobsLock);
    jobs().insert(job);
  }
  // Must come before the launch: a launcher may run the worker to its end before it returns, and
  // expFinish would then lower a counter that was never raised.
  g_running.fetch_add(1);
  // After a successful launch the worker owns the job and may already have deleted it, so nothing
  // below may use it on that path.
  st = uiUp().runWithProgress(runWorker, job, kStrTitle, kStrLabel, kStrCountLabel);
  if (st != stOk) {
    // Nothing runs: the job, the file and the counter are given back.
    logErr(st, expLogSource, __LINE__);
    // begun is still false here, so an XML file gets no footer without a header.
    expFinish(job);
    return st;
  }
  return stOk;
}

bool expStopAll(uint32_t waitMs) {
  {
    std::lock_guard<std::mutex> g(g_jobsLock);
    // The lock keeps each record alive while its flag is set; the workers notice it at their next
    // check.
    for (exportJob* j : jobs()) runningOf(j)->stop = true;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // Polls every 10 ms against a clock that does not follow changes of the system time. With waitMs
  // 0 it returns false at once if an export still runs.
  while (expRunningExports() != 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
