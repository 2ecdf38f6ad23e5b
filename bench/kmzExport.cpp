// The KMZ export of 1,000 positioned pictures (gpsKmzWrite), in items per
// second:
// - StoredPreviews: every item's thumbnail and picture from its stored photo
//   preview (a 160-pixel JPEG), as for a volume that is not mounted;
// - FilePictures320: every item's picture from its file (a 1600 × 1200 JPEG
//   made once by ImageMagick) at 64 and 320 pixels;
// - the reference beside each, MinizipSame*: minizip alone writing the very
//   entries that export wrote (read back from its file), so that the ratio
//   shows what the export adds to the writing of the archive.
// Each run checks that the archive holds all 1,000 placemarks.
#include <benchmark/benchmark.h>
#include <unzip.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dbCatalogs.h"
#include "imagingBench.h"
#include "catalogmedia/itemPositions.h"
#include "catalogmedia/kmzPictures.h"
#include "database/dbHooks.h"
#include "catalogmedia/gpsKmz.h"
#include "benchFolder.h"
#include "rounds.h"

namespace {

// 1,000 items, 20 in a smoke run.
const int kItems = benchSize(1000, 20);

// A file of the run's own folder, removed with it when the program ends.
std::string tempPath(const std::string& name) {
  static const std::string folder = benchTempFolder("orvisto-bench-kmz-");
  return folder + "/" + name;
}

std::string readAll(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

const std::string& photoFile() {
  static const std::string p = [] {
    std::string path = tempPath("photo.jpg");
    benchSpawn({benchTool("convert"), "-seed", "7", "-size", "1600x1200", "plasma:fractal", "-quality", "90", path});
    return path;
  }();
  return p;
}
const std::string& previewBytes() {
  static const std::string b = [] {
    std::string path = tempPath("preview.jpg");
    benchSpawn({benchTool("convert"), "-seed", "8", "-size", "160x120", "plasma:fractal", "-quality", "50", path});
    return readAll(path);
  }();
  return b;
}

bool g_fromFiles = false;
statusCode storedPreview(uint32_t, uint32_t, DA* out) {
  const std::string& b = previewBytes();
  return memInitDAWith(out, 1, b.size(), b.data(), b.size());
}
strBlock itemPath(const Token*, bool) { return g_fromFiles ? strFromFileName(photoFile()) : strFromView(u""); }

// The catalog of 1,000 positioned pictures and its tokens, made once.
const std::vector<Token>& tokenList() {
  static const std::vector<Token> list = [] {
    imagingBenchStart();
    static dbTestStorage storage;
    const uint32_t cat = dbTestAdd(dbTestHeader());
    CatHeader* h = dbGetCatPtr(cat);
    dbTestLoadItems(cat, {});
    std::vector<Token> l;
    for (int i = 1; i <= kItems; ++i) {
      itemInfo it{};
      it.itemId = uint32_t(i);
      memAppendDA(&h->itemTable, &it);
      h->itemCount = uint64_t(i);
      const std::string name = "IMG_" + std::to_string(i) + ".jpg";
      memAFDae(&h->itemData, uint32_t(i), 1, uint32_t(name.size()), name.data());
      Token t{tokenKindItem, 0, cat, uint32_t(i), 0};
      geoPosition p{};
      p.longitude = -70.25 + i * 0.001;
      p.latitude = -33.5 + i * 0.001;
      gpsSetItemPosition(t, p);
      l.push_back(t);
    }
    dbMediaReaderHooks m{};
    m.photoPreview = storedPreview;
    dbSetMediaReaderHooks(&m);
    dbDriveHooks d{};
    d.itemPath = itemPath;
    dbSetDriveHooks(&d);
    optSetInt(prfExportKmzThumbSize, 320);
    optSetBool(prfExportKmzMetadata, 1);
    gdiRegisterKmzPictures();
    return l;
  }();
  return list;
}

// A fresh list of the tokens for one export (which sorts it in place).
DA tokens() {
  DA d{};
  memInitDA(&d, sizeof(Token), kItems, false);
  for (const Token& t : tokenList()) memAppendDA(&d, &t);
  return d;
}

void exportOnce(benchmark::State& state, const std::string& path) {
  DA copy = tokens();
  strBlock p = strFromFileName(path);
  if (gpsKmzWrite(&copy, p, 0) != stOk) state.SkipWithError("export failed");
  memFreeDA(&p);
  memFreeDA(&copy);
}

// The entries of an archive, as written.
std::vector<std::pair<std::string, std::string>> entriesOf(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  unzFile z = unzOpen64(path.c_str());
  if (!z) return out;
  for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
    char name[512];
    unz_file_info64 info{};
    unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    std::string bytes(info.uncompressed_size, '\0');
    unzOpenCurrentFile(z);
    if (!bytes.empty()) unzReadCurrentFile(z, bytes.data(), unsigned(bytes.size()));
    unzCloseCurrentFile(z);
    out.emplace_back(name, std::move(bytes));
  }
  unzClose(z);
  return out;
}

void checkArchive(benchmark::State& state, const std::string& path) {
  auto entries = entriesOf(path);
  size_t placemarks = 0;
  for (const auto& [name, bytes] : entries)
    if (name.ends_with(".kml"))
      for (size_t p = bytes.find("<Placemark>"); p != std::string::npos; p = bytes.find("<Placemark>", p + 1))
        ++placemarks;
  if (entries.size() != size_t(2 + 2 * kItems + 1) || placemarks != size_t(kItems)) state.SkipWithError("incomplete archive");
}

void runExport(benchmark::State& state, bool fromFiles, const char* name) {
  g_fromFiles = fromFiles;
  const std::string path = tempPath(name);
  tokenList();
  for (auto _ : state) exportOnce(state, path);
  checkArchive(state, path);
  state.counters["items/s"] = benchmark::Counter(double(kItems), benchmark::Counter::kIsIterationInvariantRate);
}

// minizip alone: the same entries, stored or deflated as the export did.
void runReference(benchmark::State& state, bool fromFiles, const char* name) {
  g_fromFiles = fromFiles;
  const std::string source = tempPath(std::string(name) + ".src.kmz");
  tokenList();
  {
    DA copy = tokens();
    strBlock p = strFromFileName(source);
    gpsKmzWrite(&copy, p, 0);
    memFreeDA(&p);
    memFreeDA(&copy);
  }
  const auto entries = entriesOf(source);
  const std::string path = tempPath(name);
  for (auto _ : state) {
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [entry, bytes] : entries) {
      const bool stored = entry.ends_with(".jpg") || entry.ends_with("/");
      zip_fileinfo info{};
      zipOpenNewFileInZip64(z, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                            stored ? 0 : Z_DEFAULT_COMPRESSION, 0);
      if (!bytes.empty()) zipWriteInFileInZip(z, bytes.data(), unsigned(bytes.size()));
      zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
  }
  checkArchive(state, path);
  state.counters["items/s"] = benchmark::Counter(double(kItems), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StoredPreviews(benchmark::State& s) { runExport(s, false, "previews.kmz"); }
void BM_MinizipSameStoredPreviews(benchmark::State& s) { runReference(s, false, "ref-previews.kmz"); }
void BM_FilePictures320(benchmark::State& s) { runExport(s, true, "files.kmz"); }
void BM_MinizipSameFilePictures320(benchmark::State& s) { runReference(s, true, "ref-files.kmz"); }

}  // namespace

BENCHMARK(BM_StoredPreviews)->Apply([](auto* b) { bench::rounds(b, 3)->Unit(benchmark::kMillisecond); });
BENCHMARK(BM_MinizipSameStoredPreviews)->Apply([](auto* b) { bench::rounds(b, 3)->Unit(benchmark::kMillisecond); });
BENCHMARK(BM_FilePictures320)->Apply([](auto* b) { bench::rounds(b, 3)->Unit(benchmark::kMillisecond); });
BENCHMARK(BM_MinizipSameFilePictures320)->Apply([](auto* b) { bench::rounds(b, 3)->Unit(benchmark::kMillisecond); });

BENCH_MAIN_INTERLEAVED()
