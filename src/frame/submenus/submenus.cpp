/*
 * Builds the popups in a fixed order: the token or the caller's flags choose the groups, and an
 * entry that cannot be used is added greyed. Token state comes from the database and token
 * helpers, while what only higher layers know comes through the hook table, which all builders
 * share. A model is built anew on each call, so it shows the state at that moment.
 */
#include "frame/submenus/submenus.h"

#include "catalogmedia/itemPositions.h"
#include "core/serviceTable.h"
#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "database/dbItemIptc.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "generatorlink/writeback/writeBack.h"
#include "imaging/barcodeEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/gpsInfos.h"
#include "resources/stringTable.h"
#include "tools/exiftoolEngine.h"

namespace {

bool no() { return false; }
bool noFoundTag(uint32_t, uint32_t, uint16_t, uint16_t) { return false; }
// The order must follow the members of dspSubmenuHooks. Five of them have the same signature, so a
// swap would still compile. constinit makes the table ready before any dynamic initialiser runs.
constinit serviceTable<dspSubmenuHooks> g_hooks{{no, noFoundTag, no, no, no, xftAvailable}};

std::u16string res(uint16_t id) { return std::u16string(resStringText(id)); }

// The contact-info tags of an item's tagged values.
constexpr uint16_t kContactFirst = 11, kContactLast = 18;

bool isEmpty(const Token& t) { return t.kind == 0; }
bool isItemOrHit(const Token& t) { return t.kind == tokenKindItem || t.kind == tokenKindFoundItem; }

}  // namespace

const dspSubmenuHooks& dspSubmenuUp() { return g_hooks.get(); }
void setDspSubmenuHooks(const dspSubmenuHooks* t) { g_hooks.set(t); }
void mergeDspSubmenuHooks(const dspSubmenuHooks& t) { g_hooks.merge(t); }

dspMenuModel dspCopyMenu(const Token& t) {
  dspMenuModel m;
  // The empty token stands for the full skeleton, so checks on token state are tied to valid and
  // cannot grey its entries.
  const bool empty = isEmpty(t), valid = !empty;
  m.add(44002, res(8193));
  m.add(44004, res(8213));
  m.add(44005, res(8825));
  m.add(44003, res(6), valid && !tokenTestFlag(t, catOptHasComment));
  if (empty || isItemOrHit(t)) {
    m.add(44006, res(8443), valid && !tokenTestFlag(t, attrPhotoPreview), true);
    m.add(44012, res(8765));
    m.add(44007, res(8763), valid && !tokenTestFlag(t, attrDocText));
    m.add(44017, u"XMP", valid && !tokenTestFlag(t, attrIptc));
    // add returns a reference into the vector, which is good only until the next add, so the
    // bitmap is set at once.
    m.add(44000, res(8752) + u"(GPS)", valid && !gpsTokenHasPosition(t)).bitmap = dspGeotagBitmap;
  }
  if (t.kind == tokenKindPreset) m.add(44017, u"XMP", false, true);
  if (empty || t.kind == tokenKindCatalog) {
    m.add(44013, res(8993), false, true);
    // This depends on the tool, not on the token, so it can be greyed in the skeleton too.
    m.add(44014, res(8982), !barcodeAvailable(false));
    m.add(44015, res(16409));
  }
  if (empty || tokenTestFlag(t, attrAudioTags)) {
    m.add(44009, res(8445), false, true);
    m.add(44010, res(8446));
    m.add(44011, res(8448));
    m.add(44008, res(8501));
  }
  return m;
}

// Unlike the Copy popup this one does not exempt the empty token, whose copy entries therefore
// come out greyed.
dspMenuModel dspXmpMenu(const Token& t, bool noCopy, bool withRepair) {
  dspMenuModel m;
  m.add(44017, res(9014), !tokenTestFlag(t, attrIptc));
  m.add(44018, res(9013), !dspSubmenuUp().clipboardHasIptc());
  m.add(40156, res(9146), !tokenHasAnnotations(t), true);
  // Stays false for other kinds of token, which greys 40158.
  bool contact = false;
  if (t.kind == tokenKindItem)
    contact = dbItemHasSubValue(t.id2, t.id3, kContactFirst, kContactLast);
  else if (t.kind == tokenKindFoundItem)
    contact = dspSubmenuUp().foundItemHasTag(t.id2, t.id3, kContactFirst, kContactLast);
  m.add(40158, res(9159), !contact);
  m.add(40179, res(9269), !dbItemHasIptc(&t), true);
  m.add(40132, res(9267), false, true);
  m.add(40178, res(9266), !wbKindHasXmp(tokenFileType(t, false)));
  if (withRepair) m.add(47421, res(9307), false, true);
  // The passes from here on only grey and never enable, so they may overlap in any order. A
  // read-only item loses paste and update but keeps 40178, which a container's item loses as well.
  if (noCopy)
    for (uint32_t c : {44017u, 40156u, 40158u}) m.grey(c);
  if (tokenTestFlag(t, attrContainerItems))
    for (uint32_t c : {44018u, 40132u, 40178u}) m.grey(c);
  if (tokenIsReadOnly(t))
    for (uint32_t c : {44018u, 40132u}) m.grey(c);
  return m;
}

dspMenuModel dspDeleteMenu(bool catalog, bool foundItems, bool album, bool duplicates, const std::u16string& text) {
  dspMenuModel m;
  const bool fileDelete = optGetBool(prfEnableFileDelete) != 0;
  if (foundItems) m.add(40125, res(8980));
  if (album) m.add(40127, res(8981));
  if (catalog) {
    m.add(40010, text.empty() ? res(8978) : text);
    m.add(40126, res(8979), !fileDelete);
  }
  if (duplicates) {
    // The separator is set only when something stands before it, so a menu of duplicate entries
    // alone does not start with one.
    m.add(41140, res(8986), !fileDelete, !m.entries.empty());
    m.add(41141, res(8987), !fileDelete);
    m.add(41142, res(8988), !fileDelete, true);
  }
  return m;
}

// Takes no token, so both entries are enabled here.
dspMenuModel dspRenameMenu() {
  dspMenuModel m;
  m.add(40007, res(8991));
  m.add(40128, res(8992));
  return m;
}
