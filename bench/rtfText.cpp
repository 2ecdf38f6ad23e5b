// RTF to plain text over large documents, also hostile ones: one pass over the
// text whatever it holds.
#include <benchmark/benchmark.h>

#include <string>

#include "core/stringMarkup.h"

namespace {

void convert(benchmark::State& st, const std::u16string& doc) {
  strBlock rtf = strFromView(doc);
  for (auto _ : st) {
    strBlock text = strRtfToText(rtf, 0xFFFFFFFFu);
    uint64_t n = text.count;
    benchmark::DoNotOptimize(n);
    memFreeDA(&text);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(doc.size() * 2));
  memFreeDA(&rtf);
}

// A document of 100,000 paragraphs of plain text.
void BM_RtfOf100000Paragraphs(benchmark::State& st) {
  std::u16string doc = u"{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\pard ";
  for (int i = 0; i < 100000; ++i) doc += u"Some text, {\\b bold} and caf\\'e9.\\par ";
  convert(st, doc + u"}");
}
BENCHMARK(BM_RtfOf100000Paragraphs)->Unit(benchmark::kMillisecond);

// 100,000 field words without the quote of a hyperlink.
void BM_RtfOf100000HyperlinkWords(benchmark::State& st) {
  std::u16string doc = u"{\\rtf1\\ansi \\pard ";
  for (int i = 0; i < 100000; ++i) doc += u"HYPERLINK ";
  convert(st, doc + u"}");
}
BENCHMARK(BM_RtfOf100000HyperlinkWords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
