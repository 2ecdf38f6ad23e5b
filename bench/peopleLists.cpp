// The people list: loading 100,000 names from each list file and writing
// both, beside `xmllint --noout` of the same XML list (rooted) and a plain
// read of the text list that only splits it at its CRs; and a batch add of
// 100,000 names into a list of 50,000 (half of them known, in another case).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "benchFolder.h"
#include "platform/process.h"
#include "rounds.h"
#include "xmllintReference.h"
#include "vocabularies/people.h"

namespace {

// 100,000 names; 2,000 in a smoke run.
const uint32_t kNames = benchSize(100000u, 2000u);

std::string nameOf(uint32_t i) { return "Person " + std::to_string(i) + (i % 10 ? "" : " & Co <b>"); }

const std::string& textList() {
  static const std::string t = [] {
    std::string s;
    for (uint32_t i = 0; i < kNames; ++i) s += (i ? "\r" : "") + nameOf(i);
    return s;
  }();
  return t;
}

void loadStore(const std::string& bytes, bool xml) {
  pplSave(false);
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  if (xml) pplReadXMLBytes(b, bytes.size());
  else pplReadTextBytes(b, bytes.size());
  peopleStore().people = pplBuildStore(&pplEntryList(), false);
  pplFreeNames(&pplEntryList());
}

const std::string& xmlList() {
  static const std::string x = [] {
    loadStore(textList(), false);
    DA names = pplCollectNames(false);
    std::string s = pplXmlBytes(&names, 1);
    pplFreeNames(&names);
    return s;
  }();
  return x;
}

void checkCount(benchmark::State& state, uint32_t n) {
  if (pplCount() != n) state.SkipWithError("names lost");
}

void BM_LoadText(benchmark::State& state) {
  for (auto _ : state) loadStore(textList(), false);
  checkCount(state, kNames);
}

void BM_PlainTextReference(benchmark::State& state) {
  const std::string& t = textList();
  for (auto _ : state) {
    uint64_t names = 0;
    for (size_t p = 0; p <= t.size();) {
      size_t e = t.find('\r', p);
      if (e == std::string::npos) e = t.size();
      ++names;
      p = e + 1;
    }
    if (names != kNames) state.SkipWithError("names lost");
  }
}

void BM_LoadXml(benchmark::State& state) {
  const std::string& x = xmlList();
  for (auto _ : state) loadStore(x, true);
  checkCount(state, kNames);
  state.counters["MB"] = double(x.size()) / 1e6;
}

void BM_XmllintReference(benchmark::State& state) { bench::xmllintRooted(state, xmlList(), "orv-bench-people-"); }

void BM_WriteXml(benchmark::State& state) {
  loadStore(textList(), false);
  for (auto _ : state) {
    DA names = pplCollectNames(false);
    benchmark::DoNotOptimize(pplXmlBytes(&names, 1).size());
    pplFreeNames(&names);
  }
}

void BM_WriteText(benchmark::State& state) {
  loadStore(textList(), false);
  for (auto _ : state) {
    DA names = pplCollectNames(false);
    if (pplTextBytes(&names).size() != textList().size()) state.SkipWithError("text list differs");
    pplFreeNames(&names);
  }
}

// 100,000 lines into a list of 50,000: half of them known (in capitals), half new.
void BM_AddBatch(benchmark::State& state) {
  std::string list;
  for (uint32_t i = 0; i < kNames / 2; ++i) list += (i ? "\r" : "") + std::string("name ") + std::to_string(i);
  std::u16string lines;
  for (uint32_t i = kNames / 4; i < kNames / 4 + kNames; ++i) {
    const std::string l = (i % 2 ? "NAME " : "name ") + std::to_string(i) + "\n";
    lines.append(l.begin(), l.end());
  }
  strBlock text = strFromView(lines);
  for (auto _ : state) {
    state.PauseTiming();
    loadStore(list, false);
    state.ResumeTiming();
    pplAdd(text);
  }
  memFreeDA(&text);
  checkCount(state, kNames / 4 + kNames);
}

}  // namespace

void ms(benchmark::internal::Benchmark* b) { bench::rounds(b->Unit(benchmark::kMillisecond), 5); }
BENCHMARK(BM_LoadText)->Apply(ms);
BENCHMARK(BM_PlainTextReference)->Apply(ms);
BENCHMARK(BM_LoadXml)->Apply(ms);
BENCHMARK(BM_XmllintReference)->Apply(ms);
BENCHMARK(BM_WriteXml)->Apply(ms);
BENCHMARK(BM_WriteText)->Apply(ms);
BENCHMARK(BM_AddBatch)->Apply(ms);

BENCH_MAIN_INTERLEAVED()
