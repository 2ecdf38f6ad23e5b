// Log: the error and message writers, the level rule and the line assembly.
#include "core/log.h"

#include <atomic>
#include <charconv>

#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "platform/hexDigits.h"
#include "platform/thisProcess.h"

namespace {

// Stands in as the default write, so output can call the writer without testing for null.
void dropLines(std::string_view) {}

// Initialised at compile time, so a line logged during the start-up of another module already
// finds a valid table.
constinit serviceTable<logWriter> g_writer{{dropLines}};
std::atomic<logTapFn> g_tap{nullptr};

// Levels above 2 need exactly 2: a level 3 message is dropped at logging level 1 and also at 3.
bool ruleL(int level, int32_t current) { return level <= 2 ? current >= level : current == 2; }

// Pads with leading zeros and never cuts: 7 at width 2 gives "07", 2024 at width 1 stays whole.
// The sign counts towards the width and would follow the zeros, so negative values are passed with
// width 1 only.
void appendDigits(std::string& out, int64_t v, int width) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  for (int n = static_cast<int>(r.ptr - buf); n < width; ++n) out += '0';
  out.append(buf, r.ptr);
}

}  // namespace

namespace logLine {

int32_t loggingLevel() { return prefsUp().getInt(prfLoggingLevel); }

// Compares the address of the table in use with that of the defaults, so a registered table counts
// as a receiver whatever its write does.
bool idle() { return !g_tap.load(std::memory_order_relaxed) && &g_writer.get() == &g_writer.defaults(); }

void appendNow(std::string& out, bool milliseconds) {
  // Read once, so that all fields belong to the same instant.
  const pf::wallClock c = pf::clockNow();
  appendDigits(out, c.day, 2);
  out += '.';
  appendDigits(out, c.month, 2);
  out += '.';
  appendDigits(out, c.year, 1);
  out += ' ';
  appendDigits(out, c.hour, 2);
  out += ':';
  appendDigits(out, c.minute, 2);
  out += ':';
  appendDigits(out, c.second, 2);
  if (milliseconds) {
    out += ',';
    appendDigits(out, c.millis, 3);
  }
}

// A stop goes before a digit when the digits left are a multiple of three: for 22003 that is at
// index 2, with three left, giving "22.003". Testing i keeps "123" from starting with a stop.
void appendGrouped(std::string& out, uint64_t v) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, v);
  const int n = static_cast<int>(r.ptr - digits);
  for (int i = 0; i < n; ++i) {
    if (i && (n - i) % 3 == 0) out += '.';
    out += digits[i];
  }
}

void appendValue(std::string& out, int64_t v) {
  // Below this range a negative value is shown as its unsigned 64-bit pattern, so -1048577 becomes
  // 18.446.744.073.708.503.039.
  if (v <= -1 && v >= -1048576) {
    appendDigits(out, v, 1);
    out += "LL";
  } else if (v == 4294967295LL) {
    out += "-1L";
  } else {
    appendGrouped(out, static_cast<uint64_t>(v));
  }
}

// Collects digits from the lowest up and writes them out in reverse; the do loop yields one digit
// even for 0. With minDigits 8, 0x1f becomes "0x0000001f".
void appendHex(std::string& out, uint64_t v, int minDigits) {
  char buf[17];
  int n = 0;
  do {
    buf[n++] = hexDigitsLower[v & 15];
    v >>= 4;
  } while (v);
  out += "0x";
  for (int i = n; i < minDigits; ++i) out += '0';
  while (n) out += buf[--n];
}

std::string prefix(const char* source, int line) {
  std::string s;
  s.reserve(192);
  appendNow(s, true);
  s += " ; ";
  s += std::to_string(pf::threadId());
  s += " ; ";
  // A null source leaves the field empty but keeps its separators, so the later fields stay in
  // place.
  s += source ? source : "";
  s += " ; ";
  s += std::to_string(line);
  s += " ; ";
  return s;
}

namespace {

// The length in bytes of the control character at s[i] (C0, DEL, the C1
// controls and the line and paragraph separators, which viewers may also
// take for line breaks), 0 for anything else.
size_t controlAt(std::string_view s, size_t i) {
  // Compared as unsigned, because with a signed char every byte from 0x80 up would pass the test
  // for below 0x20.
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x20 || b == 0x7F) return 1;
  // The upper bound matters: C2 A0, the no-break space, is ordinary text. The size test covers a
  // text that ends in the middle of a sequence.
  if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
      static_cast<unsigned char>(s[i + 1]) <= 0x9F)
    return 2;
  if (b == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9))
    return 3;
  return 0;
}

}  // namespace

// Text without control characters returns untouched after one scan. Escapes consist of printable
// characters, so a second pass changes nothing and callers may escape a part before output does
// the whole line.
void escapeControls(std::string& s) {
  size_t from = 0;
  while (from < s.size() && !controlAt(s, from)) ++from;
  if (from == s.size()) return;
  const auto& hex = hexDigitsLower;
  std::string out(s, 0, from);
  out.reserve(s.size() + 16);
  for (size_t i = from; i < s.size();) {
    size_t n = controlAt(s, i);
    if (!n) {
      out += s[i++];
      continue;
    }
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\t') {
      out += "\\t";
    } else if (n == 1) {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      // The code point of the two- or three-byte form.
      uint32_t cp = n == 2 ? static_cast<unsigned char>(s[i + 1])
                           : 0x2000u + (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += hex[(cp >> shift) & 15];
    }
    i += n;
  }
  s.swap(out);
}

// Changes the caller's line in place but works on a copy of the text below. Escaping has to come
// before the line ends are added, or these would be escaped too.
void output(std::string& line, const std::string* below) {
  escapeControls(line);
  std::string belowEscaped;  // a long text below the line, which is rare
  if (below) {
    belowEscaped = *below;
    escapeControls(belowEscaped);
    below = &belowEscaped;
  }
  // Loaded once into a local, so a tap removed by another thread after the test cannot turn the
  // call into one through null.
  if (logTapFn tap = g_tap.load()) {
    tap(line.data(), line.size());
    if (below) tap(below->data(), below->size());
  }
  line += "\r\n";
  if (below) {
    line += *below;
    line += "\r\n";
  }
  // Both lines go out in a single write, so another thread's line cannot come between them.
  g_writer.get().write(line);
}

void message(std::string_view msg, int64_t v1, int64_t v2, const char* source, int line, int64_t lastError,
             bool hex, const std::string* below) {
  std::string s = prefix(source, line);
  s += msg;
  s += " : ";
  appendValue(s, v1);
  s += " : ";
  if (hex) {
    // Zero is written short, without the padding to eight digits.
    if (v2 == 0) s += "0x0";
    else appendHex(s, static_cast<uint64_t>(v2), 8);
  } else {
    appendValue(s, v2);
  }
  s += " ; GLE: ";
  s += std::to_string(static_cast<int32_t>(lastError));
  output(s, below);
}

}  // namespace logLine

using namespace logLine;

void setLogWriter(const logWriter* w) { g_writer.set(w); }

void logSetTap(logTapFn tap) { g_tap.store(tap); }

bool logLevelWritten(int level) { return ruleL(level, loggingLevel()); }

void logErr(int64_t code, const char* source, int line, int64_t a, int64_t b) {
  // Has to be the first statement: it saves the error before reading the preference or the clock
  // could change it, and restores it on every return. The line below prints the saved value.
  keepLastError keep;
  if (idle() || loggingLevel() == 0) return;
  std::string s = prefix(source, line);
  // Only these codes are written signed; any other negative code is grouped as unsigned, so -4
  // gives 18.446.744.073.709.551.612.
  if (code == -1) s += "-1LL";
  else if (code == 4294967295LL) s += "-1L";
  else if (code == -2 || code == -3 || code == -108) s += std::to_string(code);
  else appendGrouped(s, static_cast<uint64_t>(code));
  for (int64_t v : {a, b}) {
    // -1 marks a value that was not given, so a of -1 and b of 7 add only " : 7".
    if (v == -1) continue;
    s += " : ";
    appendGrouped(s, static_cast<uint64_t>(v));
  }
  s += " ; GLE: ";
  s += std::to_string(keep.saved);
  output(s);
}

void logMsg(int level, const char* msg, int64_t v1, int64_t v2, const char* source, int line, int64_t lastError,
            bool hex) {
  keepLastError keep;
  // The idle test comes first, which spares the preference lookup when nobody would receive the
  // line.
  if (idle() || !logLevelWritten(level)) return;
  message(msg ? msg : "", v1, v2, source, line, lastError == -1 ? keep.saved : lastError, hex);
}
