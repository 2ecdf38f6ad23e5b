/*
 * Drives the registry layer against a real settings store and checks it from both ends. Values go
 * in through uRegWrite and come back through uRegRead, while stored() and the pf:: calls go past
 * that layer and show the raw bytes and the kind number beside them. The store's path follows
 * XDG_CONFIG_HOME, which is how a spawned copy of this test program reaches its parent's values.
 * The checks for missing values and for an earlier store that does not exist need a start without
 * leftovers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/stringEngine.h"
#include "logCapture.h"
#include "platform/settingsStore.h"
#include "system/utilityRegistry.h"
#include "testEnv.h"

extern char** environ;

namespace {

const std::string kKey = "SOFTWARE\\QOR\\Orvisto";

// A temporary name block: the registry layer frees it (a leak shows under
// the sanitizer otherwise).
strBlock nm(const char* s) { return strFromAnsi(s, 0, true); }
strBlock none() { return strBlock{}; }

// Reads past the registry layer, so a mistake made alike in its write and its read still shows. It
// uses EXPECT because ASSERT needs a function returning void; after a failed read the caller goes
// on with a default value.
pf::storeValue stored(const std::string& name) {
  pf::storeValue v;
  EXPECT_EQ(pf::settingsRead(pf::settingsStorePath(), kKey, name, &v), pf::storeStatus::ok) << name;
  return v;
}
std::vector<uint8_t> bytes(std::initializer_list<int> b) { return {b.begin(), b.end()}; }

TEST(Registry, EveryKindKeepsItsStoredForm) {
  const uint8_t yes = 1, no = 0;
  const uint32_t dword = 0x12345678;
  // Eight bytes go in and four are stored: 7 × 65,536 + 5 = 458,757 = 0x00070005, low byte first
  // 05 00 07 00.
  const uint32_t pair[2] = {5, 7};
  const uint8_t rect[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const uint64_t qword = 0x0102030405060708ull;
  const uint8_t blob[5] = {0, 1, 0, 2, 0};
  const char16_t wide[] = u"Gr\u00FC\u00DFe";
  // count stays 0 except for regBinary: the other kinds here take their length from the kind
  // itself or from the text's terminator.
  struct Case {
    const char* name;
    uint32_t kind;
    const void* data;
    uint32_t count;
    std::vector<uint8_t> stored;
  } cases[] = {
      {"prfBoolOn", regBool, &yes, 0, bytes({1, 0, 0, 0})},
      {"prfBoolOff", regBool, &no, 0, bytes({0, 0, 0, 0})},
      {"prfAnsi", regAnsi, "abc", 0, bytes({'a', 'b', 'c'})},
      {"prfAnsiEmpty", regAnsi, "", 0, {}},
      {"prfAnsi1252", regAnsi, "\xE4\x80", 0, bytes({0xE4, 0x80})},
      {"prfWide", regWide, wide, 0, bytes({'G', 0, 'r', 0, 0xFC, 0, 0xDF, 0, 'e', 0})},
      {"prfDword", regDword, &dword, 0, bytes({0x78, 0x56, 0x34, 0x12})},
      {"prfPair", regPair16, pair, 0, bytes({0x05, 0x00, 0x07, 0x00})},  // 458757
      {"prfRect", regRect16, rect, 0, std::vector<uint8_t>(rect, rect + 16)},
      {"prfQword", regQword, &qword, 0, bytes({8, 7, 6, 5, 4, 3, 2, 1})},
      {"prfBinary", regBinary, blob, 5, bytes({0, 1, 0, 2, 0})},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(uRegWrite(0, nm(c.name), c.kind, c.data, c.count), 0) << c.name;
    pf::storeValue v = stored(c.name);
    EXPECT_EQ(v.kind, c.kind) << c.name;
    EXPECT_EQ(v.bytes, c.stored) << c.name;
  }

  // 0xEE is neither result, so a read that reported 0 without writing b would fail here.
  // Fixed-size kinds need no size pointer.
  uint8_t b = 0xEE;
  EXPECT_EQ(uRegRead(0, nm("prfBoolOn"), regBool, &b, nullptr), 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(uRegRead(0, nm("prfBoolOff"), regBool, &b, nullptr), 0);
  EXPECT_EQ(b, 0);

  char text[16];
  // The stored text is three bytes without a terminator. The x filling makes the comparison hold
  // only if the read adds the NUL itself.
  std::memset(text, 'x', sizeof text);
  uint32_t size = sizeof text;
  EXPECT_EQ(uRegRead(0, nm("prfAnsi"), regAnsi, text, &size), 0);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(size, 16u) << "the size of a text read stays the capacity";

  char16_t wtext[8];
  size = sizeof wtext;
  EXPECT_EQ(uRegRead(0, nm("prfWide"), regWide, wtext, &size), 0);
  EXPECT_EQ(std::u16string(wtext), std::u16string(wide));

  uint32_t d = 0;
  EXPECT_EQ(uRegRead(0, nm("prfDword"), regDword, &d, nullptr), 0);
  EXPECT_EQ(d, dword);
  uint32_t p[2] = {0, 0};
  EXPECT_EQ(uRegRead(0, nm("prfPair"), regPair16, p, nullptr), 0);
  EXPECT_EQ(p[0], 5u);
  EXPECT_EQ(p[1], 7u);
  uint8_t r[16] = {0};
  EXPECT_EQ(uRegRead(0, nm("prfRect"), regRect16, r, nullptr), 0);
  EXPECT_EQ(std::memcmp(r, rect, 16), 0);
  uint64_t q = 0;
  EXPECT_EQ(uRegRead(0, nm("prfQword"), regQword, &q, nullptr), 0);
  EXPECT_EQ(q, qword);
  uint8_t bin[32];
  size = sizeof bin;
  EXPECT_EQ(uRegRead(0, nm("prfBinary"), regBinary, bin, &size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::memcmp(bin, blob, 5), 0);
}

TEST(Registry, ReadsFollowTheStoredNumberAndTextRules) {
  // A boolean stored as 2 by someone else is not true.
  const uint32_t two = 2;
  ASSERT_EQ(uRegWrite(0, nm("prfTwo"), regDword, &two, 0), 0);
  uint8_t b = 0xEE;
  EXPECT_EQ(uRegRead(0, nm("prfTwo"), regBool, &b, nullptr), 0);
  EXPECT_EQ(b, 0);

  // Pair fields are the low and high 16 bits.
  const uint32_t packed = 0xFFFF0001;
  // 0xFFFF0001 splits into 0x0001 and 0xFFFF; the high half comes back as 65,535, without sign
  // extension to 0xFFFFFFFF.
  ASSERT_EQ(uRegWrite(0, nm("prfPacked"), regDword, &packed, 0), 0);
  uint32_t p[2];
  EXPECT_EQ(uRegRead(0, nm("prfPacked"), regPair16, p, nullptr), 0);
  EXPECT_EQ(p[0], 1u);
  EXPECT_EQ(p[1], 0xFFFFu);

  // An ANSI text reads as wide text and back.
  ASSERT_EQ(uRegWrite(0, nm("prfUmlaut"), regAnsi, "Gr\xFC\xDF" "e", 0), 0);
  // The text just written is split before its e because a hex escape takes in every hex digit
  // after it. Read as wide text, its five bytes become five units plus the terminator, 12 of the
  // 32 bytes.
  char16_t w[16];
  uint32_t size = sizeof w;
  EXPECT_EQ(uRegRead(0, nm("prfUmlaut"), regWide, w, &size), 0);
  EXPECT_EQ(std::u16string(w), u"Gr\u00FC\u00DFe");

  // A text that would leave no room for its terminator is not read; nothing
  // is written past the buffer.
  ASSERT_EQ(uRegWrite(0, nm("prfFour"), regAnsi, "abcd", 0), 0);
  // The buffer has one byte more than size admits at first, and the G in it is the guard. Four
  // characters need five bytes with the terminator, so room 4 fails and leaves an empty text,
  // while room 5 succeeds.
  char buf[5] = {'x', 'x', 'x', 'x', 'G'};
  size = 4;
  EXPECT_EQ(uRegRead(0, nm("prfFour"), regAnsi, buf, &size), -1);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[4], 'G');
  size = 5;
  EXPECT_EQ(uRegRead(0, nm("prfFour"), regAnsi, buf, &size), 0);
  EXPECT_STREQ(buf, "abcd");

  // Numbers and blocks larger than the caller's room fail.
  const uint64_t big = 1;
  ASSERT_EQ(uRegWrite(0, nm("prfBig"), regQword, &big, 0), 0);
  uint32_t d;
  EXPECT_EQ(uRegRead(0, nm("prfBig"), regDword, &d, nullptr), -1);
  uint8_t small[4];
  size = sizeof small;
  const uint8_t five[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(uRegWrite(0, nm("prfFive"), regBinary, five, 5), 0);
  EXPECT_EQ(uRegRead(0, nm("prfFive"), regBinary, small, &size), -1);
}

TEST(Registry, MissingValuesUnknownKindsAndNames) {
  uint32_t d = 0;
  EXPECT_EQ(uRegRead(0, nm("prfNeverWritten"), regDword, &d, nullptr), 22002);
  // A store that does not exist: the earlier product's.
  EXPECT_EQ(uRegRead(0, nm("prfNeverWritten"), regDword, &d, nullptr, true), 22002);
  // Starting at 9 proves that a failed pair read clears both fields, so a caller that ignores the
  // status gets 0, 0 and not leftovers.
  uint32_t p[2] = {9, 9};
  EXPECT_EQ(uRegRead(0, nm("prfNeverWritten"), regPair16, p, nullptr), 22002);
  EXPECT_EQ(p[0], 0u);
  EXPECT_EQ(p[1], 0u);

  // Kinds without a stored form are refused, not silently dropped.
  for (uint32_t kind : {2380u, 2375u, 2386u, 9999u}) {
    // 2380 is a gap inside the numbering, 2375 and 2386 lie just outside it, so a plain range
    // check from first to last kind would not do.
    EXPECT_EQ(uRegWrite(0, nm("prfOdd"), kind, &d, 4), -1) << kind;
    EXPECT_EQ(uRegRead(0, nm("prfOdd"), kind, &d, nullptr), -1) << kind;
  }
  pf::storeValue v;
  EXPECT_EQ(pf::settingsRead(pf::settingsStorePath(), kKey, "prfOdd", &v), pf::storeStatus::notFound);
  EXPECT_EQ(uRegWrite(0, none(), 0, &d, 4), -1) << "no name and no id";

  // Id 300 brings its own name and kind.
  char name[64] = "untouched";
  uint32_t kind = 77;
  uRegValueName(5, name, sizeof name, &kind);
  EXPECT_EQ(kind, 0u);
  EXPECT_STREQ(name, "untouched");
  uRegValueName(300, name, sizeof name, &kind);
  EXPECT_STREQ(name, "prfLogMultiInstances");
  EXPECT_EQ(kind, static_cast<uint32_t>(regBool));
  const uint8_t on = 1;
  ASSERT_EQ(uRegWrite(300, none(), 0, &on, 0), 0);
  EXPECT_EQ(stored("prfLogMultiInstances").kind, static_cast<uint32_t>(regBool));
  uint8_t back = 0;
  EXPECT_EQ(uRegRead(300, none(), 0, &back, nullptr), 0);
  EXPECT_EQ(back, 1);

  // Deletes: a missing value is fine, no name is not.
  EXPECT_EQ(uRegDelete(0, nm("prfNeverWritten")), 0);
  EXPECT_EQ(uRegDelete(0, none()), -1);
  EXPECT_EQ(uRegDelete(300, none()), 0);
  EXPECT_EQ(uRegRead(300, none(), 0, &back, nullptr), 22002);
}

TEST(Registry, EarlierProductIsReadFromItsOwnStore) {
  const uint32_t old = 42;
  ASSERT_EQ(pf::settingsWrite(pf::earlierSettingsStorePath(), "SOFTWARE\\QOR\\Holmvane", "prfOld", regDword, &old, 4),
            pf::storeStatus::ok);
  uint32_t d = 0;
  // The last argument picks store and key together. Without it the same name is not found: a plain
  // read does not fall back to the earlier store.
  EXPECT_EQ(uRegRead(0, nm("prfOld"), regDword, &d, nullptr, true), 0);
  EXPECT_EQ(d, 42u);
  EXPECT_EQ(uRegRead(0, nm("prfOld"), regDword, &d, nullptr, false), 22002);
}

// The earlier product's key goes whole, with the keys below it and only
// them; the program's own settings and a neighbour key stay.
TEST(Registry, DeletingTheEarlierSettingsLeavesTheProgramsOwn) {
  EXPECT_EQ(uRegDeleteEarlier(), 0) << "nothing to delete";
  const std::string earlier = pf::earlierSettingsStorePath();
  const uint32_t v = 7;
  for (const char* key : {"SOFTWARE\\QOR\\Holmvane", "SOFTWARE\\QOR\\Holmvane\\Layout", "SOFTWARE\\QOR\\Kept"})
    ASSERT_EQ(pf::settingsWrite(earlier, key, "prfOld", regDword, &v, 4), pf::storeStatus::ok) << key;
  ASSERT_EQ(uRegWrite(0, nm("prfMine"), regDword, &v, 4), 0);
  EXPECT_EQ(uRegDeleteEarlier(), 0);
  std::vector<pf::storeRow> left;
  // Listing from the parent key also returns rows of the keys below it, so a single row proves
  // that Holmvane and Holmvane\Layout are both gone.
  ASSERT_EQ(pf::settingsList(earlier, "SOFTWARE\\QOR", &left), pf::storeStatus::ok);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].keyPath, "SOFTWARE\\QOR\\Kept");
  uint32_t d = 0;
  EXPECT_EQ(uRegRead(0, nm("prfMine"), regDword, &d, nullptr), 0);
  EXPECT_EQ(d, 7u);
}

TEST(Registry, ProtectedValuesRoundTripAndAreNotInTheClear) {
  const char secret[] = "s3cr3t-Passw0rd";
  ASSERT_EQ(uRegWrite(0, nm("prfServicePassword"), regProtected, secret, sizeof secret - 1), 0);
  char buf[64] = {0};
  uint32_t size = sizeof buf;
  ASSERT_EQ(uRegRead(0, nm("prfServicePassword"), regProtected, buf, &size), 0);
  EXPECT_EQ(std::string(buf, size), secret);

  pf::storeValue v = stored("prfServicePassword");
  EXPECT_EQ(v.kind, static_cast<uint32_t>(regProtected));
  std::string raw(v.bytes.begin(), v.bytes.end());
  EXPECT_EQ(raw.find("s3cr3t"), std::string::npos);
  const std::string db = pf::settingsStorePath();
  // A fresh write can still lie in the write-ahead log beside the database, so both files are
  // searched for the plain text.
  for (const std::string& f : {db, db + "-wal"})
    EXPECT_EQ(testenv::readFile(f).find("s3cr3t"), std::string::npos) << f;

  // A damaged value reads as empty, with success.
  v.bytes[v.bytes.size() / 2] ^= 0x40;
  // Written back through the store itself, because uRegWrite would protect the bytes anew and hide
  // the flipped bit.
  ASSERT_EQ(pf::settingsWrite(db, kKey, "prfServicePassword", v.kind, v.bytes.data(), v.bytes.size()),
            pf::storeStatus::ok);
  // size still holds 15 from the first read and has to be the capacity again. The status stays 0,
  // so the caller learns of the damage from size 0.
  size = sizeof buf;
  EXPECT_EQ(uRegRead(0, nm("prfServicePassword"), regProtected, buf, &size), 0);
  EXPECT_EQ(size, 0u);
}

TEST(Registry, BatchOfFiveHundredWritesIsOneTransaction) {
  // A batch belongs to its thread, so counting runs in a second one, which sees committed rows and
  // not the open transaction. join() comes before the return, so n is complete. rfind with
  // position 0 tests for the prefix.
  auto countOutside = [] {
    size_t n = 0;
    std::thread([&] {
      std::vector<pf::storeRow> rows;
      pf::settingsList(pf::settingsStorePath(), kKey, &rows);
      for (const auto& r : rows) n += r.name.rfind("prfBatch", 0) == 0;
    }).join();
    return n;
  };
  ASSERT_EQ(uRegBeginBatch(), 0);
  for (uint32_t i = 0; i < 500; ++i) {
    std::string name = "prfBatch" + std::to_string(i);
    ASSERT_EQ(uRegWrite(0, nm(name.c_str()), regDword, &i, 0), 0);
  }
  EXPECT_EQ(countOutside(), 0u);
  ASSERT_EQ(uRegEndBatch(), 0);
  EXPECT_EQ(countOutside(), 500u);
  EXPECT_EQ(uRegEndBatch(), -1) << "no batch open";
}

// Runs as the second process of the test below.
TEST(RegistryChild, ReadsWhatTheParentWrote) {
  // In an ordinary run the variable is unset and the test skips. In the child it carries the
  // parent's configuration folder, which must be in XDG_CONFIG_HOME before the first registry
  // call, or the child could look in another store.
  const char* cfg = std::getenv("ORV_REG_CHILD_CONFIG");
  if (!cfg) GTEST_SKIP() << "runs only as the child of SecondProcessSeesTheValues";
  ::setenv("XDG_CONFIG_HOME", cfg, 1);
  uint32_t d = 0;
  ASSERT_EQ(uRegRead(0, nm("prfFromParent"), regDword, &d, nullptr), 0);
  ASSERT_EQ(d, 4711u);
  char buf[64];
  uint32_t size = sizeof buf;
  ASSERT_EQ(uRegRead(0, nm("prfSecret"), regProtected, buf, &size), 0);
  ASSERT_EQ(std::string(buf, size), "pw");
  const uint32_t answer = d + 1;
  ASSERT_EQ(uRegWrite(0, nm("prfFromChild"), regDword, &answer, 0), 0);
}

TEST(Registry, SecondProcessSeesTheValues) {
  const uint32_t v = 4711;
  ASSERT_EQ(uRegWrite(0, nm("prfFromParent"), regDword, &v, 0), 0);
  ASSERT_EQ(uRegWrite(0, nm("prfSecret"), regProtected, "pw", 2), 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string("ORV_REG_CHILD_CONFIG=") + std::getenv("XDG_CONFIG_HOME"));
  // The pointers are taken after the last push_back, since a growing env could move its strings
  // and leave them dangling. The closing nullptr ends the list for posix_spawn.
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  // Starts this same program again. The filter matches RegistryChild and no test of Registry, so
  // the child does not start a child of its own.
  std::string self = "/proc/self/exe", filter = "--gtest_filter=RegistryChild.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  // The parent waits first: a failed assertion in the child shows as a non-zero exit status, and
  // the child's write is done before the read below.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A skipped test also exits with 0, so it is the value 4711 + 1 that proves the child ran.
  uint32_t d = 0;
  EXPECT_EQ(uRegRead(0, nm("prfFromChild"), regDword, &d, nullptr), 0);
  EXPECT_EQ(d, 4712u);
}

TEST(Registry, SpecialReadsSearchPath) {
  const std::string a = testenv::freshDir("pa"), b = testenv::freshDir("pb");
  auto tool = [](const std::string& dir, const char* name) {
    std::string p = testenv::writeFile(dir + "/" + name, "#!/bin/sh\n");
    ::chmod(p.c_str(), 0755);
    return p;
  };
  // A "convert" early on PATH need not be ImageMagick: the Debian name wins.
  tool(a, "convert");
  // It lies in the second directory and still beats convert in the first: the order of names
  // counts before the order of directories. 7zz in b beats 7z in a the same way.
  const std::string im6 = tool(b, "convert-im6.q16");
  const std::string display = tool(a, "display");
  tool(a, "7z");
  const std::string zz = tool(b, "7zz");
  // Copied into a string, because the setenv that follows may invalidate what getenv returned.
  // PATH is put back at the end for the tests after this one.
  const std::string oldPath = std::getenv("PATH");
  ::setenv("PATH", (a + ":" + b).c_str(), 1);

  logCapture log(2);
  char buf[regSpecialBuffer];
  EXPECT_EQ(uRegRead(regIdImageConverter, none(), 0, buf, nullptr), 0);
  EXPECT_EQ(std::string(buf), im6);
  EXPECT_EQ(uRegRead(regIdImageViewer, none(), 0, buf, nullptr), 0);
  EXPECT_EQ(std::string(buf), display);
  EXPECT_EQ(uRegRead(regIdSevenZip, none(), 0, buf, nullptr), 0);
  EXPECT_EQ(std::string(buf), zz);
  EXPECT_TRUE(log.has("path information to 7zip executable obtained from system registry. : "))
      << ::testing::PrintToString(log.all());

  ::setenv("PATH", testenv::freshDir("empty").c_str(), 1);
  EXPECT_EQ(uRegRead(regIdSevenZip, none(), 0, buf, nullptr), 22002);
  EXPECT_TRUE(log.has("no path to an installed 7zip could be found! Try adding a custom as prfScnSevenZipPath in "
                      "Orvisto options."));
  EXPECT_EQ(uRegRead(regIdImageConverter, none(), 0, buf, nullptr), 22002);
  ::setenv("PATH", oldPath.c_str(), 1);
}

TEST(Registry, ExportWritesTheSettingsAsTextStampedToTheMinute) {
  const uint32_t v = 0x2A;
  ASSERT_EQ(uRegWrite(0, nm("prfExported"), regDword, &v, 0), 0);
  const std::string path = testenv::freshDir("export") + "/settings export.txt";
  testenv::writeFile(path, "stale");
  strBlock target = strFromUtf8(path);
  strSetTempMark(&target);
  uRegExport(target);
  const std::string text = testenv::readFile(path);
  EXPECT_EQ(text.rfind("Orvisto settings export 1\n", 0), 0u);
  EXPECT_NE(text.find("\n[SOFTWARE\\QOR\\Orvisto]\n"), std::string::npos);
  // A value line is name, kind number and stored bytes in hex: 2379 is regDword, and 0x2A becomes
  // 2a,00,00,00, low byte first.
  EXPECT_NE(text.find("\n\"prfExported\"=2379:2a,00,00,00\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec % 60, 0);
  EXPECT_EQ(st.st_mtim.tv_nsec, 0);
  uRegExport(strBlock{});  // nothing to do
}

}  // namespace
