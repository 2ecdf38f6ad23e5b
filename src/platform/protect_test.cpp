/*
 * Exercises key creation and the sealing and opening of blobs against real key files. Two helpers
 * wrap the library calls in strings, and the tests pass them a key path of their own, where the
 * first call creates the key. From there the tests check the round trip, the modes of file and
 * folder, agreement between racing threads, and the refusal of altered blobs and unsuitable key
 * files. Refusals are checked for their side effects too: output must be empty and a refused key
 * file unchanged.
 */
#include "platform/protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testEnv.h"

namespace {

const std::string kAd = "associated";

// Returns only a path; the key file appears when protectData or unprotectData first uses it.
std::string freshKeyPath() { return testenv::freshDir("key") + "/cfg/Orvisto/protect.key"; }

// A failure is recorded with EXPECT, so the test goes on with an empty blob.
std::vector<uint8_t> protect(const std::string& key, const std::string& plain, const std::string& ad = kAd) {
  std::vector<uint8_t> blob;
  EXPECT_TRUE(pf::protectData(key, plain.data(), plain.size(), ad.data(), ad.size(), &blob));
  return blob;
}

// Copies the output on failure as well, so callers can check that nothing was left in it.
bool unprotect(const std::string& key, const std::vector<uint8_t>& blob, std::string* plain,
               const std::string& ad = kAd) {
  std::vector<uint8_t> out;
  bool ok = pf::unprotectData(key, blob.data(), blob.size(), ad.data(), ad.size(), &out);
  plain->assign(out.begin(), out.end());
  return ok;
}

TEST(Protect, KeyPathIsInTheConfigFolder) {
  EXPECT_EQ(pf::protectKeyPath(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/Orvisto/protect.key");
}

TEST(Protect, RoundTripsAndHoldsNoClearText) {
  const std::string key = freshKeyPath();
  // Covers the empty plaintext, whose blob is the overhead alone, and one far longer than the
  // overhead.
  for (const std::string& plain : {std::string(), std::string("0123456789"), std::string(100000, 's')}) {
    std::vector<uint8_t> blob = protect(key, plain);
    ASSERT_EQ(blob.size(), plain.size() + pf::protectOverhead);
    EXPECT_EQ(blob[0], pf::protectVersion);
    // An empty string is found in any text, so the search needs a plaintext long enough to mean
    // something.
    if (plain.size() >= 10) {
      EXPECT_EQ(std::string(blob.begin(), blob.end()).find(plain.substr(0, 10)), std::string::npos);
    }
    std::string back;
    ASSERT_TRUE(unprotect(key, blob, &back));
    EXPECT_EQ(back, plain);
  }
  // A fresh nonce every time.
  EXPECT_NE(protect(key, "same"), protect(key, "same"));
}

TEST(Protect, KeyFileIsMadeOnceWithModeSixHundred) {
  const std::string key = freshKeyPath();
  std::vector<uint8_t> blob = protect(key, "secret");
  struct stat st;
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, static_cast<off_t>(pf::protectKeyBytes));
  // The folder holding the key was created by the same call and must be closed to others too.
  ASSERT_EQ(::stat(key.substr(0, key.rfind('/')).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string bytes = testenv::readFile(key);
  protect(key, "again");
  EXPECT_EQ(testenv::readFile(key), bytes) << "an existing key is read, not replaced";
}

TEST(Protect, RacingFirstUsesAgreeOnOneKey) {
  const std::string key = freshKeyPath();
  constexpr int kThreads = 8;
  // Sized before the threads start, so each one writes its own element and no lock is needed.
  std::vector<std::vector<uint8_t>> blobs(kThreads);
  std::vector<std::thread> ts;
  // Holds the threads back until all exist, which makes their first uses of the missing key file
  // overlap.
  std::atomic<bool> go{false};
  for (int i = 0; i < kThreads; ++i)
    ts.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      blobs[i] = protect(key, "shared");
    });
  go = true;
  for (auto& t : ts) t.join();
  // A blob sealed with a key that lost the race would fail here, since only the published key can
  // be read back.
  for (const auto& b : blobs) {
    std::string back;
    EXPECT_TRUE(unprotect(key, b, &back));
    EXPECT_EQ(back, "shared");
  }
}

TEST(Protect, DamagedForeignOrMismatchedBlobsDoNotOpen) {
  const std::string key = freshKeyPath();
  const std::vector<uint8_t> blob = protect(key, "password");
  std::string back = "untouched";
  // The blob has 8 + 41 = 49 bytes, so steps of 7 reach every part: 0 is the version, 7, 14 and 21
  // the nonce, 28 the ciphertext, 35 and 42 the tag.
  for (size_t i = 0; i < blob.size(); i += 7) {
    std::vector<uint8_t> bad = blob;
    bad[i] ^= 0x01;
    EXPECT_FALSE(unprotect(key, bad, &back)) << "byte " << i;
    EXPECT_EQ(back, "");
  }
  // One byte below the smallest valid blob, so the length check refuses it before any decryption.
  std::vector<uint8_t> shortBlob(blob.begin(), blob.begin() + pf::protectOverhead - 1);
  EXPECT_FALSE(unprotect(key, shortBlob, &back));
  EXPECT_FALSE(unprotect(key, {}, &back));
  EXPECT_FALSE(unprotect(key, blob, &back, "other associated data"));
  // The new path gets a key of its own during this call, so the refusal comes from the tag and not
  // from a missing key.
  EXPECT_FALSE(unprotect(freshKeyPath(), blob, &back)) << "another user's key";
  // The untouched blob still opens, so the refusals above came from what was changed each time.
  EXPECT_TRUE(unprotect(key, blob, &back));
}

TEST(Protect, UnsafeOrDamagedKeyFilesAreRefusedAndKept) {
  struct Case {
    const char* what;
    std::string bytes;
    unsigned mode;
  } cases[] = {
      {"too short", std::string(31, 'k'), 0600},
      {"too long", std::string(33, 'k'), 0600},
      {"readable by others", std::string(32, 'k'), 0644},
      {"writable by the group", std::string(32, 'k'), 0620},
  };
  for (const Case& c : cases) {
    const std::string key = freshKeyPath();
    testenv::writeFile(key, c.bytes);
    // chmod sets the exact mode, which the umask would otherwise affect at creation.
    ASSERT_EQ(::chmod(key.c_str(), c.mode), 0);
    std::vector<uint8_t> blob;
    EXPECT_FALSE(pf::protectData(key, "x", 1, nullptr, 0, &blob)) << c.what;
    EXPECT_TRUE(blob.empty());
    EXPECT_EQ(testenv::readFile(key), c.bytes) << c.what;
    struct stat st;
    ::stat(key.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, c.mode) << c.what;
  }
  // A link in place of the key file is not followed.
  const std::string key = freshKeyPath();
  const std::string target = testenv::freshDir("target") + "/k";
  // The target would pass the checks on size, owner and mode, which leaves the link itself as the
  // reason for refusal.
  testenv::writeFile(target, std::string(32, 'k'));
  ::chmod(target.c_str(), 0600);
  // Writing and then removing the file leaves its folder in place for the link.
  testenv::writeFile(key, "");
  ::unlink(key.c_str());
  ASSERT_EQ(::symlink(target.c_str(), key.c_str()), 0);
  std::vector<uint8_t> blob;
  EXPECT_FALSE(pf::protectData(key, "x", 1, nullptr, 0, &blob));
}

}  // namespace
