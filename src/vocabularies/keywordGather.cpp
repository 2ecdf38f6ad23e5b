// Gathering keywords from the catalogs: every item's tags and IPTC keywords
// (the hierarchical ones when the record has them) added to the list with
// the duplicate rules of kwAddOne, through the shared gathering.
#include "core/log.h"
#include "readers/image/iptcReader.h"
#include "vocabularies/keywords.h"
#include "vocabularies/keywordsInternal.h"
#include "vocabularies/vocabularyGather.h"

namespace {

std::atomic<uint64_t> g_generation{1};

void snapshot(vocDuplicateSet* known, uint64_t* count) {
  kwLoadIfPending();
  kwRefillEntryList();
  const DA& list = kwEntryList();
  *count = memCountDA(&list);
  for (uint64_t i = 0; i < *count; ++i) known->add(strView(*static_cast<strBlock*>(memAtDA(&list, i))));
  kwClearEntryList();
}

void add(const std::vector<std::u16string>& found, bool noRebuild) {
  kwLoadIfPending();
  keywordStoreRecord& s = keywordStore();
  kwRefillEntryList();
  const uint64_t before = memCountDA(&kwEntryList());
  for (const std::u16string& t : found) kwAddOne(strFromView(t));
  if (memCountDA(&kwEntryList()) > before) {
    // New keywords are kept, rebuilt or not, so the list is changed either way.
    s.changed = 1;
    if (!noRebuild) {
      kwRebuild(s);
      kwRefillDisplay();
    }
  }
  kwClearEntryList();
}

const vocGatherList kKeywords{
    8964,
    8963,
    8962,
    8961,
    "kwL: LOOONG keyword(s) encountered, adapting... (itemID/size) ",
    "kwL: invalid keyword encountered. (itemID/size) ",
    "kwL: gathering keywords canceled.",
    "kwL: checked %lu catalogs, and found rsp. gathered %lu new keywords (%lu total) in %lu ms/%lu s. "
    "(loading %lu ms; walking %lu ms)",
    true,
    iptcFieldAllKeywords,
    true,
    &g_generation,
    snapshot,
    add,
    false,
};

}  // namespace

bool kwGatherItem(uint32_t itemId, uint32_t type, uint32_t length, const uint8_t* data, void* context) {
  return vocGatherItem(itemId, type, length, data, context);
}

statusCode kwGather(bool allCatalogs, const DA* catalogs, uint32_t progressId, bool quiet, bool noRebuild) {
  return vocGather(kKeywords, allCatalogs, catalogs, progressId, quiet, noRebuild);
}

statusCode kwGatherRun(uint32_t progressId, void* job) { return vocGatherRun(progressId, job); }

statusCode kwGatherAsk() { return vocGatherAsk(kKeywords); }

bool kwGatherStop(uint32_t boundMs) { return vocGatherStop(boundMs); }

void kwNoteReleased() { vocGatherListReleased(kKeywords); }
