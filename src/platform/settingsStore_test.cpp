/*
 * Runs the settings store against real SQLite files, from one thread, from several threads and
 * from several processes. Most tests take a path whose store does not exist yet, write under one
 * common key, then read the rows back through the same public functions. A second thread or
 * process is brought in where a result must be seen through another connection. The process test
 * starts this same binary again with a filter and passes the store path in the environment, so the
 * child test and its parent must agree on names and row counts.
 */
#include "platform/settingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

#include "testEnv.h"

extern char** environ;

namespace {

// The export test expects exactly this spelling in its output, and the round-trip test writes
// through a differently cased one.
const std::string kKey = "SOFTWARE\\QOR\\Orvisto";

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Only the outer folder comes from the helper; the first write has to make the levels below it.
std::string freshStore() { return testenv::freshDir("store") + "/cfg/Orvisto/settings.db"; }

// Uses EXPECT because gtest's ASSERT macros need a void function. After a failed read the caller
// goes on with whatever v then holds.
pf::storeValue readOk(const std::string& db, const std::string& key, const std::string& name) {
  pf::storeValue v;
  EXPECT_EQ(pf::settingsRead(db, key, name, &v), pf::storeStatus::ok) << name;
  return v;
}

// Asks through a separate read-only connection. WAL mode is recorded in the database file, so a
// new connection reports it too. The text belongs to the statement and is copied into the string
// before the finalize, which in turn must precede the close.
std::string journalMode(const std::string& db) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &s, nullptr);
  std::string mode = sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
  sqlite3_finalize(s);
  sqlite3_close(h);
  return mode;
}

TEST(SettingsStore, DefaultPathsFollowXdgConfigHome) {
  // The variable must be set before the tests run, since a std::string cannot be built from null.
  std::string cfg = std::getenv("XDG_CONFIG_HOME");
  EXPECT_EQ(pf::settingsStorePath(), cfg + "/Orvisto/settings.db");
  EXPECT_EQ(pf::earlierSettingsStorePath(), cfg + "/Holmvane/settings.db");
}

TEST(SettingsStore, ValuesRoundTripWithKindAndExactBytes) {
  const std::string db = freshStore();
  // Covers an empty value, zero bytes inside a value, and 70000 bytes, which exceed SQLite's
  // largest page (65536) and so need overflow pages. The names include a non-ASCII one and one
  // that would change the statement if it were pasted into the SQL text.
  struct Case {
    const char* name;
    uint32_t kind;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"prfEmpty", 2377, {}},
      {"prfText", 2377, bytesOf("abc")},
      {"prfZeros", 2384, {0, 0, 0, 1, 0}},
      {"prfBig", 2384, std::vector<uint8_t>(70000, 0xA5)},
      {"prf\xC3\xA4Umlaut", 2379, {1, 2, 3, 4}},
      {"x'); DROP TABLE settings; --", 2376, {1, 0, 0, 0}},
  };
  // All cases are written before the first is read, so a row that overwrote another would show up.
  for (const Case& c : cases)
    ASSERT_EQ(pf::settingsWrite(db, kKey, c.name, c.kind, c.bytes.data(), c.bytes.size()), pf::storeStatus::ok);
  for (const Case& c : cases) {
    pf::storeValue v = readOk(db, kKey, c.name);
    EXPECT_EQ(v.kind, c.kind) << c.name;
    EXPECT_EQ(v.bytes, c.bytes) << c.name;
  }
  // Replacing a value replaces its kind too; names and keys ignore ASCII case.
  ASSERT_EQ(pf::settingsWrite(db, "software\\qor\\ORVISTO", "PRFTEXT", 2378, "x\0", 2), pf::storeStatus::ok);
  // Reading by the first spelling proves that the write above hit the same row: kind 2377 became
  // 2378, and the length of 2 kept the zero byte that a string length would drop.
  pf::storeValue v = readOk(db, kKey, "prfText");
  EXPECT_EQ(v.kind, 2378u);
  EXPECT_EQ(v.bytes, (std::vector<uint8_t>{'x', 0}));
  // Keys are separate.
  EXPECT_EQ(pf::settingsRead(db, "SOFTWARE\\QOR\\Holmvane", "prfText", &v), pf::storeStatus::notFound);
}

TEST(SettingsStore, MissingStoreAndValuesReadAsNotFoundWithoutCreatingTheStore) {
  const std::string db = freshStore();
  pf::storeValue v;
  EXPECT_EQ(pf::settingsRead(db, kKey, "prfX", &v), pf::storeStatus::notFound);
  std::vector<pf::storeRow> rows;
  EXPECT_EQ(pf::settingsList(db, kKey, &rows), pf::storeStatus::notFound);
  struct stat st;
  // Must come before the first write below, which does create the file.
  EXPECT_NE(::stat(db.c_str(), &st), 0) << "a read must not create the store";

  ASSERT_EQ(pf::settingsWrite(db, kKey, "prfX", 2379, "\1\0\0\0", 4), pf::storeStatus::ok);
  // This miss takes another path than the ones above: the store now exists and only the row is
  // absent.
  EXPECT_EQ(pf::settingsRead(db, kKey, "prfY", &v), pf::storeStatus::notFound);
  EXPECT_EQ(pf::settingsDelete(db, kKey, "prfX"), pf::storeStatus::ok);
  EXPECT_EQ(pf::settingsDelete(db, kKey, "prfX"), pf::storeStatus::ok) << "deleting a missing value is no error";
  EXPECT_EQ(pf::settingsRead(db, kKey, "prfX", &v), pf::storeStatus::notFound);
}

TEST(SettingsStore, StoreIsPrivateAndInWalMode) {
  const std::string db = freshStore();
  ASSERT_EQ(pf::settingsWrite(db, kKey, "prfX", 2379, "\1\0\0\0", 4), pf::storeStatus::ok);
  struct stat st;
  ASSERT_EQ(::stat(db.c_str(), &st), 0);
  // The mask leaves out the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(db.substr(0, db.rfind('/')).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // SQLite removes the log when the last connection closes, so this holds only while the calling
  // thread's connection is still open.
  ASSERT_EQ(::stat((db + "-wal").c_str(), &st), 0) << "the open connection keeps its log";
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(journalMode(db), "wal");
}

TEST(SettingsStore, UnusableStoreFileFailsInsteadOfBeingReplaced) {
  const std::string db = freshStore();
  // These bytes are no SQLite header. SQLite may open such a file without complaint and report the
  // error only at the first access, so both a read and a write are tried.
  testenv::writeFile(db, std::string(4096, 'x'));
  pf::storeValue v;
  EXPECT_EQ(pf::settingsRead(db, kKey, "prfX", &v), pf::storeStatus::failed);
  EXPECT_EQ(pf::settingsWrite(db, kKey, "prfX", 2379, "\1\0\0\0", 4), pf::storeStatus::failed);
  EXPECT_EQ(testenv::readFile(db), std::string(4096, 'x'));
  pf::settingsCloseThread();
}

TEST(SettingsStore, BatchIsOneTransactionSeenByOthersOnlyAfterCommit) {
  const std::string db = freshStore();
  ASSERT_EQ(pf::settingsWrite(db, kKey, "prfBefore", 2379, "\0\0\0\0", 4), pf::storeStatus::ok);
  // Counts from a new thread because the calling thread's own connection would see its uncommitted
  // rows. The join makes n ready to read.
  auto countFromOtherThread = [&] {
    size_t n = 0;
    std::thread([&] {
      std::vector<pf::storeRow> rows;
      pf::settingsList(db, kKey, &rows);
      n = rows.size();
    }).join();
    return n;
  };

  ASSERT_TRUE(pf::settingsBatchBegin(db));
  for (uint32_t i = 0; i < 500; ++i) {
    ASSERT_EQ(pf::settingsWrite(db, kKey, "prfBatch" + std::to_string(i), 2379, &i, 4), pf::storeStatus::ok);
    // By now 251 batch rows are written but uncommitted, so the other thread must still count just
    // prfBefore. Had the inner end committed, it would see 252.
    if (i == 250) {
      ASSERT_TRUE(pf::settingsBatchBegin(db));  // nested: the outer one commits
      pf::storeValue v = readOk(db, kKey, "prfBatch0");  // own writes are visible inside
      ASSERT_TRUE(pf::settingsBatchEnd(db));
      EXPECT_EQ(countFromOtherThread(), 1u) << "nothing is visible before the outermost commit";
    }
  }
  ASSERT_TRUE(pf::settingsBatchEnd(db));
  EXPECT_EQ(countFromOtherThread(), 501u);
  uint32_t last = 0;
  pf::storeValue v = readOk(db, kKey, "prfBatch499");
  std::memcpy(&last, v.bytes.data(), 4);
  EXPECT_EQ(last, 499u);

  // An abandoned batch keeps nothing.
  ASSERT_TRUE(pf::settingsBatchBegin(db));
  ASSERT_EQ(pf::settingsWrite(db, kKey, "prfDropped", 2379, "\1\0\0\0", 4), pf::storeStatus::ok);
  ASSERT_EQ(pf::settingsDelete(db, kKey, "prfBefore"), pf::storeStatus::ok);
  // False here means not committed, as asked. The insert and the delete must both be undone, so
  // prfBefore is back.
  EXPECT_FALSE(pf::settingsBatchEnd(db, false));
  EXPECT_EQ(pf::settingsRead(db, kKey, "prfDropped", &v), pf::storeStatus::notFound);
  EXPECT_EQ(pf::settingsRead(db, kKey, "prfBefore", &v), pf::storeStatus::ok);
  EXPECT_FALSE(pf::settingsBatchEnd(db)) << "an end without a begin";
}

TEST(SettingsStore, ThreadsWriteConcurrently) {
  const std::string db = freshStore();
  constexpr int kThreads = 8, kEach = 150;
  std::atomic<int> failures{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it; the other captures outlive the threads,
    // which are joined below.
    ts.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // True for i = 0, 50 and 100, so batches of a single write compete with plain writes from
        // the other threads.
        bool batch = i % 50 == 0;
        if (batch && !pf::settingsBatchBegin(db)) ++failures;
        std::string name = "t" + std::to_string(t) + "." + std::to_string(i);
        if (pf::settingsWrite(db, kKey, name, 2379, &i, 4) != pf::storeStatus::ok) ++failures;
        pf::storeValue v;
        if (pf::settingsRead(db, kKey, name, &v) != pf::storeStatus::ok) ++failures;
        if (batch && !pf::settingsBatchEnd(db)) ++failures;
      }
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(failures.load(), 0);
  std::vector<pf::storeRow> rows;
  ASSERT_EQ(pf::settingsList(db, kKey, &rows), pf::storeStatus::ok);
  EXPECT_EQ(rows.size(), static_cast<size_t>(kThreads * kEach));
}

// Started as a second process by the test below: writes its share of values in
// batches into the store named by the environment, and checks the parent's.
TEST(SettingsStoreChild, Writer) {
  const char* db = std::getenv("ORV_STORE_CHILD_DB");
  const char* id = std::getenv("ORV_STORE_CHILD_ID");
  // In an ordinary run of the whole binary the variables are unset and the test skips itself.
  if (!db || !id) GTEST_SKIP() << "runs only as the child of ProcessesShareTheStore";
  pf::storeValue v;
  ASSERT_EQ(pf::settingsRead(db, kKey, "fromParent", &v), pf::storeStatus::ok);
  ASSERT_EQ(v.bytes, bytesOf("hello"));
  for (int b = 0; b < 10; ++b) {
    ASSERT_TRUE(pf::settingsBatchBegin(db));
    for (int i = 0; i < 30; ++i) {
      // Numbers run from 0 to 299 per child (b = 9, i = 29 gives 299), and the id keeps the
      // children's names apart.
      std::string name = std::string("c") + id + "." + std::to_string(b * 30 + i);
      ASSERT_EQ(pf::settingsWrite(db, kKey, name, 2379, &i, 4), pf::storeStatus::ok);
    }
    ASSERT_TRUE(pf::settingsBatchEnd(db));
  }
}

TEST(SettingsStore, ProcessesShareTheStore) {
  const std::string db = freshStore();
  ASSERT_EQ(pf::settingsWrite(db, kKey, "fromParent", 2377, "hello", 5), pf::storeStatus::ok);
  std::vector<pid_t> kids;
  for (int k = 0; k < 2; ++k) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("ORV_STORE_CHILD_DB=" + db);
    env.push_back("ORV_STORE_CHILD_ID=" + std::to_string(k));
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, since a growing vector moves its strings and
    // would leave them dangling.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    // The link is resolved in the child before it is replaced, so it names this test binary.
    std::string self = "/proc/self/exe", filter = "--gtest_filter=SettingsStoreChild.Writer";
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Keeps the child's gtest report out of this process's standard output.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    kids.push_back(pid);
  }
  // Meanwhile this process writes too.
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(pf::settingsWrite(db, kKey, "p." + std::to_string(i), 2379, &i, 4), pf::storeStatus::ok);
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A skipped child also exits with 0; the row count below catches one that wrote nothing.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<pf::storeRow> rows;
  ASSERT_EQ(pf::settingsList(db, kKey, &rows), pf::storeStatus::ok);
  // One row from before the spawn, 300 from this process and 300 from each child: 901.
  EXPECT_EQ(rows.size(), 1u + 300 + 2 * 300);
  EXPECT_EQ(readOk(db, kKey, "c1.299").kind, 2379u);
}

TEST(SettingsStore, FirstUseByProcessesAtOnceLosesNoWrite) {
  // Each round: three processes released at the same moment write their
  // value into a store that does not exist yet. Every write must succeed and
  // every value be there afterwards.
  constexpr int kWriters = 3;
  const int rounds = testenv::stressRounds(40);
  int lost = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::string db = freshStore();
    // Nothing is written to the pipe. The children block in read until every write end is closed,
    // which gives them end of file together.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> kids;
    for (int k = 0; k < kWriters; ++k) {
      // The parent leaves this round's store alone until the children have ended, as an SQLite
      // connection must not be carried across a fork.
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // Without this the child would hold a write end itself and wait forever.
        close(gate[1]);
        char c;
        while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
        }
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(pf::settingsWrite(db, kKey, "w" + std::to_string(k), 2379, &k, 4) == pf::storeStatus::ok ? 0 : 1);
      }
      kids.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);  // opens the gate for all of them at once
    int failedWrites = 0;
    for (pid_t pid : kids) {
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failedWrites;
    }
    std::vector<pf::storeRow> rows;
    pf::settingsList(db, kKey, &rows);
    // With two of three rows present this adds 1.
    lost += static_cast<int>(kWriters - rows.size());
    EXPECT_EQ(failedWrites, 0) << "round " << round;
  }
  EXPECT_EQ(lost, 0) << "values lost in " << rounds << " rounds";
  // The listing opened a connection for each round's store in this thread; this closes them
  // together.
  pf::settingsCloseThread();
}

TEST(SettingsStore, ExportWritesTheKeyAndItsSubkeysAsText) {
  const std::string db = freshStore();
  ASSERT_EQ(pf::settingsWrite(db, kKey, "prfB", 2379, "\x2a\0\0\0", 4), pf::storeStatus::ok);
  ASSERT_EQ(pf::settingsWrite(db, kKey, "a \"q\" \\ \n", 2377, "", 0), pf::storeStatus::ok);
  ASSERT_EQ(pf::settingsWrite(db, kKey + "\\Sub", "prfS", 2384, "\xff", 1), pf::storeStatus::ok);
  // Shares the key's text as a prefix but is no subkey, so it must be missing from the export.
  ASSERT_EQ(pf::settingsWrite(db, kKey + "Other", "prfO", 2384, "\x01", 1), pf::storeStatus::ok);
  const std::string out = testenv::freshDir("export") + "/settings.txt";
  testenv::writeFile(out, "old contents that are longer than the export");
  ASSERT_TRUE(pf::settingsExport(db, kKey, out, 1700000040));
  // Rows come out by name, not in the order written. The newline in the name becomes \x0a, and the
  // value without bytes leaves nothing after its colon.
  EXPECT_EQ(testenv::readFile(out),
            "Orvisto settings export 1\n"
            "\n[SOFTWARE\\QOR\\Orvisto]\n"
            "\"a \\\"q\\\" \\\\ \\x0a\"=2377:\n"
            "\"prfB\"=2379:2a,00,00,00\n"
            "\n[SOFTWARE\\QOR\\Orvisto\\Sub]\n"
            "\"prfS\"=2384:ff\n");
  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1700000040);
  EXPECT_FALSE(pf::settingsExport(db, kKey, "", 0));
}

}  // namespace
