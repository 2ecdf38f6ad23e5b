// The keyword list of 50,000 keywords: loading and rebuilding it from each
// list file, a filtered listing and both writers, beside a reference in the
// same run: `xmllint --noout` of the XML list (rooted, as it takes only one
// root element) and a plain read of the text list that only splits its lines.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "benchFolder.h"
#include "platform/process.h"
#include "rounds.h"
#include "vocabularies/keywords.h"

namespace {

// 50,000 keywords; 1,000 in a smoke run.
const uint32_t kKeywords = benchSize(50000u, 1000u);

// 500 groups (10 in a smoke run) of 99 keywords each, some with the characters XML escapes.
const std::string& textList() {
  static const std::string list = [] {
    std::string t;
    for (uint32_t g = 0; g < kKeywords / 100; ++g) {
      t += "Group " + std::to_string(g) + "\r\n";
      for (uint32_t k = 1; k < 100; ++k)
        t += "\tKeyword " + std::to_string(g * 100 + k) + (k % 10 ? "" : " <Tom & Jerry>") + "\r\n";
    }
    return t;
  }();
  return list;
}

void loadStore(const std::string& bytes, bool xml) {
  kwSave(false);
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  if (xml) kwReadXmlBytes(b, bytes.size(), nullptr);
  else kwReadTextBytes(b, bytes.size(), nullptr);
  kwRebuild(keywordStore());
}

const std::string& xmlList() {
  static const std::string list = [] {
    loadStore(textList(), false);
    return kwXmlBytes(keywordStore(), 1);
  }();
  return list;
}

void checkCount(benchmark::State& state) {
  if (kwCount() != kKeywords) state.SkipWithError("keywords lost");
}

void BM_LoadText(benchmark::State& state) {
  for (auto _ : state) loadStore(textList(), false);
  checkCount(state);
}

void BM_LoadXml(benchmark::State& state) {
  const std::string& xml = xmlList();
  for (auto _ : state) loadStore(xml, true);
  checkCount(state);
  state.counters["MB"] = double(xml.size()) / 1e6;
}

// The reference of the XML load: xmllint parses the same list with a root.
void BM_XmllintReference(benchmark::State& state) {
  const std::string program = pf::findProgram("xmllint");
  if (program.empty()) return bench::skipQuietly(state, "no xmllint");
  const std::string dir = benchTempFolder("orv-bench-keywords-");
  if (dir.empty()) return state.SkipWithError("no temp folder");
  const std::string path = dir + "/keywords.xml";
  std::string rooted = xmlList();
  rooted.insert(rooted.find('\n') + 1, "<root>");
  rooted += "</root>\n";
  std::ofstream out(path, std::ios::binary);
  out << rooted;
  out.close();
  if (!out) return state.SkipWithError("the list was not written");
  for (auto _ : state) {
    const pf::runResult r = pf::run({.program = program, .args = {"--noout", path}, .timeoutMs = 600000});
    if (r.status != pf::runStatus::exited || r.exitCode != 0) state.SkipWithError("xmllint failed");
  }
  std::remove(path.c_str());
}

// The reference of the text load: the lines split and their tabs counted.
void BM_PlainTextReference(benchmark::State& state) {
  const std::string& t = textList();
  for (auto _ : state) {
    uint64_t lines = 0, tabs = 0;
    for (size_t p = 0; p < t.size();) {
      size_t e = t.find("\r\n", p);
      if (e == std::string::npos) e = t.size();
      while (p < e && t[p] == '\t') ++tabs, ++p;
      ++lines;
      p = e + 2;
    }
    benchmark::DoNotOptimize(lines + tabs);
    if (lines != kKeywords) state.SkipWithError("lines lost");
  }
}

void BM_Rebuild(benchmark::State& state) {
  loadStore(textList(), false);
  for (auto _ : state) kwRebuild(keywordStore());
  checkCount(state);
}

void BM_FilteredListing(benchmark::State& state) {
  loadStore(textList(), false);
  strBlock filter = strFromView(u"jerry");
  for (auto _ : state) {
    DA found = kwListEntries(keywordStore(), kwAllEntries, &filter, -1);
    if (memCountDA(&found) != kKeywords / 100 * 9) state.SkipWithError("wrong matches");
    memFreeDA(&found);
  }
  memFreeDA(&filter);
}

void BM_WriteXml(benchmark::State& state) {
  loadStore(textList(), false);
  for (auto _ : state) benchmark::DoNotOptimize(kwXmlBytes(keywordStore(), 1).size());
}

void BM_WriteText(benchmark::State& state) {
  loadStore(textList(), false);
  for (auto _ : state) {
    const std::string t = kwTextBytes(keywordStore());
    if (t.size() != textList().size()) state.SkipWithError("text list differs");
  }
}

}  // namespace

void ms(benchmark::internal::Benchmark* b) { bench::rounds(b->Unit(benchmark::kMillisecond), 5); }
BENCHMARK(BM_LoadText)->Apply(ms);
BENCHMARK(BM_PlainTextReference)->Apply(ms);
BENCHMARK(BM_LoadXml)->Apply(ms);
BENCHMARK(BM_XmllintReference)->Apply(ms);
BENCHMARK(BM_Rebuild)->Apply(ms);
BENCHMARK(BM_FilteredListing)->Apply(ms);
BENCHMARK(BM_WriteXml)->Apply(ms);
BENCHMARK(BM_WriteText)->Apply(ms);

BENCH_MAIN_INTERLEAVED()
