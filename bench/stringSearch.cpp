// Searching a word in one million names of 30 characters: strFind with and
// without case, against the locale comparison tried at every position; and
// splitting one long text, where every search starts behind the last match.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/stringList.h"
#include "core/stringSearch.h"
#include "platform/collate.h"

namespace {

constexpr size_t nameCount = 1000000;
constexpr size_t nameLength = 30;

// Names of letters, digits, blanks and punctuation; about one in a hundred
// holds the word somewhere, in some letter case.
const std::vector<strBlock>& names() {
  static std::vector<strBlock> v = [] {
    static const char16_t chars[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-.";
    std::mt19937 g(42);
    std::vector<strBlock> out;
    out.reserve(nameCount);
    for (size_t i = 0; i < nameCount; ++i) {
      std::u16string n(nameLength, u' ');
      for (auto& c : n) c = chars[g() % (sizeof chars / 2 - 1)];
      if (g() % 100 == 0) n.replace(g() % (nameLength - 7), 7, g() % 2 ? u"Holiday" : u"HOLIDAY");
      out.push_back(strFromView(n));
    }
    return out;
  }();
  return v;
}

void searchAll(benchmark::State& st, const char16_t* text, uint8_t caseFlag) {
  const auto& v = names();
  strBlock word = strFromView(text);
  for (auto _ : st) {
    size_t hits = 0;
    for (const strBlock& n : v) hits += strFind(n, word, 0, caseFlag) >= 0;
    benchmark::DoNotOptimize(hits);
    st.counters["hits"] = static_cast<double>(hits);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(v.size()));
  memFreeDA(&word);
}

void BM_FindWordInMillionNamesIgnoringCase(benchmark::State& st) { searchAll(st, u"holiday", 0); }
BENCHMARK(BM_FindWordInMillionNamesIgnoringCase)->Unit(benchmark::kMillisecond);

void BM_FindWordInMillionNamesWithCase(benchmark::State& st) { searchAll(st, u"Holiday", 1); }
BENCHMARK(BM_FindWordInMillionNamesWithCase)->Unit(benchmark::kMillisecond);

// The locale comparison at every position, over the first 20,000 names (per
// name it costs the same; multiply by 50 for the million).
void BM_CollatorAtEveryPosition20000Names(benchmark::State& st) {
  const auto& v = names();
  std::u16string_view word = u"holiday";
  for (auto _ : st) {
    size_t hits = 0;
    for (size_t i = 0; i < 20000; ++i) {
      std::u16string_view t = strView(v[i]);
      for (size_t pos = 0; pos + word.size() <= t.size(); ++pos)
        if (pf::collateCompare(t.substr(pos, word.size()), word, true) == 0) {
          ++hits;
          break;
        }
    }
    benchmark::DoNotOptimize(hits);
  }
  st.SetItemsProcessed(st.iterations() * 20000);
}
BENCHMARK(BM_CollatorAtEveryPosition20000Names)->Unit(benchmark::kMillisecond);

// Names with accented letters, which the plain comparison leaves to the
// collator at the positions they touch.
void BM_FindWordInAccentedNames100000(benchmark::State& st) {
  std::mt19937 g(7);
  static const char16_t chars[] = u"abcdefghijklmnopqrstuvwxyz\u00E9\u00E8\u00E4\u00F6\u00FC\u00DF ";
  std::vector<strBlock> v;
  for (size_t i = 0; i < 100000; ++i) {
    std::u16string n(nameLength, u' ');
    for (auto& c : n) c = chars[g() % (sizeof chars / 2 - 1)];
    v.push_back(strFromView(n));
  }
  strBlock word = strFromView(u"holiday");
  for (auto _ : st) {
    size_t hits = 0;
    for (const strBlock& n : v) hits += strFind(n, word, 0, 0) >= 0;
    benchmark::DoNotOptimize(hits);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(v.size()));
  for (auto& n : v) memFreeDA(&n);
  memFreeDA(&word);
}
BENCHMARK(BM_FindWordInAccentedNames100000)->Unit(benchmark::kMillisecond);

// One long text split into 100,000 parts: every search starts behind the last
// separator, so the whole split should cost about one pass over the text.
void BM_SplitTextOf100000Parts(benchmark::State& st) {
  std::u16string t;
  for (int i = 0; i < 100000; ++i) t += u"part " + std::u16string(1, char16_t(u'a' + i % 26)) + u", ";
  strBlock text = strFromView(t);
  for (auto _ : st) {
    strList parts = strSplit(text, strFromView(u", ", true));
    uint64_t n = parts.count;
    benchmark::DoNotOptimize(n);
    strListFree(&parts);
  }
  st.SetItemsProcessed(st.iterations() * 100000);
  memFreeDA(&text);
}
BENCHMARK(BM_SplitTextOf100000Parts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
