#include "system/rbReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testEnv.h"

namespace {

// A file of the given bytes and a reader over it, closed at the end.
struct readerOn {
  explicit readerOn(const std::string& bytes, uint32_t window = 65536) {
    path = testenv::writeFile(testenv::freshDir("rb") + "/f.bin", bytes);
    EXPECT_EQ(pf::openFile(path.c_str(), pf::openRead, &fd), 0u);
    opened = rbOpen(&r, fd, window);
  }
  ~readerOn() {
    if (r.handle) rbClose(&r);
    else if (fd != pf::noFile) pf::closeFile(fd);
  }
  std::string path;
  pf::fileHandle fd = pf::noFile;
  rbReader r{};
  statusCode opened = stFail;
};

std::string counting(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char(i * 7 + 1);
  return s;
}

TEST(Reader, OpenClampsTheWindow) {
  readerOn small(counting(1000));
  ASSERT_EQ(small.opened, stOk);
  EXPECT_EQ(small.r.windowSize, 1000u);
  EXPECT_EQ(small.r.fileSize, 1000u);
  EXPECT_EQ(small.r.windowFill, 1000u);

  readerOn empty("");
  EXPECT_EQ(empty.opened, stFail);  // the handle stays the caller's
  EXPECT_EQ(empty.r.handle, 0);
  EXPECT_EQ(empty.r.window, nullptr);

  rbReader zeroed{};
  EXPECT_EQ(rbClose(&zeroed), stOk);
  uint8_t b;
  EXPECT_EQ(rbRead(&zeroed, 0, 1, &b), stFail);
  EXPECT_EQ(rbFill(&zeroed, 0), stFail);
  EXPECT_EQ(rbTrailingNuls(&zeroed, 16), -1);
}

TEST(Reader, WindowHitsRefillsAndDirectReads) {
  const std::string data = counting(1000);
  readerOn f(data, 100);
  ASSERT_EQ(f.opened, stOk);
  char buf[128];
  EXPECT_EQ(rbRead(&f.r, 10, 5, buf), stOk);
  EXPECT_EQ(rbRead(&f.r, 95, 5, buf), stOk);
  EXPECT_EQ(std::string(buf, 5), data.substr(95, 5));
  EXPECT_EQ(f.r.hits, 2u);
  EXPECT_EQ(f.r.refills, 0u);

  // Exactly the window size outside the window: one refill, served from it.
  EXPECT_EQ(rbRead(&f.r, 500, 100, buf), stOk);
  EXPECT_EQ(std::string(buf, 100), data.substr(500, 100));
  EXPECT_EQ(f.r.refills, 1u);
  EXPECT_EQ(f.r.hits, 3u);
  EXPECT_EQ(f.r.windowOffset, 500u);

  // One byte more goes straight to the file and leaves the counters alone.
  EXPECT_EQ(rbRead(&f.r, 3, 101, buf), stOk);
  EXPECT_EQ(std::string(buf, 101), data.substr(3, 101));
  EXPECT_EQ(f.r.refills, 1u);
  EXPECT_EQ(f.r.hits, 3u);
}

TEST(Reader, RangesPastTheEndOrWrappingAreRefused) {
  readerOn f(counting(1000));
  ASSERT_EQ(f.opened, stOk);
  char buf[4096];
  std::memset(buf, 'Q', sizeof buf);
  struct {
    uint64_t offset;
    uint32_t length;
  } cases[] = {
      {995, 10},                      // runs past the end
      {1000, 1},                      // starts at the end
      {UINT64_MAX - 4, 10},           // offset + length wraps
      {UINT64_MAX, 1},
      {1ull << 63, 2000},             // larger than the window: the direct read is refused too
      {UINT64_MAX - 100, 2000},
      {0, 0xFFFFFFFF},
  };
  // Were a range let through, the copy would overrun buf and the sanitizer would say so.
  for (auto c : cases) EXPECT_EQ(rbRead(&f.r, c.offset, c.length, buf), stFail) << c.offset << "," << c.length;
  EXPECT_EQ(buf[0], 'Q');  // nothing was copied
  EXPECT_EQ(rbFill(&f.r, 1000), stFail);
  EXPECT_EQ(rbFill(&f.r, UINT64_MAX), stFail);
  EXPECT_EQ(rbRead(&f.r, 996, 4, buf), stOk);  // the last bytes are still there
  uint64_t v;
  EXPECT_EQ(rbReadU64BE(&f.r, 993, &v), stFail);
  EXPECT_EQ(rbReadU64BE(&f.r, UINT64_MAX - 3, &v), stFail);
}

TEST(Reader, AFailedRefillServesNothingStale) {
  readerOn f(counting(1000), 16);
  ASSERT_EQ(f.opened, stOk);
  // The file shrinks behind the reader's back: the refill at 500 cannot be read.
  std::filesystem::resize_file(f.path, 100);
  char buf[4];
  EXPECT_EQ(rbRead(&f.r, 500, 4, buf), stFail);
  EXPECT_EQ(rbRead(&f.r, 500, 4, buf), stFail);  // the window holds nothing of 500
}

TEST(Reader, BigEndianNumbers) {
  readerOn f(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\xFF", 9));
  ASSERT_EQ(f.opened, stOk);
  uint16_t a;
  uint32_t b;
  uint64_t c;
  EXPECT_EQ(rbReadU16BE(&f.r, 7, &a), stOk);
  EXPECT_EQ(a, 0x08FF);
  EXPECT_EQ(rbReadU32BE(&f.r, 1, &b), stOk);
  EXPECT_EQ(b, 0x02030405u);
  EXPECT_EQ(rbReadU64BE(&f.r, 0, &c), stOk);
  EXPECT_EQ(c, 0x0102030405060708ull);
  EXPECT_EQ(rbReadU32BE(&f.r, 6, &b), stFail);
}

TEST(Reader, Strings) {
  const std::string bytes = std::string("ab\xC3\xA9z\0tail", 10) + std::string("h\0i\0\0\0", 6) + "\xE9x";
  readerOn f(bytes, 8);
  ASSERT_EQ(f.opened, stOk);
  struct {
    uint64_t offset;
    uint32_t count;
    bool utf16, ansi;
    const char16_t* text;
  } cases[] = {
      {0, 5, false, false, u"ab\u00E9z"},  // UTF-8, no zero: the whole region
      {0, 10, false, false, u"ab\u00E9z"},  // stops at the zero
      {10, 6, true, false, u"hi"},
      {10, 3, true, false, u"hi"},         // an odd count: the last byte pairs with a zero
      {16, 2, false, true, u"\u00E9x"},    // ANSI
      {16, 100, false, true, u"\u00E9x"},  // cut at the end of the file
      {18, 4, false, false, u""},
      {UINT64_MAX, 4, false, false, u""},
  };
  for (auto c : cases) {
    strBlock s = rbReadString(&f.r, c.offset, c.count, c.utf16, c.ansi);
    EXPECT_EQ(std::u16string(strView(s)), c.text) << c.offset << "," << c.count;
    memFreeDA(&s);
  }
}

TEST(Reader, TrailingNuls) {
  struct {
    std::string bytes;
    uint32_t window;
    uint64_t limit;
    int64_t count;
  } cases[] = {
      {counting(100) + std::string(16, '\0'), 16, 16, 16},  // the last window is all zero
      {counting(100) + std::string(12, '\0'), 16, 16, 12},
      {counting(100) + std::string(40, '\0'), 16, 64, 40},  // window by window
      {counting(100) + std::string(40, '\0'), 16, 40, 32},  // no window reaches before the limit
      {std::string(40, '\0'), 16, 1000, 32},                // the limit is cut to the file size
      {counting(100), 16, 16, 0},
      {counting(100) + std::string(5, '\0'), 16, 8, 0},     // the window is larger than the limit
  };
  for (const auto& c : cases) {
    readerOn f(c.bytes, c.window);
    ASSERT_EQ(f.opened, stOk);
    EXPECT_EQ(rbTrailingNuls(&f.r, c.limit), c.count) << c.bytes.size() << "," << c.limit;
  }
  readerOn f(std::string(4, '\0'), 16);
  EXPECT_EQ(rbTrailingNuls(&f.r, 0), -1);
}

TEST(Reader, CloseReleasesAndKeepsCounters) {
  readerOn f(counting(10));
  ASSERT_EQ(f.opened, stOk);
  char b;
  rbRead(&f.r, 1, 1, &b);
  EXPECT_EQ(rbClose(&f.r), stOk);
  EXPECT_EQ(f.r.handle, 0);
  EXPECT_EQ(f.r.window, nullptr);
  EXPECT_EQ(f.r.fileSize, 0u);
  EXPECT_EQ(f.r.hits, 1u);
  EXPECT_EQ(rbRead(&f.r, 0, 1, &b), stFail);
}

}  // namespace
