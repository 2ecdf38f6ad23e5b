// Searching a word in one million names of 30 characters ignoring case:
// strFind, once per name as most callers do and with the pattern prepared
// once (strSearchPattern), beside the references: an ASCII fold and find for
// ASCII names, ICU's case folding and find for names full of accented
// letters, and grep -ci over the same names as lines of a file. Also the
// search with case beside a plain find of the units, the collator tried at
// every position, and splitting one long text, where every search starts
// behind the last match. Every search must find exactly the names given the
// word; the smoke run (BENCH_SMOKE) takes 2,000 names.
#include <unicode/stringoptions.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "core/stringList.h"
#include "core/stringSearch.h"
#include "platform/collate.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/tempFolder.h"
#include "benchFolder.h"
#include "rounds.h"

namespace {

const size_t nameCount = benchSize<size_t>(1000000, 2000);
constexpr size_t nameLength = 30;

struct nameSet {
  std::vector<strBlock> blocks;
  size_t planted = 0, plantedMixed = 0;  // names given the word, and given it as "Holiday"
  std::string file;  // the names as UTF-8 lines, for grep
};

// One million names of the alphabet's units; about one in a hundred holds
// the word somewhere, in some letter case.
nameSet makeNames(std::u16string_view alphabet, uint32_t seed, const char* fileName) {
  nameSet s;
  std::mt19937 g(seed);
  std::string lines;
  s.blocks.reserve(nameCount);
  for (size_t i = 0; i < nameCount; ++i) {
    std::u16string n(nameLength, u' ');
    for (auto& c : n) c = alphabet[g() % alphabet.size()];
    if (g() % 100 == 0) {
      const bool mixed = g() % 2;
      n.replace(g() % (nameLength - 7), 7, mixed ? u"Holiday" : u"HOLIDAY");
      ++s.planted;
      s.plantedMixed += mixed;
    }
    s.blocks.push_back(strFromView(n));
    lines += strViewToUtf8(n);
    lines += '\n';
  }
  s.file = pf::privateTempFolder() + "/" + fileName;
  pf::replaceFileContents(s.file.c_str(), lines.data(), lines.size(), 0600);
  return s;
}

const nameSet& asciiNames() {
  static nameSet s = makeNames(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-.", 42, "ascii.txt");
  return s;
}

// Names of accented letters, a sharp s among them, and blanks.
const nameSet& accentedNames() {
  static nameSet s = makeNames(u"abcdefghijklmnopqrstuvwxyz\u00E9\u00E8\u00E4\u00F6\u00FC\u00C9\u00DF\u00E5\u00E7 ", 7,
                               "accented.txt");
  return s;
}

// The names found must be the names given the word.
void countHits(benchmark::State& st, size_t hits, size_t want) {
  if (hits != want) st.SkipWithError("the names found are not the names holding the word");
  st.counters["hits"] = static_cast<double>(hits);
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(nameCount));
}

// A pattern as the searches get it: a block's text, its length known only
// when the program runs.
std::u16string_view runTimeWord(const strBlock& w) {
  std::u16string_view v = strView(w);
  benchmark::DoNotOptimize(v);
  return v;
}

void findEach(benchmark::State& st, const nameSet& names, const char16_t* word, uint8_t caseFlag) {
  strBlock w = strFromView(word);
  size_t hits = 0;
  for (auto _ : st) {
    hits = 0;
    for (const strBlock& n : names.blocks) hits += strFind(n, w, 0, caseFlag) >= 0;
    benchmark::DoNotOptimize(hits);
  }
  countHits(st, hits, caseFlag == 1 ? names.plantedMixed : names.planted);
  memFreeDA(&w);
}

void findPrepared(benchmark::State& st, const nameSet& names, const char16_t* word) {
  strSearchPattern p(word, true);
  size_t hits = 0;
  for (auto _ : st) {
    hits = 0;
    for (const strBlock& n : names.blocks) hits += p.find(strView(n)) >= 0;
    benchmark::DoNotOptimize(hits);
  }
  countHits(st, hits, names.planted);
}

// ASCII letters folded to lower case into a buffer, then found.
void BM_Reference_AsciiFoldFind(benchmark::State& st) {
  strBlock w = strFromView(u"holiday");
  const std::u16string_view word = runTimeWord(w);
  size_t hits = 0;
  for (auto _ : st) {
    hits = 0;
    char16_t buf[nameLength];
    for (const strBlock& n : asciiNames().blocks) {
      std::u16string_view t = strView(n);
      for (size_t i = 0; i < t.size(); ++i) buf[i] = t[i] >= u'A' && t[i] <= u'Z' ? char16_t(t[i] + 32) : t[i];
      hits += std::u16string_view(buf, t.size()).find(word) != std::u16string_view::npos;
    }
    benchmark::DoNotOptimize(hits);
  }
  countHits(st, hits, asciiNames().planted);
  memFreeDA(&w);
}

// ICU's full case folding of each name, then a plain find.
void BM_Reference_IcuFoldFind(benchmark::State& st) {
  char16_t word[16];
  UErrorCode e = U_ZERO_ERROR;
  int32_t wn = u_strFoldCase(word, 16, u"holiday", 7, U_FOLD_CASE_DEFAULT, &e);
  const std::u16string_view w(word, wn);
  size_t hits = 0;
  for (auto _ : st) {
    hits = 0;
    char16_t buf[3 * nameLength];
    for (const strBlock& n : accentedNames().blocks) {
      std::u16string_view t = strView(n);
      e = U_ZERO_ERROR;
      int32_t len = u_strFoldCase(buf, 3 * nameLength, t.data(), static_cast<int32_t>(t.size()), U_FOLD_CASE_DEFAULT, &e);
      hits += std::u16string_view(buf, len).find(w) != std::u16string_view::npos;
    }
    benchmark::DoNotOptimize(hits);
  }
  countHits(st, hits, accentedNames().planted);
}

// grep -c -i over the names as lines, timed from its start to its end.
void grepCount(benchmark::State& st, const nameSet& names) {
  static const std::string grep = pf::findProgram("grep");
  if (grep.empty()) {
    st.SkipWithError("grep is not installed");
    return;
  }
  double hits = 0;
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    pf::runResult r = pf::run({.program = grep, .args = {"-c", "-i", "holiday", names.file}, .timeoutMs = 60000});
    auto t1 = std::chrono::steady_clock::now();
    st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    hits = std::atof(r.out.c_str());
  }
  if (hits != static_cast<double>(names.planted)) st.SkipWithError("grep counted other lines");
  st.counters["hits"] = hits;
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(nameCount));
}

void BM_FindIgnoringCase_Ascii(benchmark::State& st) { findEach(st, asciiNames(), u"holiday", 0); }
void BM_FindPrepared_Ascii(benchmark::State& st) { findPrepared(st, asciiNames(), u"holiday"); }
void BM_Reference_GrepCI_Ascii(benchmark::State& st) { grepCount(st, asciiNames()); }
void BM_FindIgnoringCase_Accented(benchmark::State& st) { findEach(st, accentedNames(), u"holiday", 0); }
void BM_FindPrepared_Accented(benchmark::State& st) { findPrepared(st, accentedNames(), u"holiday"); }
void BM_Reference_GrepCI_Accented(benchmark::State& st) { grepCount(st, accentedNames()); }
void BM_FindWithCase_Ascii(benchmark::State& st) { findEach(st, asciiNames(), u"Holiday", 1); }
void BM_FindWithCase_Accented(benchmark::State& st) { findEach(st, accentedNames(), u"Holiday", 1); }

// The search with case beside a plain find of the units.
void viewFind(benchmark::State& st, const nameSet& names) {
  strBlock w = strFromView(u"Holiday");
  const std::u16string_view word = runTimeWord(w);
  size_t hits = 0;
  for (auto _ : st) {
    hits = 0;
    for (const strBlock& n : names.blocks) hits += strView(n).find(word) != std::u16string_view::npos;
    benchmark::DoNotOptimize(hits);
  }
  countHits(st, hits, names.plantedMixed);
  memFreeDA(&w);
}
void BM_Reference_ViewFind_Ascii(benchmark::State& st) { viewFind(st, asciiNames()); }
void BM_Reference_ViewFind_Accented(benchmark::State& st) { viewFind(st, accentedNames()); }

void ms(benchmark::internal::Benchmark* b) { bench::rounds(b->Unit(benchmark::kMillisecond)); }
BENCHMARK(BM_FindIgnoringCase_Ascii)->Apply(ms);
BENCHMARK(BM_FindPrepared_Ascii)->Apply(ms);
BENCHMARK(BM_Reference_AsciiFoldFind)->Apply(ms);
BENCHMARK(BM_Reference_GrepCI_Ascii)->Apply(ms)->UseManualTime();
BENCHMARK(BM_FindIgnoringCase_Accented)->Apply(ms);
BENCHMARK(BM_FindPrepared_Accented)->Apply(ms);
BENCHMARK(BM_Reference_IcuFoldFind)->Apply(ms);
BENCHMARK(BM_Reference_GrepCI_Accented)->Apply(ms)->UseManualTime();
BENCHMARK(BM_FindWithCase_Ascii)->Apply(ms);
BENCHMARK(BM_Reference_ViewFind_Ascii)->Apply(ms);
BENCHMARK(BM_FindWithCase_Accented)->Apply(ms);
BENCHMARK(BM_Reference_ViewFind_Accented)->Apply(ms);

// The locale comparison at every position, over the first 20,000 names (per
// name it costs the same; multiply by 50 for the million).
void BM_CollatorAtEveryPosition20000Names(benchmark::State& st) {
  const auto& v = asciiNames().blocks;
  std::u16string_view word = u"holiday";
  const size_t names = std::min<size_t>(20000, v.size());
  for (auto _ : st) {
    size_t hits = 0;
    for (size_t i = 0; i < names; ++i) {
      std::u16string_view t = strView(v[i]);
      for (size_t pos = 0; pos + word.size() <= t.size(); ++pos)
        if (pf::collateCompare(t.substr(pos, word.size()), word, true) == 0) {
          ++hits;
          break;
        }
    }
    benchmark::DoNotOptimize(hits);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(names));
}
BENCHMARK(BM_CollatorAtEveryPosition20000Names)->Unit(benchmark::kMillisecond);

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

BENCH_MAIN_INTERLEAVED()
