// The preview of a 12-megapixel JPEG (4000 × 3000, made once by ImageMagick
// into the temp folder) at the edges 160 to 2048, as the scan makes it
// (gdiThumbnail: file to JPEG bytes of quality 50):
// - ScaledRead: the quick path (threshold 9999), a scaled read of the file;
// - Redraw: the high-quality path (threshold 0) as built: the DCT reduction
//   that keeps twice the edge, else the reader's row-by-row smoothing scaler;
// - RedrawFullDecode: the redraw from a full-size decode instead;
// - BareScaledRead: the reference, QImageReader::setScaledSize alone (no
//   header probe, no encoding);
// - MagickThumbnail: the reference, `convert -thumbnail` on the same file.
// Each case also reports the peak memory of one run in a child process
// (peakMB: its resident high-water mark above what it held before the run).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benchFolder.h"
#include "imagingBench.h"
#include "imaging/graphicsEngine.h"
#include "prefs/options.h"
#include "rounds.h"
#include "system/fileEngine.h"

namespace {


std::string magick(const char* tool) {
  for (std::string dir : {"/usr/bin/", "/usr/local/bin/"})
    for (std::string name : {std::string(tool) + "-im6.q16", std::string(tool)})
      if (access((dir + name).c_str(), X_OK) == 0) return dir + name;
  return "";
}

// The photo, made once in the run's own folder (a 1200 × 900 one in a smoke
// run); its path goes to the child processes of the peak measure through
// ORV_BENCH_PHOTO. Empty when it could not be made.
const std::string& photo() {
  static const std::string path = [] {
    if (const char* given = std::getenv("ORV_BENCH_PHOTO"); given && *given) return std::string(given);
    const std::string dir = benchTempFolder("orvisto-bench-preview-");
    if (dir.empty()) return std::string();
    std::string p = dir + "/12mp.jpg";
    if (!benchSpawn({magick("convert"), "-seed", "46", "-size", benchSmoke() ? "1200x900" : "4000x3000",
                     "plasma:fractal", "-blur", "0x1", "-quality", "90", p}))
      return std::string();
    ::setenv("ORV_BENCH_PHOTO", p.c_str(), 1);
    return p;
  }();
  return path;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
  std::fclose(f);
  return kb;
}

// Starts a new high-water mark at the present resident size.
void resetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Peak memory of one run of a case: the program runs itself with the case's
// name and edge, and the child prints its high-water mark above what it held
// before the run.
double peakMb(const char* name, int edge) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    std::string e = std::to_string(edge);
    execl("/proc/self/exe", "bench", "--peak", name, e.c_str(), (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  char buf[64] = {};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return n > 0 ? std::atof(buf) / 1024.0 : -1;
}

// Each case: true when it made its picture.
bool thumbnail(int16_t edge) {
  strBlock path = strFromFileName(photo());
  uint64_t n = 0;
  uint8_t* jpeg = gdiThumbnail(path, scaleAlways, edge, &n, nullptr);
  std::free(jpeg);
  memFreeDA(&path);
  return jpeg && n > 0;
}

bool fullDecodeRedraw(int16_t edge) {
  strBlock path = strFromFileName(photo());
  gdiPicture* p = gdiLoadImageFile(path, 0, 0, nullptr);
  memFreeDA(&path);
  if (!p || !p->pixels()) {
    delete p;
    return false;
  }
  gdiPicture* scaled = nullptr;
  gdiScaleImage(p, edge, &scaled, nullptr, false);
  uint8_t* jpeg = nullptr;
  uint64_t n = 0;
  if (scaled) gdiEncodeToMemory(scaled, &jpeg, &n, picJpeg, jpegPreviewQuality);
  std::free(jpeg);
  delete scaled;
  delete p;
  return jpeg && n > 0;
}

bool bareScaledRead(int16_t edge) {
  QFile f(QString::fromStdString(photo()));
  if (!f.open(QIODevice::ReadOnly)) return false;
  QImageReader r(&f);
  r.setScaledSize(QSize(edge, edge * 3 / 4));
  QImage image = r.read();
  benchmark::DoNotOptimize(image.constBits());
  return !image.isNull();
}

void setup() {
  static bool done = [] {
    imagingBenchStart();
    photo();
    return true;
  }();
  (void)done;
}

struct benchCase {
  const char* name;
  int32_t threshold;
  bool (*fn)(int16_t);
};
const benchCase kCases[] = {
    {"scaledRead", 9999, thumbnail},
    {"redraw", 0, thumbnail},
    {"redrawFull", 0, fullDecodeRedraw},
    {"bare", 9999, bareScaledRead},
};

// Without ImageMagick there is no photo, and the cases skip.
bool present(benchmark::State& st) {
  if (magick("convert").empty()) {
    bench::skipQuietly(st, "no ImageMagick");
    return false;
  }
  setup();
  if (photo().empty()) {
    st.SkipWithError("ImageMagick made no photo");
    return false;
  }
  return true;
}

void run(benchmark::State& st, const benchCase& c) {
  if (!present(st)) return;
  optSetInt(prfThumbnailsHqThreshold, uint32_t(c.threshold));
  int16_t edge = int16_t(st.range(0));
  for (auto _ : st)
    if (!c.fn(edge)) {
      st.SkipWithError("no picture made");
      break;
    }
  st.counters["peakMB"] = peakMb(c.name, edge);
}

void BM_ScaledRead(benchmark::State& st) { run(st, kCases[0]); }
void BM_Redraw(benchmark::State& st) { run(st, kCases[1]); }
void BM_RedrawFullDecode(benchmark::State& st) { run(st, kCases[2]); }
void BM_BareScaledRead(benchmark::State& st) { run(st, kCases[3]); }

void BM_MagickThumbnail(benchmark::State& st) {
  if (!present(st)) return;
  std::string convert = magick("convert");
  int edge = int(st.range(0));
  std::string out = photo() + ".thumb.jpg", size = std::to_string(edge) + "x" + std::to_string(edge);
  rusage u{};
  for (auto _ : st)
    if (!benchSpawn({convert, "-thumbnail", size, "-quality", "50", photo(), out}, &u)) st.SkipWithError("convert failed");
  st.counters["peakMB"] = double(u.ru_maxrss) / 1024.0;
  unlink(out.c_str());
}

// The edges 160 to 2048; two of them in a smoke run.
void edges(benchmark::internal::Benchmark* b) {
  for (int edge : {160, 320, 640, 1024, 2048})
    if (!benchSmoke() || edge == 160 || edge == 640) b->Arg(edge);
  b->Unit(benchmark::kMillisecond);
}
#define EDGES ->Apply(edges)
BENCHMARK(BM_BareScaledRead) EDGES;
BENCHMARK(BM_ScaledRead) EDGES;
BENCHMARK(BM_Redraw) EDGES;
BENCHMARK(BM_RedrawFullDecode) EDGES;
BENCHMARK(BM_MagickThumbnail) EDGES;

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak") {
    for (const benchCase& c : kCases)
      if (c.name == std::string(argv[2])) {
        setup();
        optSetInt(prfThumbnailsHqThreshold, uint32_t(c.threshold));
        resetPeak();
        long before = statusKb("VmRSS");
        if (!c.fn(int16_t(std::atoi(argv[3])))) return 1;
        std::printf("%ld\n", statusKb("VmHWM") - before);
        return 0;
      }
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
