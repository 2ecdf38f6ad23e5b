// A writer killed while it puts XMP into a 200 MB TIFF, a PNG (written by
// the toolkit's handler on a copy) and a movie: over several runs,
// killed at points spread over the write (or at random points, for the
// number of trials ORV_STOP_TRIALS asks for), the original is either
// unchanged or whole with the new value, and the host's clean-up leaves no
// temporary beside it. The writer runs in a child process: this
// test program again, running only ChildWritesRating.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "generator/xmpFixtures_test.h"
#include "generator/xmpWriter.h"
#include "platform/files.h"

using namespace xmptest;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWidth = 10000, kHeight = 20000;  // one 8-bit strip of 200,000,000 bytes
constexpr uint32_t kStripOffset = 4096;

// An uncompressed grey TIFF whose strip holds a pattern.
bool writeTiff(const std::string& file) {
  std::string head(kStripOffset, '\0');
  auto put16 = [&](size_t at, uint16_t v) { head[at] = char(v), head[at + 1] = char(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) head[at + i] = char(v >> (8 * i));
  };
  head[0] = head[1] = 'I';
  put16(2, 42);
  put32(4, 8);
  struct entry {
    uint16_t tag, type;
    uint32_t count, value;
  } entries[] = {{256, 4, 1, kWidth},        {257, 4, 1, kHeight},       {258, 3, 1, 8},
                 {259, 3, 1, 1},             {262, 3, 1, 1},             {273, 4, 1, kStripOffset},
                 {277, 3, 1, 1},             {278, 4, 1, kHeight},       {279, 4, 1, kWidth * kHeight},
                 {282, 5, 1, 512},           {283, 5, 1, 520},           {296, 3, 1, 2}};
  put16(8, uint16_t(std::size(entries)));
  size_t at = 10;
  for (const entry& e : entries) {
    put16(at, e.tag), put16(at + 2, e.type), put32(at + 4, e.count), put32(at + 8, e.value);
    at += 12;
  }
  put32(at, 0);
  put32(512, 72), put32(516, 1), put32(520, 72), put32(524, 1);
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  std::fwrite(head.data(), 1, head.size(), f);
  // The rows repeat every 256 lines.
  std::vector<std::string> rows(256, std::string(kWidth, '\0'));
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) rows[y][x] = char((x * 7 + y * 13) & 0xFF);
  bool ok = true;
  for (uint32_t y = 0; y < kHeight && ok; ++y) ok = std::fwrite(rows[y & 255].data(), 1, kWidth, f) == kWidth;
  return std::fclose(f) == 0 && ok;
}

// True when bytes [offset, offset + n) of a equal bytes [at, at + n) of b.
bool sameBytes(const std::string& a, uint64_t offset, const std::string& b, uint64_t at, uint64_t n) {
  FILE* fa = std::fopen(a.c_str(), "rb");
  FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa && fb && std::fseek(fa, long(offset), SEEK_SET) == 0 && std::fseek(fb, long(at), SEEK_SET) == 0;
  std::string x(1 << 20, '\0'), y(1 << 20, '\0');
  while (same && n) {
    size_t want = size_t(std::min<uint64_t>(n, x.size()));
    same = std::fread(x.data(), 1, want, fa) == want && std::fread(y.data(), 1, want, fb) == want &&
           std::memcmp(x.data(), y.data(), want) == 0;
    n -= want;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

// Runs ChildWritesRating on the file; kills it after delayMs (-1: lets it
// end). The milliseconds it ran.
int64_t runWriter(const std::string& file, int64_t delayMs) {
  std::string self = fs::read_symlink("/proc/self/exe").string();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("ORV_XMP_KILL_FILE", file.c_str(), 1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1), ::dup2(null, 2);
    ::execl(self.c_str(), self.c_str(), "--gtest_filter=xmpWriterKill.ChildWritesRating", nullptr);
    ::_exit(127);
  }
  auto t0 = std::chrono::steady_clock::now();
  if (delayMs >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

TEST(xmpWriterKill, ChildWritesRating) {
  const char* file = std::getenv("ORV_XMP_KILL_FILE");
  if (!file) GTEST_SKIP() << "runs as the child of KilledWriterLeavesTheOriginalWhole";
  path p(file);
  EXPECT_EQ(xmpWSetRating(p.s, 5, 0), 0);
}

// The original, the file written and the toolkit's new file beside it, with
// some room to spare.
constexpr uint64_t kDiskNeeded = 3 * (uint64_t(kWidth) * kHeight + kStripOffset) + (uint64_t(100) << 20);

bool roomFor(const std::string& dir) {
  std::error_code ec;
  const fs::space_info s = fs::space(dir, ec);
  return !ec && s.available >= kDiskNeeded;
}

// What a killed write leaves beside the file, the new file it was making
// (".big.tif.tmp-…"), goes with the clean-up the host runs after a failed
// write; then nothing but the two files is left.
void cleanUpAndCheck(const std::string& dir, const std::string& file, const std::string& pristine, int run, int* left) {
  pf::removeStaleTempsBeside(file);
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == fs::path(pristine).filename() || name == fs::path(file).filename()) continue;
    ADD_FAILURE() << name << " left, run " << run;
    ++*left;
    fs::remove(e.path());
  }
}

// The trials of the test run (ORV_STOP_TRIALS gives another number).
int stopTrials() {
  const char* n = std::getenv("ORV_STOP_TRIALS");
  const int trials = n ? std::atoi(n) : 0;
  return trials > 0 ? trials : 6;
}

TEST(xmpWriterKill, KilledWriterLeavesTheOriginalWhole) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool missing";
  std::string dir = testenv::freshDir("kill");
  if (!roomFor(dir)) GTEST_SKIP() << "less than " << (kDiskNeeded >> 20) << " MiB free for the test's files";
  std::string pristine = dir + "/pristine.tif", file = dir + "/big.tif";
  if (!writeTiff(pristine)) {
    // The disk may have filled meanwhile: then it is the room, not the writer.
    const bool room = roomFor(dir);
    fs::remove(pristine);
    if (!room) GTEST_SKIP() << "the disk filled up while the test file was written";
    FAIL() << "the test file could not be written";
  }
  uint64_t size = fs::file_size(pristine);

  // One write to its end gives the span over which the kills are spread.
  fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
  int64_t span = runWriter(file, -1);
  ASSERT_EQ(exiftoolJson(file)["XMP-xmp:Rating"].toInt(), 5);
  int unchanged = 0, written = 0, left = 0;
  const int trials = stopTrials();
  std::srand(unsigned(::getpid()));
  for (int run = 1; run <= trials; ++run) {
    fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
    // Spread evenly over the write, or at random points for more trials.
    runWriter(file, trials <= 6 ? span * run / 7 : std::rand() % (span + 1));
    cleanUpAndCheck(dir, file, pristine, run, &left);
    if (fs::file_size(file) == size && sameBytes(file, 0, pristine, 0, size)) {
      ++unchanged;
      continue;
    }
    // Changed: then whole, with the new value and the picture's bytes.
    QJsonObject j = exiftoolJson(file, {"-XMP-xmp:Rating", "-IFD0:StripOffsets", "-IFD0:StripByteCounts"});
    EXPECT_EQ(j["XMP-xmp:Rating"].toInt(), 5) << "run " << run;
    ASSERT_EQ(j["IFD0:StripByteCounts"].toDouble(), double(kWidth) * kHeight) << "run " << run;
    EXPECT_TRUE(sameBytes(file, uint64_t(j["IFD0:StripOffsets"].toDouble()), pristine, kStripOffset,
                          uint64_t(kWidth) * kHeight))
        << "run " << run;
    ++written;
  }
  std::printf("write of %lld ms killed %d times: %d unchanged, %d written whole, 0 torn, %d temporaries left\n",
              static_cast<long long>(span), trials, unchanged, written, left);
  fs::remove(pristine);
  fs::remove(file);
}

// The same for the kinds written otherwise: a PNG, which the toolkit's
// handler writes on a copy that then replaces the file, and a movie (its
// data before the movie box, which the packet goes into). A file left
// changed holds the new value and the same pixels or streams.
TEST(xmpWriterKill, KilledWriterLeavesAPngAndAMovieWhole) {
  if (!haveExiftool() || !testenv::haveTool("convert") || !testenv::haveTool("ffmpeg"))
    GTEST_SKIP() << "exiftool, ImageMagick or ffmpeg missing";
  struct kind {
    const char* name;
    std::vector<std::string> make;  // the command, the file last
    bool movie;  // streams, not pixels
  } kinds[] = {
      {"big.png", {"convert", "-size", "4000x3000", "plasma:", "-depth", "8"}, false},
      {"big.mov",
       {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1280x720:d=2", "-c:v", "rawvideo",
        "-pix_fmt", "yuv420p"},
       true},
  };
  for (const kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::string dir = testenv::freshDir("kill");
    if (!roomFor(dir)) GTEST_SKIP() << "less than " << (kDiskNeeded >> 20) << " MiB free for the test's files";
    const std::string pristine = dir + "/pristine-" + k.name, file = dir + "/" + k.name;
    std::vector<std::string> make = k.make;
    make.push_back(pristine);
    ASSERT_EQ(testenv::run(make), 0);
    const auto content = [&](const std::string& f) {
      std::string out;
      if (k.movie) testenv::run({"ffmpeg", "-v", "fatal", "-i", f, "-map", "0", "-c", "copy", "-f", "streamhash", "-"}, &out);
      else testenv::run({"identify", "-quiet", "-format", "%#", f}, &out);
      return out;
    };
    const std::string picture = content(pristine);
    ASSERT_NE(picture, "");
    const uint64_t size = fs::file_size(pristine);
    fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
    const int64_t span = runWriter(file, -1);
    ASSERT_EQ(exiftoolJson(file)["XMP-xmp:Rating"].toInt(), 5);
    EXPECT_EQ(content(file), picture);
    int unchanged = 0, written = 0, left = 0;
    const int trials = stopTrials();
    for (int run = 1; run <= trials; ++run) {
      fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
      runWriter(file, trials <= 6 ? span * run / 7 : std::rand() % (span + 1));
      cleanUpAndCheck(dir, file, pristine, run, &left);
      if (fs::file_size(file) == size && sameBytes(file, 0, pristine, 0, size)) {
        ++unchanged;
        continue;
      }
      EXPECT_EQ(exiftoolJson(file, {"-XMP-xmp:Rating"})["XMP-xmp:Rating"].toInt(), 5) << "run " << run;
      EXPECT_EQ(content(file), picture) << "run " << run;
      ++written;
    }
    std::printf("%s: write of %lld ms killed %d times: %d unchanged, %d written whole, 0 torn, %d temporaries left\n",
                k.name, static_cast<long long>(span), trials, unchanged, written, left);
    fs::remove(pristine);
    fs::remove(file);
  }
}

}  // namespace
