// Every test and value the token engine gives for an item whose entries came
// from a catalog made elsewhere: the item records (parent ids as they came),
// and the entries of one item (tagged values, IPTC, EXIF, media-info and
// audio-tag records, texts), laid out as fuzzCatalog.h reads them; the top
// bits of the first byte choose an audio CD (0x40) or an extended one (0x80).
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/conversion.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "fuzzCatalog.h"

namespace {

bool g_ready = [] {
  dbInitCatList();
  dbInitCatFldList();
  return true;
}();

constexpr std::initializer_list<uint32_t> kTypes = {ieName,      ieComment,   ieOriginalName, ieDocText,
                                                   ieTags,      ieAudioTags, ieMediaInfo,    ieIptc,
                                                   ieExif,      ieMd5,       ieTagged};
// The fields of the values, counts and texts: sizes, dimensions, tracks,
// durations, bit rates, names, paths, dates, the composed texts.
constexpr uint32_t kFields[] = {1,    5,    6,    8,    17,   22,   101,  105,  108,  109,  118,  142,
                                163,  1701, 1702, 1708, 1751, 1752, 1761, 1763, 2000, 2120, 2127, 2264,
                                2569, 3100, 3103, 4058, 6223, 6301, 6302, 6303, 6304};

uint64_t g_sink = 0;

void askEverything(const Token& t) {
  for (uint32_t f : kFields) {
    g_sink += static_cast<uint64_t>(tokenValue64(t, f)) + static_cast<uint64_t>(tokenCountValue(t, f));
    g_sink += tokenGetInt(t, f);
    strBlock s = tokenGetText(t, f, f & 1 ? 20 : 0, -1);
    g_sink += strLength(s);
    memFreeDA(&s);
  }
  for (uint32_t attr = 13762; attr <= 13789; ++attr) g_sink += tokenTestFlag(t, attr);
  for (uint32_t attr : {131017u, 131018u, 132004u, 132020u, 122500u}) g_sink += tokenHasAttribute(t, attr);
  g_sink += tokenDuration(t) + tokenFtype(t) + tokenCreator(t) + tokenFlags(t) + tokenKindId(t, nullptr);
  g_sink += static_cast<uint32_t>(tokenGetLabel(t)) + static_cast<uint32_t>(tokenRating(t));
  g_sink += tokenIsReadOnly(t) + tokenIsAudioCD(t) + tokenHasContactInfo(t) + tokenHasAnnotations(t);
  for (uint16_t tag = 0; tag < 32; ++tag) {
    strBlock s = tokenTaggedText(t, tag);
    memFreeDA(&s);
  }
  for (uint16_t container : {0, 7, 84}) {
    strBlock s = tokenDescription(t, container);
    memFreeDA(&s);
  }
  strBlock s = tokenShortInfo(t);
  memFreeDA(&s);
  DA kids = tokenChildren(t, 0);
  memFreeDA(&kids);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t medium = data[0] & 0x80 ? mkExtendedAudioCd : data[0] & 0x40 ? mkAudioCd : 0;
  const fuzzCatalog c = fuzzCatalogOf(data, size, kTypes, medium, 0);
  if (!c.catId) return 0;
  askEverything(tokenItem(c.catId, c.itemId));
  askEverything(tokenItem(c.catId, 0));
  askEverything(tokenMake(tokenKindCatalog, c.catId, 0));
  // The other items of the table, with their parents as they came.
  for (size_t i = 1; i < c.records && i < 4; ++i) askEverything(tokenItem(c.catId, fuzzRecordId(data, i)));
  // Keep the list small: every input is a catalog of its own.
  dbInitCatList();
  return 0;
}
