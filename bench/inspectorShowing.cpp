// The inspector's model showing items, without widgets: the program's own
// builders make and lay out the file and catalog sections of
// - 1,000 consecutive pictures of a 10,000-item catalog, one after another;
// - the folder item at the top of a 100,000-item catalog (its files and
//   folders counted below it);
// beside the bare dbTokenText calls of the same rows (the least the texts of
// these sections cost); and the media and catalog-folder sections of
// - 1,000 consecutive media items of a catalog that the real scan made of
//   the media corpus (ORVISTO_CORPUS or ../shared/corpus; in a smoke run, or
//   without it, of pictures ImageMagick makes), shown over and over;
// - the library's root folder with 10,000 catalogs below it;
// beside the readers' text routines over the same records and the folder
// summary with the same rows' texts; and several selected items (10,000 and
// 100,000 pictures, their values all equal or differing from the second
// item on) beside a plain loop of tokenGetText over the same tokens and
// fields. Each reports the median and the 95th percentile of one item's
// (one selection's) time (median_us, p95_us) besides the library's figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "benchProgramHome.h"
#include "benchScan.h"
#include "core/stringEngine.h"
#include "database/dbCatFolders.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "catalogfiles/catalogFile.h"
#include "database/dbItemTree.h"
#include "inspector/ispElements.h"
#include "inspector/ispLayout.h"
#include "inspector/ispInspector.h"
#include "inspector/ispInstall.h"
#include "inspector/ispShowing.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "platform/process.h"
#include "readers/image/exifReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/mp3tags.h"
#include "rounds.h"
#include "startup/programStart.h"
#include "views/tlvSelection.h"

namespace {

// 1,000 of 10,000 pictures and a folder of 99,999 files; 50 of 200 and 499 in a
// smoke run.
const uint32_t kItems = benchSize(10000u, 200u), kShown = benchSize(1000u, 50u), kFirstShown = benchSize(4001u, 101u);
const uint32_t kBigItems = benchSize(100000u, 500u);
const int64_t kFolderIterations = benchSize<int64_t>(20, 2);
const uint32_t kLibraryCatalogs = benchSize(10000u, 100u);
const uint32_t kSelectedSmall = benchSize(10000u, 100u), kSelectedLarge = benchSize(100000u, 500u);
constexpr uint32_t kJpeg = 0x4A504547, kFirstDate = 30000000;

// The fields the file and item catalog sections read of an item and of its
// catalog and catalog folder.
constexpr uint32_t kItemFields[] = {101, 4, 1052, 2, 51, 116, 118, 14, 8, 142, 6, 18, 141, 171};
constexpr uint32_t kCatalogFields[] = {1, 25, 24, 14, 122, 123, 171, 18, 19, 8, 103, 139, 118, 1192, 136, 137,
                                       26, 27, 28, 29, 30};

struct catalogs {
  uint32_t pictures = 0;  // 10,000 pictures at the top
  uint32_t archive = 0;   // one folder holding 99,999 files
  uint32_t folder = 0;    // their catalog folder
  uint32_t same = 0;      // 100,000 pictures with the same comment
  uint32_t differing = 0; // 100,000 pictures, each with a comment of its own
  std::vector<Token> media;  // the scanned items with a media-info record
  std::string error;
};

bool ran(const std::string& program, const std::vector<std::string>& args) {
  return pf::run({.program = pf::findProgram(program), .args = args, .timeoutMs = 60000}).ok();
}

// The media corpus, or empty.
std::string corpus() {
  if (const char* e = std::getenv("ORVISTO_CORPUS"); e && *e && std::filesystem::is_directory(e)) return e;
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  for (int i = 0; i < 6 && !here.empty(); ++i, here = here.parent_path())
    if (std::filesystem::is_directory(here / ".." / "shared" / "corpus", ec))
      return std::filesystem::canonical(here / ".." / "shared" / "corpus", ec).string();
  return {};
}

void addTree(uint32_t cat, uint32_t parent, std::vector<Token>* out) {
  DA kids{};
  if (dbListItemChildren(cat, parent, &kids, childrenAll) != stOk) return;
  for (uint64_t i = 0; i < kids.count; ++i) {
    const Token t = tokenListAt(&kids, i);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (dbItemData(cat, t.id3, ieMediaInfo, &data, &length) == stOk && length) out->push_back(t);
    std::free(data);
    addTree(cat, t.id3, out);
  }
  memFreeDA(&kids);
}

// The corpus (or pictures made for a smoke run) scanned by the real scan.
void scanMedia(const std::string& home, catalogs* c) {
  std::string folder = benchSmoke() ? std::string() : corpus();
  if (folder.empty()) {
    folder = home + "/pictures";
    std::filesystem::create_directories(folder);
    const std::string first = folder + "/p0.jpg";
    if (!ran("convert", {"-size", "640x480", "plasma:", "-quality", "80", first}) ||
        !ran("exiftool", {"-q", "-overwrite_original", "-Make=Benchcam", "-Model=B1", "-FNumber=2.8",
                          "-DateTimeOriginal=2011:02:03 04:05:06", first})) {
      c->error = "ImageMagick or exiftool made no picture";
      return;
    }
    for (int i = 1; i < 4; ++i) std::filesystem::copy_file(first, folder + "/p" + std::to_string(i) + ".jpg");
  }
  const uint32_t cat = benchScanFolder(folder, ORV_FENNICK_PATH, &c->error);
  if (!cat) return;
  addTree(cat, 0, &c->media);
  if (c->media.empty()) c->error = "the scan stored no media-info record";
}

uint32_t addCatalog(uint32_t folderId, const char* name, const std::vector<itemInfo>& items, bool namesAreFolders,
                    bool ownComments = false) {
  CatHeader h = dbTestHeader();
  h.parentFolderId = folderId;
  memInitDA(&h.itemTable, sizeof(itemInfo), items.size(), true);
  memInitFDA(&h.itemData, items.size() * 48, false);
  for (itemInfo r : items) {
    r.flags |= itemFlagComment;  // every item has the comment below
    memAppendDA(&h.itemTable, &r);
    const std::string n = (namesAreFolders && (r.flags & itemFlagFolder)) ? "Folder " + std::to_string(r.itemId)
                                                                           : "IMG_" + std::to_string(r.itemId) + ".JPG";
    memAFDae(&h.itemData, r.itemId, ieName, uint32_t(n.size()), n.data());
    const std::string comment =
        ownComments ? "comment " + std::to_string(r.itemId) : "a comment of forty bytes, as users write";
    memAFDae(&h.itemData, r.itemId, ieComment, uint32_t(comment.size()), comment.data());
  }
  h.itemCount = h.itemTable.count;
  memIndexFDA(&h.itemData, 0);
  return dbTestAdd(h, {{ceName, name}});
}

const catalogs& fixture() {
  static catalogs c = [] {
    catalogs out;
    const std::string home = benchProgramHome("orvisto-bench-inspector-");
    ispInstall();
    out.folder = dbTestFolder(0, "Cards");
    std::vector<itemInfo> items;
    for (uint32_t i = 1; i <= kItems; ++i)
      items.push_back({i, 0, 2000000 + i, itemFlagPreview, kJpeg, 0, kFirstDate + i, kFirstDate + i});
    out.pictures = addCatalog(out.folder, "Pictures", items, false);
    items.clear();
    items.push_back({1, 0, 0, itemFlagFolder, kBigItems - 1, 0, kFirstDate, kFirstDate});
    for (uint32_t i = 2; i <= kBigItems; ++i) items.push_back({i, 1, 1000 + i, 0, kJpeg, 0, kFirstDate, kFirstDate});
    out.archive = addCatalog(out.folder, "Archive", items, true);
    // The selections' pictures: all alike, or each with a comment of its own.
    items.clear();
    for (uint32_t i = 1; i <= kSelectedLarge; ++i)
      items.push_back({i, 0, 2000000 + i, itemFlagPreview, kJpeg, 0, kFirstDate, kFirstDate});
    out.same = addCatalog(out.folder, "Same", items, false);
    out.differing = addCatalog(out.folder, "Differing", items, false, true);
    // The library's catalogs at its root.
    for (uint32_t i = 0; i < kLibraryCatalogs; ++i) dbTestAddIn(0, "Catalog " + std::to_string(i));
    scanMedia(home, &out);    ispResetState();
    ispInspector& st = isp();
    st.windowExists = st.visible = true;
    st.editing = true;
    st.visibleElements = ispDefaultElements();
    return out;
  }();
  return c;
}

// The median and the 95th percentile of the times, in microseconds.
void percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p95_us"] = us[std::min(us.size() - 1, us.size() * 95 / 100)];
}

template <class F>
double timed(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

Token item(uint32_t catId, uint32_t itemId) { return tokenItem(catId, itemId); }

// The rows' texts with nothing around them.
size_t bareTexts(const Token& t, const catalogs& c, uint32_t catId) {
  size_t chars = 0;
  auto read = [&](const Token& of, uint32_t field) {
    strBlock s = dbTokenText(of, field, 0, -1);
    chars += strLength(s);
    memFreeDA(&s);
  };
  for (uint32_t f : kItemFields) read(t, f);
  const Token cat{tokenKindCatalog, c.folder, catId, tokenNoId, 0};
  for (uint32_t f : kCatalogFields) read(cat, f);
  read(tokenCatFolder(c.folder), 1);
  return chars;
}

size_t rowsShown() {
  size_t n = 0;
  for (const ispSection& s : isp().sections) n += s.rows.size();
  return n;
}

void BM_inspectorItems(benchmark::State& state) {
  const catalogs& c = fixture();
  std::vector<double> us;
  size_t rows = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kShown; ++i)
      us.push_back(timed([&] { ispBuildContent(item(c.pictures, kFirstShown + i)); }));
    rows = rowsShown();
  }
  // Two sections (file, item catalog) of the last item shown.
  if (isp().sections.size() != 2 || rows < 20 || tokenCompare(isp().shown, item(c.pictures, kFirstShown + kShown - 1)))
    state.SkipWithError("the items were not shown");
  state.counters["rows"] = double(rows);
  state.SetItemsProcessed(int64_t(state.iterations()) * kShown);
  percentiles(state, us);
}

void BM_bareTextsOfItems(benchmark::State& state) {
  const catalogs& c = fixture();
  std::vector<double> us;
  size_t chars = 0;
  for (auto _ : state)
    for (uint32_t i = 0; i < kShown; ++i)
      us.push_back(timed([&] { chars += bareTexts(item(c.pictures, kFirstShown + i), c, c.pictures); }));
  if (chars == 0) state.SkipWithError("no texts read");
  state.SetItemsProcessed(int64_t(state.iterations()) * kShown);
  percentiles(state, us);
}

void BM_inspectorTopFolder(benchmark::State& state) {
  const catalogs& c = fixture();
  std::vector<double> us;
  for (auto _ : state) us.push_back(timed([&] { ispBuildContent(item(c.archive, 1)); }));
  // The folder's counts: all the files below it (99,999), no sub-folders.
  bool counted = false;
  const std::u16string files = strTake(strFromAnsi(std::to_string(kBigItems - 1).c_str()));
  for (const ispSection& s : isp().sections)
    for (const ispRow& r : s.rows)
      if (r.labelId == 8346) {
        std::u16string digits;
        for (char16_t ch : r.valueText)
          if (ch >= u'0' && ch <= u'9') digits += ch;
        counted = digits.rfind(files, 0) == 0;
      }
  if (!counted) state.SkipWithError("the folder's files were not counted");
  state.SetItemsProcessed(int64_t(state.iterations()));
  percentiles(state, us);
}

void BM_bareTextsOfTopFolder(benchmark::State& state) {
  const catalogs& c = fixture();
  std::vector<double> us;
  size_t chars = 0;
  for (auto _ : state) us.push_back(timed([&] { chars += bareTexts(item(c.archive, 1), c, c.archive); }));
  if (chars == 0) state.SkipWithError("no texts read");
  state.SetItemsProcessed(int64_t(state.iterations()));
  percentiles(state, us);
}

// ---- the media sections of scanned items --------------------------------------------

void built(const Token& t) {
  ispBuildContent(t);
  ispLayout();
}

// The readers' texts of an item's records: what the media sections read.
size_t readerTexts(const Token& t) {
  size_t chars = 0;
  auto take = [&](strBlock s) {
    chars += strLength(s);
    memFreeDA(&s);
  };
  auto record = [&](uint32_t type, std::vector<uint8_t>* out) {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (dbItemData(t.id2, t.id3, type, &data, &length) == stOk && data) out->assign(data, data + length);
    std::free(data);
  };
  std::vector<uint8_t> info, exif, tags;
  record(ieMediaInfo, &info);
  record(ieExif, &exif);
  record(ieAudioTags, &tags);
  const miEntry e(info.data(), uint32_t(info.size()));
  for (uint32_t code = 220; code <= 225; ++code) take(miImageText(e, code));
  for (uint32_t code = 120; code <= 125; ++code) take(miAudioText(e, code));
  for (uint32_t code = 320; code <= 329; ++code) take(miVideoText(e, code));
  for (uint32_t n = 0; !exif.empty() && n <= exifFieldGpsTilt; ++n) {
    strBlock v{};
    exifFieldText(exif.data(), uint32_t(exif.size()), n, &v, -1);
    take(v);
  }
  for (uint32_t code = 0; !tags.empty() && code < 17; ++code) take(audioTagText(tags, code));
  for (uint32_t f : {1u, 2u, 14u, 1704u, 165u, 160u}) take(dbTokenText(t, f, 0, -1));
  return chars;
}

void BM_inspectorMediaItems(benchmark::State& state) {
  const catalogs& c = fixture();
  if (!c.error.empty() || c.media.empty()) {
    state.SkipWithError(c.error.empty() ? "no media items" : c.error.c_str());
    return;
  }
  std::vector<double> us;
  size_t sections = 0;
  for (auto _ : state)
    for (uint32_t i = 0; i < kShown; ++i) {
      const Token t = c.media[i % c.media.size()];
      us.push_back(timed([&] { built(t); }));
      for (const ispSection& s : isp().sections) sections += s.id >= ispSecPreview ? 1 : 0;
    }
  // Every item showed one media section at least (photo, video, ID3, audio).
  if (sections < size_t(kShown)) state.SkipWithError("the media sections were not built");
  state.counters["media_items"] = double(c.media.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * kShown);
  percentiles(state, us);
}

void BM_readerTextsOfMediaItems(benchmark::State& state) {
  const catalogs& c = fixture();
  if (c.media.empty()) {
    state.SkipWithError("no media items");
    return;
  }
  std::vector<double> us;
  size_t chars = 0;
  for (auto _ : state)
    for (uint32_t i = 0; i < kShown; ++i)
      us.push_back(timed([&] { chars += readerTexts(c.media[i % c.media.size()]); }));
  if (chars == 0) state.SkipWithError("no texts read");
  state.SetItemsProcessed(int64_t(state.iterations()) * kShown);
  percentiles(state, us);
}

void BM_inspectorLibraryRoot(benchmark::State& state) {
  fixture();
  const Token root = tokenSpecial(tokenSpecialLibrary);
  std::vector<double> us;
  for (auto _ : state) us.push_back(timed([&] { built(root); }));
  // The Catalogs row counts every catalog of the library.
  bool counted = false;
  for (const ispSection& s : isp().sections)
    for (const ispRow& r : s.rows)
      if (r.labelId == 8463) {
        std::u16string digits;
        for (char16_t ch : r.valueText)
          if (ch >= u'0' && ch <= u'9') digits += ch;
        counted = strTake(strFromAnsi(std::to_string(dbCatCount()).c_str())) == digits && dbCatCount() > kLibraryCatalogs;
      }
  if (!counted) state.SkipWithError("the library's catalogs were not counted");
  state.SetItemsProcessed(int64_t(state.iterations()));
  percentiles(state, us);
}

void BM_bareTextsOfLibraryRoot(benchmark::State& state) {
  fixture();
  const Token root = tokenSpecial(tokenSpecialLibrary);
  std::vector<double> us;
  size_t chars = 0;
  for (auto _ : state)
    us.push_back(timed([&] {
      catFldSummary sum{};
      if (dbCatFldSummary(0, &sum) == stOk) chars += size_t(sum.catalogs);
      for (uint32_t f : {1u, 2u, 14u, 116u, 118u, 120u}) {
        strBlock s = dbTokenText(root, f, 0, -1);
        chars += strLength(s);
        memFreeDA(&s);
      }
    }));
  if (chars == 0) state.SkipWithError("no texts read");
  state.SetItemsProcessed(int64_t(state.iterations()));
  percentiles(state, us);
}

// ---- several selected items ------------------------------------------------------------

tlvSelection selectionOf(uint32_t cat, uint32_t count) {
  tlvSelection s;
  for (uint32_t i = 1; i <= count; ++i) s.tokens.push_back(item(cat, i));
  s.first = s.tokens.front();
  s.count = count;
  s.kinds = tlvKindFileItem;
  s.pictures = count;
  s.writable = count;
  return s;
}

// The fields the selection's sections compare over the tokens.
constexpr uint32_t kSelectionFields[] = {2, 14, 2000, 2003, 2005, 2009, 2011, 2012, 2117, 2125, 2135, 2139, 2137};

void selectionBench(benchmark::State& state, bool differing, uint32_t count) {
  const catalogs& c = fixture();
  const tlvSelection sel = selectionOf(differing ? c.differing : c.same, count);
  std::vector<double> us;
  for (auto _ : state) us.push_back(timed([&] { ispShowSelection(sel, 0); }));
  // The comment row: the shared comment, or the various mark.
  bool shown = false;
  for (const ispSection& s : isp().sections)
    for (const ispRow& r : s.rows)
      if (r.fieldId == 64238) shown = differing ? r.number == -2 : r.valueText == u"a comment of forty bytes, as users write";
  if (!shown || !isp().multiSelection) state.SkipWithError("the selection's comment row is wrong");
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
  percentiles(state, us);
}

void plainSelectionLoop(benchmark::State& state, bool differing, uint32_t count) {
  const catalogs& c = fixture();
  const tlvSelection sel = selectionOf(differing ? c.differing : c.same, count);
  std::vector<double> us;
  size_t chars = 0;
  for (auto _ : state)
    us.push_back(timed([&] {
      for (const Token& t : sel.tokens)
        for (uint32_t f : kSelectionFields) {
          strBlock s = tokenGetText(t, f, 0, -1);
          chars += strLength(s);
          memFreeDA(&s);
        }
    }));
  if (chars == 0) state.SkipWithError("no texts read");
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
  percentiles(state, us);
}

void BM_selectionEqual10k(benchmark::State& s) { selectionBench(s, false, kSelectedSmall); }
void BM_selectionEqual100k(benchmark::State& s) { selectionBench(s, false, kSelectedLarge); }
void BM_selectionDiffering10k(benchmark::State& s) { selectionBench(s, true, kSelectedSmall); }
void BM_selectionDiffering100k(benchmark::State& s) { selectionBench(s, true, kSelectedLarge); }
void BM_plainLoopEqual10k(benchmark::State& s) { plainSelectionLoop(s, false, kSelectedSmall); }
void BM_plainLoopEqual100k(benchmark::State& s) { plainSelectionLoop(s, false, kSelectedLarge); }
void BM_plainLoopDiffering10k(benchmark::State& s) { plainSelectionLoop(s, true, kSelectedSmall); }
void BM_plainLoopDiffering100k(benchmark::State& s) { plainSelectionLoop(s, true, kSelectedLarge); }

BENCHMARK(BM_inspectorItems)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(BM_bareTextsOfItems)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});
BENCHMARK(BM_inspectorTopFolder)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});
BENCHMARK(BM_bareTextsOfTopFolder)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});

BENCHMARK(BM_inspectorMediaItems)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});
BENCHMARK(BM_readerTextsOfMediaItems)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});
BENCHMARK(BM_inspectorLibraryRoot)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});
BENCHMARK(BM_bareTextsOfLibraryRoot)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});
BENCHMARK(BM_selectionEqual10k)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(BM_plainLoopEqual10k)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(BM_selectionDiffering10k)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(BM_plainLoopDiffering10k)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(BM_selectionEqual100k)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(BM_plainLoopEqual100k)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(BM_selectionDiffering100k)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(BM_plainLoopDiffering100k)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });

}  // namespace

BENCH_MAIN_INTERLEAVED()
