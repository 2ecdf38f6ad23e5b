// RTF to plain text over large documents, also hostile ones: one pass over the
// text whatever it holds.
#include <benchmark/benchmark.h>

#include <string>

#include "benchFolder.h"
#include "core/stringMarkup.h"

namespace {

// 100,000 paragraphs or words; 500 in a smoke run.
const int kParts = benchSize(100000, 500);

// Converts the document again and again; the text must keep at least
// perPart characters of each paragraph or word.
void convert(benchmark::State& st, const std::u16string& doc, size_t perPart) {
  strBlock rtf = strFromView(doc);
  for (auto _ : st) {
    strBlock text = strRtfToText(rtf, 0xFFFFFFFFu);
    const bool found = strLength(text) >= perPart * size_t(kParts);
    memFreeDA(&text);
    if (!found) {
      st.SkipWithError("the text lost its words");
      break;
    }
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(doc.size() * 2));
  memFreeDA(&rtf);
}

// A document of 100,000 paragraphs of plain text.
void BM_RtfOf100000Paragraphs(benchmark::State& st) {
  std::u16string doc = u"{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\pard ";
  for (int i = 0; i < kParts; ++i) doc += u"Some text, {\\b bold} and caf\\'e9.\\par ";
  convert(st, doc + u"}", 20);  // each paragraph's words and its line break
}
BENCHMARK(BM_RtfOf100000Paragraphs)->Unit(benchmark::kMillisecond);

// 100,000 field words without the quote of a hyperlink.
void BM_RtfOf100000HyperlinkWords(benchmark::State& st) {
  std::u16string doc = u"{\\rtf1\\ansi \\pard ";
  for (int i = 0; i < kParts; ++i) doc += u"HYPERLINK ";
  convert(st, doc + u"}", 9);  // each word but its first letter, and the blank
}
BENCHMARK(BM_RtfOf100000HyperlinkWords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
