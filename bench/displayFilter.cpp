// The display filter's pass (dspFilterRun) over the item list of a view:
// - 100,000 rows of a generated catalog (names, EXIF, IPTC and media-info
//   records as the readers write them) with a search text, with a kind
//   (12372 "movies") and with a custom selection of twelve kind codes, each
//   beside the reference of the same run: a plain loop that reads every
//   name with dbTokenText and searches it with the prepared case-blind
//   pattern (strSearchPattern), which is the text test without the rest;
// - 2,000 rows over 200 pictures that the real scan catalogued with their
//   stored previews, with 12405 "Preview Is Landscape", which decodes each
//   row's preview, beside a plain loop of storedPreviewImage over the same
//   rows.
// Each pass works on a fresh copy of the list; the set-up and the counts
// kept are checked before the rounds start.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "benchProgramHome.h"
#include "benchScan.h"
#include "catalogGenerator.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/storedPreview.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "core/appEvents.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/dbItemTree.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "frame/match/dspFilterMatch.h"
#include "generatorlink/scanMetadata.h"
#include "platform/process.h"
#include "platform/tempFolder.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "rounds.h"
#include "scan/scanRun.h"
#include "startup/programStart.h"
#include "system/fileTypeEngine.h"

namespace {

const uint64_t kRows = benchSize<uint64_t>(100000, 2000);
const uint64_t kPreviewRows = benchSize<uint64_t>(2000, 40);
const int kPictures = benchSize(200, 4);

void addTree(uint32_t cat, uint32_t parent, DA* out, uint64_t limit) {
  DA kids{};
  if (dbListItemChildren(cat, parent, &kids, childrenAll) != stOk) return;
  for (uint64_t i = 0; i < kids.count && out->count < limit; ++i) {
    const Token t = tokenListAt(&kids, i);
    memAppendDA(out, &t);
    addTree(cat, t.id3, out, limit);
  }
  memFreeDA(&kids);
}

struct fixture {
  DA rows{};      // 100,000 item tokens of the generated catalog
  DA pictures{};  // 2,000 rows over the scanned pictures
  std::string error;

  fixture() {
    const std::string home = benchHome();
    // No log lines; the other settings keep their defaults, which the scan needs.
    benchProgramStart(home);
    optSetBool(prfWriteExtendedCatalogs, 1);
    genCatalogSpec spec;
    spec.files = kRows;
    const genCatalog g = genMakeCatalog(spec);
    // Every file of the generated table in table order (its folders carry no child counts to walk by).
    memInitDA(&rows, sizeof(Token), kRows, false);
    const CatHeader* h = dbGetCatPtr(g.catalogId);
    for (uint64_t i = 0; h && i < h->itemTable.count && rows.count < kRows; ++i) {
      const itemInfo* it = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i));
      if (it->flags & itemFlagFolder) continue;
      const Token t{tokenKindItem, h->parentFolderId, g.catalogId, it->itemId, 0};
      memAppendDA(&rows, &t);
    }
    if (rows.count != kRows) error = "the generated catalog holds " + std::to_string(rows.count) + " rows";
    scanPictures(home);
  }

  static std::string benchHome() {
    const std::string dir = benchTempFolder("orvisto-bench-filter-");
    if (dir.empty()) std::abort();
    return dir;
  }

  // Pictures of both shapes made by ImageMagick, catalogued by the scan.
  void scanPictures(const std::string& home) {
    const std::string folder = home + "/pictures";
    std::filesystem::create_directories(folder);
    const std::string first = folder + "/p0.jpg", second = folder + "/p1.jpg";
    if (std::system(("convert -size 640x480 gradient:red-blue -quality 80 " + first + " 2>/dev/null").c_str()) != 0 ||
        std::system(("convert -size 480x640 gradient:green-white -quality 80 " + second + " 2>/dev/null").c_str()) !=
            0) {
      error = "ImageMagick missing";
      return;
    }
    for (int i = 2; i < kPictures; ++i)
      std::filesystem::copy_file(i % 2 ? second : first, folder + "/p" + std::to_string(i) + ".jpg");
    // The scan reads the pictures through the real generator program.
    const uint32_t catalog = benchScanFolder(folder, ORV_FENNICK_PATH, &error);
    if (!catalog) return;
    DA items{};
    memInitDA(&items, sizeof(Token), kPictures, false);
    addTree(catalog, 0, &items, kPictures);
    memInitDA(&pictures, sizeof(Token), kPreviewRows, false);
    for (uint64_t i = 0; items.count && i < kPreviewRows; ++i) {
      const Token t = tokenListAt(&items, i % items.count);
      memAppendDA(&pictures, &t);
    }
    memFreeDA(&items);
    if (pictures.count != kPreviewRows || !tokenTestFlag(tokenListAt(&pictures, 0), attrPhotoPreview))
      error = "the scanned pictures have no previews";
  }
};

fixture& data() {
  static fixture f;
  return f;
}

dspFilterCriteria criteria(int which) {
  dspFilterCriteria c;
  c.switchOn = true;
  c.custom = dspCstFilterDefault();
  switch (which) {
    case 0: c.text = u"ho"; break;
    case 1: c.kind = dspFltVideos; break;
    case 2:
      c.kind = dspFltCustom;
      c.custom = dspCstFilterSet{};
      for (int i = 0; i < 12; ++i) c.custom.kinds[i] = int16_t(i == 11 ? dspFltOnline : dspFltImages + i + 1);
      break;
    default: c.kind = dspFltPreviewLandscape; break;
  }
  return c;
}

// Rows kept by each case, checked against the references before the rounds.
uint64_t keptBy(const DA& list, const dspFilterCriteria& c) {
  DA copy{};
  memCopyDA(&list, &copy);
  uint32_t total = 0;
  dspFilterRun(&copy, nullptr, c, &total);
  const uint64_t kept = copy.count;
  memFreeDA(&copy);
  return kept;
}

uint64_t textReference(const DA& list, const std::u16string& text) {
  const strSearchPattern pattern(text, true);
  uint64_t hits = 0;
  for (uint64_t i = 0; i < list.count; ++i) {
    strBlock name = dbTokenText(tokenListAt(&list, i), 1, 0, -1);
    hits += strLength(name) > 0 && pattern.find(strView(name)) >= 0;
    memFreeDA(&name);
  }
  return hits;
}

uint64_t previewReference(const DA& list) {
  uint64_t landscape = 0;
  for (uint64_t i = 0; i < list.count; ++i) {
    photoPreviewInfo info{};
    gdiPicture* p = storedPreviewImage(tokenListAt(&list, i), 0, false, 0, false, &info);
    if (!p) continue;
    landscape += info.height < info.width;
    dbMediaReaders().deletePicture(p);
  }
  return landscape;
}

bool checked() {
  static const bool ok = [] {
    fixture& f = data();
    if (!f.error.empty()) {
      std::fprintf(stderr, "displayFilter: %s\n", f.error.c_str());
      return false;
    }
    const uint64_t text = keptBy(f.rows, criteria(0)), literal = textReference(f.rows, u"ho");
    const uint64_t previews = keptBy(f.pictures, criteria(3)), decoded = previewReference(f.pictures);
    std::fprintf(stderr, "displayFilter: text kept %llu (reference %llu), movies %llu, custom %llu, previews %llu (%llu)\n",
                 (unsigned long long)text, (unsigned long long)literal, (unsigned long long)keptBy(f.rows, criteria(1)),
                 (unsigned long long)keptBy(f.rows, criteria(2)), (unsigned long long)previews,
                 (unsigned long long)decoded);
    return text == literal && text > 0 && text < kRows && previews == decoded && previews == kPreviewRows / 2;
  }();
  return ok;
}

void BM_filterPass(benchmark::State& state) {
  if (!checked()) {
    state.SkipWithError("the set-up or the results are wrong");
    return;
  }
  const int which = int(state.range(0));
  const DA& list = which == 3 ? data().pictures : data().rows;
  const dspFilterCriteria c = criteria(which);
  for (auto _ : state) {
    state.PauseTiming();
    DA copy{};
    memCopyDA(&list, &copy);
    state.ResumeTiming();
    uint32_t total = 0;
    dspFilterRun(&copy, nullptr, c, &total);
    const uint64_t kept = copy.count;
    benchmark::DoNotOptimize(kept);
    state.PauseTiming();
    memFreeDA(&copy);
    state.ResumeTiming();
  }
  state.counters["ns/row"] = benchmark::Counter(double(list.count), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}

// The references: the names read and searched; the previews decoded.
void BM_reference(benchmark::State& state) {
  if (!checked()) {
    state.SkipWithError("the set-up or the results are wrong");
    return;
  }
  const bool previews = state.range(0) == 3;
  const DA& list = previews ? data().pictures : data().rows;
  for (auto _ : state) benchmark::DoNotOptimize(previews ? previewReference(list) : textReference(list, u"ho"));
  state.counters["ns/row"] = benchmark::Counter(double(list.count), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}

BENCHMARK(BM_filterPass)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Apply([](auto* b) { bench::rounds(b); });
BENCHMARK(BM_reference)->Arg(0)->Arg(3)->Apply([](auto* b) { bench::rounds(b); });

}  // namespace

BENCH_MAIN_INTERLEAVED()
