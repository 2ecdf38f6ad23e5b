// The media-info texts over 100,000 records, as list cells and sorting ask
// for them row by row: miDescription (audio-CD tracks, whose description is
// built here), miImageText (size, ratio with its name, megapixels) and
// miAudioText (grouped sample rate, running time), and miItemDescription over
// every item of a loaded 100,000-item catalog; the descriptions of movie and
// document records through their readers' routines. The reference is a plain loop
// that formats the same numbers with snprintf into a string of the engine.
// Items are records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "benchFolder.h"
#include "catalogmedia/mediaInfoItems.h"
#include "database/database.h"
#include "quietLog.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miDocTexts.h"
#include "readers/media/miVideoTexts.h"

namespace {

// 100,000 records; 200 in a smoke run.
const uint32_t kRecords = benchSize(100000u, 200u);

// The set is built by a static initialiser on the first call and shared by the picture cases after
// that. Google Benchmark may enter a case several times while it settles the iteration count, so
// building the records per entry would repeat that work. The vector is const because the cases
// share it.
const std::vector<mediaInfoRecord>& pictures() {
  static const std::vector<mediaInfoRecord> all = [] {
    std::vector<mediaInfoRecord> v(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
      v[i] = miNewRecord(mtPNG);
      v[i].setWord2(24);
      // Widths run from 640 to 5639 and heights from 480 to 3479, so both fit 16 bits and a ratio
      // never divides by zero. The two periods differ, so a pair of sizes comes back only after
      // 15,000 records.
      v[i].setSize(uint16_t(640 + i % 5000), uint16_t(480 + i % 3000));
    }
    return v;
  }();
  return all;
}

const std::vector<mediaInfoRecord>& tracks() {
  static const std::vector<mediaInfoRecord> all = [] {
    std::vector<mediaInfoRecord> v(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
      v[i] = miNewRecord(mtAudioCD);
      // This word is a running time in seconds, from 60 to 4059; the plain reference below splits
      // it into minutes and seconds.
      v[i].setWord2(uint16_t(60 + i % 4000));
      v[i].setWord4(900 + i % 500);
      // Records whose index divides by 3 get 96000, the other two of three 44100, so the
      // sample-rate text is not the same for the whole set.
      v[i].setWord8(i % 3 ? 44100 : 96000);
      v[i].setWord12(2);
    }
    return v;
  }();
  return all;
}

// Runs one text routine over a whole record set per iteration. The set is passed in ready, so
// building it is not timed. The routine must return a string the caller owns, since it is freed
// here after its length is read; making and freeing the string are therefore timed for the
// engine's routines and the plain references alike.
template <class F>
void overAll(benchmark::State& state, const std::vector<mediaInfoRecord>& all, F text) {
  quietLog();
  for (auto _ : state) {
    size_t made = 0;
    for (const mediaInfoRecord& r : all) {
      strBlock s = text(r);
      made += strLength(s) > 0;  // every record has its text
      memFreeDA(&s);
    }
    if (made != all.size()) {
      // SkipWithError only marks the run as failed and does not leave the loop, so the break is
      // needed to stop the remaining iterations.
      state.SkipWithError("a record gave no text");
      break;
    }
  }
  // Counts records rather than passes, so the rate reads as texts per second and stays comparable
  // between set sizes.
  state.SetItemsProcessed(int64_t(state.iterations() * all.size()));
}

void BM_Description(benchmark::State& state) {
  overAll(state, tracks(), [](const mediaInfoRecord& r) { return miDescription(r, false); });
}
BENCHMARK(BM_Description)->Unit(benchmark::kMillisecond);

void BM_ImageTextSize(benchmark::State& state) {
  overAll(state, pictures(), [](const mediaInfoRecord& r) { return miImageText(r, maPictureSize); });
}
BENCHMARK(BM_ImageTextSize)->Unit(benchmark::kMillisecond);

void BM_ImageTextRatio(benchmark::State& state) {
  overAll(state, pictures(), [](const mediaInfoRecord& r) { return miImageText(r, maPictureRatio); });
}
BENCHMARK(BM_ImageTextRatio)->Unit(benchmark::kMillisecond);

void BM_ImageTextMegapixels(benchmark::State& state) {
  overAll(state, pictures(), [](const mediaInfoRecord& r) { return miImageText(r, maMegapixels); });
}
BENCHMARK(BM_ImageTextMegapixels)->Unit(benchmark::kMillisecond);

void BM_AudioTextSampleRate(benchmark::State& state) {
  overAll(state, tracks(), [](const mediaInfoRecord& r) { return miAudioText(r, maSampleRate); });
}
BENCHMARK(BM_AudioTextSampleRate)->Unit(benchmark::kMillisecond);

void BM_AudioTextSeconds(benchmark::State& state) {
  overAll(state, tracks(), [](const mediaInfoRecord& r) { return miAudioText(r, maSeconds); });
}
BENCHMARK(BM_AudioTextSeconds)->Unit(benchmark::kMillisecond);

// The reference: the size and the ratio numbers with snprintf.
void BM_PlainSnprintfSize(benchmark::State& state) {
  overAll(state, pictures(), [](const mediaInfoRecord& r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u x %u", r.width(), r.height());
    return strFromAnsi(buf);
  });
}
BENCHMARK(BM_PlainSnprintfSize)->Unit(benchmark::kMillisecond);

void BM_PlainSnprintfRatio(benchmark::State& state) {
  overAll(state, pictures(), [](const mediaInfoRecord& r) {
    char buf[32];
    // For the first record, 640 by 480, this gives "1.33:1".
    std::snprintf(buf, sizeof buf, "%1.2f:1", double(r.width()) / r.height());
    return strFromAnsi(buf);
  });
}
BENCHMARK(BM_PlainSnprintfRatio)->Unit(benchmark::kMillisecond);

void BM_PlainSnprintfDescription(benchmark::State& state) {
  overAll(state, tracks(), [](const mediaInfoRecord& r) {
    char buf[64];
    // The record at index 65 holds 125 seconds and gives "2:05"; minutes are not carried into
    // hours, so the longest track, 4059 seconds, reads "67:39". The rate and the channels are
    // fixed text, so the time is all that is formatted.
    std::snprintf(buf, sizeof buf, "%u:%02u, AudioCD, 44.100 Hz, stereo", r.word2() / 60u, r.word2() % 60u);
    return strFromAnsi(buf);
  });
}
BENCHMARK(BM_PlainSnprintfDescription)->Unit(benchmark::kMillisecond);

// Movie records spread over 15 consecutive type values starting at mtMP4, so the descriptions do
// not all come from one type. Running times go from 5 to 7004 seconds.
const std::vector<mediaInfoRecord>& movies() {
  static const std::vector<mediaInfoRecord> all = [] {
    std::vector<mediaInfoRecord> v(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
      v[i] = miNewRecord(uint16_t(mtMP4 + i % 15));
      v[i].setWord2(uint16_t(5 + i % 7000));
      v[i].setSize(uint16_t(1280 + i % 2600), uint16_t(720 + i % 1500));
      v[i].setWord8(i % 2 ? 25 : 30);
      v[i].setWord12(i % 3 ? 0x61766331 : 0x6D703476);  // avc1, mp4v
    }
    return v;
  }();
  return all;
}

const std::vector<mediaInfoRecord>& documents() {
  static const std::vector<mediaInfoRecord> all = [] {
    std::vector<mediaInfoRecord> v(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
      // Odd indexes become PDF and even ones comic records. With the i % 4 below, PDF records
      // therefore hold 15 or 17 in word 8, and comic records 14 or 16.
      v[i] = miNewRecord(i % 2 ? mtPDF : mtComicZIP);
      v[i].setWord2(uint16_t(1 + i % 900));
      v[i].setSize(uint16_t(170 + i % 50), uint16_t(240 + i % 50));
      v[i].setWord8(14 + i % 4);
    }
    return v;
  }();
  return all;
}

void BM_MovieDescription(benchmark::State& state) {
  // Called ahead of overAll, so installing the routines stays out of the measured time.
  miVideoInstallTexts();
  overAll(state, movies(), [](const mediaInfoRecord& r) { return miDescription(r, true); });
}
BENCHMARK(BM_MovieDescription)->Unit(benchmark::kMillisecond);

void BM_DocumentDescription(benchmark::State& state) {
  miDocInstallTexts();
  overAll(state, documents(), [](const mediaInfoRecord& r) { return miDescription(r, false); });
}
BENCHMARK(BM_DocumentDescription)->Unit(benchmark::kMillisecond);

// The references: the same parts with snprintf (no names looked up).
void BM_PlainSnprintfMovie(benchmark::State& state) {
  overAll(state, movies(), [](const mediaInfoRecord& r) {
    char buf[128];
    // The codec's four bytes are read in place from the record and have no terminator, so the
    // precision in %.4s is what stops the read. The first record starts "0:05,  1280 x 720
    // (1.78:1)" and ends with "30 Fps".
    std::snprintf(buf, sizeof buf, "%u:%02u,  %u x %u (%1.2f:1), MOV (%.4s), %u Fps", r.word2() / 60u,
                  r.word2() % 60u, r.width(), r.height(), double(r.width()) / r.height(),
                  reinterpret_cast<const char*>(r.bytes + 12), r.word8());
    return strFromAnsi(buf);
  });
}
BENCHMARK(BM_PlainSnprintfMovie)->Unit(benchmark::kMillisecond);

void BM_PlainSnprintfDocument(benchmark::State& state) {
  overAll(state, documents(), [](const mediaInfoRecord& r) {
    char buf[96];
    // Word 8 holds the version times ten: the record at index 1 has 15 there and 2 in word 2,
    // which gives "PDF 1.5, 2 pages".
    std::snprintf(buf, sizeof buf, "PDF %.1f, %u pages, %d mm x %d mm", r.word8() / 10.0, r.word2(),
                  int(r.width() * 10 / 2.8571428571), int(r.height() * 10 / 2.8571428571));
    return strFromAnsi(buf);
  });
}
BENCHMARK(BM_PlainSnprintfDocument)->Unit(benchmark::kMillisecond);

// A loaded catalog whose every item carries a track record.
uint32_t catalog() {
  // Loaded once and kept for the rest of the program; later calls only hand back the id. The
  // catalog list is initialised before an id is asked for.
  static const uint32_t id = [] {
    dbInitCatList();
    CatHeader h{};
    h.catalogId = dbNextCatalogId();
    h.format = catFormat64;
    memInitDA(&h.itemTable, sizeof(itemInfo), kRecords, false);
    memInitFDA(&h.itemData, uint64_t(kRecords) * 40, false);
    const auto& all = tracks();
    for (uint32_t i = 0; i < kRecords; ++i) {
      itemInfo it{};
      // Item ids start at 1, and both data entries below are filed under the same id. The timed
      // loop relies on this when it counts from 1 to kRecords.
      it.itemId = i + 1;
      memAppendDA(&h.itemTable, &it);
      // The 8 is the length of "name.wav" without its terminating zero; another name needs its own
      // count.
      memAFDae(&h.itemData, i + 1, 1, 8, "name.wav");
      memAFDae(&h.itemData, i + 1, fdaMediaInfo, miRecordSize, all[i].bytes);
    }
    // Indexed once after the last append and before the catalog is handed over, so the index
    // covers the entries of every item.
    memIndexFDA(&h.itemData, 0);
    FDA texts{};
    memInitFDA(&texts, 64, false);
    dbAddCatalog(h, &texts);
    return h.catalogId;
  }();
  return id;
}

// Works like overAll but goes by catalog and item id, so finding an item's record is part of the
// measured time. The catalog is fetched before the loop, which keeps loading it out of the
// figures.
void BM_ItemDescription(benchmark::State& state) {
  quietLog();
  const uint32_t id = catalog();
  for (auto _ : state) {
    uint32_t made = 0;
    for (uint32_t item = 1; item <= kRecords; ++item) {
      strBlock s = miItemDescription(id, item, false);
      made += strLength(s) > 0;
      memFreeDA(&s);
    }
    if (made != kRecords) {
      state.SkipWithError("an item gave no description");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kRecords));
}
BENCHMARK(BM_ItemDescription)->Unit(benchmark::kMillisecond);

}  // namespace

// The cases register themselves before main starts. As each record set and the catalog are built
// on first use, a run narrowed with --benchmark_filter builds only what its cases need.
BENCHMARK_MAIN();
