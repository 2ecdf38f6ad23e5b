// Log: the printf-style message writer over the string engine's formatter.
#include <string>
#include <vector>

#include "core/log.h"
#include "core/stringEngine.h"
#include "platform/utf8.h"

using namespace logLine;

void logFmtV(int level, const char* source, int line, uint32_t lastError, const char* format, const fmtArg* args,
             size_t n) {
  keepLastError keep;
  if (!logLevelWritten(level)) return;
  // Texts of UTF-16 strings go into the line as UTF-8, like every text of
  // the log, not through the ANSI code page of the 8-bit formatter.
  std::vector<fmtArg> a(args, args + n);
  std::vector<std::string> texts;
  texts.reserve(n);
  for (fmtArg& x : a) {
    if (x.k != fmtArg::wide) continue;
    const auto* p = static_cast<const char16_t*>(x.p);
    std::u16string_view v = !p ? std::u16string_view()
                            : x.len == UINT64_MAX ? std::u16string_view(p)
                                                  : std::u16string_view(p, x.len);
    texts.push_back(strViewToUtf8(v));
    x.k = fmtArg::narrow;
    x.p = texts.back().c_str();
    x.len = texts.back().size();
  }
  a.push_back(fmtArg{});
  std::string out;
  if (format) fmtNarrow(out, format, a.data(), n);
  out.resize(pf::utf8CutPoint(out, 2047));
  message(out, 0, 0, source, line, lastError, false);
}
