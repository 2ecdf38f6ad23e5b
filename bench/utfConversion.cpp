// UTF-16 to UTF-8 (strToUtf8) and back (strFromUtf8) over one million paths
// and over one text of 16 MiB, beside ICU's u_strToUTF8 and u_strFromUTF8
// into a buffer of the bounded size, allocated and freed as ours are.
#include <unicode/ustring.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/stringEngine.h"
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
    out.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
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
    while (s.size() < (size_t{8} << 20)) {
      s += words[g() % std::size(words)];
      s += g() % 12 ? u' ' : u'\n';
    }
    return s;
  }();
  return t;
}

void BM_StrToUtf8_Paths(benchmark::State& st) {
  uint64_t bytes = 0;
  for (auto _ : st) {
    bytes = 0;
    for (const strBlock& s : pathBlocks()) {
      DA d = strToUtf8(s);
      bytes += d.count;
      memFreeDA(&d);
    }
    benchmark::DoNotOptimize(bytes);
  }
  st.SetItemsProcessed(st.iterations() * 1000000);
}

void BM_Reference_IcuToUtf8_Paths(benchmark::State& st) {
  uint64_t bytes = 0;
  for (auto _ : st) {
    bytes = 0;
    for (const strBlock& b : pathBlocks()) {  // the same texts as ours read
      const std::u16string_view s = strView(b);
      const int32_t cap = static_cast<int32_t>(3 * s.size() + 1);
      auto* out = static_cast<char*>(std::malloc(cap));
      UErrorCode e = U_ZERO_ERROR;
      int32_t n = 0;
      u_strToUTF8(out, cap, &n, s.data(), static_cast<int32_t>(s.size()), &e);
      bytes += n;
      std::free(out);
    }
    benchmark::DoNotOptimize(bytes);
  }
  st.SetItemsProcessed(st.iterations() * 1000000);
}

void BM_StrFromUtf8_Paths(benchmark::State& st) {
  uint64_t units = 0;
  for (auto _ : st) {
    units = 0;
    for (const std::string& b : pathBytes()) {
      strBlock s = strFromUtf8(b.data(), b.size());
      units += s.count;
      memFreeDA(&s);
    }
    benchmark::DoNotOptimize(units);
  }
  st.SetItemsProcessed(st.iterations() * 1000000);
}

void BM_Reference_IcuFromUtf8_Paths(benchmark::State& st) {
  uint64_t units = 0;
  for (auto _ : st) {
    units = 0;
    for (const std::string& b : pathBytes()) {
      const int32_t cap = static_cast<int32_t>(b.size() + 1);
      auto* out = static_cast<UChar*>(std::malloc(2 * size_t(cap)));
      UErrorCode e = U_ZERO_ERROR;
      int32_t n = 0;
      u_strFromUTF8(out, cap, &n, b.data(), static_cast<int32_t>(b.size()), &e);
      units += n;
      std::free(out);
    }
    benchmark::DoNotOptimize(units);
  }
  st.SetItemsProcessed(st.iterations() * 1000000);
}

void BM_StrToUtf8_Text16MiB(benchmark::State& st) {
  strBlock s = strFromView(longText());
  for (auto _ : st) {
    DA d = strToUtf8(s);
    uint8_t* p = d.data;
    benchmark::DoNotOptimize(p);
    memFreeDA(&d);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(s.count));
  memFreeDA(&s);
}

void BM_Reference_IcuToUtf8_Text16MiB(benchmark::State& st) {
  const std::u16string& t = longText();
  for (auto _ : st) {
    const int32_t cap = static_cast<int32_t>(3 * t.size() + 1);
    auto* out = static_cast<char*>(std::malloc(cap));
    UErrorCode e = U_ZERO_ERROR;
    int32_t n = 0;
    u_strToUTF8(out, cap, &n, t.data(), static_cast<int32_t>(t.size()), &e);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(2 * t.size()));
}

void BM_StrFromUtf8_Text16MiB(benchmark::State& st) {
  const std::string b = strViewToUtf8(longText());
  for (auto _ : st) {
    strBlock s = strFromUtf8(b.data(), b.size());
    uint8_t* p = s.data;
    benchmark::DoNotOptimize(p);
    memFreeDA(&s);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(2 * longText().size()));
}

void BM_Reference_IcuFromUtf8_Text16MiB(benchmark::State& st) {
  const std::string b = strViewToUtf8(longText());
  for (auto _ : st) {
    const int32_t cap = static_cast<int32_t>(b.size() + 1);
    auto* out = static_cast<UChar*>(std::malloc(2 * size_t(cap)));
    UErrorCode e = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(out, cap, &n, b.data(), static_cast<int32_t>(b.size()), &e);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(2 * longText().size()));
}

void ms(benchmark::internal::Benchmark* b) { bench::rounds(b->Unit(benchmark::kMillisecond)); }
BENCHMARK(BM_StrToUtf8_Paths)->Apply(ms);
BENCHMARK(BM_Reference_IcuToUtf8_Paths)->Apply(ms);
BENCHMARK(BM_StrFromUtf8_Paths)->Apply(ms);
BENCHMARK(BM_Reference_IcuFromUtf8_Paths)->Apply(ms);
BENCHMARK(BM_StrToUtf8_Text16MiB)->Apply(ms);
BENCHMARK(BM_Reference_IcuToUtf8_Text16MiB)->Apply(ms);
BENCHMARK(BM_StrFromUtf8_Text16MiB)->Apply(ms);
BENCHMARK(BM_Reference_IcuFromUtf8_Text16MiB)->Apply(ms);

}  // namespace

BENCH_MAIN_INTERLEAVED()
