// Find within found items: a run of scope 2 tests the hits of its find again
// on their kept copies and removes those that fail.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/appEvents.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "search/findEngine.h"
#include "search/findHits.h"

namespace {

constexpr statusCode stNotRegistered = 22002;
constexpr uint32_t defaultBatch = 4096;
constexpr auto noticePeriod = std::chrono::milliseconds(3600);

std::atomic<uint32_t> g_batch{0};

uint32_t batchPlaces() {
  const uint32_t n = g_batch.load();
  return n ? n : defaultBatch;
}

// The 32809 notice: the find notice whose second word points at the list of
// removed found items; the poster copies the list before it returns.
void postRemoved(const findContext& run, DA* tokens) {
  uint8_t notice[sizeof(findNotice)] = {};
  std::memcpy(notice, &run.windowId, 4);
  std::memcpy(notice + 4, &run.findId, 4);
  const uint64_t list = uint64_t(uintptr_t(tokens));
  std::memcpy(notice + 8, &list, 8);
  shellUp().postMessage(appEventFindProgressList, notice, 0);
}

}  // namespace

void fndeSetNarrowingBatch(uint32_t places) { g_batch.store(places); }

statusCode fndeFindInFoundItems(findContext* run) {
  if (!run) return stNotRegistered;
  const uint32_t findId = run->findId;
  // 1. The hits to visit, by id (the user-interface thread may remove some meanwhile).
  std::vector<uint32_t> ids;
  {
    findContext* c = nullptr;
    if (fndeGetFindCtx(findId, &c) != stOk) return stNotRegistered;
    if (c->hits) {
      ids.reserve(c->hits->list.size());
      for (const foundItem& h : c->hits->list) ids.push_back(h.hitId);
    }
    fndeReleaseFindCtx(c);
  }
  if (ids.empty()) return stOk;

  // 2.
  const auto start = std::chrono::steady_clock::now();
  auto lastNotice = start;
  fndeNotify(32799, *run, uint32_t(ids.size()), 0, 0, 1);
  shellUp().postMessage(appEventWaitCursor, nullptr, 1);

  // 3. From the last place to the first, a batch under each hold of the
  // context. The failures of a batch are removed in one pass over the list
  // once they are many (a share of what is left), so that narrowing a
  // million hits stays linear however many fail.
  fndeFoundItemTest rows(run);
  std::vector<uint32_t> removed, pending;
  uint64_t visited = 0;
  bool stopped = false;
  const uint32_t batch = batchPlaces();
  auto flush = [&](findContext* c) {
    if (pending.empty()) return;
    std::sort(pending.begin(), pending.end());
    if (c->hits) c->hits->remove(pending);
    removed.insert(removed.end(), pending.begin(), pending.end());
    pending.clear();
  };
  for (uint64_t end = ids.size(); end > 0 && !stopped;) {
    const uint64_t from = end > batch ? end - batch : 0;
    findContext* c = nullptr;
    if (fndeGetFindCtx(findId, &c) != stOk) break;
    for (uint64_t place = end; place > from; --place) {
      if (fndeRunCancelled(run)) {
        stopped = true;
        break;
      }
      ++visited;
      const uint32_t hitId = ids[place - 1];
      const foundItem* hit = c->hits ? c->hits->find(hitId) : nullptr;
      if (!hit) continue;  // removed meanwhile
      uint32_t length = 0;
      const uint8_t* entries = c->hits->entries(hitId, &length);
      if (!fndeTestFoundItem(rows, *hit, entries, length)) pending.push_back(hitId);
    }
    end = from;
    const uint64_t left = c->hits ? c->hits->list.size() : 0;
    if (stopped || end == 0 || pending.size() >= std::max<uint64_t>(batch, left / 8)) flush(c);
    fndeReleaseFindCtx(c);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastNotice >= noticePeriod) {
      lastNotice = now;
      fndeNotify(32802, *run, uint32_t(left - pending.size()));
      fndeNotify(32801, *run, uint32_t(visited));
    }
  }
  if (!pending.empty()) {
    findContext* c = nullptr;
    if (fndeGetFindCtx(findId, &c) == stOk) {
      flush(c);
      fndeReleaseFindCtx(c);
    }
  }

  // 4. The find window drops the removed rows.
  if (!removed.empty()) {
    DA tokens{};
    if (memInitDA(&tokens, sizeof(Token), removed.size() + 1, false) == stOk) {
      for (uint32_t hitId : removed) {
        const Token t{tokenKindFoundItem, tokenNoId, findId, hitId, 0};
        memAppendDA(&tokens, &t);
      }
      postRemoved(*run, &tokens);
    } else {
      logErr(stNoMemory, LOGSRC, __LINE__, findId);
    }
    memFreeDA(&tokens);
  }

  // 5. What is left.
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) == stOk) {
    c->hitsStored = c->hits ? uint32_t(c->hits->list.size()) : 0;
    const uint32_t left = c->hitsStored;
    fndeReleaseFindCtx(c);
    fndeNotify(32802, *run, left, 0, 0, 0);
  }
  logFmt(logDetail, LOGSRC, __LINE__, "find in found items: %lu of %lu removed in %lu ms", uint64_t(removed.size()),
         uint64_t(ids.size()),
         uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
  // 6.
  shellUp().postMessage(appEventWaitCursor, nullptr, 0);
  return stOk;
}
