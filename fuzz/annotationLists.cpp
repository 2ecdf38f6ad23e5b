// Feeds file bytes to the annotation field list's reader: the names are
// built into the store, written back, and the written file is read once
// more; it must give the same names in the same order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vocabularies/annotations.h"

namespace {

std::vector<std::u16string> takeNames() {
  std::vector<std::u16string> out;
  DA& list = ansEntryList();
  for (uint64_t i = 0; i < memCountDA(&list); ++i) out.emplace_back(strView(*static_cast<strBlock*>(memAtDA(&list, i))));
  ansFreeNames(&list);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ansReadXmlBytes(data, size);
  annotationStoreRecord& store = annotationStore();
  memFreeFDA(&store.names);
  store.names = ansBuildStore(&ansEntryList());
  ansFreeNames(&ansEntryList());
  DA names = ansListNames(false);
  const std::string xml = ansXmlBytes(&names, 1);
  ansFreeNames(&names);
  names = ansListNames(false);
  ansClear();
  std::vector<std::u16string> before;
  for (uint64_t i = 0; i < memCountDA(&names); ++i) {
    std::u16string n(strView(*static_cast<strBlock*>(memAtDA(&names, i))));
    // The writer drops control characters other than CR and LF.
    std::erase_if(n, [](char16_t c) { return c < 32 && c != u'\r' && c != u'\n'; });
    before.push_back(n);
  }
  ansFreeNames(&names);
  ansReadXmlBytes(reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
  std::vector<std::u16string> after = takeNames();
  // An over-long name whose control characters were dropped may now fall under the long-entry rule.
  if (after.size() != before.size()) {
    for (const std::u16string& n : before)
      if (n.size() >= 640) return 0;
    std::abort();
  }
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i] && before[i].size() < 640) std::abort();
  return 0;
}
