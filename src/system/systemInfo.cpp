// System information: the OS level, the program's path, the computer's name, and the 8-bit text helpers.
#include "system/systemInfo.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/stringEngine.h"
#include "core/stringSearch.h"
#include "platform/xdgFolders.h"
#include "platform/thisProcess.h"
#include "platform/sysInfo.h"
#include "platform/unicode.h"
#include "platform/utf8.h"
#include "system/debug.h"

// ---- system information ---------------------------------------------------------------------------

int32_t uOsVersion() {
  // The value -1 means that no call has reported the level yet.
  static std::atomic<int32_t> level{-1};
  if (level.load(std::memory_order_relaxed) != -1) return level.load(std::memory_order_relaxed);
  int32_t expected = -1;
  // When several threads make the first call together, the exchange succeeds for one of them, and
  // that one writes the log line. The others return the same constant.
  if (level.compare_exchange_strong(expected, uOsLevelNewest)) {
    std::string line = "uOsVersion: " + pf::osDescription();
    logMsg(logNormal, line.c_str(), uOsLevelNewest, 0, LOGSRC, __LINE__);
  }
  return uOsLevelNewest;
}

namespace {

// Copies at most size - 1 bytes and terminates; a cut does not split a UTF-8
// sequence.
void copyCut(char* dst, size_t size, const std::string& s) {
  // One byte is kept for the terminator, so size must be at least 1; with 0 the subtraction would
  // wrap.
  const size_t n = pf::utf8CutPoint(s, size - 1);
  std::memcpy(dst, s.data(), n);
  dst[n] = 0;
}

}  // namespace

// Splits at the last slash: /opt/app/tool gives the name "tool" and the folder "/opt/app". Buffers
// that are passed must hold uPathBufferSize bytes. A path without a slash leaves both as they were
// and still returns stOk, so callers should fill them beforehand.
statusCode uProgramPathPartsA(char* name, char* folder) {
  std::string path = pf::programFilePath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return stOk;
  if (name && slash + 1 < path.size()) copyCut(name, uPathBufferSize, path.substr(slash + 1));
  if (folder) copyCut(folder, uPathBufferSize, path.substr(0, slash));
  return stOk;
}

// Overwrites out without freeing what it held; the new block is the caller's to free. A path
// without a slash gives an empty text.
statusCode uProgramPathW(strBlock* out) {
  if (!out) return stFail;
  std::string path = pf::programFilePath();
  size_t slash = path.rfind('/');
  *out = strFromFileName(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
  return stOk;
}

statusCode uComputerName(strBlock* out) {
  if (!out) return stFail;
  std::string name = pf::hostName();
  *out = name.empty() ? strFromView(u"") : strFromFileName(name);
  return stOk;
}

// ---- 8-bit text helpers ------------------------------------------------------------------------------

int32_t uFindText(const char* text, const char* needle, uint8_t caseFlag, int32_t start) {
  if (!text || !needle) return -1;
  // Equal texts return before start is looked at, so the answer is 0 even for a start beyond 0.
  if (std::strcmp(text, needle) == 0) return 0;
  size_t tl = std::strlen(text), nl = std::strlen(needle);
  // A text as long as the needle is searched too, so that texts differing only
  // in case are found when case does not count.
  if (tl < nl) return -1;
  // Every byte becomes exactly one wide unit, so a position found in the wide text is also the
  // byte position in the caller's text.
  std::u16string t, n;
  for (size_t i = 0; i < tl; ++i) t.push_back(strAnsiToWideChar(static_cast<uint8_t>(text[i])));
  for (size_t i = 0; i < nl; ++i) n.push_back(strAnsiToWideChar(static_cast<uint8_t>(needle[i])));
  // A negative start counts as 0. The sum below is taken in 64 bits: start 5 with a needle of 2 in
  // a text of 6 gives 7 > 6, hence -1.
  uint64_t from = start > 0 ? static_cast<uint64_t>(start) : 0;
  if (from + nl > tl) return -1;
  return static_cast<int32_t>(strFindView(t, n, from, caseFlag != 1));
}

// A null text compares as an empty one. The loop ends on the raw bytes and not on the mapped ones,
// because the table maps byte 255 to 0 just like the terminator; the test after the loop then
// tells which text goes on.
int uCollateCmp(const char* a, const char* b) {
  const uint8_t* up = uUpperTableA();
  const auto* p = reinterpret_cast<const unsigned char*>(a ? a : "");
  const auto* q = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (;; ++p, ++q) {
    uint8_t x = up[*p], y = up[*q];
    if (x != y) return x > y ? 1 : -1;
    if (!*p || !*q) break;
  }
  if (*p == *q) return 0;  // both ended
  return *p ? 1 : -1;
}

bool uSamePrefix(const char* a, const char* b) {
  if (!a || !b) return true;
  for (; *a && *b; ++a, ++b)
    if (*a != *b) return false;
  return true;
}

int32_t uCharPos(const char* text, char c) {
  if (!text) return -1;
  const char* p = std::strchr(text, c);
  // strchr also finds the terminator, so c is tested to give -1 for a zero character.
  return p && c ? static_cast<int32_t>(p - text) : -1;
}

uint32_t uStrLenA(const char* text) { return text ? static_cast<uint32_t>(std::strlen(text)) : 0; }

char* uLeftA(const char* text, char* target, int32_t n) {
  if (!text || !target || !*text) return target;
  size_t len = std::strlen(text);
  size_t k = (n >= 0 && static_cast<size_t>(n) <= len) ? static_cast<size_t>(n) : len;
  // memmove, as target may overlap the text; target needs k + 1 bytes.
  std::memmove(target, text, k);
  target[k] = 0;
  return target;
}

char* uFromA(const char* text, char* target, int32_t n) {
  if (!text || !target || !*text) return target;
  size_t len = std::strlen(text);
  // The test for an empty text above keeps len - 1 from wrapping. With n equal to the length only
  // the terminator is copied, which gives an empty result.
  size_t from = (n >= 0 && static_cast<size_t>(n) <= len) ? static_cast<size_t>(n) : len - 1;
  std::memmove(target, text + from, len - from + 1);
  return target;
}

// Target must already be terminated and have room for both texts and the terminator.
char* uStrCatA(char* target, const char* text) {
  if (target && text) std::strcat(target, text);
  return target;
}

statusCode uFmtThousands(uint64_t value, char* buf) {
  // The grouping of the log's numbers; at most 26 characters.
  std::string text;
  logLine::appendGrouped(text, value);
  if (buf) std::memcpy(buf, text.c_str(), text.size() + 1);
  return stOk;
}

// Counting starts at 1, so 0 has one digit; 12345 is divided four times and gives 5.
uint32_t uDigitCount(uint64_t value) {
  uint32_t n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

uint64_t uSwap64(uint64_t value) { return __builtin_bswap64(value); }

uint32_t uWeightedSum(const char* text) {
  uint32_t sum = 0;
  if (!text) return 0;
  // The weight makes the order count: "ab" gives 1 × 97 + 2 × 98 = 293, "ba" gives 292. The cast
  // keeps bytes above 127 from being added as negative numbers.
  for (uint32_t i = 0; text[i]; ++i) sum += (i + 1) * static_cast<unsigned char>(text[i]);
  return sum;
}

// ---- the case tables -------------------------------------------------------------------------------

namespace {

uint8_t g_upperA[256];
char16_t g_upperW[256];
std::once_flag g_tablesBuilt;

// The 8-bit entry goes through the wide character and back: 0xE9 is é, its upper case É is 0xC9.
// The loop stops before 255, whose entries are set to 0 below.
void buildTables() {
  for (int i = 0; i < 255; ++i) {
    char16_t w = strAnsiToWideChar(static_cast<uint8_t>(i));
    char16_t up = pf::upperUnit(w);
    uint8_t b = strWideCharToAnsi(up);
    // A byte whose upper case the code page lacks stays as it is.
    g_upperA[i] = (b == '?' && up != u'?') ? static_cast<uint8_t>(i) : b;
    g_upperW[i] = pf::upperUnit(static_cast<char16_t>(i));
  }
  g_upperA[255] = 0;
  g_upperW[255] = 0;
}

}  // namespace

// Threads that arrive during the build wait for its end, so the pointers handed out by the two
// getters lead to full tables.
void uBuildCaseTables() { std::call_once(g_tablesBuilt, buildTables); }

const uint8_t* uUpperTableA() {
  uBuildCaseTables();
  return g_upperA;
}

const char16_t* uUpperTableW() {
  uBuildCaseTables();
  return g_upperW;
}
