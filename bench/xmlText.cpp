// The light XML routines over the program's largest own files: an album of
// 100,000 items and a keyword list of 10,000 entries, written and read the way
// the album and keyword list files are.
#include <benchmark/benchmark.h>

#include <string>

#include "benchFolder.h"
#include "core/stringMarkup.h"

namespace {

// An album of 100,000 items and a list of 10,000 keywords; 500 and 100 in a
// smoke run.
const int kAlbumItems = benchSize(100000, 500), kKeywords = benchSize(10000, 100);
// The keywords read back: 99 of each hundred (the rest are the groups).
const uint64_t kKeywordsRead = uint64_t(kKeywords) / 100 * 99;

// Tags made once, as a reader that loops over a file keeps them.
struct tag {
  explicit tag(const char16_t* t) : s(strFromView(t)) {}
  ~tag() { memFreeDA(&s); }
  strBlock s;
};

strBlock albumText(int items) {
  tag item(u"item"), uuid(u"uuid"), id(u"itemID"), name(u"iName"), date(u"iCrRWDate"), folder(u"iPFolder");
  tag root(u"VeskoraAlbum"), albumName(u"albumName"), numItems(u"numItems");
  strBlock body{};
  strInit(&body, uint64_t(items) * 200);  // as the album writer makes room up front
  xmlWriteElement(&body, strFromView(u"Holidays & more", true), albumName.s);
  xmlWriteElementU64(&body, uint64_t(items), numItems.s);
  for (int i = 0; i < items; ++i) {
    strBlock entry{};
    xmlWriteElement(&entry, strFromView(u"{6F1C2B3A-99D0-4E55-8A1B-0C2D3E4F5A6B}", true), uuid.s);
    xmlWriteElementU64(&entry, uint64_t(100000 + i), id.s);
    xmlWriteElement(&entry, strFromView(u"IMG_" + std::u16string(i % 7 ? u"" : u"<Tom & Jerry> ") + u"0001.jpg", true),
                    name.s);
    xmlWriteElementU64(&entry, 132000000000000000ull + uint64_t(i), date.s);
    xmlWriteElement(&entry, strFromView(u"Photos/2024", true), folder.s);
    xmlWriteElementRaw(&body, entry, item.s, true);
  }
  strBlock file = strFromView(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  xmlWriteElementRaw(&file, body, root.s, true);
  return file;
}

struct albumReader {
  tag uuid{u"uuid"}, id{u"itemID"}, name{u"iName"}, date{u"iCrRWDate"};
  uint64_t items = 0, nameChars = 0;

  static void readItem(const strBlock& e, void* user) {
    auto* r = static_cast<albumReader*>(user);
    strBlock u = xmlElementText(e, r->uuid.s, false, 0, nullptr, true, nullptr);
    strBlock i = xmlElementText(e, r->id.s, false, 0, nullptr, true, nullptr);
    strBlock n = xmlElementText(e, r->name.s, true, 0, nullptr, true, nullptr);
    strBlock d = xmlElementText(e, r->date.s, false, 0, nullptr, true, nullptr);
    r->items += strLength(u) && strLength(i) && strLength(d);
    r->nameChars += strLength(n);
    memFreeDA(&u);
    memFreeDA(&i);
    memFreeDA(&n);
    memFreeDA(&d);
  }
};

// Writing a whole file the way its writer does.
void BM_Write(benchmark::State& state, strBlock (*make)(int), int entries) {
  for (auto _ : state) {
    strBlock file = make(entries);
    uint8_t* bytes = file.data;
    benchmark::DoNotOptimize(bytes);
    memFreeDA(&file);
  }
}

void BM_AlbumRead100k(benchmark::State& state) {
  strBlock file = albumText(kAlbumItems);
  tag root(u"VeskoraAlbum"), item(u"item");
  for (auto _ : state) {
    albumReader r;
    strBlock body = xmlElementText(file, root.s, false, 0, nullptr, true, nullptr);
    xmlForEachElement(body, item.s, &albumReader::readItem, &r);
    memFreeDA(&body);
    if (r.items != uint64_t(kAlbumItems)) state.SkipWithError("items lost");
  }
  state.counters["MB"] = double(file.count) / 1e6;
  memFreeDA(&file);
}
BENCHMARK(BM_AlbumRead100k)->Unit(benchmark::kMillisecond);

strBlock keywordText(int entries) {
  tag kwd(u"kwd"), kwg(u"kwg1"), count(u"keywordCount"), list(u"keywordList");
  strBlock body{};
  xmlWriteElementU64(&body, uint64_t(entries), count.s);
  for (int g = 0; g < entries / 100; ++g) {
    strBlock group{};
    for (int k = 0; k < 99; ++k)
      xmlWriteElement(&group, strFromView(u"keyword " + std::u16string(k % 10 ? u"" : u"R&D ") + u"entry", true),
                      kwd.s);
    strBlock attrs = strFromView(u"name=\"Group &amp; set\"", true);
    xmlWriteElementRaw(&body, group, kwg.s, true, &attrs);
  }
  strBlock file = strFromView(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  xmlWriteElementRaw(&file, body, list.s, true);
  return file;
}

void BM_KeywordsReadFlat10k(benchmark::State& state) {
  strBlock file = keywordText(kKeywords);
  tag list(u"keywordList"), kwd(u"kwd");
  struct counter {
    uint64_t n = 0;
    static void add(const strBlock& e, void* user) {
      strBlock copy = strDuplicate(e);
      strDecodeEntities(&copy);
      static_cast<counter*>(user)->n += strLength(copy) > 0;
      memFreeDA(&copy);
    }
  };
  for (auto _ : state) {
    counter c;
    strBlock body = xmlElementText(file, list.s, false, 0, nullptr, true, nullptr);
    xmlForEachElement(body, kwd.s, &counter::add, &c);
    memFreeDA(&body);
    if (c.n != kKeywordsRead) state.SkipWithError("keywords lost");
  }
  memFreeDA(&file);
}
BENCHMARK(BM_KeywordsReadFlat10k)->Unit(benchmark::kMillisecond);

// The n-th element walk with a running position, as list readers step
// through elements that may carry attributes.
void BM_KeywordsNthWalk10k(benchmark::State& state) {
  strBlock file = keywordText(kKeywords);
  tag kwd(u"kwd");
  for (auto _ : state) {
    uint64_t n = 0;
    int64_t pos = 0;
    for (uint32_t step = 1;; step = 2, ++n) {
      strBlock e = xmlNthElementText(file, kwd.s, step, &pos, nullptr);
      bool more = strIsEmpty(e) != -1;
      memFreeDA(&e);
      if (!more) break;
    }
    if (n != kKeywordsRead) state.SkipWithError("keywords lost");
  }
  memFreeDA(&file);
}
BENCHMARK(BM_KeywordsNthWalk10k)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Write, Album100k, albumText, kAlbumItems)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, Keywords10k, keywordText, kKeywords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
