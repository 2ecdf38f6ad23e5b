/*
 * Runs miItemDescription against catalogs built in memory: one already filled, one filled by a
 * load hook, one in the oldest format and one whose load fails. The shared counter g_loads shows
 * when the hook ran, so the order of the checks matters: each count builds on the calls before it.
 */
#include "catalogmedia/mediaInfoItems.h"

#include <gtest/gtest.h>

#include <string>

#include "database/dbHooks.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "readers/image/mediaInfo.h"
#include "readers/image/mediaInfoRecords_test.h"
#include "strBlocks.h"

namespace {

using mitest::rec;
using mitest::take;

// ---- catalogued items --------------------------------------------------------------------------

// A catalog with items 1 (a record), 2 (no record) and 3 (a 15-byte entry).
void fillItems(CatHeader* h) {
  memInitDA(&h->itemTable, sizeof(itemInfo), 4, false);
  for (uint32_t id = 1; id <= 3; ++id) {
    itemInfo it{};
    it.itemId = id;
    memAppendDA(&h->itemTable, &it);
  }
  memInitFDA(&h->itemData, 256, false);
  // The 205 is the length in seconds: 3 * 60 + 25, shown as 3:25 in the expected text.
  const mediaInfoRecord r = rec(5, 205, 1, 0, 0);
  memAFDae(&h->itemData, 1, fdaMediaInfo, miRecordSize, r.bytes);
  // Item 2 does have item data, but under another entry code, so the lookup must tell codes apart.
  memAFDae(&h->itemData, 2, 1, 4, "name");
  memAFDae(&h->itemData, 3, fdaMediaInfo, 15, r.bytes);
}

// Clears the routines the test registered, at its end.
struct registeredTexts {
  // Runs even when an assertion leaves the test early.
  ~registeredTexts() { miClearTextRoutines(); }
};

int g_loads = 0;

TEST(mediaInfoItems, ItemDescriptionsOfCatalogs) {
  dbTestStorage storage;
  registeredTexts cleanup;
  CatHeader loaded = dbTestHeader();
  fillItems(&loaded);
  const uint32_t a = dbTestAdd(loaded);
  // Added without items, so its record can come only from the load hook.
  const uint32_t b = dbTestAdd(dbTestHeader());
  CatHeader oldest = dbTestHeader();
  oldest.format = catFormatOldest;
  const uint32_t c = dbTestAdd(oldest);

  dbCatFileHooks files{};
  files.loadCatData = [](uint32_t catId, int32_t, int32_t) -> statusCode {
    ++g_loads;
    fillItems(dbGetCatPtr(catId));
    return stOk;
  };
  dbSetCatFileHooks(&files);
  const std::u16string cd = u"3:25, AudioCD, 44.100 Hz, stereo";
  EXPECT_EQ(take(miItemDescription(a, 1, false)), cd);
  // Catalog a was filled before it was added, so nothing had to be loaded.
  EXPECT_EQ(g_loads, 0);
  EXPECT_EQ(take(miItemDescription(b, 1, false)), cd);  // loaded on demand
  EXPECT_EQ(g_loads, 1);
  EXPECT_EQ(take(miItemDescription(b, 1, false)), cd);
  // The second read finds the data already in place.
  EXPECT_EQ(g_loads, 1);
  EXPECT_EQ(take(miItemDescription(a, 2, false)), u"n.a.");   // no record
  EXPECT_EQ(take(miItemDescription(a, 3, false)), u"n.a.");   // a short entry
  EXPECT_EQ(take(miItemDescription(a, 99, false)), u"n.a.");  // no item
  EXPECT_EQ(take(miItemDescription(c, 1, false)), u"n.a.");   // the oldest format is not read
  // Still 1: the format check returns before catalog c's data is loaded.
  EXPECT_EQ(g_loads, 1);
  {
    logCapture log;
    EXPECT_EQ(take(miItemDescription(dbLastCatalogId() + 5, 1, false)), u"n.a.");
    EXPECT_TRUE(log.has("22.002")) << (log.all().empty() ? "" : log.all().back());
  }
  dbSetCatFileHooks(nullptr);  // the default load fails
  // A fresh catalog is needed here, because b already holds its data and would not be loaded
  // again.
  const uint32_t d = dbTestAdd(dbTestHeader());
  EXPECT_EQ(take(miItemDescription(d, 1, false)), u"n.a.");
}

}  // namespace
