/*
 * Runs real programs through uPrc and uStartProcess and checks what comes back: status, output
 * text, log lines, leftover capture files and whether the child was reaped. The strs helper owns
 * the blocks made for arguments, while each test frees its output block itself. Scripts that print
 * $$ give the test the child's pid, so it can ask the kernel about the process after the call.
 * TMPDIR must be set, because its value goes straight into a std::string.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>

#include "logCapture.h"
#include "system/utilityPrc.h"
#include "testEnv.h"

namespace {

// Owns the blocks a test makes.
struct strs {
  std::deque<strBlock> made;  // references stay valid as it grows
  ~strs() {
    for (strBlock& s : made) memFreeDA(&s);
  }
  const strBlock& operator()(std::string_view utf8) {
    made.push_back(strFromFileName(utf8));
    return made.back();
  }
};

std::string bytesOf(const strBlock& s) { return strToFileName(s); }

const strBlock none{};

// Runs a shell script through uPrc in pipe mode; the extra arguments follow as $1, $2 ...
statusCode shell(strs& S, const std::string& script, strBlock* out, uint32_t timeoutMs = 10000,
                 std::vector<strBlock> extra = {}, uHandle cancel = 0) {
  // With -c the shell takes the next argument as $0, so "sh" fills that place and the first extra
  // argument arrives as $1.
  std::vector<strBlock> args = {S("-c"), S(script), S("sh")};
  args.insert(args.end(), extra.begin(), extra.end());
  return uPrc(S("/bin/sh"), args, none, out, timeoutMs, uPrcPipe, 0, uPrcReadBack, cancel);
}

// The error code makes a missing folder give an empty list instead of an exception. rfind at
// position 0 tests for the prefix alone.
std::vector<std::string> captureFilesIn(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
    if (e.path().filename().string().rfind("hlvTempPrcOut", 0) == 0) found.push_back(e.path());
  return found;
}

// ECHILD means the pid is no longer a child of ours, so it was reaped; a zombie would make waitpid
// return its pid. Signal 0 to -pid delivers nothing, and ESRCH says that no process is left in
// that group. The test for pid > 0 comes first because 0 would address our own group in both
// calls.
bool reapedWithGroup(int pid) {
  return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD && ::kill(-pid, 0) < 0 &&
         errno == ESRCH;
}

TEST(Prc, HostileNamesReachTheChildAsOneArgumentEach) {
  strs S;
  strBlock out{};
  // Quotes, a blank, a leading '-', shell syntax, and a byte that is not UTF-8.
  const std::string name = "-n \"my file\" $(id) `id` \xE9.jpg";
  // Made outside S, because uPrc frees a marked block and the destructor of S would free it again.
  strBlock temp = strFromFileName("--temporary");
  strSetTempMark(&temp);  // freed by uPrc (the leak check would see it otherwise)
  // The script prints $# first, so the leading 2 shows that neither argument was split, joined or
  // dropped.
  ASSERT_EQ(shell(S, "printf '%s\\n' \"$#\" \"$1\" \"$2\"", &out, 10000, {S(name), temp}), stOk);
  EXPECT_EQ(bytesOf(out), "2\n" + name + "\n--temporary\n");
  memFreeDA(&out);
}

TEST(Prc, LongOutputArrivesWholeAndDecodedOnce) {
  strs S;
  strBlock out = strFromFileName("before:");
  ASSERT_EQ(uPrc(S("/usr/bin/seq"), {S("1"), S("200000")}, none, &out, 30000), stOk);
  std::string expect = "before:";
  for (int i = 1; i <= 200000; ++i) expect += std::to_string(i) + "\n";
  // A plain comparison keeps a mismatch from printing both texts, about 1.3 million bytes each.
  EXPECT_TRUE(bytesOf(out) == expect) << "appended to what the output held";
  memFreeDA(&out);

  // Multi-byte characters stay whole across every read of the pipe.
  out = strBlock{};
  // The three characters take 2 + 3 + 4 = 9 bytes, so 20,000 rounds make 180,000 bytes and a read
  // can end inside a character.
  ASSERT_EQ(shell(S, "i=0; while [ $i -lt 20000 ]; do printf 'é€😀'; i=$((i+1)); done", &out, 30000), stOk);
  std::u16string want;
  for (int i = 0; i < 20000; ++i) want += u"é€😀";
  EXPECT_TRUE(strView(out) == want);
  memFreeDA(&out);
}

TEST(Prc, ChildSeesOnlyStandardDescriptorsAndNoInput) {
  int leaked = ::open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(leaked, 0);
  strs S;
  strBlock out{};
  // ls is given the shell's pid, so the descriptor ls opens for the folder is not listed. cat
  // returns only because standard input is at its end; otherwise the call would time out.
  ASSERT_EQ(shell(S, "ls /proc/$$/fd; cat; true", &out), stOk);
  EXPECT_EQ(bytesOf(out), "0\n1\n2\n");
  memFreeDA(&out);
  ::close(leaked);
}

TEST(Prc, TimeOutEndsTheGroupAndKeepsTheOutput) {
  logCapture log;
  strs S;
  strBlock out{};
  auto t0 = std::chrono::steady_clock::now();
  // 1,000 ms: 2 steps, terminated after 5 waits of 500 ms.
  EXPECT_EQ(shell(S, "echo $$; exec sleep 60", &out, 1000), stTimedOut);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // Five waits make 2,500 ms. The bounds allow 50 ms less for timer rounding and 1,500 ms more for
  // starting and ending the child.
  EXPECT_GE(ms, 2450);
  EXPECT_LT(ms, 4000);
  // exec keeps the pid, so the number the shell printed is that of the sleeping process.
  int pid = std::stoi(bytesOf(out));
  EXPECT_TRUE(reapedWithGroup(pid));
  memFreeDA(&out);
}

TEST(Prc, CancelAnswersWithinOneStep) {
  logCapture log(2);
  strs S;
  uHandle cancel = pf::eventCreate();
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pf::eventSet(cancel);
  });
  strBlock out{};
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(shell(S, "echo $$; exec sleep 60", &out, 60000, {}, cancel), stCancelled);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // The setter uses the event, so it has to finish before eventClose; destroying a thread that was
  // not joined would also end the test program.
  setter.join();
  // 200 ms until the event is set, one wait step of 500 ms, and 500 ms to spare.
  EXPECT_LT(ms, 200 + 500 + 500);
  EXPECT_TRUE(reapedWithGroup(std::stoi(bytesOf(out))));
  EXPECT_EQ(log.count("process canceled! "), 1u);
  memFreeDA(&out);
  pf::eventClose(cancel);
}

TEST(Prc, TempFileReadBackOrHandedOver) {
  strs S;
  const std::string tmp = std::getenv("TMPDIR");
  strBlock out{};
  // Read back and removed.
  ASSERT_EQ(uPrc(S("/bin/sh"), {S("-c"), S("echo to-file; echo err-too >&2")}, none, &out, 10000, uPrcTempFile),
            stOk);
  EXPECT_EQ(bytesOf(out), "to-file\nerr-too\n");
  EXPECT_TRUE(captureFilesIn(tmp).empty());
  memFreeDA(&out);

  // How the read-back decodes: UTF-8, UTF-16LE behind its mark, and ANSI
  // when the content is not UTF-8, unless the UTF-8 flag is set.
  struct { const char* printf; uint8_t utf8; std::u16string text; } cases[] = {
      {"caf\\303\\251", 0, u"café"},
      {"\\377\\376c\\000a\\000f\\000\\351\\000", 0, u"café"},
      {"caf\\351", 0, u"café"},
      {"caf\\351", 1, u"caf\xDCE9"},  // the byte kept losslessly
  };
  // printf turns the octal escapes into bytes. In the second case 377 376 is the mark FF FE, and
  // each character follows with its low byte first: 351 000 is U+00E9.
  for (const auto& c : cases) {
    out = strBlock{};
    ASSERT_EQ(uPrc(S("/usr/bin/printf"), {S(c.printf)}, none, &out, 10000, uPrcTempFile, c.utf8), stOk);
    EXPECT_TRUE(strView(out) == c.text) << c.printf;
    memFreeDA(&out);
  }

  // Any other request hands back the path; the file is the caller's.
  out = strBlock{};
  ASSERT_EQ(uPrc(S("/bin/echo"), {S("kept")}, none, &out, 10000, uPrcTempFile, 0, 0), stOk);
  std::string path = bytesOf(out);
  std::string file = std::filesystem::path(path).filename();
  EXPECT_EQ(file.rfind("hlvTempPrcOut-", 0), 0u) << file;
  // The search starts behind the 14 characters of "hlvTempPrcOut-". First and last dot agree while
  // the name has at most one; a ".txt" after a dot in the stamp would set them apart.
  EXPECT_EQ(file.find('.', 14), file.rfind('.')) << "no extension: " << file;
  EXPECT_EQ(testenv::readFile(path), "kept\n");
  EXPECT_EQ(::unlink(path.c_str()), 0);
  memFreeDA(&out);

  // Without an output nobody could find the file: it is removed.
  EXPECT_EQ(uPrc(S("/bin/echo"), {S("x")}, none, nullptr, 10000, uPrcTempFile, 0, 0), stOk);
  EXPECT_TRUE(captureFilesIn(tmp).empty());
}

TEST(Prc, StandardOutputAloneKeepsErrorsOutOfTheFile) {
  strs S;
  logCapture log(2);
  strBlock out{};
  // The warning falls between the two halves of the picture, so a shared stream would show it in
  // the middle of the file.
  ASSERT_EQ(uPrc(S("/bin/sh"), {S("-c"), S("printf 'PIC\001'; echo 'Warning: odd' >&2; printf 'TURE'")}, none, &out,
                 10000, uPrcTempFile, 0, 0, 0, true),
            stOk);
  std::string path = bytesOf(out);
  EXPECT_EQ(testenv::readFile(path), "PIC\001TURE");
  EXPECT_EQ(::unlink(path.c_str()), 0);
  EXPECT_TRUE(log.has("uPrc: standard error: Warning: odd"));
  memFreeDA(&out);
}

TEST(Prc, FailuresGiveTheDesignedResultsAndLogNoArguments) {
  logCapture log(2);
  strs S;
  strBlock out{};
  EXPECT_EQ(uPrc(none, {S("x")}, none, &out, 1000), stFail);
  EXPECT_EQ(uPrc(S("/nonexistent/tool"), {S("--password=hunter2"), S("b")}, none, &out, 1000), stFail);
  // The time-out of 1000 is logged as 1.000, followed by capture mode 0; error 2 is ENOENT.
  EXPECT_EQ(log.count("uprp: could not create process! /nonexistent/tool (2 arguments) : 1.000 : 0 ; GLE: 2"), 1u);
  EXPECT_EQ(log.count("hunter2"), 0u);
  EXPECT_EQ(uPrc(S("relative/tool"), {}, none, &out, 1000), stFail);
  // A start that fails leaves no capture file behind.
  EXPECT_EQ(uPrc(S("/nonexistent/tool"), {}, none, &out, 1000, uPrcTempFile, 0, 0), stFail);
  EXPECT_TRUE(captureFilesIn(std::getenv("TMPDIR")).empty());

  // The temp file cannot be made while no descriptor is free.
  int lowest = ::dup(0);
  // dup returns the lowest free number, which is the one the next open would get. With the soft
  // limit set to it that open fails, while descriptors already open keep working.
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  // The status is held in a variable so that the limit is restored before the checks run. uPrc
  // answers stDiskFull for a failed create whatever its cause, here the lack of a descriptor.
  statusCode st = uPrc(S("/bin/echo"), {}, none, &out, 1000, uPrcTempFile);
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(st, stDiskFull);
  EXPECT_EQ(log.count("uPrc: failed to create temp file for prc output: "), 1u);
  EXPECT_EQ(log.count("/hlvTempPrcOut-"), 1u) << "the whole path";
  EXPECT_EQ(log.count(" ; filetype: .TXT"), 1u);
  memFreeDA(&out);
}

TEST(StartProcess, ReturnsTheHandleAndHandsOverDescriptors) {
  logCapture log;
  strs S;
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  uint32_t pid = 0;
  // The pipe is close-on-exec, so the child has the write end only through handOver, as its
  // descriptor 3.
  uHandle h = uStartProcess(S("/bin/sh"), {S("-c"), S("echo $$ >&3")}, S(testenv::freshDir("sp")), &pid,
                            {{p[1], 3}});
  ::close(p[1]);
  ASSERT_NE(h, 0u);
  unsigned which = 9;
  EXPECT_EQ(pf::waitAny(&h, 1, 5000, &which), pf::waitResult::signalled);
  char buf[32] = {};
  ASSERT_GT(::read(p[0], buf, sizeof buf - 1), 0);
  EXPECT_EQ(std::stoul(buf), pid);
  ::close(p[0]);
  pf::processClose(h);
  EXPECT_TRUE(reapedWithGroup(static_cast<int>(pid)));

  EXPECT_EQ(uStartProcess(none, {}, none), 0u);
  // An empty path is refused without a log line, unlike the failed start below, which logs one.
  EXPECT_TRUE(log.all().empty());
  EXPECT_EQ(uStartProcess(S("/nonexistent/fennick"), {S("/i")}, none), 0u);
  EXPECT_EQ(log.all().size(), 1u);
}

}  // namespace
