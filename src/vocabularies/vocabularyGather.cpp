// Gathering a list's entries from the catalogs (see vocabularyGather.h).
#include "vocabularies/vocabularyGather.h"

#include <cstdio>
#include <memory>
#include <unordered_set>

#include "core/itemEntries.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbWalks.h"
#include "platform/sysInfo.h"
#include "prefs/optionIds.h"
#include "readers/image/iptcReader.h"
#include "system/debug.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t kMessageChars = 20480;
constexpr uint32_t kStringCatalog = 72;
constexpr uint32_t kFieldLabel = 49262, kFieldCountLabel = 49264;

// The state of one gathering. newJob fills it from the store, the walk changes it, and handOver
// reads it when the walk is over, so one thread at a time uses it. The vocGatherList is only
// pointed to and has to outlive the job.
struct gatherJob {
  const vocGatherList* list = nullptr;
  uint32_t progressId = 0;
  bool quiet = false;
  bool noRebuild = false;
  uint64_t generation = 0;
  uint64_t before = 0;     // entries in the list when the gathering started
  vocDuplicateSet known;   // the list's texts then, and every plain text found since
  // Compared as exact text and only with each other, not with the keys in known.
  std::unordered_set<std::u16string> paths;  // path texts found
  std::vector<std::u16string> found;         // the new texts, in the order met
  bool cancelled = false;
  std::string summary;
};

// Counts the gatherings under way; vocGatherStop waits until it is back at 0.
std::atomic<int> g_running{0};
std::atomic<bool> g_stop{false};

std::unique_ptr<gatherJob> newJob(const vocGatherList& list, uint32_t progressId, bool quiet, bool noRebuild) {
  auto job = std::make_unique<gatherJob>();
  job->list = &list;
  job->progressId = progressId;
  job->quiet = quiet;
  job->noRebuild = noRebuild;
  // Read before the texts are taken, so a release between the two steps makes the numbers differ
  // in handOver instead of passing unnoticed.
  job->generation = list.generation->load();
  list.snapshot(&job->known, &job->before);
  return job;
}

void logWithText(const char* message, std::u16string_view text, uint32_t itemId, uint64_t length) {
  logMsgStr(logDetail, strFromView(text, true), message, 0, itemId, static_cast<int64_t>(length), LOGSRC, __LINE__);
}

void showSummary(const gatherJob& job) {
  if (!prefsUp().getBool(prfShowDebugMenu) || job.quiet || job.summary.empty()) return;
  std::string t(job.summary);
  if (t.size() > kMessageChars) t.resize(kMessageChars);
  if (prefsUp().getBool(prfPlaySound)) uiUp().beep(uiSoundInformation);
  strBlock text = strFromUtf8(t);
  strBlock caption = strFromView(u"");
  uiUp().messageBox(text, uiBoxOk | uiBoxInformation, caption);
  memFreeDA(&text);
  memFreeDA(&caption);
}

// On the user-interface thread: the finds into the list.
void handOver(const gatherJob& job) {
  if (job.generation != job.list->generation->load()) {
    logMsg(logNormal, "voc: the list was released meanwhile; gathered entries dropped", job.found.size(), 0, LOGSRC,
           __LINE__);
    return;
  }
  showSummary(job);
  // A cancelled gathering is not held back: what it found before the cancel still goes into the
  // list.
  if (!job.found.empty()) job.list->add(job.found, job.noRebuild);
}

statusCode walk(gatherJob& job, bool allCatalogs, const DA* catalogs) {
  const vocGatherList& list = *job.list;
  const uint32_t id = job.progressId;
  // An id of 0 means there is no progress window.
  if (id) {
    uiUp().progressTextId(id, list.titleId, uiPrgTextLine);
    uiUp().progressTextId(id, kStringCatalog, kFieldLabel);
    uiUp().progressTextId(id, list.countLabelId, kFieldCountLabel);
    strBlock title = strFromResource(list.titleId);
    uiUp().progressTitle(id, title);
    memFreeDA(&title);
    uiUp().progressCount(id, job.before);
  }
  const uint32_t start = pf::tickCount();
  catWalkStats stats{};
  statusCode st = stOk;
  // A non-empty list of catalogs wins over allCatalogs. With neither, nothing is walked and the
  // summary reports zeros.
  if (catalogs && memCountDA(catalogs)) st = dbWalkCatalogList(*catalogs, vocGatherItem, &job, id, &stats);
  else if (allCatalogs) st = dbWalkCatalogs(vocGatherItem, &job, id, true, &stats);
  if (shellUp().onUiThread()) uiUp().waitCursor(false);
  if (id) uiUp().progressEnd(id);
  // A cancel can come from the walk's own status or from the flag that vocGatherItem sets, so both
  // are folded into one status.
  if (st == stCancelled || job.cancelled) {
    st = stCancelled;
    logMsg(logDetail, list.cancelLine, stCancelled, 0, LOGSRC, __LINE__);
  }
  // Unsigned subtraction gives the right time even if the tick counter wraps during the walk.
  const uint32_t ms = pf::tickCount() - start;
  if (!job.quiet) uiUp().beep(0);
  char text[400];
  // The format comes from the list, so it has to take exactly these seven unsigned longs in this
  // order. With 1 name before and 3 found, the second and third are 3 and 4. Longer text is cut to
  // fit the buffer.
  std::snprintf(text, sizeof text, list.summaryFormat, static_cast<unsigned long>(stats.catalogs),
                static_cast<unsigned long>(job.found.size()), static_cast<unsigned long>(job.before + job.found.size()),
                static_cast<unsigned long>(ms), static_cast<unsigned long>(ms / 1000),
                static_cast<unsigned long>(stats.loadMs), static_cast<unsigned long>(stats.walkMs));
  logMsg(logNormal, text, 0, 0, LOGSRC, __LINE__);
  job.summary = text;
  return st;
}

// Tied to a scope, so the count goes down again on every way out.
struct runningMark {
  runningMark() { ++g_running; }
  ~runningMark() { --g_running; }
};

}  // namespace

bool vocGatherItem(uint32_t itemId, uint32_t type, uint32_t length, const uint8_t* data, void* context) {
  auto* job = static_cast<gatherJob*>(context);
  if (!job || job->cancelled) return false;
  // Relaxed order is enough, since the flag announces no other data. Returning false ends the
  // walk.
  if (g_stop.load(std::memory_order_relaxed)) {
    job->cancelled = true;
    return false;
  }
  const vocGatherList& list = *job->list;
  std::u16string text;
  if (type == ieIptc) {
    strBlock lines{};
    iptcGetField(data, length, list.iptcField, &lines, 0, -1);
    text = strTakeText(lines);
  } else if (type == ieTags && list.withTags) {
    text = strTakeText(strFromUtf8(data, length));
  } else {
    return true;
  }
  if (text.empty()) return true;
  bool split = false;
  std::vector<std::u16string> lines;
  if (list.pairKeys) {
    // For CR LF the next search starts on the LF, where end equals pos, so no empty line is added.
    for (size_t pos = 0; pos < text.size();) {
      size_t end = text.find_first_of(u"\r\n", pos);
      if (end == std::u16string::npos) end = text.size();
      if (end > pos) lines.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
  } else {
    lines = vocGatheredLines(text, &split);
  }
  if (split) logWithText(list.longLine, text, itemId, text.size());
  bool cancel = false;
  for (const std::u16string& line : lines) {
    // Tested before vocNormalised, which would strip the NUL.
    if (!line.empty() && line.back() == u'\0') logWithText(list.invalidLine, line, itemId, line.size());
    // For a pair list "size=10" gives "size"; a line without "=" is taken whole, because substr
    // accepts npos as its length.
    const std::u16string t = vocNormalised(list.pairKeys ? std::u16string_view(line).substr(0, line.find(u'=')) : line);
    if (t.empty()) continue;
    // The insertion is also the test, so a text that occurs in many items is collected once.
    const bool isNew =
        list.paths && t.find(u'|') != std::u16string::npos ? job->paths.insert(t).second : job->known.add(t);
    if (!isNew) continue;
    job->found.push_back(t);
    // The window answers the new count with stCancelled when the user has cancelled. The loop
    // still finishes this item's lines, and the walk ends after it.
    if (job->progressId && uiUp().progressCount(job->progressId, job->before + job->found.size()) == stCancelled)
      cancel = true;
  }
  if (cancel) job->cancelled = true;
  return !cancel;
}

statusCode vocGather(const vocGatherList& list, bool allCatalogs, const DA* catalogs, uint32_t progressId, bool quiet,
                     bool noRebuild) {
  runningMark mark;
  std::unique_ptr<gatherJob> job = newJob(list, progressId, quiet, noRebuild);
  const statusCode st = walk(*job, allCatalogs, catalogs);
  handOver(*job);
  return st;
}

statusCode vocGatherRun(uint32_t progressId, void* prepared) {
  // Takes ownership of the raw pointer. It is shared because the lambda below goes into a
  // std::function, which needs a copyable callable.
  std::shared_ptr<gatherJob> job(static_cast<gatherJob*>(prepared));
  if (!job) return stOk;
  job->progressId = progressId;
  walk(*job, true, nullptr);
  // The finds go to the user-interface thread; the worker is done with them.
  vocHandOver([job] { handOver(*job); });
  return stOk;
}

statusCode vocGatherAsk(const vocGatherList& list) {
  strBlock text = strFromResource(list.askTextId);
  strBlock caption = strFromResource(list.askCaptionId);
  const uint16_t answer = uiUp().messageBox(text, uiBoxOkCancel | uiBoxInformation, caption);
  memFreeDA(&text);
  memFreeDA(&caption);
  if (answer != uiAnswerOk) return stFail;
  g_stop = false;
  // The pointer is given up here because runWithProgress passes it on as void*; vocGatherRun takes
  // it over.
  gatherJob* job = newJob(list, 0, false, false).release();
  ++g_running;  // from the start, so that the shutdown waits for a worker not yet begun
  const statusCode st = uiUp().runWithProgress(
      [](uint32_t window, void* arg) {
        vocGatherRun(window, arg);
        // Lowered only after vocGatherRun has passed on its finds.
        --g_running;
      },
      job, 8640, 8641, 8642);
  // The worker never started, so nobody else frees the job or lowers the count.
  if (st != stOk) {
    delete job;
    --g_running;
  }
  return st;
}

bool vocGatherStop(uint32_t boundMs) {
  g_stop = true;
  const bool ended = uiUp().waitDelivering([](void*) { return g_running.load() == 0; }, nullptr, boundMs);
  g_stop = false;
  return ended;
}

void vocGatherListReleased(const vocGatherList& list) { ++*list.generation; }
