// Reading 100,000 audio tag records as a list does, one row each: the text of
// every code, and the one-line summary. The reference is a plain loop that
// makes the same strings from the same bytes without any checks (the least
// any reader has to do).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "readers/media/mp3tags.h"

namespace {

// 100,000 records; 200 in a smoke run.
const uint32_t recordCount = benchSize(100000u, 200u);
constexpr uint32_t textCodes[] = {atArtist, atAlbum, atTitle, atComment, atGenre, atEncoder, atComposer, atLyrics};
constexpr uint32_t numberCodes[] = {atYear, atDuration, atTrack, atBitrate, atSampleRate, atChannelMode, atMpegKind};

// Records as readers write them: eight texts of list-like lengths, some
// non-ASCII, and the technical values of an MP3 file.
const std::vector<std::vector<uint8_t>>& records() {
  static std::vector<std::vector<uint8_t>> all = [] {
    std::vector<std::vector<uint8_t>> v;
    v.reserve(recordCount);
    FDA f;
    memInitFDA(&f, 0, false);
    for (uint32_t i = 0; i < recordCount; ++i) {
      audioTagHolder h{};
      h.duration = 180 + i % 400, h.bitrate = 128 + i % 192, h.sampleRate = 44100;
      h.channelMode = uint8_t(i % 4), h.mpegVersion = 3, h.mpegLayer = 1, h.vbr = uint8_t(i % 2);
      h.year = uint16_t(1960 + i % 60), h.track = uint16_t(1 + i % 14), h.trackCount = uint16_t(i % 3 ? 14 : 0);
      h.title = strFromUtf8(std::string("Song number ") + std::to_string(i));
      h.artist = strFromUtf8(i % 5 ? "The Example Band" : "Sigur Rós");
      h.album = strFromUtf8("Album " + std::to_string(i / 12));
      h.comment = strFromUtf8(i % 7 ? "" : "a longer comment about the recording session");
      h.genre = strFromUtf8(i % 3 ? "Rock" : "Électronique");
      h.encoder = strFromUtf8("LAME 3.100");
      h.composer = strFromUtf8(i % 4 ? "" : "Jón Þór Birgisson");
      h.lyrics = strFromUtf8(i % 50 ? "" : std::string(600, 'l'));
      memClearFDA(&f);
      audioTagRecordWrite(&h, 0, &f, nullptr, true);
      uint32_t len;
      uint8_t* p;
      memGetFDA(&f, 0, fdaAudioTagRecord, &len, &p);
      v.emplace_back(p, p + len);
    }
    memFreeFDA(&f);
    return v;
  }();
  return all;
}

// Runs fn over every record once per iteration.
template <class Fn>
void overRecords(benchmark::State& state, Fn fn) {
  const auto& recs = records();
  // Every record gives back its title.
  for (const auto& r : recs) {
    strBlock title = audioTagText(std::span<const uint8_t>(r.data(), r.size()), atTitle);
    const bool has = strLength(title) > 0;
    memFreeDA(&title);
    if (!has) return state.SkipWithError("a record lost its title");
  }
  for (auto _ : state)
    for (const auto& r : recs) fn(std::span<const uint8_t>(r.data(), r.size()));
  state.SetItemsProcessed(state.iterations() * recs.size());
}

void keep(strBlock s) {
  uint64_t n = s.count;
  benchmark::DoNotOptimize(n);
  memFreeDA(&s);
}

void BM_AudioTagText_EveryCode(benchmark::State& state) {
  overRecords(state, [](std::span<const uint8_t> rec) {
    for (uint32_t code : textCodes) keep(audioTagText(rec, code));
    for (uint32_t code : numberCodes) keep(audioTagText(rec, code));
  });
}

void BM_AudioTagText_TextCodes(benchmark::State& state) {
  overRecords(state, [](std::span<const uint8_t> rec) {
    for (uint32_t code : textCodes) keep(audioTagText(rec, code));
  });
}

// The reference for the text codes: the strings straight from the lengths.
void BM_Reference_PlainLoop(benchmark::State& state) {
  overRecords(state, [](std::span<const uint8_t> rec) {
    const uint8_t* p = rec.data();
    uint32_t offset = audioTagHeaderSize;
    for (int i = 0; i < 8; ++i) {
      uint32_t len = uint32_t(p[24 + 2 * i] << 8 | p[25 + 2 * i]);
      if (len) keep(strFromUtf8(p + offset, len));
      offset += len;
    }
  });
}

void BM_AudioTagSummary(benchmark::State& state) {
  overRecords(state, [](std::span<const uint8_t> rec) { keep(audioTagSummary(rec)); });
}

// One number code at a time: the grouped bitrate and sample rate (69, 70)
// cost most, in the locale's number formatting.
void BM_AudioTagText_NumberCode(benchmark::State& state) {
  const auto code = uint32_t(state.range(0));
  overRecords(state, [code](std::span<const uint8_t> rec) { keep(audioTagText(rec, code)); });
}

BENCHMARK(BM_AudioTagText_EveryCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioTagText_TextCodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioTagSummary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioTagText_NumberCode)->DenseRange(66, 72)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
