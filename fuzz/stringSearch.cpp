// Drives the string readers, splitters and editors with hostile text, and
// checks the plain search against the collator at every position. Input: one
// byte of pattern length, then UTF-16LE units (the pattern first, then the
// text). ASan reports any access outside the buffers; a search that differs
// from the collator aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/stringEdit.h"
#include "core/stringList.h"
#include "core/stringSearch.h"
#include "platform/collate.h"

namespace {

int64_t collatorFind(std::u16string_view t, std::u16string_view p, bool ignoreCase) {
  if (p.empty() || p.size() > t.size()) return -1;
  for (size_t pos = 0; pos + p.size() <= t.size(); ++pos)
    if (pf::collateCompare(t.substr(pos, p.size()), p, ignoreCase) == 0) return int64_t(pos);
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::u16string units((size - 1) / 2, u' ');
  std::memcpy(units.data(), data + 1, units.size() * 2);
  size_t plen = data[0] % 8;
  if (plen > units.size()) plen = units.size();
  std::u16string_view pattern = std::u16string_view(units).substr(0, plen);
  std::u16string_view text = std::u16string_view(units).substr(plen);

  for (bool ignoreCase : {true, false})
    if (strFindView(text, pattern, 0, ignoreCase) != collatorFind(text, pattern, ignoreCase)) std::abort();

  strBlock t = strFromView(text);
  strToUInt(t, false);
  strToInt(t, false);
  strHexToUInt(t);
  strToDouble(t, false);
  strTimeCodeToSeconds(t);
  strFractionToPair(t);
  strToFourCC(t, false, true);
  strFindWide(t, std::u16string(pattern).c_str(), 3, 0, 1, 1);

  strList parts = strSplit(t, strFromView(pattern, true));
  strListFree(&parts);
  strList lines = strSplitLines(t, true);
  strListFree(&lines);
  DA items = strSplitItems(t, true);
  strListFree(static_cast<strList*>(&items));

  strBlock e = strDuplicate(t);
  strReplace(&e, strFromView(pattern, true), strFromView(u"<>", true), 0, false, false, false);
  strNormalizeNewlines(&e);
  strNewlinesToCR(&e);
  strSortUniqueLines(&e);
  strMergeLines(&e, t, 4, 1310);
  strBlock name{}, folder{};
  feSplitPath(e, &name, &folder);
  strBlock ext = strExtensionOf(e, false);
  strCutToFolder(&e);
  strTrimCRLF(&e);
  for (strBlock* b : {&name, &folder, &ext, &e, &t}) memFreeDA(b);
  return 0;
}
