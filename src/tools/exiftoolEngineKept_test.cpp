// The kept exiftool: its answers against runs of their own, its ends, and
// that none outlives its thread or its process.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/randomBytes.h"
#include "platform/tempFolder.h"
#include "testEnv.h"
#include "tools/exiftoolEngine.h"
#include "tools/toolsFixtures_test.h"

namespace fs = std::filesystem;

namespace {

using toolsTest::isChild;
using toolsTest::owned;
using toolsTest::tool;

bool haveTools() { return testenv::haveTool("exiftool") && testenv::haveTool("ffmpeg"); }

// The XML text without the dates that reading a file changes, its lines
// sorted: exiftool's composite tags come in the order of a Perl hash, which
// differs from one exiftool process to the next.
std::string steady(std::string x) {
  for (const char* name : {"System:FileAccessDate", "System:FileInodeChangeDate"}) {
    const std::string open = std::string("<") + name + ">";
    for (size_t at; (at = x.find(open)) != std::string::npos;) {
      size_t end = x.find('\n', at);
      x.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
  }
  std::vector<std::string> lines;
  for (size_t at = 0; at < x.size();) {
    size_t end = x.find('\n', at);
    if (end == std::string::npos) end = x.size();
    lines.push_back(x.substr(at, end - at));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& l : lines) sorted += l + '\n';
  return sorted;
}

struct blob {
  imgBlob b{};
  imgSizeReport size{};
  double duration = 0;
  ~blob() { memFreeDA(&b); }
  std::string bytes() const { return b.count ? std::string(reinterpret_cast<const char*>(b.data), b.count) : ""; }
};

// Everything the readers ask exiftool for, by one way.
struct answers {
  std::string xmlFile, xmlPipe, mxf;
  int16_t orientation = 0;
  std::string picture;
  imgSizeReport size{};
  double duration = 0;
};

answers readAll(const std::string& file, bool kept, bool pipeToo) {
  const bool was = xftKeepExiftool(kept);
  answers a;
  owned path(file);
  a.xmlFile = steady(owned(xftReadXml(path.s, true)).text());
  if (pipeToo) a.xmlPipe = steady(owned(xftReadXml(path.s, false)).text());
  if (file.ends_with(".mxf")) {
    strBlock p = strDuplicate(path.s);
    strSetTempMark(&p);
    a.mxf = owned(xftReadMxfXml(p, 0)).text();
  }
  // The orientation's run has a short time-out that a loaded machine can
  // outlast: such a run says nothing of the answer, so it is asked again.
  statusCode ran = stTimedOut;
  for (int tries = 0; ran == stTimedOut && tries < 5; ++tries) a.orientation = xftGetOrientation(path.s, &ran);
  blob p;
  p.b = xftThumbnail(path.s, 0, &p.size, false, xftPreviewAuto, nullptr, false, &p.duration);
  a.picture = p.bytes();
  a.size = p.size;
  a.duration = p.duration;
  xftKeepExiftool(was);
  return a;
}

void expectSame(const std::string& file, bool pipeToo) {
  SCOPED_TRACE(file);
  const answers own = readAll(file, false, pipeToo);
  const answers kept = readAll(file, true, pipeToo);
  EXPECT_EQ(kept.xmlFile, own.xmlFile);
  EXPECT_EQ(kept.xmlPipe, own.xmlPipe);
  EXPECT_EQ(kept.mxf, own.mxf);
  EXPECT_EQ(kept.orientation, own.orientation);
  EXPECT_EQ(kept.picture.size(), own.picture.size());
  EXPECT_TRUE(kept.picture == own.picture);
  EXPECT_EQ(std::memcmp(&kept.size, &own.size, sizeof own.size), 0);
  EXPECT_EQ(kept.duration, own.duration);
}

// ---- the same answers both ways ------------------------------------------------------------------

// The corpus in twelve shards, each a test of its own: a shard reads its
// files twice (two exiftool runs of their own and the kept one) and took up
// to 210 s of the 300 s limit as one of six on a loaded machine.
class corpusShard : public ::testing::TestWithParam<int> {};
constexpr int shards = 12;

TEST_P(corpusShard, AnswersAsRunsOfTheirOwn) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !haveTools()) GTEST_SKIP() << "corpus or tools absent";
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(corpus))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  for (size_t i = static_cast<size_t>(GetParam()); i < files.size(); i += shards) expectSame(files[i], false);
  EXPECT_NE(xftKeptPid(), 0);
}
INSTANTIATE_TEST_SUITE_P(Corpus, corpusShard, ::testing::Range(0, shards));

// Names of every kind, a picture with its thumbnail and a turn, and files
// exiftool has nothing to say about.
TEST(KeptExiftool, AnswersAsRunsOfTheirOwnForWrittenFiles) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("kept");
  const std::string thumb = dir + "/thumb.jpg", source = dir + "/source.jpg";
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=green:size=160x120", "-frames:v", "1",
                              thumb}).ok());
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x480", "-frames:v", "1",
                              source}).ok());
  ASSERT_TRUE(tool("exiftool", {"-q", "-overwrite_original", "-Orientation=6", "-n", "-Make=Kept", "-IPTC:Keywords=a",
                                "-ThumbnailImage<=" + thumb, source}).ok());
  const std::vector<std::string> names = {
      "plain.jpg", "-if 1.jpg", "line\nbreak.jpg", "ends in return\r", " blank first.jpg", "#hash.jpg",
      "per%0fcent%d.jpg", "-execute.jpg", "{ready1}.jpg", "\xff\xfe not utf-8.jpg"};
  for (const std::string& n : names) fs::copy_file(source, dir + "/" + n);
  const std::string text = testenv::writeFile(dir + "/notes.txt", "nothing to see\n");
  const std::string movie = dir + "/m.mp4";
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
                              "-metadata:s:v", "rotate=90", movie}).ok());

  for (const std::string& n : names) expectSame(dir + "/" + n, true);
  const answers plain = readAll(dir + "/plain.jpg", true, false);
  EXPECT_EQ(plain.orientation, 6);
  EXPECT_FALSE(plain.picture.empty());
  expectSame(text, true);
  expectSame(movie, true);
  expectSame(dir + "/missing.jpg", true);
  // The relative form of a name that starts with a dash is made absolute.
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  expectSame("-if 1.jpg", true);
  fs::current_path(before);
  // Only the picture was read out: nothing new beside the files, nothing left in the temp folder.
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir)) entries += e.is_regular_file();
  EXPECT_EQ(entries, names.size() + 4);
}

// Picture tags whose bytes exiftool refuses as pictures (the corpus's RAW
// files carry such stand-ins): both ways give no picture, the kept exiftool
// is asked once (the Canon file's one PreviewImage is not asked for a second
// time as the preview, which would give what the preview mode gives), and no
// file is left in the private temp folder. The Minolta file's one preview is
// listed at 26 bytes under a name exiftool gives out only as a JPEG: it is
// not asked for at all, and exiftool itself, asked, gives nothing.
int g_requests = 0;
void countRequest(int) { ++g_requests; }

TEST(KeptExiftool, RefusedPicturesCostOneRequestAndLeaveNothing) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !haveTools()) GTEST_SKIP() << "corpus or tools absent";
  for (const auto& [name, asked] : {std::pair{"Minolta.mrw", 0}, std::pair{"CanonRaw.cr3", 1}}) {
    const std::string file = corpus + "/exiftool-images/" + name;
    if (!fs::exists(file)) continue;
    SCOPED_TRACE(name);
    expectSame(file, false);
    owned path(file);
    strBlock xml = xftReadXml(path.s, true);
    xftSetKeptRequestHook(countRequest);
    g_requests = 0;
    blob automatic, preview;
    automatic.b = xftThumbnail(path.s, 0, &automatic.size, false, xftPreviewAuto, &xml, false, nullptr);
    EXPECT_EQ(g_requests, asked);
    if (!asked) {
      const pf::runResult r = tool("exiftool", {"-q", "-q", "-b", "-Preview:PreviewImage", file});
      EXPECT_TRUE(r.ok());
      EXPECT_EQ(r.out, "");
    }
    preview.b = xftThumbnail(path.s, 0, &preview.size, false, xftPreviewPreview, &xml, false, nullptr);
    xftSetKeptRequestHook(nullptr);
    memFreeDA(&xml);
    EXPECT_TRUE(automatic.bytes().empty());
    EXPECT_EQ(automatic.bytes(), preview.bytes());
    EXPECT_EQ(std::memcmp(&automatic.size, &preview.size, sizeof preview.size), 0);
    const std::string temp = pf::privateTempFolder();
    ASSERT_FALSE(temp.empty());
    size_t left = 0;
    for (const auto& e : fs::directory_iterator(temp)) left += e.is_regular_file();
    EXPECT_EQ(left, 0u);
  }
}

// ---- a kept exiftool that dies or hangs --------------------------------------------------------------

int g_signal = 0;
void stopOrKill(int pid) {
  if (!g_signal) return;
  ::kill(pid, SIGSTOP);
  if (g_signal == SIGKILL) std::thread([pid] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::kill(pid, SIGKILL);
    }).detach();
}

TEST(KeptExiftool, KilledOrHungCostsOneRequest) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("ends");
  const std::string file = dir + "/a.jpg";
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                              file}).ok());
  const std::string reference = readAll(file, false, false).xmlFile;
  ASSERT_NE(reference.find("<File:FileType>JPEG</File:FileType>"), std::string::npos);
  xftSetKeptRequestHook(stopOrKill);
  for (int sig : {SIGKILL, SIGSTOP}) {
    SCOPED_TRACE(sig);
    EXPECT_EQ(readAll(file, true, false).xmlFile, reference);
    const int first = xftKeptPid();
    ASSERT_NE(first, 0);
    g_signal = sig;
    xftKeptResult r;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(xftKeptRun({u"-a", u"-u", u"-g", u"-xmlFormat", xftFileArgument(owned(file).s)}, 3000, &r));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_signal = 0;
    EXPECT_EQ(r.out, "");
    if (sig == SIGSTOP) {
      EXPECT_EQ(r.status, stTimedOut);
      EXPECT_GT(s, 3.0);  // the limit of a 3 s time-out is 4.5 s
    } else {
      EXPECT_EQ(r.status, stOk);  // as a run of its own that was killed
      EXPECT_LT(s, 3.0);
    }
    // Gone, reaped, and the next request has a new one.
    EXPECT_EQ(xftKeptPid(), 0);
    EXPECT_NE(::kill(first, 0), 0);
    EXPECT_EQ(readAll(file, true, false).xmlFile, reference);
    EXPECT_NE(xftKeptPid(), first);
  }
  xftSetKeptRequestHook(nullptr);
}

// ---- requests sent ahead, and a farewell without waiting -------------------------------------------

std::string keptXml(const std::string& file) { return steady(owned(xftReadXml(owned(file).s, true)).text()); }

TEST(KeptExiftool, RequestsSentAheadAnswerTheirOwnRead) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("ahead");
  const std::string a = dir + "/a.jpg", b = dir + "/b.jpg";
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                              a}).ok());
  fs::copy_file(a, b);
  ASSERT_TRUE(tool("exiftool", {"-q", "-overwrite_original", "-Make=Ahead", b}).ok());
  const std::string refA = readAll(a, false, false).xmlFile, refB = readAll(b, false, false).xmlFile;
  ASSERT_NE(refA, refB);
  xftStopKept();
  xftSetKeptRequestHook(countRequest);
  g_requests = 0;
  // Its own read takes the answer; sending the same twice asks once.
  xftReadXmlAhead(owned(a).s);
  xftReadXmlAhead(owned(a).s);
  EXPECT_NE(xftKeptPid(), 0);
  EXPECT_EQ(keptXml(a), refA);
  EXPECT_EQ(g_requests, 1);
  // Another read gets its own answer, not the one sent ahead.
  xftReadXmlAhead(owned(a).s);
  EXPECT_EQ(keptXml(b), refB);
  EXPECT_EQ(keptXml(a), refA);
  EXPECT_EQ(g_requests, 4);
  // Killed while it reads ahead: that read costs its answer, the next has a new exiftool.
  g_signal = SIGKILL;
  xftSetKeptRequestHook(stopOrKill);
  const int first = xftKeptPid();
  xftReadXmlAhead(owned(a).s);
  g_signal = 0;
  EXPECT_EQ(owned(xftReadXml(owned(a).s, true)).text(), "");
  EXPECT_EQ(xftKeptPid(), 0);
  EXPECT_NE(::kill(first, 0), 0);
  EXPECT_EQ(keptXml(a), refA);
  xftSetKeptRequestHook(nullptr);
  // Told farewell: it ends by itself; a read after that has a new one, and
  // the one that left is reaped.
  const int leaving = xftKeptPid();
  ASSERT_NE(leaving, 0);
  xftLeaveKept();
  EXPECT_EQ(keptXml(b), refB);
  EXPECT_NE(xftKeptPid(), leaving);
  EXPECT_NE(::kill(leaving, 0), 0);
  xftLeaveKept();
  xftStopKept();
  EXPECT_EQ(xftKeptPid(), 0);
  // A program's end: told farewell while it still reads a request sent
  // ahead, it is killed at once and left to be reaped.
  xftReadXmlAhead(owned(a).s);
  const int busy = xftKeptPid();
  ASSERT_NE(busy, 0);
  xftLeaveKept();
  xftEndKept();
  EXPECT_EQ(xftKeptPid(), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(busy, &status, 0), busy);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(keptXml(a), refA);
  xftStopKept();
}

// ---- none left behind -------------------------------------------------------------------------------

int marked(const std::string& marker) { return testenv::processesWith("exiftool", marker); }
int markedAfterAWhile(const std::string& marker) { return testenv::processesWithAfterAWhile("exiftool", marker); }

TEST(exiftoolKeptChild, ReadsAndEnds) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of KeptExiftool.NoneOutlivesItsThreadOrProcess";
  owned file(std::getenv("ORV_KEPT_FILE"));
  EXPECT_NE(owned(xftReadXml(file.s, true)).text().find("JPEG"), std::string::npos);
  ASSERT_NE(xftKeptPid(), 0);
  if (std::getenv("ORV_KEPT_CRASH")) ::raise(SIGKILL);
}

TEST(KeptExiftool, NoneOutlivesItsThreadOrProcess) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("outlive");
  const std::string file = dir + "/a.jpg";
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                              file}).ok());
  const std::string mark = pf::randomName(16), marker = "ORV_KEPT_MARK=" + mark;
  ::setenv("ORV_KEPT_MARK", mark.c_str(), 1);

  // A thread's exiftool ends with it.
  int pid = 0;
  std::thread([&] {
    EXPECT_NE(owned(xftReadXml(owned(file).s, true)).text().find("JPEG"), std::string::npos);
    pid = xftKeptPid();
  }).join();
  EXPECT_NE(pid, 0);
  EXPECT_EQ(markedAfterAWhile(marker), 0);
  // This thread's ends when it is stopped.
  EXPECT_NE(owned(xftReadXml(owned(file).s, true)).text().find("JPEG"), std::string::npos);
  EXPECT_EQ(marked(marker), 1);
  xftStopKept();
  EXPECT_EQ(marked(marker), 0);

  // A process that ends, or is killed, leaves none.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  for (bool crash : {false, true}) {
    std::vector<std::string> env = {"ORV_TOOLS_CHILD=1", "ORV_KEPT_FILE=" + file};
    if (crash) env.push_back("ORV_KEPT_CRASH=1");
    pf::runResult r = pf::run({.program = self, .args = {"--gtest_filter=exiftoolKeptChild.ReadsAndEnds"},
                               .timeoutMs = 60000, .envAdd = env});
    if (crash) EXPECT_EQ(r.signal, SIGKILL) << r.out;
    else EXPECT_TRUE(r.ok()) << r.out;
    EXPECT_EQ(markedAfterAWhile(marker), 0) << (crash ? "killed" : "ended");
  }
}

}  // namespace
