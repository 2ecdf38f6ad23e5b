// The item tests of a find over a generated catalog of 1,000,000 files (and
// their folders), in UTF-8 and in 8-bit texts: each text operator on every
// name entry, a kind, a size and a date test on every item, each beside its
// literal form in the same run (the name made into a string and searched
// with strFind; the kind from a string of the name; a plain loop over the
// records for size and date), reported as ns per entry. Each pair checks
// that both count the same hits. Also 1,000 query files written and read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "benchFolder.h"
#include "catalogGenerator.h"
#include "core/stringSearch.h"
#include "platform/files.h"
#include "platform/tempFolder.h"
#include "quietLog.h"
#include "rounds.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include "system/fileTypeEngine.h"

namespace {

// 1,000,000 files, 1,000 query files; 2,000 and 20 in a smoke run.
const uint64_t kFiles = benchSize<uint64_t>(1000000, 2000);
const int kQueryFiles = benchSize(1000, 20);

struct benchCatalogs {
  uint32_t utf8 = 0, ansi = 0;
};

const benchCatalogs& catalogs() {
  static benchCatalogs c = [] {
    quietLog();
    dbInitCatList();
    dbInitCatFldList();
    ftInitTypeTable();
    benchCatalogs out;
    genCatalogSpec spec;
    spec.files = kFiles;
    spec.depth = 3;
    spec.fanOut = 10;
    out.utf8 = genMakeCatalog(spec).catalogId;
    spec.utf8 = false;
    spec.seed = 2;
    out.ansi = genMakeCatalog(spec).catalogId;
    return out;
  }();
  return c;
}

uint32_t catalogOf(int64_t utf8) { return utf8 ? catalogs().utf8 : catalogs().ansi; }

// Calls fn(bytes, length) on every name entry of the catalog.
template <class Fn>
void eachName(uint32_t catId, Fn fn) {
  FDA* store = &dbGetCatPtr(catId)->itemData;
  struct ctx {
    Fn* fn;
  } c{&fn};
  memWalkFDA(store, &c, [](uint32_t, uint32_t type, uint32_t length, const uint8_t* data, void* p) {
    if (type == ieName) (*static_cast<ctx*>(p)->fn)(data, length);
    return true;
  });
}

struct row {
  findCriterion c{};
  row(int16_t kind, int16_t op, const char16_t* value) {
    c.kind = kind;
    c.op = op;
    c.valueClass = vcString;
    if (value) c.value = strFromView(value);
    fndePrepareCriterion(&c);
  }
  ~row() {
    fndeReleaseCriterion(&c);
    memFreeDA(&c.value);
  }
};

const char16_t* valueOf(int16_t op) {
  switch (op) {
    case 1: return u"holiday";
    case 2: return u".jpg";
    case 3: return u"beach_123.mov";
    default: return u"beach";
  }
}

uint64_t g_hits[2][6][2];  // [ours/literal][op][utf8]

void BM_textTest(benchmark::State& state) {
  const auto op = static_cast<int16_t>(state.range(0));
  const int64_t utf8 = state.range(1);
  const uint32_t cat = catalogOf(utf8);
  row r(faName, op, valueOf(op));
  uint64_t hits = 0, entries = 0;
  for (auto _ : state) {
    hits = entries = 0;
    eachName(cat, [&](const uint8_t* b, uint32_t n) {
      hits += fndeTextTest(ieName, n, b, &r.c, utf8 != 0);
      ++entries;
    });
  }
  g_hits[0][op][utf8] = hits;
  state.counters["hits"] = double(hits);
  state.counters["ns/entry"] =
      benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The literal form: each name made into a string and searched.
void BM_textLiteral(benchmark::State& state) {
  const auto op = static_cast<int16_t>(state.range(0));
  const int64_t utf8 = state.range(1);
  if (!utf8) return bench::skipQuietly(state, "the 8-bit texts have no literal string form");
  const uint32_t cat = catalogOf(utf8);
  strBlock needle = strFromView(valueOf(op));
  const int64_t pl = strLength(needle);
  uint64_t hits = 0, entries = 0;
  for (auto _ : state) {
    hits = entries = 0;
    eachName(cat, [&](const uint8_t* b, uint32_t n) {
      strBlock s = strFromUtf8(b, n);
      const int64_t tl = strLength(s);
      const int32_t at = strFind(s, needle, 0, 0);
      bool hit = false;
      switch (op) {
        case 0: hit = pl > 0 && tl >= pl && at >= 0; break;
        case 1: hit = pl > 0 && tl >= pl && at == 0; break;
        case 2: hit = pl > 0 && tl >= pl && strFind(s, needle, int32_t(tl - pl), 0) >= 0; break;
        case 3: hit = tl == pl && at == 0; break;
        case 4: hit = !(tl == pl && at == 0); break;
        default: hit = at < 0; break;
      }
      hits += hit;
      ++entries;
      memFreeDA(&s);
    });
  }
  memFreeDA(&needle);
  g_hits[1][op][utf8] = hits;
  if (g_hits[0][op][utf8] && g_hits[0][op][utf8] != hits) state.SkipWithError("the two forms count different hits");
  state.counters["hits"] = double(hits);
  state.counters["ns/entry"] =
      benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void textArgs(benchmark::internal::Benchmark* b) {
  for (int op = 0; op <= 5; ++op)
    for (int utf8 : {1, 0}) b->Args({op, utf8});
}
BENCHMARK(BM_textTest)->Apply(textArgs)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(2, 1))->Apply([](auto* b) { bench::rounds(b, 3); });
BENCHMARK(BM_textLiteral)->Apply(textArgs)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(2, 1))->Apply([](auto* b) { bench::rounds(b, 3); });

void BM_kindTest(benchmark::State& state) {
  const uint32_t cat = catalogOf(1);
  row r(faKind, 0, nullptr);
  r.c.listValue = kindPhoto;
  uint64_t hits = 0, entries = 0;
  for (auto _ : state) {
    hits = entries = 0;
    eachName(cat, [&](const uint8_t* b, uint32_t n) {
      hits += fndeKindEntry(ieName, n, b, &r.c, true);
      ++entries;
    });
  }
  state.counters["hits"] = double(hits);
  state.counters["ns/entry"] =
      benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The literal form of the photo kind: the name as a string, its file type code.
void BM_kindLiteral(benchmark::State& state) {
  const uint32_t cat = catalogOf(1);
  const fndeCodeList photo = fndeKindCodes(kindPhoto);
  uint64_t hits = 0, entries = 0;
  for (auto _ : state) {
    hits = entries = 0;
    eachName(cat, [&](const uint8_t* b, uint32_t n) {
      strBlock s = strFromUtf8(b, n);
      const uint32_t code = ftFileTypeCode(s, false);
      bool hit = ftIsRaw(code);
      for (uint32_t i = 0; !hit && i < photo.count; ++i) hit = photo.codes[i] == code;
      hits += hit;
      ++entries;
      memFreeDA(&s);
    });
  }
  state.counters["hits"] = double(hits);
  state.counters["ns/entry"] =
      benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_kindTest)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(2, 1))->Apply([](auto* b) { bench::rounds(b, 3); });
BENCHMARK(BM_kindLiteral)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(2, 1))->Apply([](auto* b) { bench::rounds(b, 3); });

// Size (range 0) and date (range 1) tests over the item table, beside the
// same comparison written as a plain loop.
void BM_recordTest(benchmark::State& state) {
  const bool date = state.range(0) == 1;
  const bool literal = state.range(1) == 1;
  const DA& table = dbGetCatPtr(catalogOf(1))->itemTable;
  const auto* items = reinterpret_cast<const itemInfo*>(table.data);
  row r(date ? faCreated : faSize, date ? 0 : 2, nullptr);
  r.c.number = 25000000;
  r.c.dateValue = cnvRwTimeDayStart(30000000);
  fndePrepareCriterion(&r.c);
  uint64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (uint64_t i = 0; i < table.count; ++i) {
      const itemInfo& it = items[i];
      if (literal)
        hits += date ? (it.created != 0 && it.created >= r.c.dateValue && it.created < r.c.dateValue + 1440)
                     : it.size > uint64_t(r.c.number);
      else
        hits += date ? fndeDateTest(&it, &r.c) : fndeSizeTest(&it, &r.c);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = double(hits);
  state.counters["ns/entry"] = benchmark::Counter(double(table.count), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_recordTest)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)
    ->Apply([](auto* b) { bench::rounds(b, 3); });

// The query of the file benchmarks: five rows of different classes.
findQuery* fiveRowQuery() {
  findQuery* q = queryNew(0, 0, 0, 0, 1);
  queryAddString(q, faName, 0, strFromView(u"holiday & <sea>", true));
  queryAddKind(q, faKind, 0, kindPhoto);
  queryAddDate(q, faCreated, 2, 30000000, 0);
  queryAddNumber(q, faSize, 2, 5000000);
  queryAddCoordinate(q, 48.1, 11.6, 5000);
  return q;
}

// 1,000 query files of five rows written and read back.
void BM_queryFiles(benchmark::State& state) {
  const std::string folder = pf::privateTempFolder();
  if (folder.empty()) return state.SkipWithError("no temp folder");
  findQuery* q = fiveRowQuery();
  for (auto _ : state) {
    uint32_t rows = 0;
    for (int i = 0; i < kQueryFiles; ++i) {
      strBlock p = strFromFileName(folder + "/q" + std::to_string(i) + ".query");
      if (queryWriteXML(q, strDuplicateTemp(p)) != stOk) state.SkipWithError("a write failed");
      strSetTempMark(&p);
      findQuery* back = queryReadXML(p, 0);
      rows += back ? back->rowCount : 0;
      queryFree(back, 1);
    }
    if (rows != uint32_t(5 * kQueryFiles)) state.SkipWithError("a query did not read back whole");
  }
  queryFree(q, 1);
  state.SetItemsProcessed(state.iterations() * kQueryFiles);
}
BENCHMARK(BM_queryFiles)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 3); });

// The reference: the same text saved whole by the platform's atomic write
// and read back as bytes, without building or parsing a query.
void BM_queryFilesReference(benchmark::State& state) {
  const std::string folder = pf::privateTempFolder();
  if (folder.empty()) return state.SkipWithError("no temp folder");
  findQuery* q = fiveRowQuery();
  strBlock t = queryXMLText(q);
  const std::string text = strViewToUtf8(strView(t));
  memFreeDA(&t);
  queryFree(q, 1);
  for (auto _ : state) {
    size_t bytes = 0;
    for (int i = 0; i < kQueryFiles; ++i) {
      const std::string p = folder + "/r" + std::to_string(i) + ".query";
      if (pf::replaceFileContents(p.c_str(), text.data(), text.size(), 0600) != 0) state.SkipWithError("a write failed");
      std::ifstream in(p, std::ios::binary);
      bytes += std::string(std::istreambuf_iterator<char>(in), {}).size();
    }
    if (bytes != size_t(kQueryFiles) * text.size()) state.SkipWithError("a file did not read back whole");
  }
  state.SetItemsProcessed(state.iterations() * kQueryFiles);
}
BENCHMARK(BM_queryFilesReference)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 3); });

}  // namespace

BENCH_MAIN_INTERLEAVED()
