// UTF-16 to UTF-8 (strToUtf8, and strToFileName, the lossless form for
// names) and back (strFromUtf8) over one million paths and over one text of
// 16 MiB, beside ICU's u_strToUTF8 and u_strFromUTF8; the text also on the
// narrow road of the encoders. Each conversion must
// give as many bytes or units as ICU's; the smoke run (BENCH_SMOKE) takes
// 2,000 paths and 128 KiB.
#include <unicode/ustring.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/stringEngine.h"
#include "benchFolder.h"
#include "rounds.h"

namespace {

// Paths of folders and file names as a picture library has them: mostly
// ASCII, some with accented letters, a few with CJK or an emoji.
const std::vector<std::u16string>& paths() {
  static std::vector<std::u16string> v = [] {
    const char16_t* folders[] = {u"Pictures", u"2023 Holiday", u"Caf\u00E9 Stra\u00DFe", u"Familie M\u00FCller",
                                 u"\u65C5\u884C", u"Export", u"RAW", u"\u00C9t\u00E9 \u00E0 Nice", u"Party \U0001F389"};
    std::mt19937 g(3);
    std::vector<std::u16string> out;
    const int count = benchSize(1000000, 2000);
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
      std::u16string p = u"/home/user";
      for (int d = 0, n = 2 + g() % 3; d < n; ++d) {
        p += u'/';
        p += folders[g() % std::size(folders)];
      }
      p += u"/IMG_" + std::u16string(1, char16_t(u'0' + g() % 10)) + u"4" + u"71.jpg";
      out.push_back(std::move(p));
    }
    return out;
  }();
  return v;
}

const std::vector<strBlock>& pathBlocks() {
  static std::vector<strBlock> v = [] {
    std::vector<strBlock> out;
    for (const auto& p : paths()) out.push_back(strFromView(p));
    return out;
  }();
  return v;
}

const std::vector<std::string>& pathBytes() {
  static std::vector<std::string> v = [] {
    std::vector<std::string> out;
    for (const auto& p : paths()) out.push_back(strViewToUtf8(p));
    return out;
  }();
  return v;
}

// 16 MiB of UTF-16 text: words of several languages and lines.
const std::u16string& longText() {
  static std::u16string t = [] {
    const char16_t* words[] = {u"the", u"catalog", u"holds", u"\u00E9t\u00E9", u"Stra\u00DFe", u"\u65E5\u672C\u8A9E",
                               u"photo", u"\u0444\u043E\u0442\u043E", u"and", u"\U0001F600", u"volume"};
    std::mt19937 g(9);
    std::u16string s;
    while (s.size() < benchSize(size_t{8} << 20, size_t{64} << 10)) {
      s += words[g() % std::size(words)];
      s += g() % 12 ? u' ' : u'\n';
    }
    return s;
  }();
  return t;
}

// Each conversion returns how many bytes or units it gave, after freeing
// its result; ICU's convert into a buffer of the bounded size, allocated and
// freed as ours are.
uint64_t oursToUtf8(const strBlock& s) {
  DA d = strToUtf8(s);
  const uint64_t n = d.count;
  memFreeDA(&d);
  return n;
}

uint64_t icuToUtf8(const strBlock& b) {
  const std::u16string_view s = strView(b);
  const int32_t cap = static_cast<int32_t>(3 * s.size() + 1);
  auto* out = static_cast<char*>(std::malloc(cap));
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = 0;
  u_strToUTF8(out, cap, &n, s.data(), static_cast<int32_t>(s.size()), &e);
  std::free(out);
  return static_cast<uint64_t>(n);
}

uint64_t oursToFileName(const strBlock& s) { return strToFileName(s).size(); }

uint64_t oursFromUtf8(const std::string& b) {
  strBlock s = strFromUtf8(b.data(), b.size());
  const uint64_t n = s.count / 2;
  memFreeDA(&s);
  return n;
}

uint64_t icuFromUtf8(const std::string& b) {
  const int32_t cap = static_cast<int32_t>(b.size() + 1);
  auto* out = static_cast<UChar*>(std::malloc(2 * size_t(cap)));
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = 0;
  u_strFromUTF8(out, cap, &n, b.data(), static_cast<int32_t>(b.size()), &e);
  std::free(out);
  return static_cast<uint64_t>(n);
}

// The conversion over every path (items per second) or over the text (bytes
// of UTF-16 per second).
// Each checks its total against the reference's (taken before the timing).
template <class Inputs, class Convert, class Reference>
void overPaths(benchmark::State& st, const Inputs& inputs, Convert convert, Reference reference) {
  uint64_t want = 0, total = 0;
  for (const auto& x : inputs) want += reference(x);
  for (auto _ : st) {
    total = 0;
    for (const auto& x : inputs) total += convert(x);
    benchmark::DoNotOptimize(total);
  }
  if (total != want) st.SkipWithError("the conversion gave another length than ICU's");
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(inputs.size()));
}

template <class Input, class Convert, class Reference>
void overText(benchmark::State& st, const Input& input, Convert convert, Reference reference) {
  const uint64_t want = reference(input);
  uint64_t total = 0;
  for (auto _ : st) benchmark::DoNotOptimize(total = convert(input));
  if (total != want) st.SkipWithError("the conversion gave another length than ICU's");
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(2 * longText().size()));
}

const strBlock& textBlock() {
  static strBlock s = strFromView(longText());
  return s;
}
const std::string& textBytes() {
  static std::string b = strViewToUtf8(longText());
  return b;
}

void BM_StrToUtf8_Paths(benchmark::State& st) { overPaths(st, pathBlocks(), oursToUtf8, icuToUtf8); }
void BM_StrToFileName_Paths(benchmark::State& st) { overPaths(st, pathBlocks(), oursToFileName, icuToUtf8); }
void BM_Reference_IcuToUtf8_Paths(benchmark::State& st) { overPaths(st, pathBlocks(), icuToUtf8, icuToUtf8); }
void BM_StrFromUtf8_Paths(benchmark::State& st) { overPaths(st, pathBytes(), oursFromUtf8, icuFromUtf8); }
void BM_Reference_IcuFromUtf8_Paths(benchmark::State& st) { overPaths(st, pathBytes(), icuFromUtf8, icuFromUtf8); }
void BM_StrToUtf8_Text16MiB(benchmark::State& st) { overText(st, textBlock(), oursToUtf8, icuToUtf8); }
void BM_StrToFileName_Text16MiB(benchmark::State& st) { overText(st, textBlock(), oursToFileName, icuToUtf8); }
void BM_Reference_IcuToUtf8_Text16MiB(benchmark::State& st) { overText(st, textBlock(), icuToUtf8, icuToUtf8); }
// The same on the narrow road (the baseline's SSE2 steps), which processors
// without SSSE3 take.
template <class Run>
void onNarrowRoad(Run run) {
  const strUtf8RoadKind was = strUtf8Road();
  strSetUtf8Road(strUtf8RoadKind::narrow);
  run();
  strSetUtf8Road(was);
}
void BM_StrToUtf8_Text16MiB_Narrow(benchmark::State& st) {
  onNarrowRoad([&] { overText(st, textBlock(), oursToUtf8, icuToUtf8); });
}
void BM_StrToFileName_Text16MiB_Narrow(benchmark::State& st) {
  onNarrowRoad([&] { overText(st, textBlock(), oursToFileName, icuToUtf8); });
}
void BM_StrFromUtf8_Text16MiB(benchmark::State& st) { overText(st, textBytes(), oursFromUtf8, icuFromUtf8); }
void BM_Reference_IcuFromUtf8_Text16MiB(benchmark::State& st) {
  overText(st, textBytes(), icuFromUtf8, icuFromUtf8);
}

void ms(benchmark::internal::Benchmark* b) { bench::rounds(b->Unit(benchmark::kMillisecond)); }
BENCHMARK(BM_StrToUtf8_Paths)->Apply(ms);
BENCHMARK(BM_StrToFileName_Paths)->Apply(ms);
BENCHMARK(BM_Reference_IcuToUtf8_Paths)->Apply(ms);
BENCHMARK(BM_StrFromUtf8_Paths)->Apply(ms);
BENCHMARK(BM_Reference_IcuFromUtf8_Paths)->Apply(ms);
BENCHMARK(BM_StrToUtf8_Text16MiB)->Apply(ms);
BENCHMARK(BM_StrToFileName_Text16MiB)->Apply(ms);
BENCHMARK(BM_StrToUtf8_Text16MiB_Narrow)->Apply(ms);
BENCHMARK(BM_StrToFileName_Text16MiB_Narrow)->Apply(ms);
BENCHMARK(BM_Reference_IcuToUtf8_Text16MiB)->Apply(ms);
BENCHMARK(BM_StrFromUtf8_Text16MiB)->Apply(ms);
BENCHMARK(BM_Reference_IcuFromUtf8_Text16MiB)->Apply(ms);

}  // namespace

BENCH_MAIN_INTERLEAVED()
