#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/lockLoop.h"
#include "core/memoryEngine.h"
#include "core/memoryEngineFDAIndex.h"
#include "hexBytes.h"
#include "logCapture.h"

namespace {

using bytes = std::vector<uint8_t>;

using testenv::fromHex;

bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// One entry's bytes: little-endian header, or big-endian as stores from a Mac.
bytes entry(uint32_t id, uint32_t type, const bytes& data, bool bigEndian = false, int64_t lengthField = -1) {
  uint32_t len = lengthField < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(lengthField);
  bytes out;
  for (uint32_t w : {id, len, type}) {
    bytes v = le32(bigEndian ? __builtin_bswap32(w) : w);
    out.insert(out.end(), v.begin(), v.end());
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A store holding exactly these bytes in a buffer of exactly that size, so
// that any read past `used` is a read past the allocation.
FDA storeOf(const bytes& b) {
  FDA f;
  EXPECT_EQ(memInitFDA(&f, b.size(), false), stOk);
  if (!b.empty()) std::memcpy(f.data, b.data(), b.size());
  f.used = b.size();
  memStatsCount(memStatsAdd, 0, 0, 0, b.size());
  return f;
}

bytes contents(const FDA& f) { return f.data ? bytes(f.data, f.data + f.used) : bytes{}; }

std::vector<fdaIndexPoint> pointsOf(const FDA& f) {
  std::vector<fdaIndexPoint> v(f.index.count);
  if (!v.empty()) std::memcpy(v.data(), f.index.data, v.size() * sizeof(fdaIndexPoint));
  return v;
}

std::string entryText(FDA& f, uint32_t id, uint32_t type) {
  uint32_t len = 0;
  uint8_t* p = nullptr;
  if (memGetFDA(&f, id, type, &len, &p) != stOk) return "<none>";
  return std::string(reinterpret_cast<char*>(p), len);
}

statusCode set(FDA& f, uint32_t id, uint32_t type, const std::string& s) {
  return memChFDA(&f, id, type, static_cast<uint32_t>(s.size()), s.data());
}

// ---- layout and building -------------------------------------------------------------

TEST(FlexibleArray, BuiltStoreMatchesHexFixture) {
  FDA f;
  ASSERT_EQ(memInitFDA(&f, 0, false), stOk);
  EXPECT_EQ(f.data, nullptr);
  ASSERT_EQ(set(f, 3, 1, "abc"), stOk);
  EXPECT_EQ(f.capacity, 3u + 12 + 2000);  // grown from nothing by the need and 2,000
  ASSERT_EQ(set(f, 7, 1, "xy"), stOk);
  const uint8_t rec[4] = {1, 2, 3, 4};
  ASSERT_EQ(memChFDA(&f, 5, 0x10002, 4, rec), stOk);  // between two ids
  ASSERT_EQ(set(f, 3, 2, ""), stOk);                  // a new type behind the id's entries
  ASSERT_EQ(set(f, 7, 1, "z"), stOk);                 // a shorter replacement
  const bytes fixture = fromHex(
      "03000000 03000000 01000000 616263"
      "03000000 00000000 02000000"
      "05000000 04000000 02000100 01020304"
      "07000000 01000000 01000000 7a");
  EXPECT_EQ(contents(f), fixture);

  memFreeFDA(&f);
}

TEST(FlexibleArray, AppendGrowthAndInvalidIdLog) {
  logCapture log;
  FDA f;
  ASSERT_EQ(memInitFDA(&f, 100, false), stOk);
  std::string s(30, 'x');
  ASSERT_EQ(memAFDae(&f, 1, 1, 30, s.data()), stOk);  // 42 used
  ASSERT_EQ(memAFDae(&f, 2, 1, 30, s.data()), stOk);  // 84 used
  EXPECT_EQ(f.capacity, 100u);
  ASSERT_EQ(memAFDae(&f, 3, 1, 4, s.data()), stOk);  // 100 <= 84 + 16: grows by max(12, 32)
  EXPECT_EQ(f.capacity, 132u);
  EXPECT_EQ(f.used, 100u);
  ASSERT_EQ(memAFDae(&f, fdaNoId, 9, 0, nullptr), stOk);
  EXPECT_EQ(log.count("memAFDae: ID is kINVALID!"), 1u);
  EXPECT_EQ(memCountIDs(&f), 4u);
  ASSERT_EQ(set(f, fdaNoId, 2, "q"), stOk);
  EXPECT_EQ(log.count("memChFDA: ID is kINVALID!"), 1u);
  EXPECT_EQ(memAFDae(&f, 4, 1, 5, nullptr), stFail);
  EXPECT_EQ(memAFDae(nullptr, 4, 1, 0, nullptr), stInvalid);
  memFreeFDA(&f);
}

TEST(FlexibleArray, FindGetAndCache) {
  FDA f = storeOf(cat({entry(2, 1, text("a")), entry(4, 1, text("b")), entry(4, 3, text("c")), entry(9, 1, {})}));
  int64_t off = 99;
  ASSERT_EQ(memFindFDA(&f, 4, fdaAnyType, &off), stOk);
  EXPECT_EQ(off, 13);  // the first entry of the id
  EXPECT_EQ(f.cacheId, 4u);
  EXPECT_EQ(f.cacheOffset, 13);
  ASSERT_EQ(memFindFDA(&f, 4, 3, &off), stOk);
  EXPECT_EQ(off, 26);
  EXPECT_EQ(f.cacheOffset, 13);  // still the first entry of the id
  EXPECT_EQ(memFindFDA(&f, 4, 2, &off), stNotFound);
  EXPECT_EQ(off, 0);
  EXPECT_EQ(memFindFDA(&f, 5, fdaAnyType, &off), stNotFound);
  EXPECT_EQ(memFindFDA(&f, 10, fdaAnyType, &off), stNotFound);
  EXPECT_EQ(entryText(f, 9, 1), "");
  EXPECT_EQ(entryText(f, 4, 3), "c");
  // A stale cache is checked against the entry before it is used.
  f.cacheId = 9;
  f.cacheOffset = 13;
  EXPECT_EQ(entryText(f, 9, 1), "");

  uint32_t len = 5;
  uint8_t* p = reinterpret_cast<uint8_t*>(&len);
  EXPECT_EQ(memGetFDA(nullptr, 1, 1, &len, &p), stInvalid);
  FDA empty;
  memInitFDA(&empty, 0, false);
  EXPECT_EQ(memGetFDA(&empty, 1, 1, &len, &p), stNotFound);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(memChecksum("\x01\x02\x03", 3), 1u * 1 + 2 * 2 + 3 * 3);
  EXPECT_EQ(memChecksum(nullptr, 3), 0u);
  EXPECT_EQ(memChecksumFDA(&f, 4, 1), uint32_t('b'));
  EXPECT_EQ(memChecksumFDA(&f, 4, 7), uint32_t(stNotFound));
  memFreeFDA(&f);
}

TEST(FlexibleArray, ChangeByEntryNumber) {
  FDA f = storeOf(cat({entry(1, 1, text("aa")), entry(2, 1, text("bb"))}));
  ASSERT_EQ(memChFDA(&f, 99, 99, 3, "new", 1, 0), stOk);  // replace keeps id and type
  EXPECT_EQ(entryText(f, 2, 1), "new");
  ASSERT_EQ(memChFDA(&f, 1, 5, 1, "i", 1, 1), stOk);  // insert in front of entry 1
  ASSERT_EQ(memChFDA(&f, 3, 1, 1, "e", 0, 2), stOk);  // other modes append
  EXPECT_EQ(contents(f), cat({entry(1, 1, text("aa")), entry(1, 5, text("i")), entry(2, 1, text("new")),
                              entry(3, 1, text("e"))}));
  bytes before = contents(f);
  EXPECT_EQ(memChFDA(&f, 1, 1, 1, "x", 4, 0), stNotFound);  // past the last entry
  EXPECT_EQ(memChFDA(&f, 1, 1, 1, "x", -2, 1), stNotFound);
  EXPECT_EQ(contents(f), before);
  memFreeFDA(&f);
}

TEST(FlexibleArray, ReplaceFromOwnBufferAndAccounting) {
  memResetStatistics();
  FDA f;
  ASSERT_EQ(memInitFDA(&f, 64, true), stOk);
  ASSERT_NE(f.mutex, 0u);
  ASSERT_EQ(set(f, 1, 1, std::string(40, 'a')), stOk);
  uint32_t len;
  uint8_t* p;
  ASSERT_EQ(memGetFDA(&f, 1, 1, &len, &p), stOk);
  ASSERT_EQ(memChFDA(&f, 1, 2, len, p), stOk);  // data from the store itself while it grows
  EXPECT_EQ(entryText(f, 1, 2), std::string(40, 'a'));
  memStatistics s = memGetStatistics();
  EXPECT_EQ(s.liveFlexArrays, 1u);
  EXPECT_EQ(s.allocatedBytes, f.capacity);
  EXPECT_EQ(s.usedBytes, f.used);
  ASSERT_EQ(set(f, 1, 1, "b"), stOk);
  EXPECT_EQ(memGetStatistics().usedBytes, f.used);
  uint64_t freed = 0;
  uint64_t cap = f.capacity;
  memFreeFDA(&f, &freed);
  EXPECT_EQ(freed, cap);
  EXPECT_EQ(f.mutex, 0u);
  s = memGetStatistics();
  EXPECT_EQ(s.liveFlexArrays, 0u);
  EXPECT_EQ(s.allocatedBytes, 0u);
  EXPECT_EQ(s.usedBytes, 0u);
}

TEST(FlexibleArray, DeleteTruncateAndClear) {
  auto make = [] {
    return storeOf(cat({entry(1, 1, text("a")), entry(2, 1, text("b")), entry(2, 2, text("c")),
                        entry(2, 1, text("d")), entry(3, 1, text("e"))}));
  };
  FDA f = make();
  ASSERT_EQ(memDeleteFDA(&f, 2, 2), stOk);
  EXPECT_EQ(contents(f), cat({entry(1, 1, text("a")), entry(2, 1, text("b")), entry(2, 1, text("d")),
                              entry(3, 1, text("e"))}));
  EXPECT_EQ(memDeleteFDA(&f, 2, 7), stNotFound);
  ASSERT_EQ(memDeleteFDAIdType(&f, 2, 1), stOk);  // every entry of the id with the type
  EXPECT_EQ(contents(f), cat({entry(1, 1, text("a")), entry(3, 1, text("e"))}));
  EXPECT_EQ(memDeleteFDAIdType(&f, 2, 1), stNotFound);
  EXPECT_EQ(memDeleteFDAIdType(&f, 3, 9), stOk);  // the id is there, the type is not
  memFreeFDA(&f);

  f = make();
  ASSERT_EQ(memDeleteFDAId(&f, 2), stOk);
  EXPECT_EQ(contents(f), cat({entry(1, 1, text("a")), entry(3, 1, text("e"))}));
  EXPECT_EQ(memDeleteFDAId(&f, 2), stNotFound);
  ASSERT_EQ(memDeleteFDAAt(&f, 1), stOk);
  EXPECT_EQ(contents(f), entry(1, 1, text("a")));
  EXPECT_EQ(memDeleteFDAAt(&f, 1), stNotFound);
  memFreeFDA(&f);

  FDA t;
  memInitFDA(&t, 0, false);
  for (uint32_t i = 1; i <= 25; ++i) memAFDae(&t, i, 1, 0, nullptr);
  ASSERT_EQ(memTruncateFDA(&t, 19), stOk);
  EXPECT_EQ(memCountIDs(&t), 20u);
  EXPECT_EQ(memTruncateFDA(&t, 19), stNotFound);
  EXPECT_EQ(memTruncateFDA(&t, ~0ull), stNotFound);
  memIndexFDA(&t, 0);
  uint8_t* buf = t.data;
  ASSERT_EQ(memClearFDA(&t), stOk);
  EXPECT_EQ(t.used, 0u);
  EXPECT_EQ(t.data, buf);
  EXPECT_EQ(t.index.data, nullptr);
  memFreeFDA(&t);
}

// ---- the check ---------------------------------------------------------------------

TEST(FdaCheck, CorruptFixturesGiveTheirCodes) {
  struct tcase {
    const char* name;
    bytes store;
    statusCode code;
    uint32_t low;
    const char* message;
  };
  const tcase cases[] = {
      // The data runs 7 bytes past the end: within the 24 bytes a test against
      // used + 12 would let through.
      {"overrun", cat({entry(1, 1, text("a")), entry(2, 1, text("abc"), false, 10)}), stFdaLength, 1,
       "FDA check data length error... corrupt? (ID: 2/0x00000002[1:1:1:0];  1|13:10:28;  0x"},
      {"order", cat({entry(5, 1, text("a")), entry(3, 1, {})}), stFdaIdOrder, 5,
       "FDA check dataID problem... corrupt? (ID: 3/0x00000003[5:1:1:0];  1|13:0:25)"},
      {"double", cat({entry(5, 1, text("a")), entry(5, 1, text("bb"))}), stFdaDoubleType, 5,
       "FDA check double dataType problem... corrupt? (ID: 5/0x00000005[5:1:1:0];  1|13:2:27)"},
      {"type", cat({entry(5, 1, text("a")), entry(6, 0x20001, {})}), stFdaType, 5,
       "FDA check data type integrity error... corrupt? (ID: 5/0000000000[1:1:0];  13|25;  0x"},
      {"tail", cat({entry(5, 1, text("a")), text("12345")}), stFdaChainEnd, 5,
       "FDA check data integrity error... corrupt? (ID: 5/0000000000[1:1:0];  13|18;  0x"},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    logCapture log;
    FDA f = storeOf(c.store);
    uint32_t low = 77, high = 77;
    EXPECT_EQ(memCheckFDA(&f, &low, &high, false), c.code);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, 77u);  // left as given
    EXPECT_TRUE(log.has(c.message)) << (log.all().empty() ? "" : log.all().back());
    EXPECT_EQ(contents(f), c.store);
    memFreeFDA(&f);
  }
  FDA none;
  memInitFDA(&none, 0, false);
  EXPECT_EQ(memCheckFDA(&none, nullptr, nullptr, false), stInvalid);
  EXPECT_EQ(memCheckFDA(nullptr, nullptr, nullptr, false), stFail);
}

// Each dropped entry has its line where lines of the level are written; the
// store ends the same where they are not.
TEST(FdaCheck, EmptyDuplicatesAreRemoved) {
  for (int level : {2, 1}) {
    for (bool last : {false, true}) {
      SCOPED_TRACE(testing::Message() << "level " << level << " last " << last);
      logCapture log(level);
      bytes good = cat({entry(1, 1, text("a")), entry(2, 4, text("b"))});
      if (!last) good = cat({good, entry(3, 1, text("c"))});
      bytes bad = cat({entry(1, 1, text("a")), entry(2, 4, text("b")), entry(2, 4, {}), entry(2, 4, {})});
      if (!last) bad = cat({bad, entry(3, 1, text("c"))});
      FDA f = storeOf(bad);
      uint32_t low = 0, high = 0;
      EXPECT_EQ(memCheckFDA(&f, &low, &high, false), stOk);
      EXPECT_EQ(contents(f), good);
      EXPECT_EQ(high, last ? 2u : 3u);
      EXPECT_EQ(log.count("FDA check empty data problem... fixing. (ID: 2/0x00000002[2:4:1:13];  4|26:0:"), level == 2 ? 2u : 0u);
      memFreeFDA(&f);
    }
  }
}

// Hostile stores hold long runs of repeated empty entries (each dropped
// entry used to move the whole rest of the store): the repair keeps what is
// in front of a damage the check stops at, and a store's index and cache end
// as after the designed repair.
TEST(FdaCheck, LongRunsOfEmptyDuplicates) {
  constexpr uint32_t ids = 40, run = 5000;
  bytes good, bad;
  for (uint32_t id = 1; id <= ids; ++id) {
    auto add = [](bytes& to, const bytes& b, uint32_t times) {
      for (uint32_t i = 0; i < times; ++i) to.insert(to.end(), b.begin(), b.end());
    };
    for (bytes* to : {&good, &bad}) add(*to, entry(id, 1, text("x")), 1);
    add(bad, entry(id, 1, {}), run);
    for (bytes* to : {&good, &bad}) add(*to, entry(id, 3, {}), 1);
    add(bad, entry(id, 3, {}), run + id);
  }
  const bytes tails[] = {{}, text("12345"), entry(1, 1, {})};
  const statusCode codes[] = {stOk, stFdaChainEnd, stFdaIdOrder};
  for (size_t t = 0; t < 3; ++t) {
    for (bool incremental : {false, true}) {
      SCOPED_TRACE(testing::Message() << "tail " << t << " incremental " << incremental);
      FDA f = storeOf(cat({bad, tails[t]}));
      ASSERT_EQ(memIndexFDA(&f, 16), stOk);
      uint32_t low = 0, high = 0;
      EXPECT_EQ(memCheckFDA(&f, &low, &high, incremental), codes[t]);
      EXPECT_EQ(contents(f), cat({good, tails[t]}));
      EXPECT_EQ(low, 1u);
      EXPECT_EQ(high, t == 0 ? ids : 0u);
      if (t == 0 && incremental) {
        EXPECT_EQ(f.cacheId, ids);
        EXPECT_EQ(f.cacheOffset, int64_t(good.size() - 25));
      } else {
        EXPECT_EQ(f.cacheId, fdaNoId);
      }
      FDA fresh = storeOf(contents(f));
      memIndexFDA(&fresh, 0);
      auto points = [](const FDA& s) {
        auto* p = reinterpret_cast<const uint8_t*>(s.index.data);
        return p ? bytes(p, p + s.index.count * sizeof(fdaIndexPoint)) : bytes{};
      };
      EXPECT_EQ(points(f), points(fresh));
      uint32_t len = 9;
      uint8_t* data = nullptr;
      EXPECT_EQ(memGetFDA(&f, ids / 2, 1, &len, &data), stOk);
      EXPECT_EQ(len, 1u);
      EXPECT_EQ(memGetFDA(&f, ids, 3, &len, &data), stOk);
      EXPECT_EQ(len, 0u);
      memFreeFDA(&fresh);
      memFreeFDA(&f);
    }
  }
}

TEST(FdaCheck, IncrementalStartsAtTheLastId) {
  FDA f = storeOf(cat({entry(1, 1, text("a")), entry(4, 1, text("b")), entry(4, 2, {})}));
  uint32_t low = 0, high = 0;
  ASSERT_EQ(memCheckFDA(&f, &low, &high, true), stOk);
  EXPECT_EQ(f.cacheId, 4u);
  EXPECT_EQ(f.cacheOffset, 13);
  // Damage before the cached entry goes unseen by the next incremental check.
  f.data[10] = 3;  // the first entry's type becomes 0x30001
  EXPECT_EQ(memCheckFDA(&f, &low, &high, true), stOk);
  EXPECT_EQ(memCheckFDA(&f, &low, &high, false), stFdaType);
  memFreeFDA(&f);
}

// ---- overrunning stores ------------------------------------------------------------

TEST(FdaBounds, OverrunningEntriesAreNeverFollowed) {
  // The second entry claims 20 data bytes of which 4 are there.
  const bytes store = cat({entry(1, 1, text("ok")), entry(2, 1, text("abcd"), false, 20)});
  FDA f = storeOf(store);
  int64_t off;
  EXPECT_EQ(memFindFDA(&f, 2, fdaAnyType, &off), stNotFound);
  uint32_t len;
  uint8_t* p;
  EXPECT_EQ(memGetFDA(&f, 2, 1, &len, &p), stNotFound);
  int visits = 0;
  auto countIt = [](uint32_t, uint32_t, uint32_t, const uint8_t*, void* c) {
    ++*static_cast<int*>(c);
    return true;
  };
  EXPECT_EQ(memWalkFDA(&f, &visits, countIt), stInvalid);
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(set(f, 2, 1, "x"), stInvalid);
  EXPECT_EQ(set(f, 3, 1, "x"), stInvalid);
  EXPECT_EQ(memChFDA(&f, 2, 1, 1, "x", 1, 0), stInvalid);
  EXPECT_EQ(memDeleteFDAAt(&f, 1), stNotFound);
  EXPECT_EQ(memTruncateFDA(&f, 0), stNotFound);
  EXPECT_EQ(memSetFDAId(&f, 5), stInvalid);
  const fdaChange ch{3, 1, 1, "x"};
  EXPECT_EQ(memChFDAn(&f, &ch, 1), stInvalid);
  EXPECT_EQ(memCountIDs(&f), 1u);
  EXPECT_EQ(memIndexFDA(&f, 0), stOk);
  EXPECT_EQ(f.index.count, 1u);
  EXPECT_EQ(contents(f), store);

  // Big-endian: the second entry runs past the end by less than a header.
  const bytes be = cat({entry(1, 1, text("\x8E"), true), entry(2, 1, text("\x8E\x8E"), true, 14)});
  FDA g = storeOf(be);
  EXPECT_EQ(memSwapFDA(&g, true), stInvalid);
  EXPECT_EQ(contents(g), cat({entry(1, 1, text("\xE9")), entry(2, 1, text("\x8E\x8E"), true, 14)}));
  memFreeFDA(&f);
  memFreeFDA(&g);
}

// ---- byte order -------------------------------------------------------------------

// Headers changed behind an index (a length that runs past the end, or far
// beyond it): the look-ups through the index's table and through the cache
// hand out nothing past the used bytes, and just what the designed search
// hands out, with the same cache.
TEST(FdaBounds, LengthsChangedBehindTheIndexAreNeverFollowed) {
  FDA fast, slow;
  memInitFDA(&fast, 0, false);
  for (uint32_t id = 1; id <= 5000; ++id)
    for (uint32_t t = 1; t <= 3; ++t) ASSERT_EQ(memAFDae(&fast, id, t, 4, "abcd"), stOk);
  memInitFDA(&slow, 0, false);
  memCopyFDA(&fast, &slow, true);
  ASSERT_EQ(memIndexFDA(&fast, 0), stOk);
  memFDAUseDesignedPaths(true);
  ASSERT_EQ(memIndexFDA(&slow, 0), stOk);
  memFDAUseDesignedPaths(false);
  ASSERT_NE(fdaState(&fast), nullptr);
  const uint64_t run = 3 * (fdaHeaderSize + 4);
  // id 100: its second entry; id 200: its first; id 5000: its last, 2 bytes past the end.
  const struct {
    uint64_t off;
    uint32_t length;
  } cuts[] = {{99 * run + 16 + 4, 0xFFFFFF00u}, {199 * run + 4, 0x7FFFFFFFu}, {4999 * run + 32 + 4, 6}};
  for (FDA* f : {&fast, &slow})
    for (const auto& c : cuts) std::memcpy(f->data + c.off, &c.length, sizeof c.length);
  for (uint32_t id : {99u, 100u, 101u, 200u, 201u, 4999u, 5000u})
    for (uint32_t t : {1u, 2u, 3u, fdaAnyType, 2u}) {
      uint32_t la = 9, lb = 9;
      uint8_t *pa = nullptr, *pb = nullptr;
      ASSERT_EQ(memGetFDA(&fast, id, t, &la, &pa), memGetFDA(&slow, id, t, &lb, &pb)) << id << "/" << t;
      ASSERT_EQ(la, lb) << id << "/" << t;
      ASSERT_EQ(pa ? pa - fast.data : -1, pb ? pb - slow.data : -1) << id << "/" << t;
      if (pa) {
        ASSERT_LE(uint64_t(pa - fast.data) + la, fast.used) << id << "/" << t;
      }
      ASSERT_EQ(fast.cacheId, slow.cacheId) << id << "/" << t;
      ASSERT_EQ(fast.cacheOffset, slow.cacheOffset) << id << "/" << t;
    }
  memFreeFDA(&fast);
  memFreeFDA(&slow);
}

TEST(FdaSwap, BigEndianStoreWithMacRomanText) {
  const bytes be = cat({entry(1, 1, text("Caf\x8E \xA5 \xD2OK\xD3"), true), entry(1, 0x10002, text("\x8E\x8E"), true),
                        entry(0x01020304, 2, {}, true)});
  FDA f = storeOf(be);
  ASSERT_EQ(memSwapFDA(&f, true), stOk);
  EXPECT_EQ(contents(f), cat({entry(1, 1, text("Caf\xE9 \x95 \x93OK\x94")), entry(1, 0x10002, text("\x8E\x8E")),
                              entry(0x01020304, 2, {})}));
  uint32_t low, high;
  EXPECT_EQ(memCheckFDA(&f, &low, &high, false), stOk);
  EXPECT_EQ(high, 0x01020304u);
  // A store that is already native overruns at its first entry.
  EXPECT_EQ(memSwapFDA(&f, true), stInvalid);
  memFreeFDA(&f);

  FDA g = storeOf(entry(1, 1, text("\x8E"), true));
  ASSERT_EQ(memSwapFDA(&g, false), stOk);
  EXPECT_EQ(contents(g), entry(1, 1, text("\x8E")));
  memFreeFDA(&g);
}

// ---- the index ---------------------------------------------------------------------

TEST(FdaIndex, SampledPointsAndSearchesThroughThem) {
  FDA f;
  memInitFDA(&f, 0, false);
  for (uint32_t id = 1; id <= 10000; ++id) {
    memAFDae(&f, id, 1, 4, &id);
    if (id % 7 == 0) memAFDae(&f, id, 2, 0, nullptr);
  }
  ASSERT_EQ(memIndexFDA(&f, 0), stOk);
  std::vector<fdaIndexPoint> pts = pointsOf(f);
  ASSERT_EQ(pts.size(), 3334u);  // step 10,000 / 4,096 + 1 = 3
  for (size_t i = 0; i < pts.size(); ++i) {
    ASSERT_EQ(pts[i].id, 1 + 3 * i);
    uint32_t first;
    std::memcpy(&first, f.data + pts[i].offset, 4);
    ASSERT_EQ(first, pts[i].id);
  }
  for (uint32_t id = 1; id <= 10000; ++id) {
    uint32_t len = 0;
    uint8_t* p = nullptr;
    ASSERT_EQ(memGetFDA(&f, id, 1, &len, &p), stOk) << id;
    uint32_t v;
    std::memcpy(&v, p, 4);
    ASSERT_EQ(v, id);
    ASSERT_EQ(memGetFDA(&f, id, 2, &len, &p), id % 7 == 0 ? stOk : stNotFound) << id;
  }
  int64_t off;
  EXPECT_EQ(memFindFDA(&f, 0, fdaAnyType, &off), stNotFound);
  EXPECT_EQ(memFindFDA(&f, 10001, fdaAnyType, &off), stNotFound);

  // Entries appended later are found past the last point.
  uint32_t v = 7;
  memAFDae(&f, 20000, 1, 4, &v);
  EXPECT_EQ(entryText(f, 20000, 1).size(), 4u);
  ASSERT_EQ(memIndexFDA(&f, 100), stOk);
  EXPECT_EQ(pointsOf(f).size(), 101u);  // step 10,001 / 100 + 1 = 101: ids 1, 102, ... 10000, then 20000
  EXPECT_EQ(pointsOf(f).back().id, 20000u);
  // A change rebuilds the index with the default limit.
  ASSERT_EQ(set(f, 5, 9, "x"), stOk);
  EXPECT_EQ(pointsOf(f).size(), 3335u);
  memClearFDA(&f);
  EXPECT_EQ(memIndexFDA(&f, 0), stOk);
  EXPECT_EQ(f.index.data, nullptr);
  memFreeFDA(&f);

  FDA g;
  memInitFDA(&g, 0, false);
  for (uint32_t id = 1; id <= 3000; ++id) memAFDae(&g, id * 2, 1, 0, nullptr);
  ASSERT_EQ(memIndexFDA(&g, 0), stOk);
  std::vector<fdaIndexPoint> all = pointsOf(g);
  ASSERT_EQ(all.size(), 3000u);  // one point per id
  EXPECT_EQ(all[2999].id, 6000u);
  EXPECT_EQ(all[2999].offset, 2999u * 12);
  memFreeFDA(&g);
}

// The points by the designed rule, counted and chosen over the entries as
// they lie (ids in any order, a cut entry ending the walk): a point at the
// first entry, then, with one point per id, at every change of id, or with
// sampled points at the first entry of an id at least `step` above the last
// point's.
std::vector<fdaIndexPoint> designedPoints(const FDA& f, uint32_t limit) {
  auto walk = [&](auto visit) {
    for (uint64_t off = 0; f.data && f.used - off >= 12;) {
      fdaEntry e;
      std::memcpy(&e, f.data + off, 12);
      if (e.length > f.used - off - 12) break;
      visit(e, off);
      off += 12 + e.length;
    }
  };
  uint64_t ids = 0;
  uint32_t prev = 0;
  walk([&](const fdaEntry& e, uint64_t) {
    ids += ids == 0 || e.id != prev;
    prev = e.id;
  });
  const uint64_t step = ids <= limit ? 1 : ids / limit + 1;
  std::vector<fdaIndexPoint> pts;
  walk([&](const fdaEntry& e, uint64_t off) {
    const uint64_t last = pts.empty() ? 0 : pts.back().id;
    if (pts.empty() || (step == 1 ? e.id != last : e.id >= last + step)) pts.push_back({e.id, off});
  });
  return pts;
}

// Stores in order and out of it, with and without a cut last entry, with one
// point per id and with sampled ones: the index holds the designed points.
TEST(FdaIndex, PointsFollowTheDesignedRuleOnAnyStore) {
  std::mt19937 rng(5);
  for (int shape = 0; shape < 8; ++shape) {
    const bool sorted = shape % 2 == 0, cut = shape % 4 >= 2, sampled = shape >= 4;
    const uint32_t limit = sampled ? 64 : 0;
    FDA f;
    memInitFDA(&f, 0, false);
    for (uint32_t k = 1; k <= 700; ++k) {
      const uint32_t id = sorted ? k * (1 + k % 3) : 1 + rng() % 300;
      for (uint32_t t = 0, n = 1 + rng() % 3; t < n; ++t) {
        std::string s(rng() % 9, 'v');
        ASSERT_EQ(memAFDae(&f, id, 1 + t, static_cast<uint32_t>(s.size()), s.data()), stOk);
      }
    }
    if (cut) f.used -= 3;  // the last entry's data runs past the end
    // A first build, a rebuild (which refills the last build's table), and
    // a rebuild of the store cut to a few entries.
    for (int round = 0; round < 3; ++round) {
      if (round == 2) {
        if (cut) f.used += 3;
        ASSERT_EQ(memTruncateFDA(&f, 40), stOk);
      }
      ASSERT_EQ(memIndexFDA(&f, limit), stOk);
      const std::vector<fdaIndexPoint> want = designedPoints(f, limit ? limit : fdaDefaultIndexPoints);
      const std::vector<fdaIndexPoint> got = pointsOf(f);
      ASSERT_EQ(got.size(), want.size()) << "shape " << shape << " round " << round;
      for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].id, want[i].id) << "shape " << shape << " round " << round << " point " << i;
        ASSERT_EQ(got[i].offset, want[i].offset) << "shape " << shape << " round " << round << " point " << i;
      }
      // The look-up of every entry's id and type hands out the entry the
      // search finds (in a store out of order the search may stop at a
      // larger id in front of it).
      for (uint64_t off = 0; off + fdaHeaderSize <= f.used;) {
        fdaEntry e;
        std::memcpy(&e, f.data + off, sizeof e);
        if (off + fdaHeaderSize + e.length > f.used) break;
        uint32_t len = 0;
        uint8_t* p = nullptr;
        int64_t first = -1;
        const statusCode found = memFindFDA(&f, e.id, e.type, &first);
        ASSERT_EQ(memGetFDA(&f, e.id, e.type, &len, &p), found) << "shape " << shape << " id " << e.id;
        ASSERT_EQ(p, found == stOk ? f.data + first + fdaHeaderSize : nullptr) << "shape " << shape << " id " << e.id;
        off += fdaHeaderSize + e.length;
      }
    }
    memFreeFDA(&f);
  }
}

// The index is adjusted after a single change and a large store's searches
// go through the table of every id; both against the designed paths (the
// index rebuilt after every change, every search through the points), on
// random stores and random changes of every kind: the same results, the same
// bytes and capacity, and every search finding the same entry and leaving the
// same cache.
class FdaAcceleration : public ::testing::TestWithParam<int> {};

TEST_P(FdaAcceleration, EqualsTheDesignedPaths) {
  const int shape = GetParam();
  std::mt19937 rng(1000 + shape);
  // Shapes: a small store (one point per id), a large one with dense ids and
  // one with sparse ids (sampled points), a large one indexed with a limit of
  // its own, and one a few ids below the limit, whose points outgrow the room
  // of the index as ids come.
  const uint32_t ids = shape == 0 ? 300 : shape == 4 ? 4090 : 6000;
  const uint32_t gap = shape == 2 ? 37 : 1;
  const uint32_t limit = shape == 3 ? 500 : 0;
  FDA fast, slow;
  memInitFDA(&fast, 0, false);
  for (uint32_t k = 1; k <= ids; ++k)
    for (uint32_t t = 1, types = 1 + rng() % 3; t <= types; ++t) {
      std::string s(rng() % 12, char('a' + t));
      memAFDae(&fast, k * gap, t * 3, static_cast<uint32_t>(s.size()), s.data());
    }
  memInitFDA(&slow, 0, false);
  memCopyFDA(&fast, &slow, false);
  auto onSlow = [](auto call) {
    memFDAUseDesignedPaths(true);
    auto r = call();
    memFDAUseDesignedPaths(false);
    return r;
  };
  memIndexFDA(&fast, limit);
  onSlow([&] { return memIndexFDA(&slow, limit); });
  ASSERT_NE(fdaState(&fast), nullptr) << "the store has no index state: nothing is accelerated";
  ASSERT_EQ(fdaState(&slow), nullptr);

  const uint32_t maxId = ids * gap + 50;
  auto sameStores = [&](const char* what, int step) {
    ASSERT_EQ(fast.used, slow.used) << what << " " << step;
    ASSERT_EQ(fast.capacity, slow.capacity) << what << " " << step;
    ASSERT_EQ(std::memcmp(fast.data, slow.data, fast.used), 0) << what << " " << step;
    ASSERT_EQ(fast.cacheId, slow.cacheId) << what << " " << step;
    ASSERT_EQ(fast.cacheOffset, slow.cacheOffset) << what << " " << step;
  };
  auto sameSearches = [&](int step) {
    for (int q = 0; q < 40; ++q) {
      const uint32_t id = rng() % 8 == 0 ? fdaNoId : rng() % maxId;
      const uint32_t type = rng() % 4 == 0 ? fdaAnyType : 3 * (rng() % 5);
      int64_t a = -7, b = -7;
      statusCode sa = memFindFDA(&fast, id, type, &a);
      statusCode sb = memFindFDA(&slow, id, type, &b);
      ASSERT_EQ(sa, sb) << "find " << id << "/" << type << " at step " << step;
      ASSERT_EQ(a, b) << "find " << id << "/" << type << " at step " << step;
      ASSERT_EQ(fast.cacheId, slow.cacheId) << "find " << id << " at step " << step;
      ASSERT_EQ(fast.cacheOffset, slow.cacheOffset) << "find " << id << " at step " << step;
      // The look-up of the data, also of a second type of the id just found
      // (from the cache).
      for (uint32_t t : {type, uint32_t(3 * (rng() % 5))}) {
        uint32_t la = 7, lb = 7;
        uint8_t *pa = nullptr, *pb = nullptr;
        ASSERT_EQ(memGetFDA(&fast, id, t, &la, &pa), memGetFDA(&slow, id, t, &lb, &pb)) << "get " << id << "/" << t;
        ASSERT_EQ(la, lb) << "get " << id << "/" << t << " at step " << step;
        ASSERT_EQ(pa ? pa - fast.data : -1, pb ? pb - slow.data : -1) << "get " << id << "/" << t << " at step " << step;
        ASSERT_EQ(fast.cacheId, slow.cacheId) << "get " << id << " at step " << step;
        ASSERT_EQ(fast.cacheOffset, slow.cacheOffset) << "get " << id << " at step " << step;
      }
    }
  };

  // The adjusted points are valid ones: ascending, each at the first entry of
  // its id, the first entry among them.
  auto validPoints = [&](const char* what, int step) {
    std::vector<fdaIndexPoint> pts = pointsOf(fast);
    if (fast.used == 0) return;
    ASSERT_FALSE(pts.empty()) << what << " " << step;
    ASSERT_EQ(pts[0].offset, 0u) << what << " " << step;
    for (size_t i = 0; i < pts.size(); ++i) {
      if (i) {
        ASSERT_LT(pts[i - 1].id, pts[i].id) << what << " " << step;
      }
      int64_t first = -1;
      for (uint64_t off = 0; off + 12 <= fast.used;) {
        fdaEntry e;
        std::memcpy(&e, fast.data + off, 12);
        if (e.id == pts[i].id) {
          first = int64_t(off);
          break;
        }
        off += 12 + e.length;
      }
      ASSERT_EQ(first, int64_t(pts[i].offset)) << "point " << i << " id " << pts[i].id << " after " << what << " " << step;
    }
  };

  // Look-ups read a table of one point per id through the record's points
  // while the record's reference is the slot's: the key is the table's first
  // id, and when the points move, the reference changes, so a copy of the
  // record made before no longer matches. Whether points made anew land
  // elsewhere is the allocator's choice (the sanitizer's never hands the
  // freed block out again at once, the C library's often does), so the shape
  // whose points outgrow their room counts the points made anew under a new
  // reference, and every move, whenever one comes, must change the reference.
  const uint8_t* pointsBefore = fast.index.data;
  int64_t referenceBefore = fast.index.cacheIndex;
  int renewed = 0;
  auto ownPointsFollow = [&](const char* what, int step) {
    const fdaIndexState* s = fdaState(&fast);
    if (s && s->table && !s->sampled) {
      ASSERT_EQ(reinterpret_cast<const uint8_t*>(s->table), fast.index.data) << what << " " << step;
      ASSERT_EQ(fast.index.cacheKey, s->firstId) << what << " " << step;
      ASSERT_NE((uint64_t(fast.index.cacheIndex) >> fdaSlots::ownPointsBit) & 1, 0u) << what << " " << step;
      if (fast.index.cacheIndex != referenceBefore) ++renewed;
      if (fast.index.data != pointsBefore) {
        ASSERT_NE(fast.index.cacheIndex, referenceBefore) << "the points moved under one reference: " << what << " " << step;
      }
    }
    pointsBefore = fast.index.data;
    referenceBefore = fast.index.cacheIndex;
  };

  std::string payload(64, 'p');
  int accelerated = 0;
  for (int step = 0; step < 400; ++step) {
    const uint32_t id = rng() % 6 == 0 ? maxId + rng() % 9 : rng() % maxId;  // some behind the last
    const uint32_t type = 3 * (rng() % 5);
    const uint32_t len = rng() % 40;
    const uint64_t entries = fast.used ? 3 * ids : 0;  // about; numbers past the end are refused alike
    const uint64_t nth = entries ? rng() % (entries + 3) : 0;
    const int op = static_cast<int>(rng() % 12);
    const uint16_t key = uint16_t(rng() % 4);
    // Changes by entry number keep the ids in order, but for a few near the
    // end (a store out of order has the designed index alone from then on).
    const bool disorder = step > 340 && rng() % 4 == 0;
    uint32_t nthId = id;
    uint64_t off = 0;
    for (uint64_t k = 0; off + 12 <= fast.used; ++k) {
      fdaEntry e;
      std::memcpy(&e, fast.data + off, 12);
      if (k == nth) {
        nthId = e.id;
        break;
      }
      off += 12 + e.length;
    }
    const uint32_t insertId = disorder ? id : nthId;
    const uint32_t appendId = disorder ? id : fdaNoId - 400 + uint32_t(step);
    const bool truncate = rng() % 8 == 0;
    const char* what = "";
    auto both = [&](auto call) {
      statusCode a = call(fast);
      statusCode b = onSlow([&] { return call(slow); });
      ASSERT_EQ(a, b) << what << " at step " << step;
    };
    switch (op) {
      case 0:
      case 1:
      case 2:
        what = "memChFDA";
        both([&](FDA& f) { return memChFDA(&f, id, type, len, payload.data()); });
        break;
      case 3:
        what = "memChFDA replace by number";
        both([&](FDA& f) { return memChFDA(&f, id, type, len, payload.data(), int64_t(nth), 0); });
        break;
      case 4:
        what = "memChFDA insert by number";  // often out of order: the index is rebuilt then
        both([&](FDA& f) { return memChFDA(&f, insertId, type, len, payload.data(), int64_t(nth), 1); });
        break;
      case 5:
        what = "memChFDA append";
        both([&](FDA& f) { return memChFDA(&f, appendId, type, len, payload.data(), 0, 2); });
        break;
      case 6:
        what = "memDeleteFDA";
        both([&](FDA& f) { return memDeleteFDA(&f, id, type); });
        break;
      case 7:
        what = "memDeleteFDAId";
        both([&](FDA& f) { return memDeleteFDAId(&f, id); });
        break;
      case 8:
        what = "memDeleteFDAIdType";
        both([&](FDA& f) { return memDeleteFDAIdType(&f, id, type); });
        break;
      case 9:
        what = "memDeleteFDAAt";
        both([&](FDA& f) { return memDeleteFDAAt(&f, nth); });
        break;
      case 10:
        what = "memSetFDATLV";
        both([&](FDA& f) { return memSetFDATLV(&f, id, fdaTaggedValues, key, len, payload.data()); });
        break;
      default:
        what = truncate ? "memTruncateFDA" : "memAFDae";
        if (truncate) both([&](FDA& f) { return memTruncateFDA(&f, nth + entries / 2); });
        else both([&](FDA& f) { return memAFDae(&f, appendId, 3, len, payload.data()); });
    }
    sameStores(what, step);
    if (fdaState(&fast)) {  // a store in order
      ++accelerated;
      if (shape == 0) validPoints(what, step);
    }
    ownPointsFollow(what, step);
    sameSearches(step);
    if (HasFailure() || fast.used == 0) break;
  }
  EXPECT_GT(accelerated, 300) << "steps with the accelerated paths";
  if (shape == 4) {
    EXPECT_GT(renewed, 0) << "the points were never made anew";
  }
  memFreeFDA(&fast);
  memFreeFDA(&slow);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FdaAcceleration, ::testing::Values(0, 1, 2, 3, 4));

// ---- batches, merge, append ---------------------------------------------------------

TEST(FdaBatch, BatchEqualsOneChangeAfterAnother) {
  std::mt19937 rng(7);
  FDA seq;
  memInitFDA(&seq, 0, false);
  for (uint32_t id = 10; id <= 2000; id += 10)
    for (uint32_t t = 1; t <= 3; ++t) {
      std::string s(rng() % 20, char('a' + t));
      memAFDae(&seq, id, t, static_cast<uint32_t>(s.size()), s.data());
    }
  memIndexFDA(&seq, 16);
  FDA bat;
  memInitFDA(&bat, 0, false);
  memCopyFDA(&seq, &bat, false);
  memIndexFDA(&bat, 16);

  std::vector<std::string> payload;
  std::vector<fdaChange> changes;
  for (int i = 0; i < 600; ++i) payload.push_back(std::string(rng() % 40, char('A' + i % 26)));
  for (int i = 0; i < 600; ++i) {
    uint32_t id = i % 50 == 0 ? fdaNoId : rng() % 2100;
    uint32_t type = rng() % 5;
    changes.push_back({id, type, static_cast<uint32_t>(payload[i].size()), payload[i].data()});
  }
  logCapture log;
  for (const fdaChange& c : changes) ASSERT_EQ(memChFDA(&seq, c.id, c.type, c.length, c.data), stOk);
  size_t invalidLines = log.count("memChFDA: ID is kINVALID!");
  ASSERT_EQ(memChFDAn(&bat, changes.data(), changes.size()), stOk);
  EXPECT_EQ(log.count("memChFDA: ID is kINVALID!"), 2 * invalidLines);
  EXPECT_EQ(contents(bat), contents(seq));
  EXPECT_EQ(bat.capacity, seq.capacity);
  ASSERT_EQ(pointsOf(bat).size(), pointsOf(seq).size());
  EXPECT_EQ(std::memcmp(bat.index.data, seq.index.data, bat.index.count * sizeof(fdaIndexPoint)), 0);
  EXPECT_EQ(bat.cacheId, fdaNoId);
  EXPECT_EQ(memCheckFDA(&bat, nullptr, nullptr, false), stOk);
  memFreeFDA(&seq);
  memFreeFDA(&bat);
}

// A batch over a store with an index of every id rewrites it in its own
// buffer where it can (the store longer from each change on, or shorter, or
// with room for every change as a new entry) and writes a new buffer
// otherwise: each way gives the bytes, capacity and index points of the
// designed batch (a new buffer, the index rebuilt) and of the changes made
// one after the other, and the searches find the same entries.
TEST(FdaBatch, InPlaceEqualsTheDesignedBatch) {
  // newTypes: new entries for ids the store holds, one each, with room for them;
  // mostlyNew: the same with replacements, longer and shorter, among them (and
  // in the larger store a new id).
  // grownTypes: newTypes in a store without room for them; shorterThenLonger:
  // shorter entries and a long new one behind the last id.
  enum { longer, shorter, sameLength, mixed, newIds, merge, newTypes, mostlyNew, grownTypes, shorterThenLonger };
  for (uint32_t ids : {300u, 6000u}) {  // one point per id, and sampled points
    for (int kind : {longer, shorter, sameLength, mixed, newIds, merge, newTypes, mostlyNew, grownTypes, shorterThenLonger}) {
      SCOPED_TRACE(testing::Message() << ids << " ids, kind " << kind);
      std::mt19937 rng(31 * kind + ids);
      FDA fast;
      memInitFDA(&fast, 0, false);
      // Even ids; type 3 of 8 bytes, types 6 and 9 of 0 to 8.
      for (uint32_t id = 2; id <= 2 * ids; id += 2)
        for (uint32_t t = 1, types = 1 + rng() % 3; t <= types; ++t) {
          std::string s(t == 1 ? 8 : rng() % 9, char('a' + t));
          memAFDae(&fast, id, 3 * t, static_cast<uint32_t>(s.size()), s.data());
        }
      FDA slow, seq;
      memInitFDA(&slow, 0, false);
      memInitFDA(&seq, 0, false);
      memCopyFDA(&fast, &slow, false);
      memCopyFDA(&fast, &seq, false);
      memIndexFDA(&fast, 0);
      memIndexFDA(&seq, 0);
      memFDAUseDesignedPaths(true);
      memIndexFDA(&slow, 0);
      memFDAUseDesignedPaths(false);
      ASSERT_NE(fdaState(&fast), nullptr);

      std::vector<std::string> payload;
      std::vector<fdaChange> changes;
      for (int i = 0; i < 200; ++i) {
        uint32_t id = 2 + 2 * (rng() % ids), type = 3, length = 8;
        switch (kind) {
          case longer: type = 3 * (1 + rng() % 4), length = 8 + rng() % 20; break;
          case shorter: length = rng() % 8; break;
          case shorterThenLonger:
            if (i < 199) length = rng() % 8;
            else id = 2 * ids + 2, length = 5000;
            break;
          case sameLength: break;
          case mixed: type = 3 * (1 + rng() % 4), length = rng() % 20; break;
          case newTypes:
          case grownTypes: id = 2 + 2 * (7 * i % ids), type = 12, length = rng() % 20; break;  // ids apart, out of order
          case mostlyNew: type = 12, length = rng() % 20; break;
          default: id += rng() % 2, type = 3 * (1 + rng() % 4), length = rng() % 20;  // odd ids are new
        }
        payload.push_back(std::string(length, char('A' + i % 26)));
        changes.push_back({id, type, length, nullptr});
      }
      for (size_t i = 0; i < changes.size(); ++i) changes[i].data = payload[i].data();
      if (kind == sameLength || kind == mostlyNew)  // in id order, as most batches come
        std::stable_sort(changes.begin(), changes.end(), [](auto& a, auto& b) { return a.id < b.id; });
      if (kind == newTypes || kind == mostlyNew) {
        uint64_t room = fast.used + 64;
        for (size_t i = 0; i < changes.size(); ++i) {
          // Between the changes a batch is first looked at: entries of type 3
          // (every id has one) replaced by longer and shorter ones.
          if (kind == mostlyNew && i % 10 == 7) changes[i].type = 3;
          if (kind == mostlyNew && ids > 300 && i == 117) changes[i].id += 1;  // and a new id
          room += 12 + changes[i].length;
        }
        for (FDA* f : {&fast, &slow, &seq}) ASSERT_EQ(memResizeFDA(f, room), stOk);
      }
      const uint8_t* before = fast.data;
      if (kind == merge) {
        FDA source;
        memInitFDA(&source, 0, false);
        std::stable_sort(changes.begin(), changes.end(), [](auto& a, auto& b) { return a.id < b.id; });
        for (const fdaChange& c : changes) memChFDA(&source, c.id, c.type, c.length, c.data);
        ASSERT_EQ(memMergeFDA(&fast, &source, false), stOk);
        memFDAUseDesignedPaths(true);
        ASSERT_EQ(memMergeFDA(&slow, &source, false), stOk);
        memFDAUseDesignedPaths(false);
        memFreeFDA(&source);
      } else {
        ASSERT_EQ(memChFDAn(&fast, changes.data(), changes.size()), stOk);
        memFDAUseDesignedPaths(true);
        ASSERT_EQ(memChFDAn(&slow, changes.data(), changes.size()), stOk);
        memFDAUseDesignedPaths(false);
        for (const fdaChange& c : changes) ASSERT_EQ(memChFDA(&seq, c.id, c.type, c.length, c.data), stOk);
        EXPECT_EQ(contents(seq), contents(fast));
        EXPECT_EQ(seq.capacity, fast.capacity);
      }
      // Shorter entries, entries of the same length and new entries with room
      // stay in the buffer; a mixed batch is written to a new one.
      if (kind == shorter || kind == sameLength || kind == newTypes || kind == mostlyNew) {
        EXPECT_EQ(fast.data, before);
      }
      if (kind == mixed) {
        EXPECT_NE(fast.data, before);
      }
      ASSERT_EQ(contents(fast), contents(slow));
      EXPECT_EQ(fast.capacity, slow.capacity);
      EXPECT_EQ(fast.cacheId, fdaNoId);
      ASSERT_EQ(pointsOf(fast).size(), pointsOf(slow).size());
      EXPECT_EQ(std::memcmp(fast.index.data, slow.index.data, fast.index.count * sizeof(fdaIndexPoint)), 0);
      EXPECT_NE(fdaState(&fast), nullptr);
      for (uint32_t id = 0; id <= 2 * ids + 2 && !HasFailure(); ++id)
        for (uint32_t type : {3u, 9u, 12u, fdaAnyType}) {
          int64_t a = -7, b = -7;
          ASSERT_EQ(memFindFDA(&fast, id, type, &a), memFindFDA(&slow, id, type, &b)) << id << "/" << type;
          ASSERT_EQ(a, b) << id << "/" << type;
        }
      for (FDA* f : {&fast, &slow, &seq}) memFreeFDA(f);
    }
  }
}

TEST(FdaBatch, MergeCopyToIdExtractAndSetId) {
  FDA target = storeOf(cat({entry(1, 1, text("one")), entry(2, 1, {}), entry(3, 1, text("three"))}));
  FDA source = storeOf(cat({entry(1, 1, text("ONE")), entry(2, 1, text("TWO")), entry(4, 1, text("FOUR"))}));
  // Not all: only what the target holds with data.
  ASSERT_EQ(memMergeFDA(&target, &source, false), stOk);
  EXPECT_EQ(contents(target), cat({entry(1, 1, text("ONE")), entry(2, 1, {}), entry(3, 1, text("three"))}));
  ASSERT_EQ(memMergeFDA(&target, &source, true), stOk);
  EXPECT_EQ(contents(target), cat({entry(1, 1, text("ONE")), entry(2, 1, text("TWO")), entry(3, 1, text("three")),
                                   entry(4, 1, text("FOUR"))}));
  FDA fresh{};
  memInitFDA(&fresh, 0, false);
  ASSERT_EQ(memMergeFDA(&fresh, &source, false), stOk);  // set up with a lock, nothing held
  EXPECT_NE(fresh.mutex, 0u);
  EXPECT_EQ(fresh.used, 0u);

  FDA one;
  ASSERT_EQ(memExtractFDAId(&target, 3, &one), stOk);
  EXPECT_EQ(contents(one), entry(3, 1, text("three")));
  EXPECT_EQ(one.capacity, one.used);
  EXPECT_EQ(memExtractFDAId(&target, 5, &one), stNotFound);
  ASSERT_EQ(memCopyFDAToId(&source, &fresh, 8), stOk);  // same id, the last of a type wins
  EXPECT_EQ(contents(fresh), entry(8, 1, text("FOUR")));
  ASSERT_EQ(memSetFDAId(&source, 6), stOk);
  EXPECT_EQ(memCountIDs(&source), 1u);
  for (FDA* f : {&target, &source, &fresh, &one}) memFreeFDA(f);
}

TEST(FdaBatch, CopyRefreshesTheTargetIndex) {
  FDA a = storeOf(cat({entry(1, 1, text("a")), entry(2, 1, text("bb")), entry(2, 3, text("cc"))}));
  FDA b = storeOf(cat({entry(1, 1, text("0123456789abcdef")), entry(2, 1, text("b"))}));
  memIndexFDA(&b, 0);  // id 2 at offset 28, inside an entry of the new contents
  ASSERT_EQ(memCopyFDA(&a, &b, true), stOk);
  EXPECT_EQ(contents(b), contents(a));
  EXPECT_EQ(entryText(b, 2, 1), "bb");
  EXPECT_EQ(pointsOf(b)[1].offset, 13u);
  memFreeFDA(&a);
  memFreeFDA(&b);
}

TEST(FdaAppend, OrderRulesAndRefusals) {
  struct tcase {
    const char* name;
    bytes target, source;
    statusCode code;
    const char* message;
  };
  const tcase cases[] = {
      {"source starts at the target's last id", cat({entry(1, 1, text("a")), entry(5, 1, {})}),
       cat({entry(5, 2, {}), entry(6, 1, {})}), stOk, nullptr},
      {"into an empty target", {}, entry(3, 1, {}), stOk, nullptr},
      {"overlap", entry(5, 1, {}), entry(4, 1, {}), stInvalid,
       "source and target FDA don't match... (src 4/4, trg 5/5, err:0)"},
      {"corrupt source", entry(1, 1, {}), cat({entry(7, 1, {}), entry(6, 1, {})}), stInvalid,
       "sourceFDA check failed... (corrupt? low:7, high:0, err:22005)"},
      {"corrupt target", cat({entry(1, 1, {}), text("x")}), entry(7, 1, {}), stInvalid,
       "targetFDA check failed... (corrupt? low:1, high:0, err:22008)"},
      {"unusually high source id", entry(2, 1, {}), entry(7, 1, {}), stOk,
       "warning: appending FDA with unusually high sourceID... (src 7/7, trg 2/2)"},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    logCapture log;
    FDA t;
    if (c.target.empty()) memInitFDA(&t, 16, false);
    else t = storeOf(c.target);
    memIndexFDA(&t, 0);
    FDA s = storeOf(c.source);
    ASSERT_EQ(memAppendFDA(&s, &t, true), c.code);
    if (c.message) {
      EXPECT_TRUE(log.has(c.message)) << (log.all().empty() ? "" : log.all().back());
    }
    if (c.code == stOk) {
      EXPECT_EQ(contents(t), cat({c.target, c.source}));
      EXPECT_EQ(s.data, nullptr);  // freed
      EXPECT_EQ(memCheckFDA(&t, nullptr, nullptr, false), stOk);
    } else {
      EXPECT_EQ(contents(t), c.target);
      EXPECT_EQ(contents(s), c.source);
    }
    memFreeFDA(&t);
    memFreeFDA(&s);
  }
}

// Runs the call on another thread while this one holds the store's lock and,
// before it lets go, appends an entry of id 2 with the length; the call's
// result.
template <class F>
statusCode raceAgainstHolder(FDA* f, uint32_t length, F call) {
  uLockLoop(f->mutex);
  std::atomic<bool> started{false};
  statusCode st = 12345;
  std::thread racer([&] {
    started = true;
    st = call();
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // let it reach the lock
  bytes d(length, 'x');
  EXPECT_EQ(memAFDae(f, 2, 1, length, d.data()), stOk);
  uReleaseMutex(f->mutex);
  racer.join();
  return st;
}

// The room a resize or an append counts on is measured under the store's
// lock, not before a holder of the lock has filled the buffer further.
TEST(FdaLocking, SizesAreMeasuredUnderTheLock) {
  {
    SCOPED_TRACE("resize");
    FDA t;
    ASSERT_EQ(memInitFDA(&t, 200, true), stOk);
    ASSERT_EQ(memAFDae(&t, 1, 1, 12, "twelve bytes"), stOk);
    EXPECT_EQ(raceAgainstHolder(&t, 40, [&] { return memResizeFDA(&t, 60); }), stInvalid);
    EXPECT_EQ(t.capacity, 200u);
    EXPECT_EQ(memCheckFDA(&t, nullptr, nullptr, false), stOk);
    memFreeFDA(&t);
  }
  {
    SCOPED_TRACE("append");
    FDA t;
    ASSERT_EQ(memInitFDA(&t, 200, true), stOk);
    ASSERT_EQ(memAFDae(&t, 1, 1, 12, "twelve bytes"), stOk);
    FDA s = storeOf(entry(5, 1, bytes(38, 's')));
    EXPECT_EQ(raceAgainstHolder(&t, 150, [&] { return memAppendFDA(&s, &t, false); }), stOk);
    EXPECT_EQ(t.used, 24u + 162u + 50u);
    EXPECT_GE(t.capacity, t.used);
    uint32_t low = 0, high = 0;
    EXPECT_EQ(memCheckFDA(&t, &low, &high, false), stOk);
    EXPECT_EQ(high, 5u);
    memFreeFDA(&t);
  }
}

// ---- tagged values ------------------------------------------------------------------

bytes item(uint16_t key, const bytes& data, int64_t lengthField = -1) {
  uint16_t len = lengthField < 0 ? static_cast<uint16_t>(data.size()) : static_cast<uint16_t>(lengthField);
  bytes out = le32((uint32_t(key) << 16) | len);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

bytes listOf(FDA& f, uint32_t id) {
  uint32_t len = 0;
  uint8_t* p = nullptr;
  if (memGetFDA(&f, id, fdaTaggedValues, &len, &p) != stOk) return text("<none>");
  return bytes(p, p + len);
}

TEST(TaggedValues, SetReplaceAndDeleteInAStore) {
  FDA f;
  memInitFDA(&f, 0, false);
  memAFDae(&f, 4, 1, 1, "n");
  ASSERT_EQ(memSetFDATLV(&f, 4, fdaTaggedValues, 3, 4, "\x10\x00\x00\x00"), stOk);
  EXPECT_EQ(listOf(f, 4), item(3, fromHex("10000000")));
  ASSERT_EQ(memSetFDATLV(&f, 4, fdaTaggedValues, 8, 0, nullptr), stOk);  // an empty item is its header
  ASSERT_EQ(memSetFDATLV(&f, 4, fdaTaggedValues, 1, 2, "ab"), stOk);
  ASSERT_EQ(memSetFDATLV(&f, 4, fdaTaggedValues, 3, 1, "z"), stOk);  // replaced and moved behind
  EXPECT_EQ(listOf(f, 4), cat({item(8, {}), item(1, text("ab")), item(3, text("z"))}));

  TLVBuffer t{};
  ASSERT_EQ(memGetTLVList(&t, &f, 4), stOk);
  EXPECT_EQ(t.capacity, t.used);
  const uint8_t* d;
  uint16_t len;
  ASSERT_EQ(memFindTLV(t.data, t.used, 1, &d, &len), stOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), len), "ab");
  bytes before(t.data, t.data + t.used);
  EXPECT_EQ(memDeleteTLV(&t, 99), stNotFound);
  EXPECT_EQ(bytes(t.data, t.data + t.used), before);
  ASSERT_EQ(memDeleteTLV(&t, 8), stOk);
  EXPECT_EQ(bytes(t.data, t.data + t.used), cat({item(1, text("ab")), item(3, text("z"))}));
  std::free(t.data);

  EXPECT_EQ(memGetTLVList(&t, &f, 5), stNotFound);
  EXPECT_EQ(t.data, nullptr);
  EXPECT_EQ(memGetTLVList(&t, nullptr, 4), stInvalid);
  TLVBuffer none{};
  EXPECT_EQ(memDeleteTLV(&none, 1), -3);
  EXPECT_EQ(memSetTLV(&none, 1, 0, nullptr), -3);
  EXPECT_EQ(memAppendTLV(nullptr, 1, 0, nullptr), -2);
  memFreeFDA(&f);
}

TEST(TaggedValues, LengthsAboveSixteenBitsAreRefused) {
  std::string big(65536, 'x');
  TLVBuffer t{};
  ASSERT_EQ(memAppendTLV(&t, 1, 65535, big.data()), stOk);
  EXPECT_EQ(t.used, 65539u);
  EXPECT_EQ(memAppendTLV(&t, 2, 65536, big.data()), stInvalid);
  EXPECT_EQ(memSetTLV(&t, 2, 65536, big.data()), stInvalid);
  EXPECT_EQ(t.used, 65539u);
  std::free(t.data);
  FDA f;
  memInitFDA(&f, 0, false);
  EXPECT_EQ(memSetFDATLV(&f, 1, fdaTaggedValues, 2, 70000, big.data()), stInvalid);
  EXPECT_EQ(f.used, 0u);
  memFreeFDA(&f);
}

TEST(TaggedValues, OverrunningItemsAreNotHandedOut) {
  // Key 2 claims 9 bytes of which 2 are in the list.
  const bytes stored = cat({item(1, text("ab")), item(2, text("cd"), 9)});
  TLVBuffer t{};
  t.data = static_cast<uint8_t*>(std::malloc(stored.size()));
  std::memcpy(t.data, stored.data(), stored.size());
  t.capacity = t.used = stored.size();
  const uint8_t* d;
  uint16_t len;
  EXPECT_EQ(memFindTLV(t.data, t.used, 2, &d, &len), stNotFound);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(memDeleteTLV(&t, 2), stNotFound);
  EXPECT_EQ(memFindTLV(t.data, 3, 1, &d, &len), stNotFound);  // a list cut inside the first item
  // Setting a value cuts the unreachable tail, so the new item can be found.
  ASSERT_EQ(memSetTLV(&t, 3, 1, "e"), stOk);
  EXPECT_EQ(bytes(t.data, t.data + t.used), cat({item(1, text("ab")), item(3, text("e"))}));
  std::free(t.data);

  FDA f = storeOf(entry(9, fdaTaggedValues, stored));
  ASSERT_EQ(memSetFDATLV(&f, 9, fdaTaggedValues, 1, 1, "A"), stOk);
  EXPECT_EQ(listOf(f, 9), item(1, text("A")));
  memFreeFDA(&f);
}

TEST(TaggedValues, MergeItemsIntoTheStoredList) {
  TLVBuffer items{};
  memAppendTLV(&items, 5, 1, "x");
  memAppendTLV(&items, 6, 2, "yy");
  FDA f;
  memInitFDA(&f, 0, false);
  ASSERT_EQ(memMergeFDATLV(&f, 2, fdaTaggedValues, &items), stOk);  // no list: stored as given
  EXPECT_EQ(listOf(f, 2), bytes(items.data, items.data + items.used));
  EXPECT_EQ(memMergeFDATLV(&f, 3, fdaTaggedValues, nullptr), -2);
  TLVBuffer more{};
  memAppendTLV(&more, 5, 1, "X");
  memAppendTLV(&more, 7, 0, nullptr);
  ASSERT_EQ(memMergeFDATLV(&f, 2, fdaTaggedValues, &more), stOk);
  EXPECT_EQ(listOf(f, 2), cat({item(6, text("yy")), item(5, text("X")), item(7, {})}));
  std::free(items.data);
  std::free(more.data);
  memFreeFDA(&f);
}

}  // namespace
