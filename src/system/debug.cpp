#include "system/debug.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "core/upcalls.h"
#include "platform/sysError.h"
#include "system/utility.h"

// Until the events log file exists, lines go only to the tap.

namespace {

std::atomic<logTapFn> g_tap{nullptr};

void grouped(std::string& out, uint64_t v) {
  char buf[250];
  uFmtThousands(v, buf);
  out += buf;
}

void valueText(std::string& out, int64_t v) {
  if (v >= -5 && v <= -1) {
    out += std::to_string(v) + "LL";
  } else if (v < -5 && v >= -1048576) {
    out += std::to_string(v) + "LL";
  } else if (v == 4294967295LL) {
    out += "-1L";
  } else {
    grouped(out, static_cast<uint64_t>(v));
  }
}

void emit(const std::string& line) {
  if (logTapFn tap = g_tap.load()) tap(line.data(), line.size());
}

int loggingLevel() { return prefsUp().getInt(46); }

}  // namespace

bool logLevelWritten(int level) {
  int cur = loggingLevel();
  if (level <= 2) return cur >= level;
  return cur == 2;
}

void logSetTap(logTapFn tap) { g_tap.store(tap); }

void logErr(int64_t code, const char* source, int line, int64_t a, int64_t b) {
  uint32_t gle = pf::lastError();
  if (loggingLevel() == 0) return;
  std::string s = std::string(source ? source : "") + " ; " + std::to_string(line) + " ; ";
  if (code == -1) s += "-1LL";
  else if (code == 4294967295LL) s += "-1L";
  else if (code == -2 || code == -3 || code == -108) s += std::to_string(code);
  else grouped(s, static_cast<uint64_t>(code));
  if (a != -1) { s += " : "; grouped(s, static_cast<uint64_t>(a)); }
  if (b != -1) { s += " : "; grouped(s, static_cast<uint64_t>(b)); }
  s += " ; GLE: " + std::to_string(gle);
  emit(s);
}

void logMsg(int level, const char* msg, int64_t v1, int64_t v2, const char* source, int line,
            int64_t lastError, bool hex) {
  if (!logLevelWritten(level)) return;
  int64_t gle = lastError == -1 ? static_cast<int32_t>(pf::lastError()) : lastError;
  std::string s = std::string(source ? source : "") + " ; " + std::to_string(line) + " ; ";
  s += msg ? msg : "";
  s += " : ";
  valueText(s, v1);
  s += " : ";
  if (hex) {
    char buf[32];
    if (v2 == 0) std::snprintf(buf, sizeof buf, "0x0");
    else std::snprintf(buf, sizeof buf, "%#010llx", static_cast<unsigned long long>(v2));
    s += buf;
  } else {
    valueText(s, v2);
  }
  s += " ; GLE: " + std::to_string(gle);
  emit(s);
}
