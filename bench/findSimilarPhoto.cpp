// The similar-photo test of a find over 10,000 stored previews that the
// real scan made of pictures ImageMagick draws (four pictures copied round
// robin: a base, the base resized to half, the base brightened and a plasma
// fractal), beside the same stored previews decoded alone
// (storedPreviewImage, the least each comparison costs; ratio
// "similarPhoto"). The find must keep exactly the copies of the first three,
// and the decoding must give a picture for every item.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/similarPhoto.h"
#include "benchCatalog.h"
#include "benchFolder.h"
#include "benchScan.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/storedPreview.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "imaging/graphicsCompare.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "ratios.h"
#include "startup/programStart.h"

namespace {

// 10,000 pictures; 40 in a smoke run.
const uint32_t kPictures = benchSize(10000u, 40u);
constexpr int16_t kPhoto = 7, kSimilar = 24;
constexpr int64_t kLimit = 1222;  // the differing pixels the debug menu's find allows

struct pictures {
  uint32_t catId = 0;
  std::vector<Token> items;
  uint64_t similar = 0;  // the copies of the base and its two variants
  uint64_t reference = 0;  // the shared compare image of the first base copy
  std::string error;
};

bool ran(const std::vector<std::string>& args) {
  return pf::run({.program = pf::findProgram("convert"), .args = args, .timeoutMs = 60000}).ok();
}

const pictures& fixture() {
  static pictures p = [] {
    pictures out;
    const std::string home = benchTempFolder("orvisto-bench-similar-");
    if (home.empty()) std::abort();
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    programRegister(programKind::orvisto);
    optSetInt(prfLoggingLevel, 0);
    optSetBool(prfScnImgPreviews, 1);
    lsRegisterHooks();
    std::filesystem::create_directories(home + "/catalogs");
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder(home + "/catalogs");
    const std::string made = home + "/made", folder = home + "/pictures";
    std::filesystem::create_directories(made);
    std::filesystem::create_directories(folder);
    const std::string base = made + "/base.jpg";
    const char* names[4] = {"base", "smaller", "brighter", "plasma"};
    if (!ran({"-size", "400x300", "gradient:navy-gold", "-fill", "white", "-draw", "circle 200 150 200 60", base}) ||
        !ran({base, "-resize", "50%", made + "/smaller.jpg"}) || !ran({base, "-modulate", "112", made + "/brighter.jpg"}) ||
        !ran({"-size", "400x300", "plasma:fractal", made + "/plasma.jpg"})) {
      out.error = "ImageMagick made no picture";
      return out;
    }
    for (uint32_t i = 0; i < kPictures; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "/p%05u-%s.jpg", i, names[i % 4]);
      std::filesystem::copy_file(made + "/" + names[i % 4] + ".jpg", folder + name);
      if (i % 4 != 3) ++out.similar;
    }
    out.catId = benchScanFolder(folder, ORV_FENNICK_PATH, &out.error);
    if (!out.catId) return out;
    DA kids{};
    if (dbListItemChildren(out.catId, 0, &kids, childrenAll) == stOk)
      for (uint64_t i = 0; i < kids.count; ++i) out.items.push_back(tokenListAt(&kids, i));
    memFreeDA(&kids);
    if (out.items.size() != kPictures) {
      out.error = "the scan catalogued " + std::to_string(out.items.size()) + " pictures";
      return out;
    }
    // The reference: the first base copy's stored preview made a compare image.
    gdiPicture* preview = storedPreviewImage(out.items[0], 0, false, 0, false, nullptr);
    gdiPicture* compare = nullptr;
    if (!preview || gdiCompareImage(preview, &compare) != stOk || !compare) {
      out.error = "the first preview gives no compare image";
    } else {
      out.reference =
          queryShareImage(std::shared_ptr<const void>(compare, [](const void* c) { delete static_cast<const gdiPicture*>(c); }));
    }
    if (preview) dbMediaReaders().deletePicture(preview);
    // The find's comparisons, as the program registers them.
    static const fndeImageHooks images{mainSimilarPhoto};
    fndeSetImageHooks(&images);
    return out;
  }();
  return p;
}

findQuery* similarQuery(uint64_t reference) {
  findQuery* q = queryNew(scopeAll, 0, 0, 0, 1);
  queryAddNumber(q, kPhoto, kSimilar, kLimit);
  auto* row = static_cast<findCriterion*>(memAtDA(&q->rows, q->rows.count - 1));
  row->valueClass = vcSimilarPhoto;
  queryRetainImage(reference);
  row->refImage = reference;
  return q;
}

void BM_similarPhotoFind(benchmark::State& state) {
  const pictures& p = fixture();
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  benchFindRun f(similarQuery(p.reference));
  if (f.compiled != stOk) return state.SkipWithError("the row does not compile");
  uint64_t found = 0;
  for (auto _ : state) found = f.walk(p.catId);
  if (found != p.similar) return state.SkipWithError(("the find kept " + std::to_string(found)).c_str());
  state.counters["found"] = double(found);
  state.counters["us_per_item"] = benchmark::Counter(double(p.items.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                                 benchmark::Counter::kInvert);
}

void BM_storedPreviewImage(benchmark::State& state) {
  const pictures& p = fixture();
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  uint64_t decoded = 0;
  for (auto _ : state) {
    decoded = 0;
    for (const Token& t : p.items)
      if (gdiPicture* picture = storedPreviewImage(t, 0, false, 0, false, nullptr)) {
        ++decoded;
        dbMediaReaders().deletePicture(picture);
      }
  }
  if (decoded != p.items.size()) return state.SkipWithError(("decoded " + std::to_string(decoded)).c_str());
  state.counters["us_per_item"] = benchmark::Counter(double(p.items.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                                 benchmark::Counter::kInvert);
}

auto ms = [](benchmark::internal::Benchmark* b) {
  bench::rounds(b, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
};

}  // namespace

BENCHMARK(BM_similarPhotoFind)->Apply(ms);
BENCHMARK(BM_storedPreviewImage)->Apply(ms);

int main(int argc, char** argv) {
  const int rc = bench::runWithRatios(argc, argv, {{"similarPhoto", "BM_similarPhotoFind", "BM_storedPreviewImage"}});
  fndeFreeFindContexts();
  return rc;
}
