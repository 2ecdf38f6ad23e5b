// The similar-photo search and the outside viewer:
// - FindSimilarPerCandidate: what the find thread does for each candidate,
//   over 10,000 stored previews (JPEG 50, 160 x 120, made here from 100
//   distinct pictures): decode the preview (gdiMiniPreview at edge 0), make
//   its compare image and compare it with the reference at the command's
//   limit of 1222;
// - PlainDecode: the reference, QImage decoding the same previews;
// - ViewerHeic: one HEIC photo (1600 x 1200, made once by ImageMagick) through
//   the viewer road (gdiViewerThumbImage: temp file, convert, load, delete);
// - ConvertHeic: the reference, convert run directly on the same file.
// The set-up checks what it made, and each case checks its results.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "imaging/graphicsCompare.h"
#include "imaging/graphicsFiles.h"
#include "imagingBench.h"
#include "prefs/options.h"
#include "prefs/optionsHelpers.h"
#include "rounds.h"

namespace {

// 10,000 previews of 100 pictures; 100 of 10 in a smoke run.
const int kPreviews = benchSize(10000, 100);
const int kDistinct = benchSize(100, 10);

std::string jpegOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(50);
  writer.write(image);
  return std::string(bytes.constData(), size_t(bytes.size()));
}

// 100 distinct pictures (gradients of their own angle and colours with a
// band), each stored 100 times as the catalog stores previews.
const std::vector<std::string>& previews() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> distinct;
    for (int i = 0; i < kDistinct; ++i) {
      QImage image(160, 120, QImage::Format_RGB32);
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
          const int v = (x * (i % 7 + 1) + y * (i % 5 + 1) + i * 37) & 0xFF;
          const bool band = (y / 12) % 10 == i % 10;
          image.setPixel(x, y, qRgb(band ? 255 - v : v, (v * (i % 3 + 1)) & 0xFF, 255 - v));
        }
      distinct.push_back(jpegOf(image));
    }
    std::vector<std::string> v;
    v.reserve(kPreviews);
    for (int i = 0; i < kPreviews; ++i) v.push_back(distinct[size_t(i % kDistinct)]);
    return v;
  }();
  return all;
}

gdiPicture* compareOf(const std::string& jpeg) {
  gdiPicture* decoded = gdiMiniPreview(jpeg.data(), jpeg.size(), 0, false, 0, 0, false, nullptr, false, false);
  gdiPicture* out = nullptr;
  if (decoded) gdiCompareImage(decoded, &out);
  delete decoded;
  return out;
}

void FindSimilarPerCandidate(benchmark::State& state) {
  const auto& all = previews();
  gdiPicture* reference = compareOf(all[0]);
  if (!reference) {
    state.SkipWithError("no reference compare image");
    return;
  }
  int similar = 0;
  for (auto _ : state) {
    similar = 0;
    for (const std::string& p : all) {
      gdiPicture* candidate = compareOf(p);
      if (!candidate) {
        state.SkipWithError("a preview gave no compare image");
        break;
      }
      similar += gdiSimilarImages(reference, candidate, gdiSimilarPhotoLimit);
      delete candidate;
    }
  }
  delete reference;
  // The reference's own copies match; the other pictures do not all match.
  if (similar < kPreviews / kDistinct || similar == kPreviews) state.SkipWithError("unexpected matches");
  state.counters["similar"] = similar;
  state.SetItemsProcessed(int64_t(state.iterations()) * kPreviews);
}

void PlainDecode(benchmark::State& state) {
  const auto& all = previews();
  int64_t pixels = 0;
  for (auto _ : state) {
    pixels = 0;
    for (const std::string& p : all) {
      QImage image;
      image.loadFromData(reinterpret_cast<const uchar*>(p.data()), qsizetype(p.size()), "JPEG");
      pixels += int64_t(image.width()) * image.height();
    }
  }
  if (pixels != int64_t(kPreviews) * 160 * 120) state.SkipWithError("a preview did not decode");
  state.SetItemsProcessed(int64_t(state.iterations()) * kPreviews);
}

// The HEIC photo in the run's own folder; empty when it could not be made.
const std::string& heic() {
  static const std::string path = [] {
    const std::string dir = benchTempFolder("orvisto-bench-compare-");
    if (dir.empty()) return std::string();
    std::string p = dir + "/photo.heic";
    if (!benchSpawn({benchTool("convert"), "-seed", "7", "-size", "1600x1200", "plasma:fractal", p})) return std::string();
    return p;
  }();
  return path;
}

// The HEIC cases need ImageMagick; with it the photo must be made.
bool heicPresent(benchmark::State& state) {
  if (benchTool("convert").empty()) {
    bench::skipQuietly(state, "no ImageMagick");
    return false;
  }
  if (heic().empty()) {
    state.SkipWithError("ImageMagick made no HEIC photo");
    return false;
  }
  return true;
}

void ViewerHeic(benchmark::State& state) {
  if (!heicPresent(state)) return;
  optRecord()->viewersFound = 0;
  optFindViewers(optRecord());
  strBlock path = strFromFileName(heic());
  for (auto _ : state) {
    gdiPicture* picture = gdiViewerThumbImage(path, 0, 0, nullptr);
    if (!picture || picture->width() != 1600) {
      state.SkipWithError("the viewer gave no picture");
      delete picture;
      break;
    }
    delete picture;
  }
  memFreeDA(&path);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void ConvertHeic(benchmark::State& state) {
  if (!heicPresent(state)) return;
  const std::string out = heic() + ".jpg";
  for (auto _ : state) {
    if (!benchSpawn({benchTool("convert"), "heic:" + heic() + "[0]", "jpg:" + out})) {
      state.SkipWithError("convert failed");
      break;
    }
  }
  std::remove(out.c_str());
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void threeRounds(benchmark::internal::Benchmark* b) { bench::rounds(b, 3); }
void fiveRounds(benchmark::internal::Benchmark* b) { bench::rounds(b, 5); }

BENCHMARK(FindSimilarPerCandidate)->Apply(threeRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainDecode)->Apply(threeRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ViewerHeic)->Apply(fiveRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertHeic)->Apply(fiveRounds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  imagingBenchStart();
  if (!benchTool("convert").empty()) heic();  // made before the rounds start
  return bench::runInterleaved(argc, argv);
}
