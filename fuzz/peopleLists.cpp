// Feeds file bytes to both readers of the people list, as keywordLists.cpp
// does for the keyword list: the first byte picks the XML list or the text
// list, the rest is the file. The names are built into the store and written
// back with both writers, and the XML the writer made is read once more:
// it must give the same number of names.
#include <cstdint>
#include <cstdlib>

#include "vocabularies/people.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const bool text = data[0] & 1;
  if (text) pplReadTextBytes(data + 1, size - 1);
  else pplReadXMLBytes(data + 1, size - 1);
  peopleStoreRecord& store = peopleStore();
  memFreeFDA(&store.people);
  store.people = pplBuildStore(&pplEntryList(), true);
  pplFreeNames(&pplEntryList());
  DA names = pplCollectNames(false);
  const uint64_t n = memCountDA(&names);
  const std::string xml = pplXmlBytes(&names, 1);
  const size_t written = xml.size() + pplTextBytes(&names).size();
  pplFreeNames(&names);
  pplSave(false);
  // The written list reads back to as many names (an over-long name that
  // the writer's removal of control characters made droppable aside).
  pplReadXMLBytes(reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
  if (memCountDA(&pplEntryList()) + pplLastReport().dropped != n) std::abort();
  pplFreeNames(&pplEntryList());
  return static_cast<int>(written & 0);
}
