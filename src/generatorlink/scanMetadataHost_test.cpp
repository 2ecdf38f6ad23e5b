// The host's generator instances and requests: the wait limits as a table,
// the instance table and block sizes, and the real generator program driven
// by several threads, killed, stopped, cancelled and replaced by stubs.
#include "generatorlink/scanMetadata.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "imaging/graphicsEngine.h"
#include "platform/randomBytes.h"
#include "platform/sharedBlock.h"
#include "platform/thisProcess.h"
#include "platform/waitable.h"
#include "readers/media/audioReaders.h"
#include "readers/media/audioReaderFrame_test.h"
#include "readers/media/miJPEG.h"
#include "readers/media/miMOV.h"
#include "readers/media/miWAVE.h"
#include "readers/media/miXpdf.h"
#include "readers/media/mp3tags.h"
#include "archives/sevenZipEngine.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

const std::string kFennick = ORV_FENNICK_PATH;

struct path {
  explicit path(const std::string& p) : s(strFromFileName(p)) {}
  ~path() { memFreeDA(&s); }
  strBlock s;
};

bool processGone(uint32_t pid) { return pid == 0 || ::kill(static_cast<pid_t>(pid), 0) != 0; }

// Zombie children of this process.
int zombies() {
  int n = 0;
  const std::string self = std::to_string(::getpid());
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string stat = testenv::readFile(e.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) continue;
    if (stat[close + 2] != 'Z') continue;
    const size_t ppid = close + 4;
    if (stat.compare(ppid, self.size() + 1, self + " ") == 0) ++n;
  }
  return n;
}

// Waits until the condition holds: ended children are reaped and their
// handles closed on threads of their own. The limit is only a safety net.
template <class F>
bool soon(F holds) {
  for (const auto end = clk::now() + std::chrono::seconds(60); clk::now() < end;) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return holds();
}

bool goneSoon(uint32_t pid) {
  return soon([pid] { return processGone(pid); });
}

int openDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

smdTasks readingTasks() {
  smdTasks t{};
  t.scnImgInfos = t.scnImgPreviews = t.scnMp3Tags = t.scnMovieInfos = t.scnMoviePreviews = 1;
  t.imgPreviewSize = t.moviePreviewSize = 160;
  t.scnMaxFileSize = ~uint64_t{0};
  t.scnIgnoreXMPinMOV = 1;
  t.hqThreshold = 320;
  return t;
}

// The in-process readers this test compares with, the table cleaned up at the end.
class host : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gdiStart();
    ftInitTypeTable();
    miJpegInstallTexts();
    ffeRegisterHooks();
    xftRegisterHooks();
    xpdfRegisterHooks();
    szeRegisterHooks();
    mp3InstallTexts();
    wavInstallTexts();
    audioReadersInstallTexts();
    // The readers the generator registers, but for RAW, which these files are not.
    smdReaders readers = smdMediaReaders();
    setSmdReaders(&readers);
  }
  static void TearDownTestSuite() { ftRelease(); }
  void SetUp() override {
    smdSetGeneratorPathForTest(kFennick);
    smdSetWaitLimitForTest(0);
  }
  void TearDown() override {
    smdFreeInstances();
    smdSetWaitLimitForTest(0);
    smdSetGeneratorPathForTest("");
  }
};

std::string fixtures() {
  static std::string dir;
  if (!dir.empty()) return dir;
  dir = testenv::freshDir("files");
  testenv::run({"convert", "-size", "400x300", "gradient:red-blue", dir + "/a.jpg"});
  testenv::run({"exiftool", "-q", "-overwrite_original", "-EXIF:Make=Testcam", "-IPTC:Keywords=one", dir + "/a.jpg"});
  testenv::run({"convert", "-size", "6000x4000", "gradient:white-black", "-quality", "95", dir + "/big.jpg"});
  testenv::run({"convert", "-size", "64x48", "xc:green", dir + "/a.png"});
  testenv::run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "1",
                "-pix_fmt", "yuv420p", dir + "/a.mp4"});
  testenv::run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=1", dir + "/a.wav"});
  return dir;
}

bool haveTools() {
  return testenv::haveTool("convert") && testenv::haveTool("exiftool") && testenv::haveTool("ffmpeg");
}

uint64_t sizeOf(const std::string& p) { return fs::file_size(p); }

statusCode readVia(uint32_t id, const std::string& file, smdResult* r, uHandle cancel = 0) {
  path p(file);
  uint32_t code = 0;
  ftTypeCodeOfPath(p.s, &code);
  const smdTasks t = readingTasks();
  return smdGetMetadata(id, p.s, code, sizeOf(file), r, &t, cancel);
}

// ---- wait limits ------------------------------------------------------------------------------

TEST(Timeout, OneTableOfSizesAndKinds) {
  smdTasks t = readingTasks();
  t.scnTxtPreviews = 1;
  t.scnImgRaws = t.scnImgIcons = 1;
  t.scnIgnoreXMPinMOV = 0;
  smdTasks sheet = t;
  sheet.scnMovieContacts = 1;
  sheet.contactFrameCount = 10;
  smdTasks noRaw = t;
  noRaw.prfDisarmRAW = 1;
  smdTasks bigPreviews = t;
  bigPreviews.imgPreviewSize = 1000;
  bigPreviews.hqThreshold = 1200;
  const struct {
    const char* kind;
    const smdTasks* tasks;
    uint64_t size;
    bool answer;
    uint32_t limit;
  } rows[] = {
      {".JPG", &t, 15000000, true, 12000},
      {".JPG", &t, 15000001, true, 16000},
      {".JPG", &t, ~uint64_t{0}, true, 12000},
      {".JPG", &t, 0, false, 0},
      {".JPG", &t, 60000000, true, 22000},
      {".JPG", &t, 300000000, true, 32000},
      {".JPG", &t, 800000000, true, 44000},
      {".JPG", &t, 1600000000, true, 56000},
      {".JPG", &t, 9600000000ull, true, 72000},
      {".JPG", &t, 9600000001ull, true, 98000},
      {".MP4", &t, 1000, true, 36000},               // XMP in movies: the base triples
      {".MP4", &sheet, 1000000001, true, 456000},    // 56000 × 2 × 3 + 10 × 12000
      {".MP3", &t, 1000, true, 12000},
      {".TXT", &t, 1000, true, 12000},
      {".CBZ", &bigPreviews, 1000, true, 24000},     // the size rule doubles once
      {".PDF", &t, 1000, true, 12000},
      {".ICO", &t, 1000, true, 12000},
      {"FLAC", &t, 1000, true, 12000},
      {".CR2", &t, 1000, true, 12000},
      {".CR2", &noRaw, 1000, false, 12000},
      {".OBJ", &t, 1000, true, 12000},
      {".ZIP", &t, 1000, false, 0},
  };
  for (const auto& row : rows) {
    uint32_t limit = 1;
    EXPECT_EQ(smdTimeout(ftCode(row.kind), *row.tasks, row.size, &limit), row.answer) << row.kind << " " << row.size;
    EXPECT_EQ(limit, row.limit) << row.kind << " " << row.size;
  }
  EXPECT_FALSE(smdTimeout(0xFFFFFFFFu, t, 1000, nullptr));
  uint32_t limit = 0;
  EXPECT_TRUE(smdTimeout(ftCode(".MOV"), sheet, 1000, &limit, 4096));
  EXPECT_EQ(limit, 12000u * 2 * 3 + 10 * 24000);
}

// ---- instances --------------------------------------------------------------------------------

TEST_F(host, InstancesOfThreadsAndBlockSizes) {
  EXPECT_EQ(smdInit(), stOk);
  const uint32_t mine = smdInstanceForThread();
  ASSERT_NE(mine, smdNoInstance);
  EXPECT_GE(mine, smdFirstInstanceId);
  EXPECT_EQ(smdInstanceForThread(), mine);
  smdInstance r{};
  ASSERT_TRUE(smdInstanceRecord(mine, &r));
  EXPECT_EQ(r.blockSize, smdThreadBlockSize);
  EXPECT_NE(r.process, 0u);
  uint32_t other = 0;
  std::thread([&] { other = smdInstanceForThread(); }).join();
  EXPECT_NE(other, mine);
  ASSERT_TRUE(smdInstanceRecord(other, &r));
  EXPECT_EQ(r.blockSize, smdThreadBlockSize);
  // Its thread has ended: the next drop stops it for good and removes it.
  smdDropDeadInstances();
  EXPECT_FALSE(smdInstanceRecord(other, &r));
  EXPECT_TRUE(smdInstanceRecord(mine, &r));

  // Block sizes by the task set, kept by a record whose start failed.
  smdSetGeneratorPathForTest(testenv::root() + "/no generator here");
  EXPECT_EQ(smdInit(), stFail);
  for (uint32_t pixels : {2000u, 2001u}) {
    smdTasks t = readingTasks();
    t.moviePreviewSize = pixels;
    statusCode st = stOk;
    const auto start = clk::now();
    EXPECT_EQ(smdStartInstance(t, 0, &st), smdNoInstance);
    EXPECT_EQ(st, stGenNotStarted);
    EXPECT_LT(clk::now() - start, std::chrono::milliseconds(smdStartWaitMs));  // nothing was waited for
    const uint32_t id = smdInstanceOfThread(smdOwnerToken());
    (void)id;
  }
  // Both failed records are the thread's; their sizes in the order made.
  std::vector<uint32_t> sizes;
  for (uint32_t id = mine + 1; id < mine + 10; ++id)
    if (smdInstanceRecord(id, &r) && r.owner == smdOwnerToken()) sizes.push_back(r.blockSize);
  EXPECT_EQ(sizes, (std::vector<uint32_t>{smdSmallBlockSize, smdLargeBlockSize}));
}

TEST_F(host, FourThreadsReadLikeTheInProcessReaders) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string dir = fixtures();
  std::vector<std::string> files;
  // Kinds of the readers that need no exiftool: the fallback reader starts
  // one per file, which a loaded machine can stretch past the wait limit
  // (the fallback reader's own tests read such kinds).
  const char* kinds[] = {"a.jpg", "a.mp4", "a.wav"};
  constexpr size_t kKinds = std::size(kinds);
  for (int i = 0; i < 200; ++i) {
    const std::string name = dir + "/copy" + std::to_string(i) + "-" + kinds[i % kKinds];
    if (!fs::exists(name)) fs::copy_file(dir + "/" + kinds[i % kKinds], name);
    files.push_back(name);
  }
  // What this process's readers make of each kind.
  std::vector<smdResult> expected;
  for (const char* k : kinds) {
    path p(dir + "/" + k);
    expected.push_back(smdReadInProcess(p.s, readingTasks(), 0));
  }
  std::atomic<int> mismatches{0}, failures{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w) {
    threads.emplace_back([&, w] {
      const uint32_t id = smdInstanceForThread();
      if (id == smdNoInstance) {
        ++failures;
        return;
      }
      for (size_t i = static_cast<size_t>(w); i < files.size(); i += 4) {
        smdResult r{};
        const statusCode st = readVia(id, files[i], &r);
        const smdResult& e = expected[i % kKinds];
        const bool inProcessFound = e.facts.gotMediaInfo || e.facts.gotMetadata || e.facts.gotPreview;
        if (st != (inProcessFound ? stOk : stFail)) ++failures;
        if (r.facts.mediaType != e.facts.mediaType || r.facts.width != e.facts.width ||
            r.facts.height != e.facts.height || r.facts.gotExif != e.facts.gotExif ||
            r.facts.gotIptc != e.facts.gotIptc || r.facts.previewWidth != e.facts.previewWidth ||
            (r.metadata.data ? r.metadata.used : 0) != (e.metadata.data ? e.metadata.used : 0) ||
            (r.metadata.data && std::memcmp(r.metadata.data, e.metadata.data, r.metadata.used) != 0))
          ++mismatches;
        smdFreeResult(&r);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (smdResult& e : expected) smdFreeResult(&e);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
}

// The audio kinds of the MP4, ADTS, FLAC, AIFF, Ogg and DSF readers: a running
// generator gives what this process's readers give, and ffprobe's running
// time and channels.
TEST_F(host, AudioKindsReadByTheGeneratorAsInProcess) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffmpeg absent";
  const std::vector<std::string> files = audioTest::audioKinds(testenv::freshDir("audio"), "Road", "Both");
  ASSERT_EQ(files.size(), 9u);
  const uint32_t id = smdInstanceForThread();
  ASSERT_NE(id, smdNoInstance);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    path p(file);
    smdResult e = smdReadInProcess(p.s, readingTasks(), 0);
    smdResult r{};
    EXPECT_EQ(readVia(id, file, &r), stOk);
    EXPECT_TRUE(e.facts.gotMediaInfo);
    EXPECT_EQ(r.facts.mediaType, e.facts.mediaType);
    EXPECT_EQ(r.facts.duration, e.facts.duration);
    EXPECT_EQ(r.facts.channels, e.facts.channels);
    EXPECT_EQ(r.facts.bitRate, e.facts.bitRate);
    ASSERT_TRUE(r.metadata.data && e.metadata.data);
    ASSERT_EQ(r.metadata.used, e.metadata.used);
    EXPECT_EQ(std::memcmp(r.metadata.data, e.metadata.data, r.metadata.used), 0);
    const audioTest::probe probe(file);
    EXPECT_NEAR(r.facts.duration, probe.seconds(), 1.0);
    EXPECT_EQ(int(r.facts.channels), probe.channels());
    smdFreeResult(&r);
    smdFreeResult(&e);
  }
}

// Threads that end while others start their instances: each start drops
// the instances of the ended threads, every dead instance is stopped once
// (a second stop would close handles that new instances hold by then), and
// every new thread gets a working generator.
TEST_F(host, RoundsOfThreadsThatEndAndStartTogether) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string jpg = fixtures() + "/a.jpg";
  std::atomic<int> failures{0};
  for (int round = 0; round < 6; ++round) {
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w)
      threads.emplace_back([&] {
        smdResult r{};
        if (smdInstanceForThread() == smdNoInstance || readVia(smdInstanceForThread(), jpg, &r) != stOk) ++failures;
        smdFreeResult(&r);
      });
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(failures.load(), 0);
  smdDropDeadInstances();
  EXPECT_EQ(zombies(), 0);
}

TEST_F(host, KilledStoppedAndCancelledGenerators) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string dir = fixtures();
  const uint32_t id = smdInstanceForThread();
  ASSERT_NE(id, smdNoInstance);
  smdInstance before{};
  ASSERT_TRUE(smdInstanceRecord(id, &before));

  // Killed in the middle of a file: 22441 for it, the next file read on the
  // same block.
  // The kill comes while the generator holds the file open. On a loaded
  // machine the watching thread may not run while it does, and the read
  // then simply answers: such a try proves nothing, so it is tried again.
  statusCode killed = stOk;
  smdResult r{};
  for (int attempt = 0; attempt < 20 && killed == stOk; ++attempt) {
    std::atomic<bool> answered{false};
    std::thread killer([&] {
      const std::string fds = "/proc/" + std::to_string(before.pid) + "/fd";
      while (!answered.load()) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fds, ec))
          if (fs::read_symlink(e.path(), ec).filename() == "big.jpg") {
            ::kill(static_cast<pid_t>(before.pid), SIGKILL);
            return;
          }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    killed = readVia(id, dir + "/big.jpg", &r);
    answered = true;
    killer.join();
    smdFreeResult(&r);
    r = smdResult{};
  }
  EXPECT_EQ(killed, stGenNoAnswer);
  EXPECT_EQ(readVia(id, dir + "/a.jpg", &r), stOk);
  EXPECT_EQ(r.facts.width, 400u);
  smdFreeResult(&r);
  smdInstance after{};
  ASSERT_TRUE(smdInstanceRecord(id, &after));
  EXPECT_EQ(after.blockId, before.blockId);
  EXPECT_NE(after.pid, before.pid);
  EXPECT_TRUE(goneSoon(before.pid));

  // Stopped: one wait limit, then 22441 and a fresh generator.
  smdSetWaitLimitForTest(1500);
  ::kill(static_cast<pid_t>(after.pid), SIGSTOP);
  auto start = clk::now();
  EXPECT_EQ(readVia(id, dir + "/a.jpg", &r), stGenNoAnswer);
  EXPECT_GE(clk::now() - start, std::chrono::milliseconds(1400));
  smdFreeResult(&r);
  // The fresh generator answers within the file's own limit: under load its
  // start and first read may take longer than the shortened one.
  smdSetWaitLimitForTest(0);
  smdInstance fresh{};
  ASSERT_TRUE(smdInstanceRecord(id, &fresh));
  EXPECT_NE(fresh.pid, after.pid);
  EXPECT_TRUE(goneSoon(after.pid));
  EXPECT_EQ(readVia(id, dir + "/a.jpg", &r), stOk);
  smdFreeResult(&r);

  // A set cancel event: 22036 at once; the next request gets its own file's
  // answer, not the late one of the cancelled file.
  uHandle cancel = pf::eventCreate(true);
  start = clk::now();
  EXPECT_EQ(readVia(id, dir + "/big.jpg", &r, cancel), stCancelled);
  EXPECT_LT(clk::now() - start, std::chrono::seconds(12));  // not the file's wait limit
  smdFreeResult(&r);
  pf::eventClose(cancel);
  EXPECT_EQ(readVia(id, dir + "/a.wav", &r), stOk);  // the sound's own facts, nothing of the JPEG
  EXPECT_EQ(r.facts.width, 0u);
  smdFreeResult(&r);
  EXPECT_EQ(readVia(id, dir + "/a.jpg", &r), stOk);
  EXPECT_EQ(r.facts.width, 400u);
  smdFreeResult(&r);
}

// The stub generator of the refusal cases: attaches as the real one does
// and gives an incompatible answer, then never ends by itself.
// A stub's start: ends with its host, attaches the block named by the
// argument "<pid>:<n>:<name>" and reads the host's start record.
uint32_t stubAttach(const char* arg, smdInitData* init) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const std::string a(arg);
  const uint32_t block = smeAttach(a.substr(a.rfind(':') + 1).c_str(), 0);
  if (block == smeAttachFailed) std::_Exit(2);
  uint8_t* data = smeLock(block);
  if (!data) std::_Exit(3);
  std::memcpy(init, data, sizeof *init);
  smeUnlock(block);
  return block;
}

TEST(Stub, Incompatible) {
  const char* arg = std::getenv("ORV_STUB_ARG");
  if (!arg) GTEST_SKIP() << "run by host.StubGenerators";
  smdInitData init{};
  const uint32_t block = stubAttach(arg, &init);
  init.incompatible = smdIncompatible;
  init.commandSize = smdIncompatibleCommandSize;
  smeWrite(block, &init, sizeof init);
  pf::eventSet(pf::eventFromFd(smdOutputEventFd));
  for (;;) ::pause();
}

// The stub generator of the held-lock case: answers the start as the real
// one does, and on its first command takes the block's lock, says so and
// keeps it, as a generator stopped in the middle of a copy would.
TEST(Stub, HoldsTheLock) {
  const char* arg = std::getenv("ORV_STUB_ARG");
  if (!arg) GTEST_SKIP() << "run by host.AGeneratorHoldingTheLockIsEndedWithoutWaitingOnIt";
  smdInitData init{};
  const uint32_t block = stubAttach(arg, &init);
  smeWrite(block, &init, sizeof init);  // the same layout: a compatible answer
  const uHandle in = pf::eventFromFd(smdInputEventFd), out = pf::eventFromFd(smdOutputEventFd);
  pf::eventReset(in);
  pf::eventSet(out);
  unsigned which = 0;
  if (pf::waitAny(&in, 1, pf::waitInfinite, &which) != pf::waitResult::signalled) std::_Exit(4);
  if (!smeLock(block)) std::_Exit(5);
  pf::eventSet(out);
  for (;;) ::pause();
}

TEST_F(host, AGeneratorHoldingTheLockIsEndedWithoutWaitingOnIt) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string holder = testenv::writeFile(
      testenv::freshDir("holder") + "/holder",
      "#!/bin/sh\nORV_STUB_ARG=\"$2\" exec '" + self + "' --gtest_filter=Stub.HoldsTheLock\n");
  fs::permissions(holder, fs::perms::owner_all);
  smdSetGeneratorPathForTest(holder);
  // A started stub that holds its block's lock.
  auto holding = [](uint32_t id, smdInstance* r) {
    if (id == smdNoInstance || !smdInstanceRecord(id, r)) return false;
    pf::eventReset(r->outputEvent);
    pf::eventSet(r->inputEvent);
    unsigned which = 0;
    return pf::waitAny(&r->outputEvent, 1, 60000, &which) == pf::waitResult::signalled;
  };
  // Each stop ends such a generator after one stop wait at most, not after
  // the lock's endless steps; the limits below are only a safety net.
  smdInstance r{};
  const uint32_t kept = smdStartInstance(readingTasks(), 0);
  ASSERT_TRUE(holding(kept, &r));
  const uint32_t firstPid = r.pid, block = r.blockId;
  auto start = clk::now();
  EXPECT_EQ(smdStopGenerator(kept, false), stOk);
  EXPECT_LT(clk::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(goneSoon(firstPid));
  // The lock its end abandoned is taken over: the block serves the next generator.
  ASSERT_EQ(smdStartGenerator(kept, nullptr, nullptr), stOk);
  ASSERT_TRUE(holding(kept, &r));
  EXPECT_EQ(r.blockId, block);
  const uint32_t secondPid = r.pid;
  // A request to it gets no answer once the stop wait has passed, instead of
  // waiting on the lock for good, and its generator is restarted.
  const std::string file = testenv::writeFile(testenv::freshDir("held") + "/a.jpg", "not really a picture");
  smdResult res{};
  start = clk::now();
  EXPECT_EQ(readVia(kept, file, &res), stGenNoAnswer);
  EXPECT_LT(clk::now() - start, std::chrono::seconds(30));
  smdFreeResult(&res);
  EXPECT_TRUE(goneSoon(secondPid));
  ASSERT_TRUE(smdInstanceRecord(kept, &r));
  EXPECT_NE(r.pid, secondPid);

  const uint32_t other = smdStartInstance(readingTasks(), 0);
  ASSERT_TRUE(holding(other, &r));
  start = clk::now();
  smdFreeInstances();
  EXPECT_LT(clk::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(goneSoon(secondPid));
  EXPECT_TRUE(goneSoon(r.pid));
}

TEST_F(host, StubGenerators) {
  const std::string dir = testenv::freshDir("stubs");
  const std::string quitter = testenv::writeFile(dir + "/quits", "#!/bin/sh\nexit 3\n");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string incompatible = testenv::writeFile(
      dir + "/incompatible", "#!/bin/sh\nORV_STUB_ARG=\"$2\" exec '" + self + "' --gtest_filter=Stub.Incompatible\n");
  fs::permissions(quitter, fs::perms::owner_all);
  fs::permissions(incompatible, fs::perms::owner_all);

  smdSetGeneratorPathForTest(quitter);
  statusCode st = stOk;
  auto start = clk::now();
  EXPECT_EQ(smdStartInstance(readingTasks(), 0, &st), smdNoInstance);
  EXPECT_EQ(st, stGenNotStarted);
  EXPECT_LT(clk::now() - start, std::chrono::milliseconds(smdStartWaitMs));  // its end, not the start wait

  smdSetGeneratorPathForTest(incompatible);
  EXPECT_EQ(smdStartInstance(readingTasks(), 0, &st), smdNoInstance);
  EXPECT_EQ(st, stGenIncompatible);
  // The refused generator was ended: no process of ours is left.
  EXPECT_TRUE(soon([] { return zombies() == 0; }));
  std::string children;
  EXPECT_TRUE(soon([&] {
    children.clear();
    testenv::run({"pgrep", "-P", std::to_string(::getpid())}, &children);
    return children.empty();
  })) << children;
}

// Launched, then awaited on the same thread: the generator's process runs
// before the wait, and the wait gives what a start gives. One that ends
// before it is awaited (a generator that quits, one that cannot be run)
// fails the wait at once, with its record kept for another start.
TEST_F(host, LaunchedThenAwaited) {
  const uint32_t id = smdLaunchInstance(readingTasks(), 0);
  ASSERT_NE(id, smdNoInstance);
  smdInstance r{};
  ASSERT_TRUE(smdInstanceRecord(id, &r));
  EXPECT_NE(r.process, 0u);
  EXPECT_FALSE(processGone(r.pid));
  EXPECT_EQ(r.generatorId, 0u);  // not answered yet
  statusCode st = stFail;
  EXPECT_EQ(smdAwaitInstance(id, &st), id);
  EXPECT_EQ(st, stOk);
  ASSERT_TRUE(smdInstanceRecord(id, &r));
  EXPECT_NE(r.generatorId, 0u);
  EXPECT_EQ(r.starts, 1u);
  if (haveTools()) {
    smdResult res{};
    EXPECT_EQ(readVia(id, fixtures() + "/a.jpg", &res), stOk);
    EXPECT_TRUE(res.facts.gotPreview);
    smdFreeResult(&res);
  }
  EXPECT_EQ(smdStopGenerator(id, true), stOk);
  EXPECT_TRUE(goneSoon(r.pid));

  const std::string dir = testenv::freshDir("launched");
  const std::string quitter = testenv::writeFile(dir + "/quits", "#!/bin/sh\nexit 3\n");
  fs::permissions(quitter, fs::perms::owner_all);
  auto ended = [](uint32_t pid) {
    const std::string stat = testenv::readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
  };
  for (const std::string& program : {quitter, dir + "/absent"}) {
    SCOPED_TRACE(program);
    smdSetGeneratorPathForTest(program);
    const uint32_t q = smdLaunchInstance(readingTasks(), 0);
    ASSERT_TRUE(smdInstanceRecord(q, &r));
    if (r.process) {
      EXPECT_TRUE(soon([&] { return ended(r.pid); }));
    }
    uint32_t kept = smdNoInstance;
    const auto start = clk::now();
    EXPECT_EQ(smdAwaitInstance(q, &st, &kept), smdNoInstance);
    EXPECT_LT(clk::now() - start, std::chrono::milliseconds(smdStartWaitMs));
    EXPECT_EQ(st, stGenNotStarted);
    EXPECT_EQ(kept, q);
    ASSERT_TRUE(smdInstanceRecord(q, &r));
    EXPECT_EQ(r.process, 0u);
    EXPECT_EQ(r.failures, 1u);
    EXPECT_EQ(smdStopGenerator(q, true), stOk);
  }
  EXPECT_TRUE(soon([] { return zombies() == 0; }));
}

TEST_F(host, FinalStopClosesEverythingAndFreeEndsAllGenerators) {
  // One round first, so that the log and the options are open before counting.
  smdStopGenerator(smdStartInstance(readingTasks(), 0), true);
  smdDropDeadInstances();
  const int descriptors = openDescriptors();
  const uint32_t id = smdStartInstance(readingTasks(), 0);
  ASSERT_NE(id, smdNoInstance);
  EXPECT_GT(openDescriptors(), descriptors);
  EXPECT_EQ(smdStopGenerator(id, true), stOk);
  smdDropDeadInstances();
  EXPECT_EQ(openDescriptors(), descriptors);

  // Two generators, one of them stopped: all gone within a few seconds.
  smdInstance a{}, b{};
  const uint32_t first = smdStartInstance(readingTasks(), 0);
  const uint32_t second = smdStartInstance(readingTasks(), 0);
  ASSERT_TRUE(smdInstanceRecord(first, &a));
  ASSERT_TRUE(smdInstanceRecord(second, &b));
  ::kill(static_cast<pid_t>(b.pid), SIGSTOP);
  const auto start = clk::now();
  smdFreeInstances();
  // One stop wait, not the lock's endless steps (the bound is a safety net).
  EXPECT_LT(clk::now() - start, std::chrono::seconds(15));
  EXPECT_TRUE(goneSoon(a.pid));
  EXPECT_TRUE(goneSoon(b.pid));
  EXPECT_TRUE(soon([] { return zombies() == 0; }));
  EXPECT_TRUE(soon([&] { return openDescriptors() == descriptors; })) << openDescriptors() << " " << descriptors;
}

// An instance starts its kept exiftool with the first file exiftool reads
// (a PNG here), not before: JPEGs never start one, so a scan of them pays
// no Perl start per instance. It ends with the instance.
TEST_F(host, AnInstanceStartsItsExiftoolWithTheFirstFileItReads) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string value = pf::randomName(16);
  ::setenv("ORV_KEPT_MARK", value.c_str(), 1);
  const std::string marker = "ORV_KEPT_MARK=" + value;
  const uint32_t id = smdStartInstance(readingTasks(), 0);
  ASSERT_NE(id, smdNoInstance);
  for (const char* file : {"/a.jpg", "/big.jpg", "/a.png"}) {
    smdResult r{};
    EXPECT_EQ(readVia(id, fixtures() + file, &r), stOk) << file;
    smdFreeResult(&r);
    EXPECT_EQ(testenv::processesWith("exiftool", marker), std::string(file) == "/a.png" ? 1 : 0) << file;
  }
  EXPECT_EQ(smdStopGenerator(id, true), stOk);
  EXPECT_EQ(testenv::processesWithAfterAWhile("exiftool", marker), 0);
  ::unsetenv("ORV_KEPT_MARK");
}

// The program finds the generator built with it beside itself and knows it
// for one of its own build (else every start tells the user it is missing).
TEST_F(host, TheBuiltGeneratorIsOfThisBuild) {
  uint8_t sameBuild = 0;
  EXPECT_EQ(smdLocateGenerator(&sameBuild), 1u);
  EXPECT_EQ(sameBuild, 1);
  smdSetGeneratorPathForTest(testenv::root() + "/missing");
  EXPECT_EQ(smdLocateGenerator(&sameBuild), 0u);
  EXPECT_EQ(sameBuild, 0);
}

TEST_F(host, SingleFileRunAndNoGenerator) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  path p(fixtures() + "/a.jpg");
  strBlock out{};
  EXPECT_EQ(smdRunSingleFile(p.s, &out), stOk);
  EXPECT_NE(strToFileName(out).find("file scanned and identified."), std::string::npos) << strToFileName(out);
  memFreeDA(&out);
  // Without a generator program the requests answer at once.
  smdSetGeneratorPathForTest(testenv::root() + "/missing");
  EXPECT_EQ(smdInit(), stFail);
  EXPECT_EQ(smdRunSingleFile(p.s, nullptr), stFail);
  DA preview = smdGetPreview(p.s, 160);
  EXPECT_EQ(preview.data, nullptr);
  geoPosition view{};
  EXPECT_EQ(smdGetGeoCoords(&view), stFail);
}

TEST_F(host, GoogleEarthIsAbsent) {
  geoPosition view{};
  EXPECT_EQ(smdGetGeoCoords(&view), stFail);
  EXPECT_EQ(smdSetGeoCoords(view), stFail);
  EXPECT_EQ(zombies(), 0);
}

}  // namespace
