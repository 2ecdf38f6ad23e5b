// The BLOB section of a catalog file with 100,000 previews of 20 KB: written
// through the writer (each BLOB to the temp file, then the section by one
// copy), beside a plain loop that writes the same bytes to a file and copies
// that file's bytes into a second one; and every preview looked up in the
// index read back (blobFind), beside a binary search over a plain sorted
// array. Every third item has a preview (ids 3, 6, 9 ...), and the look-ups
// walk the items with a stride, as a list scrolled by pages would.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "catalogfiles/blobSection.h"
#include "quietLog.h"
#include "system/fileEngine.h"

namespace {

// 100,000 previews (2 GB); 100 in a smoke run.
const uint32_t kPreviews = benchSize(100000u, 100u);
constexpr uint32_t kPreviewBytes = 20000;

const std::string& folder() {
  static const std::string f = [] {
    quietLog();
    return benchTempFolder("benchBlob");
  }();
  return f;
}

const std::vector<char>& preview() {
  static const std::vector<char> p = [] {
    std::vector<char> v(kPreviewBytes);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<char>(i * 31 + 7);
    return v;
  }();
  return p;
}

std::string sectionPath() { return folder() + "/section.hlv"; }

// The section of the previews, written through the writer: true when every
// step worked and the file holds at least the previews' bytes.
bool writeSection() {
  if (folder().empty()) return false;
  blobWriter w{};
  bool ok = blobOpenWriter(&w, true) == stOk;
  for (uint32_t i = 1; ok && i <= kPreviews; ++i)
    ok = blobAppend(&w, 3 * i, blobKindPreview, kPreviewBytes, preview().data()) == stOk;
  int fd = ::open(sectionPath().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ok = ok && fd >= 0 && blobWriteSection(&w, fd, 0) == stOk;
  ok = ok && ::lseek(fd, 0, SEEK_END) >= off_t(uint64_t(kPreviews) * kPreviewBytes);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  blobCloseWriter(&w);
  return ok;
}

void BM_blobWriterSection(benchmark::State& state) {
  for (auto _ : state)
    if (!writeSection()) state.SkipWithError("the section was not written");
  ::unlink(sectionPath().c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * kPreviews * kPreviewBytes);
}
BENCHMARK(BM_blobWriterSection)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same bytes written one preview at a time, then copied.
void BM_plainWriteAndCopy(benchmark::State& state) {
  if (folder().empty()) return state.SkipWithError("no temp folder");
  std::string temp = folder() + "/plain.tmp", out = folder() + "/plain.out";
  for (auto _ : state) {
    int t = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (uint32_t i = 0; i < kPreviews; ++i) benchmark::DoNotOptimize(::write(t, preview().data(), kPreviewBytes));
    int o = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char> buf(32 << 20);
    ::lseek(t, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(t, buf.data(), buf.size())) > 0;) benchmark::DoNotOptimize(::write(o, buf.data(), n));
    if (::lseek(o, 0, SEEK_END) != off_t(uint64_t(kPreviews) * kPreviewBytes)) state.SkipWithError("the copy is short");
    ::fsync(o);
    ::close(o);
    ::close(t);
    ::unlink(temp.c_str());
  }
  ::unlink(out.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * kPreviews * kPreviewBytes);
}
BENCHMARK(BM_plainWriteAndCopy)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The index read back; ok when every preview is in it.
bool g_indexOk = false;
blobIndex& index() {
  static blobIndex i = [] {
    blobIndex x{};
    if (!writeSection()) return x;
    int fd = ::open(sectionPath().c_str(), O_RDONLY | O_CLOEXEC);
    g_indexOk = fd >= 0 && blobReadIndex(&x, 0, fd, UINT64_MAX) == stOk;
    for (uint32_t item = 1; g_indexOk && item <= kPreviews; ++item) {
      uint64_t position = 0;
      uint32_t size = 0;
      g_indexOk = blobFind(&x, 3 * item, blobKindPreview, &position, &size) == stOk && size == kPreviewBytes;
    }
    if (fd >= 0) ::close(fd);
    ::unlink(sectionPath().c_str());
    return x;
  }();
  return i;
}

void BM_blobFind(benchmark::State& state) {
  blobIndex& x = index();
  if (!g_indexOk) return state.SkipWithError("the index read back lacks previews");
  uint32_t item = 1;
  for (auto _ : state) {
    uint64_t position;
    uint32_t size;
    benchmark::DoNotOptimize(blobFind(&x, 3 * item, blobKindPreview, &position, &size));
    item = (item + 7919) % kPreviews + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_blobFind);

void BM_plainBinarySearch(benchmark::State& state) {
  static const std::vector<blobIndexEntry> entries = [] {
    std::vector<blobIndexEntry> v;
    for (uint32_t i = 1; i <= kPreviews; ++i) v.push_back({3 * i, blobKindPreview, kPreviewBytes, uint64_t(i - 1) * kPreviewBytes});
    return v;
  }();
  uint32_t item = 1;
  for (auto _ : state) {
    auto it = std::lower_bound(entries.begin(), entries.end(), 3 * item,
                               [](const blobIndexEntry& e, uint32_t id) { return e.itemId < id; });
    benchmark::DoNotOptimize(it);
    item = (item + 7919) % kPreviews + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_plainBinarySearch);

}  // namespace

BENCHMARK_MAIN();
