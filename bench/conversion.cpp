// The conversions that lists and scans run for every item: a date in a
// locale style, a size text, and the date-text parser on EXIF and ISO forms.
// Each checks its last result (a text made, the date read).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/conversion.h"

namespace {

void BM_StrFromRwTimeLocaleStyle(benchmark::State& st) {
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  rwTime t = 33836465;
  for (auto _ : st) {
    strBlock s = strFromRwTime(t++, cnvDateShortTime, false);
    uint8_t* p = s.data;
    benchmark::DoNotOptimize(p);
    if (strLength(s) == 0) st.SkipWithError("no date text");
    memFreeDA(&s);
  }
}
BENCHMARK(BM_StrFromRwTimeLocaleStyle);

void BM_CnvBytesToTextMode3(benchmark::State& st) {
  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  char buf[cnvSizeBufferSize];
  uint64_t v = 123456789;
  for (auto _ : st) {
    if (cnvBytesToText(v++, buf, 3, sizeof buf) != stOk || !buf[0]) st.SkipWithError("no size text");
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_CnvBytesToTextMode3);

void BM_CnvParseDate(benchmark::State& st) {
  const char* texts[] = {"2024:05:01 10:22:33", "2024-05-01T10:22:33+02:00", "01.05.2024 10:22"};
  size_t i = 0;
  for (auto _ : st) {
    dateRecord r = cnvParseDate(texts[i++ % 3], cnvTimeAsIs);
    benchmark::DoNotOptimize(r);
    if (r.year != 2024 || r.month != 5 || r.day != 1 || r.hour != 10 || r.minute != 22)
      st.SkipWithError("the date was misread");
  }
}
BENCHMARK(BM_CnvParseDate);

}  // namespace

BENCHMARK_MAIN();
