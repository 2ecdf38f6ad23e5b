// The string engine's hot paths: locale comparison, formatting, appending and
// the UTF-8 conversions.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
