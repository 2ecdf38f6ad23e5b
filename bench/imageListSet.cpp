// 10,000 thumbnails through one image-list set: the stored previews of 100
// items (640 x 480 JPEGs) decoded and scaled three ways (256, 32 and 16
// pixels) by dspAddTokenImage, the set made anew after every 600 previews as
// the list view does; beside the decoding of the same previews alone at 256
// (miPhotoPreviewBitmap) in the same run. Reported: the time a thumbnail,
// the pictures' bytes the set held at most, and the process's peak resident
// memory (VmHWM).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "catalogmedia/itemPreviews.h"
#include "database/dbHooks.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "frame/iconPictures.h"
#include "frame/imageListSet.h"
#include "imaging/graphicsEngine.h"
#include "benchFolder.h"
#include "quietLog.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miPhotoPreview.h"
#include "rounds.h"

namespace {

// 10,000 thumbnails of 100 items; 100 of 10 in a smoke run, the set made anew
// as often.
const uint32_t kItems = benchSize(100u, 10u), kThumbnails = benchSize(10000u, 100u);
const uint32_t kRebuildAfter = benchSize(600u, 30u);

// JPEG bytes by item id, filled by makeCatalog before the benchmarks run and from then on only
// looked up, by storedPreview.
std::map<uint32_t, std::string> g_stored;

// Answers the photoPreview hook from memory, so no catalog file is read for a preview. Only the
// item id selects the bytes; the catalog id is ignored. An unknown id gives stNotFound and leaves
// out untouched.
statusCode storedPreview(uint32_t, uint32_t itemId, DA* out) {
  auto it = g_stored.find(itemId);
  if (it == g_stored.end()) return stNotFound;
  memInitDAWith(out, 1, it->second.size(), it->second.data(), it->second.size());
  return stOk;
}

uint32_t g_cat = 0;

void makeCatalog() {
  dbInitCatList();
  dbInitCatFldList();
  CatHeader h = dbTestHeader();
  g_cat = dbTestAdd(h);
  std::vector<itemInfo> items;
  CatHeader* c = dbGetCatPtr(g_cat);
  memInitDA(&c->itemTable, sizeof(itemInfo), kItems, true);
  // Ids run from 1 to kItems, the same range that 1 + i % kItems yields in both benchmarks.
  for (uint32_t id = 1; id <= kItems; ++id) {
    itemInfo it{};
    it.itemId = id;
    it.flags = itemFlagPreview;
    memAppendDA(&c->itemTable, &it);
    QImage image(640, 480, QImage::Format_RGB32);
    // The hue moves 3 degrees per id, 3 to 300 for 100 items, so no two previews share a colour.
    image.fill(QColor::fromHsv(int(id * 3) % 360, 200, 220));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPG", 50);
    g_stored[id] = bytes.toStdString();
  }
  // The records went straight into itemTable, so the count is set by hand to match.
  c->itemCount = kItems;
  memInitFDA(&c->itemData, 256, false);
  dbMediaReaderHooks m{};
  m.photoPreview = storedPreview;
  dbMergeMediaReaderHooks(m);
}

// The kernel gives VmHWM in kB: stod skips the blanks after the label and stops at the unit, and
// 1024 turns it into MB. The mark never falls while the process lives, so a figure also covers
// whatever ran earlier. 0 means the line was not found.
double peakResidentMb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Counts 4 bytes a pixel over the three lists: a 256 x 256 picture adds 262,144 bytes.
// std::as_const gives the third pointer the const type of the others, as a braced list needs one
// type.
uint64_t setBytes(const dspImageListSet& set) {
  uint64_t n = 0;
  for (const std::vector<QPixmap>* list : {&set.small, &set.large, &std::as_const(set.big)})
    for (const QPixmap& p : *list) n += uint64_t(p.width()) * uint64_t(p.height()) * 4;
  return n;
}

void BM_thumbnailsThroughOneSet(benchmark::State& state) {
  uint64_t most = 0;
  for (auto _ : state) {
    dspImageListSet set;
    if (dspLoadImageList(&set, 256) != stOk) {
      state.SkipWithError("no fixed icons");
      break;
    }
    for (uint32_t i = 0; i < kThumbnails; ++i) {
      // With 10,000 thumbnails the set is remade at 600, 1,200 and so on to 9,600, 16 times. Its
      // size is taken just before, when it is fullest; the last 400 stay in it for the size check
      // below.
      if (i && i % kRebuildAfter == 0) {
        most = std::max(most, setBytes(set));
        dspLoadImageList(&set, 256);
      }
      if (dspAddTokenImage(&set, tokenItem(g_cat, 1 + i % kItems), 256) < 0) {
        state.SkipWithError("a preview was refused");
        return;
      }
    }
    // The set's own check: every picture at its list's size.
    if (set.big.back().width() != 256 || set.large.back().width() != 32 || set.small.back().width() != 16)
      state.SkipWithError("a picture of the wrong size");
  }
  // An inverted rate is time divided by value; with the value in millions of thumbnails, that
  // reads as microseconds each. 10,000 thumbnails in 2 s give 2 / 0.01 = 200.
  state.counters["us_per_thumbnail"] = benchmark::Counter(double(kThumbnails) * state.iterations() / 1e6,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["set_MB"] = double(most) / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = peakResidentMb();
}

// Asks for the same items in the same order as the set's benchmark, but holds one picture at a
// time.
void BM_previewsDecodedAlone(benchmark::State& state) {
  for (auto _ : state) {
    for (uint32_t i = 0; i < kThumbnails; ++i) {
      photoPreviewInfo info{};
      gdiPicture* p =
          miPhotoPreviewBitmap(tokenItem(g_cat, 1 + i % kItems), 256, true, 0xFFFFFF, false, &info, nullptr, false, false);
      if (!p) {
        state.SkipWithError("no preview");
        return;
      }
      // The picture belongs to the caller and goes back through the imaging hooks before the next
      // decode.
      miImaging().deletePicture(p);
    }
  }
  state.counters["us_per_thumbnail"] = benchmark::Counter(double(kThumbnails) * state.iterations() / 1e6,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["peak_rss_MB"] = peakResidentMb();
}

BENCHMARK(BM_thumbnailsThroughOneSet)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_previewsDecodedAlone)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform name when the application is constructed, so it must be set first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  quietLog();
  QApplication application(argc, argv);
  gdiStart();
  // Must precede the runs, which take g_cat and the stored previews as given.
  makeCatalog();
  return bench::runInterleaved(argc, argv);
}
