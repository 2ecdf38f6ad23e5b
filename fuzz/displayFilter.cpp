// The display filter's tests of one item whose records came from a catalog
// made elsewhere: every kind and attribute code, a custom selection of
// them and a whole pass, over the item's EXIF, IPTC/XMP and media-info
// records, its tags and content texts and its name, laid out as
// fuzzCatalog.h reads them.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/tokenEngine.h"
#include "frame/match/dspFilterMatch.h"
#include "fuzzCatalog.h"

namespace {

bool g_ready = [] {
  dbInitCatList();
  dbInitCatFldList();
  return true;
}();

constexpr std::initializer_list<uint32_t> kTypes = {ieName, ieDocText, ieTags, ieMediaInfo, ieIptc, ieExif, ieTagged};

uint64_t g_sink = 0;

void askEverything(const Token& t) {
  for (int32_t code = dspFltImages; code <= dspFltOnline; ++code) g_sink += dspFilterMatchKind(t, code, nullptr);
  for (int32_t code = dspFltMegapixelsFirst; code <= dspFltResolutionLast; ++code)
    g_sink += dspFilterMatchKind(t, code, nullptr);
  dspCstFilterSet s;
  s.kinds[0] = dspFltMedia;
  s.kinds[1] = dspFltOthers;
  s.kinds[2] = dspFltFolders;
  s.attributes[0] = dspFltNoGps;
  s.attributes[1] = dspFltNoKeywords;
  s.attributes[2] = dspFltLandscape;
  g_sink += dspFilterMatchCustom(t, s);
  DA list{};
  memInitDA(&list, sizeof(Token), 4, false);
  for (int i = 0; i < 3; ++i) memAppendDA(&list, &t);
  dspFilterCriteria c;
  c.switchOn = true;
  c.text = u"a";
  c.kind = dspFltHasExif;
  c.labels = dspFltAnyLabel;
  c.ratings = dspFltAnyRating;
  uint32_t total = 0;
  g_sink += dspFilterRun(&list, nullptr, c, &total) + total + list.count;
  memFreeDA(&list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const fuzzCatalog c = fuzzCatalogOf(data, size, kTypes, 0, 0);
  if (!c.catId) return 0;
  askEverything(tokenItem(c.catId, c.itemId));
  for (size_t i = 1; i < c.records && i < 4; ++i) askEverything(tokenItem(c.catId, fuzzRecordId(data, i)));
  // Keep the list small: every input is a catalog of its own.
  dbInitCatList();
  return 0;
}
