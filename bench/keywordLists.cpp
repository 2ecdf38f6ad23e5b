// The keyword list of 50,000 keywords: loading and rebuilding it from each
// list file, a filtered listing and both writers, beside a reference in the
// same run: `xmllint --noout` of the XML list (rooted, as it takes only one
// root element) and a plain read of the text list that only splits its lines.
// And a batch add of 200,000 lines (20,000 distinct texts, half of them in
// the list already) into a list of 20,000, beside a std::unordered_set of
// the same texts' collation keys; and the gathering over a catalog of
// 200,000 items with 10 tags each (the same 20,000 texts) into an empty
// list, beside the same set filled from the same tag lines.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "benchFolder.h"
#include "core/itemEntries.h"
#include "dbCatalogs.h"
#include "database/dbHooks.h"
#include "platform/collate.h"
#include "platform/process.h"
#include "ratios.h"
#include "rounds.h"
#include "xmllintReference.h"
#include "vocabularies/keywords.h"

namespace {

// 50,000 keywords; 1,000 in a smoke run.
const uint32_t kKeywords = benchSize(50000u, 1000u);

// 500 groups (10 in a smoke run) of 99 keywords each, some with the characters XML escapes.
const std::string& textList() {
  static const std::string list = [] {
    std::string t;
    for (uint32_t g = 0; g < kKeywords / 100; ++g) {
      t += "Group " + std::to_string(g) + "\r\n";
      for (uint32_t k = 1; k < 100; ++k)
        t += "\tKeyword " + std::to_string(g * 100 + k) + (k % 10 ? "" : " <Tom & Jerry>") + "\r\n";
    }
    return t;
  }();
  return list;
}

void loadStore(const std::string& bytes, bool xml) {
  kwSave(false);
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  if (xml) kwReadXmlBytes(b, bytes.size(), nullptr);
  else kwReadTextBytes(b, bytes.size(), nullptr);
  kwRebuild(keywordStore());
}

const std::string& xmlList() {
  static const std::string list = [] {
    loadStore(textList(), false);
    return kwXmlBytes(keywordStore(), 1);
  }();
  return list;
}

void checkCount(benchmark::State& state) {
  if (kwCount() != kKeywords) state.SkipWithError("keywords lost");
}

void BM_LoadText(benchmark::State& state) {
  for (auto _ : state) loadStore(textList(), false);
  checkCount(state);
}

void BM_LoadXml(benchmark::State& state) {
  const std::string& xml = xmlList();
  for (auto _ : state) loadStore(xml, true);
  checkCount(state);
  state.counters["MB"] = double(xml.size()) / 1e6;
}

// The reference of the XML load: xmllint parses the same list with a root.
void BM_XmllintReference(benchmark::State& state) { bench::xmllintRooted(state, xmlList(), "orv-bench-keywords-"); }

// The reference of the text load: the lines split and their tabs counted.
void BM_PlainTextReference(benchmark::State& state) {
  const std::string& t = textList();
  for (auto _ : state) {
    uint64_t lines = 0, tabs = 0;
    for (size_t p = 0; p < t.size();) {
      size_t e = t.find("\r\n", p);
      if (e == std::string::npos) e = t.size();
      while (p < e && t[p] == '\t') ++tabs, ++p;
      ++lines;
      p = e + 2;
    }
    benchmark::DoNotOptimize(lines + tabs);
    if (lines != kKeywords) state.SkipWithError("lines lost");
  }
}

void BM_Rebuild(benchmark::State& state) {
  loadStore(textList(), false);
  for (auto _ : state) kwRebuild(keywordStore());
  checkCount(state);
}

void BM_FilteredListing(benchmark::State& state) {
  loadStore(textList(), false);
  strBlock filter = strFromView(u"jerry");
  for (auto _ : state) {
    DA found = kwListEntries(keywordStore(), kwAllEntries, &filter, -1);
    if (memCountDA(&found) != kKeywords / 100 * 9) state.SkipWithError("wrong matches");
    memFreeDA(&found);
  }
  memFreeDA(&filter);
}

void BM_WriteXml(benchmark::State& state) {
  loadStore(textList(), false);
  for (auto _ : state) benchmark::DoNotOptimize(kwXmlBytes(keywordStore(), 1).size());
}

void BM_WriteText(benchmark::State& state) {
  loadStore(textList(), false);
  for (auto _ : state) {
    const std::string t = kwTextBytes(keywordStore());
    if (t.size() != textList().size()) state.SkipWithError("text list differs");
  }
}

// The batch: 200,000 lines over 20,000 texts (40,000 and 4,000 in a smoke
// run), every tenth in another case; the list holds the first half of them.
const uint32_t kBatchTexts = benchSize(20000u, 4000u);
const std::u16string& batchLines() {
  static const std::u16string lines = [] {
    std::u16string t;
    for (uint32_t i = 0; i < kBatchTexts * 10; ++i) {
      const uint32_t k = (i * 7919u) % kBatchTexts + kBatchTexts / 2;
      const std::string line = (i % 10 ? "keyword " : "KEYWORD ") + std::to_string(k) + "\r\n";
      t.append(line.begin(), line.end());
    }
    return t;
  }();
  return lines;
}
std::string batchList() {
  std::string t;
  for (uint32_t k = 0; k < kBatchTexts; ++k) t += "keyword " + std::to_string(k) + "\r\n";
  return t;
}

void BM_AddBatch(benchmark::State& state) {
  const std::string list = batchList();
  strBlock lines = strFromView(batchLines());
  for (auto _ : state) {
    state.PauseTiming();
    loadStore(list, false);
    state.ResumeTiming();
    kwAdd(lines);
  }
  memFreeDA(&lines);
  // The keys of the list's texts and the new half, each once.
  if (kwCount() != kBatchTexts + kBatchTexts / 2) state.SkipWithError("wrong keyword count");
}

// The reference: the same lines' collation keys into a set that starts with
// the list's keys.
void BM_SortKeySetReference(benchmark::State& state) {
  const std::u16string& t = batchLines();
  std::vector<std::u16string> listTexts;
  for (uint32_t k = 0; k < kBatchTexts; ++k) {
    const std::string s = "keyword " + std::to_string(k);
    listTexts.emplace_back(s.begin(), s.end());
  }
  for (auto _ : state) {
    std::unordered_set<std::string> keys;
    std::string key;
    for (const auto& s : listTexts)
      if (pf::collateSortKey(s, true, &key)) keys.insert(key);
    for (size_t p = 0; p < t.size();) {
      const size_t e = t.find(u"\r\n", p);
      if (pf::collateSortKey(std::u16string_view(t).substr(p, e - p), true, &key)) keys.insert(key);
      p = e + 2;
    }
    if (keys.size() != kBatchTexts + kBatchTexts / 2) state.SkipWithError("wrong key count");
  }
}

// The gathering's catalog: 200,000 items (4,000 in a smoke run), each with
// a tag entry of 10 lines; the lines run over the batch's 20,000 texts. The
// gathering runs over the first quarter, the first half and all of them, so
// that the figures show how it grows (counter items: items a second).
const uint32_t kGatherItems = benchSize(200000u, 4000u);
const std::vector<dbTestEntry>& gatherEntries() {
  static const std::vector<dbTestEntry> entries = [] {
    std::vector<dbTestEntry> e;
    e.reserve(kGatherItems);
    for (uint32_t i = 1; i <= kGatherItems; ++i) {
      std::string tags;
      for (uint32_t j = 0; j < 10; ++j)
        tags += (j ? "\n" : "") + std::string("keyword ") + std::to_string((i * 10 + j) * 7919u % kBatchTexts);
      e.push_back(dbTestEntry{i, ieTags, tags});
    }
    return e;
  }();
  return entries;
}
// The items the catalog holds when the walk loads it.
uint32_t g_gatherItems = 0;
// The distinct texts of the first n items' tags.
size_t distinctTexts(uint32_t n) {
  std::unordered_set<std::string> texts;
  for (uint32_t i = 0; i < n; ++i) {
    const std::string& t = gatherEntries()[i].bytes;
    for (size_t p = 0; p <= t.size();) {
      size_t end = t.find('\n', p);
      if (end == std::string::npos) end = t.size();
      texts.insert(t.substr(p, end - p));
      p = end + 1;
    }
  }
  return texts.size();
}

void BM_Gather(benchmark::State& state) {
  static dbTestStorage storage;
  static const uint32_t catalog = [] {
    dbCatFileHooks f{};
    f.loadCatData = [](uint32_t catId, int32_t, int32_t) -> statusCode {
      std::vector<itemInfo> items;
      items.reserve(g_gatherItems);
      for (uint32_t i = 1; i <= g_gatherItems; ++i) items.push_back(itemInfo{i, 0, 0, 0, 0, 0, 0, 0});
      dbTestLoadItemsOf(catId, items, std::span(gatherEntries()).first(g_gatherItems));
      return stOk;
    };
    static const dbCatFileHooks hooks = f;
    dbSetCatFileHooks(&hooks);
    return dbTestAdd(dbTestHeader());
  }();
  benchmark::DoNotOptimize(catalog);
  g_gatherItems = uint32_t(state.range(0));
  const size_t expected = distinctTexts(g_gatherItems);
  for (auto _ : state) {
    state.PauseTiming();
    kwSave(false);
    state.ResumeTiming();
    if (kwGather(true, nullptr, 0, true, false) != stOk) state.SkipWithError("gathering failed");
  }
  if (kwCount() != expected) state.SkipWithError("wrong keyword count");
  state.counters["items"] = benchmark::Counter(double(g_gatherItems), benchmark::Counter::kIsIterationInvariantRate);
}

// The reference: the same tag lines' collation keys into one set.
void BM_GatherSortKeyReference(benchmark::State& state) {
  const uint32_t n = uint32_t(state.range(0));
  const size_t expected = distinctTexts(n);
  const std::vector<dbTestEntry>& entries = gatherEntries();
  for (auto _ : state) {
    std::unordered_set<std::string> keys;
    std::string key;
    for (uint32_t i = 0; i < n; ++i) {
      const std::u16string t(entries[i].bytes.begin(), entries[i].bytes.end());
      for (size_t p = 0; p <= t.size();) {
        size_t end = t.find(u'\n', p);
        if (end == std::u16string::npos) end = t.size();
        if (pf::collateSortKey(std::u16string_view(t).substr(p, end - p), true, &key)) keys.insert(key);
        p = end + 1;
      }
    }
    if (keys.size() != expected) state.SkipWithError("wrong key count");
  }
  state.counters["items"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

void ms(benchmark::internal::Benchmark* b) { bench::rounds(b->Unit(benchmark::kMillisecond), 5); }
void gatherSizes(benchmark::internal::Benchmark* b) {
  ms(b->Arg(kGatherItems / 4)->Arg(kGatherItems / 2)->Arg(kGatherItems));
}
BENCHMARK(BM_LoadText)->Apply(ms);
BENCHMARK(BM_PlainTextReference)->Apply(ms);
BENCHMARK(BM_LoadXml)->Apply(ms);
BENCHMARK(BM_XmllintReference)->Apply(ms);
BENCHMARK(BM_Rebuild)->Apply(ms);
BENCHMARK(BM_FilteredListing)->Apply(ms);
BENCHMARK(BM_WriteXml)->Apply(ms);
BENCHMARK(BM_WriteText)->Apply(ms);
BENCHMARK(BM_AddBatch)->Apply(ms);
BENCHMARK(BM_SortKeySetReference)->Apply(ms);
BENCHMARK(BM_Gather)->Apply(gatherSizes);
BENCHMARK(BM_GatherSortKeyReference)->Apply(gatherSizes);

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv,
                              {{"keywordLoadText", "BM_LoadText", "BM_PlainTextReference"},
                               {"keywordLoadXml", "BM_LoadXml", "BM_XmllintReference"},
                               {"keywordAddBatch", "BM_AddBatch", "BM_SortKeySetReference"},
                               {"keywordGather", "BM_Gather", "BM_GatherSortKeyReference"}});
}
