// Links of the program's schemes from any web page or mail: whatever the
// text, urlCommand builds at most one query of at most two criteria, never
// asks the place search without asking the user, and reads nothing past the
// text. The same bytes, cut at NULs into an argument list, give the code of
// a hand-over that names one of its three values.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/handOver.h"
#include "app/urlCommands.h"
#include "core/memoryEngine.h"
#include "search/queryEngine.h"

namespace {

int g_runs = 0;
bool g_asked = false;

void install() {
  static const bool done = [] {
    urlHooks h{};
    h.runFind = [](const findQuery* q) -> statusCode {
      ++g_runs;
      if (!q || q->rows.count > 2 || q->scope != 0) std::abort();
      return stOk;
    };
    h.askPlaceLookup = [](std::u16string_view) {
      g_asked = true;
      return true;
    };
    h.findPlace = [](const strBlock&, double*, double*) -> statusCode {
      if (!g_asked) std::abort();  // never without the user's Yes
      return stFail;
    };
    setUrlHooks(&h);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  install();
  g_runs = 0;
  g_asked = false;
  // The bytes as UTF-16 code units, two at a time (an odd last byte alone).
  std::u16string text;
  for (size_t i = 0; i < size; i += 2)
    text += char16_t(data[i] | (i + 1 < size ? data[i + 1] << 8 : 0));
  strBlock s = strFromView(text);
  urlCommand(s);
  memFreeDA(&s);
  // The same bytes as a link of the program's own scheme.
  std::u16string link = u"orvisto://find/";
  for (size_t i = 0; i < size; ++i) link += char16_t(data[i]);
  strBlock l = strFromView(link);
  urlCommand(l);
  memFreeDA(&l);
  if (g_runs > 2) std::abort();

  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back() += char(data[i]);
  }
  const uint32_t code = hoCodeOf(args);
  if (code != hoCodeUrlCommand && code != hoCodeFiles && code != hoCodeNone) std::abort();
  return 0;
}
