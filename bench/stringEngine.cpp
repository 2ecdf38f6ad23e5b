// The string engine's hot paths: locale comparison, formatting (a log line
// of narrow arguments beside snprintf), appending, the UTF-8 conversions,
// replacing in a long text, and strings made and freed by one thread and by
// eight at once (the accounting of every buffer must not serialise them).
// The formatter's line is checked against snprintf's.
#include <cstdio>
#include <string>

#include "core/stringEdit.h"
#include "core/stringEngine.h"
#include "platform/collate.h"
#include "rounds.h"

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

// A line as the log writes one: narrow texts, a number and a hexadecimal code.
void BM_FormatNarrowArguments(benchmark::State& st) {
  const char* path = "/home/user/Pictures/2023 Holiday/IMG_1234.jpg";
  char want[512];
  std::snprintf(want, sizeof want, "fileEngine: %s could not be opened (%s, error %lu, %#010lx)", path, "feOpen", 32ul,
                0x80070020ul);
  std::string got;
  for (auto _ : st) {
    strBlock s = strFormat(u"fileEngine: %S could not be opened (%S, error %lu, %#010lx)", path, "feOpen", 32u,
                           0x80070020u);
    uint8_t* p = s.data;
    benchmark::DoNotOptimize(p);
    if (got.empty()) got = strViewToUtf8(strView(s));
    memFreeDA(&s);
  }
  if (got != want) st.SkipWithError("the line differs from snprintf's");
}
BENCHMARK(BM_FormatNarrowArguments)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b); });

void BM_Reference_snprintf(benchmark::State& st) {
  const char* path = "/home/user/Pictures/2023 Holiday/IMG_1234.jpg";
  char buf[512];
  for (auto _ : st) {
    int n = std::snprintf(buf, sizeof buf, "fileEngine: %s could not be opened (%s, error %lu, %#010lx)", path,
                          "feOpen", 32ul, 0x80070020ul);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_Reference_snprintf)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b); });

// Strings of a file name's length made, appended to and freed; items per
// second over all threads.
void BM_MakeAndFreeStrings(benchmark::State& st) {
  for (auto _ : st) {
    strBlock s = strFromView(u"IMG_1234.jpg");
    strAppendWide(&s, u" (copy)");
    DA u = strToUtf8(s);
    uint8_t* p = u.data;
    benchmark::DoNotOptimize(p);
    memFreeDA(&u);
    memFreeDA(&s);
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_MakeAndFreeStrings)->Threads(1)->Threads(8)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) {
  bench::rounds(b);
});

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

BENCH_MAIN_INTERLEAVED()
