// The inspector's media sections of an item whose stored records came from
// a damaged or hostile catalog: the item records and one item's entries
// (media-info, EXIF and audio-tag records, the content text, tags, tagged
// values), laid out as fuzzCatalog.h reads them. The item's whole content is
// built and laid out as the inspector shows it, then every media builder is
// called once more with the record it reads, whatever the item's type says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "database/dbCatFolders.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "fuzzCatalog.h"
#include "inspector/ispElements.h"
#include "inspector/ispInspector.h"
#include "inspector/ispInstall.h"
#include "inspector/ispLayout.h"
#include "inspector/ispMediaSections.h"
#include "inspector/ispShowing.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {

// The types of tokenValues' seeds, in the same order.
constexpr std::initializer_list<uint32_t> kTypes = {ieName,      ieComment,   ieOriginalName, ieDocText,
                                                   ieTags,      ieAudioTags, ieMediaInfo,    ieIptc,
                                                   ieExif,      ieMd5,       ieTagged};

uint64_t g_sink = 0;

// The entry's stored bytes (a copy, freed with the holder).
struct entry {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  entry(const Token& t, uint32_t type) {
    if (dbItemData(t.id2, t.id3, type, &data, &length) != stOk) {
      std::free(data);
      data = nullptr;
      length = 0;
    }
  }
  ~entry() { std::free(data); }
  entry(const entry&) = delete;
  entry& operator=(const entry&) = delete;
};

void readBack() {
  for (const ispSection& s : isp().sections)
    for (const ispRow& r : s.rows) g_sink += r.valueText.size() + r.labelId + uint32_t(r.number);
}

}  // namespace

// Made once before the inputs (not by a static initialiser: the options'
// own storage may be initialised after it).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)optGetBool(prfShowDebugMenu);  // the options record
  dbInitCatList();
  dbInitCatFldList();
  ispInstall();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const fuzzCatalog c = fuzzCatalogOf(data, size, kTypes, 0, 0);
  if (!c.catId) return 0;
  ispResetState();
  ispInspector& st = isp();
  st.windowExists = st.visible = true;
  st.visibleElements = ispDefaultElements();
  optSetBool(prfShowDebugMenu, data[0] & 0x40 ? 1 : 0);
  optSetBool(prfScnShowPerformanceStats, data[0] & 0x80 ? 1 : 0);
  const Token t = tokenItem(c.catId, c.itemId);
  ispBuildContent(t);
  ispLayout();
  readBack();
  st.sections.clear();
  {
    const entry info(t, ieMediaInfo), exif(t, ieExif), tags(t, ieAudioTags);
    ispAddPhotoSection(t, info.data, info.length);
    ispAddDocumentSection(t, info.data, info.length);
    ispAddVideoSection(t, info.data, info.length);
    ispAddAudioSection(t, info.data, info.length);
    ispAddTagsSection(t, tags.data, tags.length, info.data, info.length);
    ispAddExifSection(t, exif.data, exif.length);
    ispAddAutoTagsSection(t);
    ispAddContentSection(t);
    readBack();
  }
  st.sections.clear();
  // Keep the list small: every input is a catalog of its own.
  dbInitCatList();
  return 0;
}
