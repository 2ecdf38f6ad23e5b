// The lookups of the EXIF record and of the embedded-preview search over the
// exiftool XML of the largest camera RAW of the corpus, beside the exiftool
// run that made the text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchFolder.h"
#include "quietLog.h"
#include "rounds.h"
#include "tools/exiftoolEngine.h"

namespace fs = std::filesystem;

namespace {

// Compares the direct entries of one folder by size and returns the path of the largest whose
// extension is in the list, or an empty string when there is none. The folder is scanned anew on
// every call, so callers keep this outside their timed loops.
std::string largestRaw() {
  const char* env = std::getenv("ORVISTO_CORPUS");
  std::string corpus = env ? env : "../shared/corpus";
  // Also reached when the environment variable names a folder that does not exist.
  if (!fs::exists(corpus)) corpus = "/work/shared/corpus";
  std::string best;
  uintmax_t size = 0;
  std::error_code ec;
  for (const char* sub : {"/exiftool-images"}) {
    if (!fs::exists(corpus + sub)) continue;
    for (const auto& e : fs::directory_iterator(corpus + sub, ec)) {
      std::string ext = e.path().extension().string();
      // Lower case first, so that ".CR2" matches ".cr2" in the list.
      for (char& c : ext) c = char(std::tolower(c));
      if (ext != ".cr2" && ext != ".cr3" && ext != ".nef" && ext != ".dng" && ext != ".raf" && ext != ".rw2" &&
          ext != ".mrw" && ext != ".x3f" && ext != ".orf" && ext != ".arw")
        continue;
      // Strictly greater from a start of 0: of two equal sizes the first one met stays, and an
      // empty file is not chosen.
      if (e.file_size(ec) > size) size = e.file_size(ec), best = e.path().string();
    }
  }
  return best;
}

// The file's XML; a read that outlived its time-out on a busy machine gives
// none and is made again (twice at most).
strBlock readXml(const strBlock& path) {
  strBlock x = xftReadXml(path, true);
  for (int again = 0; !strLength(x) && again < 2; ++again) {
    memFreeDA(&x);
    x = xftReadXml(path, true);
  }
  return x;
}

// Read on the first call and kept until the process ends, so callers must not free it. An empty
// result is kept too and not read again.
const strBlock& rawXml() {
  static strBlock xml = [] {
    quietLog();
    std::string raw = largestRaw();
    strBlock path = strFromFileName(raw);
    strBlock x = raw.empty() ? strBlock{} : readXml(path);
    memFreeDA(&path);
    return x;
  }();
  return xml;
}

void BM_ExifChainsAndPreviewTags(benchmark::State& state) {
  if (largestRaw().empty() || !xftAvailable()) return bench::skipQuietly(state, "no corpus or no exiftool");
  const strBlock& xml = rawXml();
  if (!strLength(xml)) return state.SkipWithError("exiftool gave no XML for the RAW file");
  // Each tag is searched as plain text from the start of the XML, so a tag that is absent costs a
  // scan of the whole text.
  static const char16_t* previewTags[] = {
      u"File:PreviewImage", u"QuickTime:PreviewImage", u"FLAC:Picture", u"ASF:Picture", u"IFD0:OtherImage",
      u"SubIFD2:JpgFromRaw", u"Track1:JpgFromRaw", u"IFD0:PreviewImage", u"SubIFD1:PreviewImage",
      u"Canon:ThumbnailImage", u"Nikon:PreviewImage", u"Nikon:ThumbnailImage", u"SigmaRaw:JpgFromRaw",
      u"Sigma:PreviewImage", u"IFD1:PreviewTIFF", u"IFD0:PreviewTIFF", u"IFD1:ThumbnailTIFF", u"IFD0:ThumbnailTIFF",
      u"Photoshop:PhotoshopThumbnail", u"PreviewIFD:PreviewImage", u"SubIFD:ThumbnailImage", u"Olympus:PreviewImage",
      u"Olympus:ThumbnailImage", u"IFD1:ThumbnailImage", u"RIFF:Unknown_DISP"};
  std::u16string_view text = strView(xml);
  for (auto _ : state) {
    exifInfoRecord r{};
    xftExifFromXml(xml, &r, true);
    benchmark::DoNotOptimize(r.iso);
    // The record is filled anew each round; without this, what it holds would pile up over the
    // iterations.
    exifFreeInfo(&r);
    for (const char16_t* t : previewTags) benchmark::DoNotOptimize(text.find(t));
  }
  state.counters["xml_chars"] = double(text.size());
}
BENCHMARK(BM_ExifChainsAndPreviewTags)->Unit(benchmark::kMicrosecond);

// Reference: the exiftool run that gives the text.
void BM_ReferenceExiftoolRead(benchmark::State& state) {
  std::string raw = largestRaw();
  if (raw.empty() || !xftAvailable()) return bench::skipQuietly(state, "no corpus or no exiftool");
  strBlock path = strFromFileName(raw);
  for (auto _ : state) {
    // The repeats inside readXml are timed too, so one round can hold up to three reads.
    strBlock x = readXml(path);
    const size_t n = strLength(x);
    memFreeDA(&x);
    if (!n) {
      // Leaves the loop instead of returning, so that path is still freed below.
      state.SkipWithError("exiftool gave no XML");
      break;
    }
  }
  memFreeDA(&path);
}
// Wall-clock time, because exiftool works in its own process and this one's CPU time would leave
// that out.
BENCHMARK(BM_ReferenceExiftoolRead)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(5, 1))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
