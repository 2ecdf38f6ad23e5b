// The fit of a new preview into a stored slot: a 1,600-pixel JPEG (made
// once here from a gradient with noise, quality 92) shrunk until it fits
// 30 KB and 10 KB slots, as rotation, pasting and updating store previews.
// - Fit/<slot>: amFitPreview, the search of side and quality;
// - OneResize/<slot>: the reference, a single scale and encode straight to
//   the side and quality the search ends at (found once in the set-up): the
//   least any fit must spend.
// The ratio Fit / OneResize is the cost of the search.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "benchFolder.h"
#include "core/memoryEngine.h"
#include "generatorlink/writeback/writeBack.h"
#include "imaging/graphicsEngine.h"
#include "imaging/picture.h"
#include "rounds.h"

namespace {

// The source's side: 1,600 pixels; 800 in a smoke run.
const int kSide = benchSize(1600, 800);

const DA& source() {
  static DA bytes = [] {
    gdiStart();
    QImage image(kSide, kSide * 3 / 4, QImage::Format_RGB888);
    uint32_t seed = 46;
    for (int y = 0; y < image.height(); ++y) {
      uint8_t* row = image.scanLine(y);
      for (int x = 0; x < image.width(); ++x) {
        seed = seed * 1664525u + 1013904223u;
        row[3 * x] = uint8_t(x * 255 / image.width());
        row[3 * x + 1] = uint8_t(y * 255 / image.height());
        row[3 * x + 2] = uint8_t(96 + (seed >> 26));
      }
    }
    gdiPicture* picture = gdiPicture::fromImage(image);
    uint8_t* jpeg = nullptr;
    uint64_t length = 0;
    DA d{};
    if (picture && gdiEncodeToMemory(picture, &jpeg, &length, picJpeg, 92) == stOk)
      memInitDAWith(&d, 1, length, jpeg, length);
    std::free(jpeg);
    delete picture;
    return d;
  }();
  return bytes;
}

DA copyOf(const DA& d) {
  DA c{};
  memInitDAWith(&c, 1, d.count, d.data, d.count);
  return c;
}

// The side and quality the search ends at for the slot (side of the result).
struct answer {
  int16_t side;
  uint32_t quality;
};
answer answerFor(uint64_t slot) {
  DA image = copyOf(source());
  answer a{0, 18};
  if (amFitPreview(&image, slot, kSide)) {
    gdiRect r{};
    gdiImageSizeFromBytes(&r, image.data, image.count);
    a.side = int16_t(r.width > r.height ? r.width : r.height);
  }
  memFreeDA(&image);
  // The quality at that point: 45 lowered by 8/9 once per pass that missed,
  // never below 18; the last pass's is at most this one's.
  for (uint32_t q = 45; q >= 18; q = q * 8 / 9) {
    imgBlob in{}, out{};
    static_cast<DA&>(in) = source();
    gdiResizeBlob(&out, &in, a.side, q);
    const bool fits = out.count && out.count <= slot;
    memFreeDA(&out);
    if (fits) {
      a.quality = q;
      break;
    }
    if (q == 18) break;
  }
  return a;
}

void Fit(benchmark::State& state) {
  const uint64_t slot = uint64_t(state.range(0));
  if (!source().count || source().count <= slot) {
    state.SkipWithError("no source JPEG larger than the slot");
    return;
  }
  for (auto _ : state) {
    DA image = copyOf(source());
    if (!amFitPreview(&image, slot, kSide) || image.count > slot) {
      state.SkipWithError("the fit did not fit");
      memFreeDA(&image);
      return;
    }
    uint8_t* fitted = image.data;
    benchmark::DoNotOptimize(fitted);
    memFreeDA(&image);
  }
}

void OneResize(benchmark::State& state) {
  const uint64_t slot = uint64_t(state.range(0));
  static answer a30 = answerFor(30000), a10 = answerFor(10000);
  const answer& a = slot == 30000 ? a30 : a10;
  if (a.side < 2) {
    state.SkipWithError("the search found no side");
    return;
  }
  for (auto _ : state) {
    imgBlob in{}, out{};
    static_cast<DA&>(in) = source();
    gdiResizeBlob(&out, &in, a.side, a.quality);
    if (!out.count || out.count > slot) {
      state.SkipWithError("the reference did not fit");
      memFreeDA(&out);
      return;
    }
    memFreeDA(&out);
  }
  state.counters["side"] = a.side;
  state.counters["quality"] = a.quality;
}

}  // namespace

BENCHMARK(Fit)->Arg(30000)->Arg(10000)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(OneResize)->Arg(30000)->Arg(10000)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});

BENCH_MAIN_INTERLEAVED()
