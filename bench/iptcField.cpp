// iptcGetField over 100,000 stored records, as list cells and sorting ask for
// them row by row: code 14 (the keywords) and code 139 (all keywords, merged
// with the keyword paths that half of the records carry). The reference is a
// plain loop that only turns each record's keyword bytes into a string.
// Items are records.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "core/byteOrder.h"
#include "readers/image/iptcReader.h"

namespace {

// 100,000 records; 200 in a smoke run.
const size_t kRecords = benchSize<size_t>(100000, 200);

const std::vector<DA>& records() {
  static const std::vector<DA> all = [] {
    const char16_t* words[] = {u"beach", u"Sunset", u"family", u"Köln", u"holiday", u"mountains", u"snow",
                               u"Anna", u"dog", u"river", u"bridge", u"night", u"portrait", u"city"};
    std::vector<DA> v;
    v.reserve(kRecords);
    for (size_t i = 0; i < kRecords; ++i) {
      iptcStrings s{};
      std::u16string keywords;
      for (size_t k = 0; k < 3 + i % 8; ++k) keywords += (k ? u"\r" : u"") + std::u16string(words[(i + k * 5) % 14]);
      s.texts[iptcKeywords] = strFromView(keywords);
      s.texts[iptcCaption] = strFromView(u"A caption of some length for the record " + std::u16string(1, char16_t(u'a' + i % 26)));
      s.texts[iptcCity] = strFromView(u"Köln");
      if (i % 2)
        s.texts[iptcHierarchicalKeywords] =
            strFromView(u"Places|Europe\rPlaces|Europe|Germany\rPeople|" + std::u16string(words[i % 14]));
      s.rating = int16_t(i % 6);
      v.push_back(iptcBuildRecord(&s));
      for (strBlock& b : s.texts) memFreeDA(&b);
    }
    return v;
  }();
  return all;
}

void fieldOverAll(benchmark::State& state, uint32_t code) {
  const auto& all = records();
  for (auto _ : state) {
    size_t found = 0;
    for (const DA& r : all) {
      strBlock out{};
      iptcGetField(r.data, uint32_t(r.count), code, &out, 0, -1);
      found += strLength(out) > 0;  // every record has keywords
      memFreeDA(&out);
    }
    if (found != all.size()) {
      state.SkipWithError("a record gave no keywords");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * all.size()));
}

void BM_IptcKeywords(benchmark::State& state) { fieldOverAll(state, iptcKeywords); }
BENCHMARK(BM_IptcKeywords)->Unit(benchmark::kMillisecond);

void BM_IptcAllKeywords(benchmark::State& state) { fieldOverAll(state, iptcFieldAllKeywords); }
BENCHMARK(BM_IptcAllKeywords)->Unit(benchmark::kMillisecond);

// The reference: the keyword bytes of each record as a string, nothing else.
void BM_PlainKeywordCopy(benchmark::State& state) {
  const auto& all = records();
  for (auto _ : state)
    for (const DA& r : all) {
      uint32_t offset = 0;
      for (uint32_t i = 0; i < iptcKeywords; ++i) offset += getBE16(r.data + iptFieldLengths + 2 * i);
      strBlock out = strFromUtf8(r.data + iptHeaderSize + offset, getBE16(r.data + iptFieldLengths + 2 * iptcKeywords));
      uint8_t* text = out.data;
      benchmark::DoNotOptimize(text);
      memFreeDA(&out);
    }
  state.SetItemsProcessed(int64_t(state.iterations() * all.size()));
}
BENCHMARK(BM_PlainKeywordCopy)->Unit(benchmark::kMillisecond);

}  // namespace

// The field readers ask the preferences (sorted tag lists): their store is
// kept away from the user's own.
int main(int argc, char** argv) {
  const std::string dir = benchTempFolder("bench-iptc-");
  if (!dir.empty()) setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
