// The string engine's hot paths: locale comparison, formatting, appending,
// the UTF-8 conversions and replacing in a long text.
#include <benchmark/benchmark.h>

#include "core/stringEdit.h"
#include "core/stringEngine.h"
#include "platform/collate.h"

namespace {

void BM_CollateShortIgnoringCase(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(pf::collateCompare(u"IMG_0010.jpg", u"img_9.JPG", true));
}
BENCHMARK(BM_CollateShortIgnoringCase);

void BM_CollateShortWithCase(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(pf::collateCompare(u"Holiday 2024", u"Holiday 2023", false));
}
BENCHMARK(BM_CollateShortWithCase);

void BM_FormatLine(benchmark::State& st) {
  for (auto _ : st) {
    strBlock s = strFormat(u"%s '%S' : %lu items, %.1f%% (%#010llx)", u"Catalog", "Photos", 1234u, 55.5,
                           0xABCDull);
    uint8_t* p = s.data;
    benchmark::DoNotOptimize(p);
    memFreeDA(&s);
  }
}
BENCHMARK(BM_FormatLine);

void BM_AppendCharacters(benchmark::State& st) {
  for (auto _ : st) {
    strBlock s{};
    for (int i = 0; i < 1000; ++i) strAppendWChar(&s, u'x');
    uint8_t* p = s.data;
    benchmark::DoNotOptimize(p);
    memFreeDA(&s);
  }
  st.SetItemsProcessed(st.iterations() * 1000);
}
BENCHMARK(BM_AppendCharacters);

void BM_Utf8RoundTrip(benchmark::State& st) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "Caf\xC3\xA9 \xE2\x82\xAC ";
  for (auto _ : st) {
    strBlock s = strFromUtf8(text);
    DA d = strToUtf8(s);
    uint8_t* p = d.data;
    benchmark::DoNotOptimize(p);
    memFreeDA(&d);
    memFreeDA(&s);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8RoundTrip);

// 100,000 occurrences in one text of 900,000 characters, all replaced.
void BM_ReplaceAllInTextOf100000Parts(benchmark::State& st) {
  std::u16string t;
  for (int i = 0; i < 100000; ++i) t += u"part ab, ";
  for (auto _ : st) {
    strBlock s = strFromView(t);
    strReplace(&s, strFromView(u", ", true), strFromView(u" ; ", true), 0, false, false, false);
    uint64_t n = s.count;
    benchmark::DoNotOptimize(n);
    memFreeDA(&s);
  }
  st.SetItemsProcessed(st.iterations() * 100000);
}
BENCHMARK(BM_ReplaceAllInTextOf100000Parts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
