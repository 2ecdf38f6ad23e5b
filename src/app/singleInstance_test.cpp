// The single instance with real Orvisto processes, offscreen, in a fresh
// home and runtime folder: the hand-over of a second start, a further
// instance, a first instance that hangs, peers of another user, oversized
// messages, the end signals and a killed first instance.
#include "app/singleInstance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/closedServers_test.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "dbCatalogs.h"
#include "platform/settingsStore.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsSave.h"
#include "testEnv.h"

namespace {

using clock_ = std::chrono::steady_clock;

class instances : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testenv::freshDir("home");
    for (const auto& [v, sub] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"},
                                 {"XDG_DATA_HOME", "/.local/share"}, {"XDG_STATE_HOME", "/.local/state"},
                                 {"XDG_RUNTIME_DIR", "/run"}})
      ::setenv(v, (home_ + sub).c_str(), 1);
    std::filesystem::create_directories(home_ + "/run");
    ::chmod((home_ + "/run").c_str(), 0700);
    testenv::writeFile(home_ + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    std::filesystem::create_directories(home_ + "/Documents");
    // The started programs open the map pane: its tiles come from no server
    // on the internet.
    testenv::closeOutsideServers();
    // Logging level 2, stored as the program reads it.
    optReleaseRecord();
    optSetInt(prfLoggingLevel, 2);
    ASSERT_EQ(optSave(), 0);
    optReleaseRecord();
    pf::settingsCloseThread();
    log_ = home_ + "/.local/state/Orvisto/OrvistoEvents.log";
  }
  void TearDown() override {
    for (pid_t p : running_) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
  }

  pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> all = prefix;
    all.push_back(ORV_ORVISTO_PATH);
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    running_.push_back(pid);
    return pid;
  }
  // The exit code, or -1 when it did not end within the time.
  int waitEnd(pid_t pid, int ms) {
    const auto until = clock_::now() + std::chrono::milliseconds(ms);
    while (clock_::now() < until) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(running_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  std::string log() const { return std::filesystem::exists(log_) ? testenv::readFile(log_) : std::string(); }
  size_t count(const std::string& text) const {
    const std::string all = log();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }
  bool waitLog(const std::string& text, size_t times = 1, int ms = 60000) {
    const auto until = clock_::now() + std::chrono::milliseconds(ms);
    while (clock_::now() < until) {
      if (count(text) >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  pid_t startFirst() {
    const size_t before = count("initialization completed");
    const pid_t a = start({});
    EXPECT_TRUE(waitLog("initialization completed", before + 1)) << log();
    return a;
  }
  // A raw client in python: writes the bytes of the hex text to the socket.
  int rawClient(const std::string& pythonBytes, const std::vector<std::string>& prefix = {}) {
    const std::string socket = home_ + "/run/" + siServerName;
    std::vector<std::string> argv = prefix;
    // The system's interpreter, which every user may run.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    argv.insert(argv.end(), {python, "-c",
                             "import socket,struct,sys\n"
                             "s=socket.socket(socket.AF_UNIX)\n"
                             "s.connect(sys.argv[1])\n"
                             "try:\n"
                             "  s.sendall(" + pythonBytes + ")\n"
                             "except OSError:\n"
                             "  pass\n"
                             "s.close()\n",
                             socket});
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::vector<char*> a;
      for (std::string& s : argv) a.push_back(s.data());
      a.push_back(nullptr);
      ::execvp(a[0], a.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string home_, log_;
  std::vector<pid_t> running_;
};

const char* kUrl = "orvisto://find/file/&name=beach&begins";

TEST_F(instances, ASecondStartHandsItsUrlCommandOverAndEnds) {
  const pid_t a = startFirst();
  EXPECT_EQ(count("single instance: this is the first instance"), 1u);
  const auto t0 = clock_::now();
  const pid_t b = start({"/cmd", kUrl});
  EXPECT_EQ(waitEnd(b, 20000), 0);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_::now() - t0).count();
  RecordProperty("handOverMs", int(ms));
  EXPECT_TRUE(waitLog("processing URL command..:"));
  EXPECT_TRUE(waitLog(kUrl, 2)) << "B's own line and A's";
  EXPECT_EQ(count("!----- second instance, sending URL command !----------"), 1u);
  EXPECT_EQ(count("initialization completed"), 1u) << "B made no window";

  // "/cmd" together with "/files" goes as a URL command.
  const pid_t c = start({"/files", "/tmp/a.album", "/cmd", "orvisto://find/file/&name=dune"});
  EXPECT_EQ(waitEnd(c, 20000), 0);
  EXPECT_TRUE(waitLog("processing URL command..:", 2));
  EXPECT_TRUE(waitLog("orvisto://find/file/&name=dune", 2));
  EXPECT_EQ(count("processing file..:"), 0u);

  ::kill(a, SIGTERM);
  EXPECT_EQ(waitEnd(a, 30000), 0);
  EXPECT_EQ(count("Orvisto closing..."), 1u);
}

// A link opened by the desktop (xdg-open, through the desktop entries the
// first start registered in this home) starts a second Orvisto that hands it
// to the running instance, which runs the link's find. Needs an X display
// (Xvfb) and the desktop's opener.
TEST_F(instances, ALinkOpenedByTheDesktopReachesTheRunningInstance) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || !std::filesystem::exists("/usr/bin/xdg-open"))
    GTEST_SKIP() << "needs an X display and xdg-open";
  const pid_t a = startFirst();
  ASSERT_TRUE(std::filesystem::exists(home_ + "/.local/share/applications")) << "the schemes were registered";
  const pid_t opener = ::fork();
  if (opener == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::execlp("xdg-open", "xdg-open", kUrl, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  running_.push_back(opener);
  EXPECT_EQ(waitEnd(opener, 60000), 0);
  EXPECT_TRUE(waitLog("processing URL command..:", 1, 60000)) << log();
  EXPECT_TRUE(waitLog(kUrl, 2, 60000)) << "the second start's line and the running instance's";
  EXPECT_TRUE(waitLog("running automated find", 1, 60000)) << "the link's find ran";
  EXPECT_TRUE(waitLog("find completed", 1, 60000));
  EXPECT_EQ(count("initialization completed"), 1u) << "no second window";
  ::kill(a, SIGTERM);
  EXPECT_EQ(waitEnd(a, 30000), 0);
}

// A start with a catalog file alone, as a file manager or a shell starts the
// program: the running instance gets the file and adds a copy to its
// catalog folder; the second start makes no window.
TEST_F(instances, ASecondStartWithACatalogFileHandsItOver) {
  const std::string file = home_ + "/Handed.orvisto7";
  {
    dbTestStorage storage;
    const uint32_t id = cftest::savedCatalog(false, 2, false, "Handed");
    std::filesystem::copy_file(cftest::pathOf(id), file);
  }
  const pid_t a = startFirst();
  const pid_t b = start({file});
  EXPECT_EQ(waitEnd(b, 20000), 0);
  EXPECT_TRUE(waitLog("processing file..:"));
  EXPECT_EQ(count("!----- second instance, sending files command !----------"), 1u);
  EXPECT_EQ(count("initialization completed"), 1u) << "B made no window";
  auto copies = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home_ + "/Documents"))
      n += e.path().filename() == "Handed.orvisto7";
    return n;
  };
  const auto until = clock_::now() + std::chrono::seconds(30);
  while (copies() == 0 && clock_::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(copies(), 1) << "the copy in the catalog folder\n" << log();
  ::kill(a, SIGTERM);
  EXPECT_EQ(waitEnd(a, 30000), 0);
}

TEST_F(instances, WithoutAHandOverASecondStartRunsAsAFurtherInstance) {
  const pid_t a = startFirst();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/x"}, std::vector<std::string>{}}) {
    const size_t further = count("going on as a further instance");
    const pid_t b = start(args);
    EXPECT_TRUE(waitLog("going on as a further instance", further + 1));
    EXPECT_TRUE(waitLog("initialization completed", further + 2)) << "its own window";
    EXPECT_EQ(waitEnd(b, 300), -1) << "it keeps running";
    ::kill(b, SIGTERM);
    EXPECT_EQ(waitEnd(b, 30000), 0);
  }
  EXPECT_EQ(count("processing URL command"), 0u);
  ::kill(a, SIGTERM);
  EXPECT_EQ(waitEnd(a, 30000), 0);
}

TEST_F(instances, AHungFirstInstanceDoesNotHoldTheSecondStart) {
  const pid_t a = startFirst();
  ::kill(a, SIGSTOP);
  const pid_t b = start({"/cmd", kUrl});
  EXPECT_EQ(waitEnd(b, 20000), 0) << "the write went into the socket or timed out";
  EXPECT_EQ(count("processing URL command..:"), 0u);
  ::kill(a, SIGCONT);
  EXPECT_TRUE(waitLog("processing URL command..:"));
  EXPECT_EQ(count("processing URL command..:"), 1u);
  ::kill(a, SIGTERM);
  EXPECT_EQ(waitEnd(a, 30000), 0) << log().substr(log().size() > 3000 ? log().size() - 3000 : 0);
}

TEST_F(instances, PeersOfAnotherUserAndOversizedMessagesAreDropped) {
  const pid_t a = startFirst();
  // A whole message of this user arrives.
  const std::string message =
      "struct.pack('<II',32792,2)+struct.pack('<I',4)+b'/cmd'+struct.pack('<I',9)+b'orvisto:x'";
  ASSERT_EQ(rawClient(message), 0);
  EXPECT_TRUE(waitLog("orvisto:x"));
  // More than the cap: dropped.
  ASSERT_EQ(rawClient("struct.pack('<III',32792,1,2*1024*1024)+b'y'*(2*1024*1024)"), 0);
  EXPECT_TRUE(waitLog("hand-over dropped: the message is malformed or too long"));
  // Another user, let through the socket's modes on purpose: the peer check refuses it.
  if (::geteuid() == 0 && testenv::haveTool("setpriv")) {
    // The test's own folders on the way to the socket, made passable.
    for (std::filesystem::path p = home_ + "/run"; p.has_relative_path() && p != "/tmp"; p = p.parent_path()) {
      struct stat st{};
      if (::stat(p.c_str(), &st) != 0 || st.st_uid != ::geteuid()) break;
      ::chmod(p.c_str(), (st.st_mode & 07777) | 0011);
    }
    ::chmod((home_ + "/run/" + siServerName).c_str(), 0777);
    const std::string other =
        "struct.pack('<II',32792,2)+struct.pack('<I',4)+b'/cmd'+struct.pack('<I',9)+b'orvisto:o'";
    EXPECT_EQ(rawClient(other, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}), 0);
    EXPECT_TRUE(waitLog("hand-over refused: the peer is another user"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(count("orvisto:o"), 0u);
  }
  EXPECT_EQ(count("processing URL command..:"), 1u);
  ::kill(a, SIGTERM);
  EXPECT_EQ(waitEnd(a, 30000), 0) << log().substr(log().size() > 3000 ? log().size() - 3000 : 0);
}

TEST_F(instances, AfterTheFirstInstanceWasKilledTheNextStartIsTheFirst) {
  const pid_t a = startFirst();
  ::kill(a, SIGKILL);
  waitEnd(a, 10000);
  const pid_t b = startFirst();
  EXPECT_EQ(count("single instance: this is the first instance"), 2u);
  ::kill(b, SIGINT);
  EXPECT_EQ(waitEnd(b, 30000), 0);
}

}  // namespace
