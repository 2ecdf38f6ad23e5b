// The drive list of this machine beside a plain reference: reading the mount
// table with sscanf and asking statvfs for every mount point of a block
// device, the least any drive list must do. The drive list also reads /sys,
// probes each volume's label and UUID and builds the records.
#include <benchmark/benchmark.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstring>

#include "core/memoryEngine.h"
#include "scan/driveEngine.h"

namespace {

void driveList(benchmark::State& state) {
  for (auto _ : state) {
    DA list{};
    // A list that cannot be made has no capacity.
    if (!drveListDrives(&list, false, nullptr, false, false) || !list.capacity) {
      state.SkipWithError("no drive list");
      break;
    }
    uint64_t n = memCountDA(&list);
    benchmark::DoNotOptimize(n);
    memFreeDA(&list);
  }
}
BENCHMARK(driveList)->Unit(benchmark::kMicrosecond);

void plainMountLoop(benchmark::State& state) {
  for (auto _ : state) {
    FILE* f = std::fopen("/proc/self/mountinfo", "re");
    if (!f) {
      state.SkipWithError("no mount table");
      break;
    }
    char line[4096], mount[4096], source[4096];
    unsigned major = 0, minor = 0;
    uint64_t total = 0;
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "%*u %*u %u:%u %*s %4095s", &major, &minor, mount) != 3) continue;
      const char* dash = std::strstr(line, " - ");
      if (!dash || std::sscanf(dash + 3, "%*s %4095s", source) != 1 || std::strncmp(source, "/dev/", 5) != 0) continue;
      struct statvfs sv;
      if (::statvfs(mount, &sv) == 0) total += sv.f_blocks * sv.f_frsize;
    }
    std::fclose(f);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(plainMountLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
