/*
 * Turns a selection summary into a table of command and popup states. The general commands are
 * decided from the summary's counts and kinds, the pane and the container, then the popups, and
 * last the metadata commands, which are worked out in full only for a selection of items. Where an
 * answer depends on what one object holds, the first token is read. A later entry replaces an
 * earlier one, and a command without an entry has no state from here.
 */
#include "views/window/wmSelectionStates.h"

#include "database/dbItemData.h"
#include "database/dbItemIptc.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "frame/submenus/submenus.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "views/window/windowManager.h"

namespace {

// The last argument is the condition for greying, so callers pass the negation of what a command
// needs.
void set(dspMenuStates& m, uint32_t command, bool greyed) {
  m.enable[command] = greyed ? dspEnable::greyed : dspEnable::enabled;
}

// The tagged data of the object holds a value with a tag from 11 to 18.
bool hasContactValue(const Token& t) {
  if (t.kind == tokenKindItem) return dbItemHasSubValue(t.id2, t.id3, 11, 18);
  if (t.kind == tokenKindFoundItem) return dspSubmenuUp().foundItemHasTag(t.id2, t.id3, 11, 18);
  return false;
}

// The metadata commands, for a selection of items only.
void metadataStates(dspMenuStates& m, const tlvSelection& s) {
  const bool iptcEditing = optGetBool(prfAllowEditIPTC) == 1;
  const bool paste = iptcEditing && dspSubmenuUp().clipboardHasIptc() && s.xmpEditable > 0;
  set(m, cmdPasteXmpRecord, !paste);
  set(m, cmdUpdateItemMetadata, false);
  // The remaining commands read the first token, which says nothing about the other items, so for
  // several items they get no entry.
  if (s.count > 1) {
    set(m, cmdWriteMetadataBack, !(iptcEditing && s.withIptc > 0));
    return;
  }
  const Token& t = s.first;
  const bool hasIptc = tokenTestFlag(t, attrIptc);
  // Replaces the paste state set above, even when the option, the clipboard and the summary would
  // allow pasting.
  if (hasIptc) set(m, cmdPasteXmpRecord, true);
  set(m, cmdCopyAnnotationsRecord, !tokenHasAnnotations(t));
  set(m, cmdCopyContactRecord, !hasContactValue(t));
  for (uint32_t c = cmdCopyIptcFirst; c <= cmdCopyIptcLast; ++c) set(m, c, !dbItemHasIptc(&t));
  set(m, cmdWriteMetadataBack, !(s.xmpCapable > 0 && hasIptc));
  // Has to stay last: it greys these three whatever was decided before.
  if (tokenTestFlag(t, attrContainerItems))
    for (uint32_t c : {uint32_t{cmdPasteXmpRecord}, uint32_t{cmdUpdateItemMetadata}, uint32_t{cmdWriteMetadataBack}})
      set(m, c, true);
}

}  // namespace

dspMenuStates wmSelectionMenuStates(const tlvSelection& s, uint32_t paneId, const Token& container) {
  dspMenuStates m;
  const bool none = s.count == 0;
  const bool items = s.kinds >= 4 && s.kinds <= 12;
  set(m, cmdRename, tokenTestFlag(s.first, attrContainerItems));
  for (uint32_t c : {uint32_t{cmdCopyName}, uint32_t{cmdCopyComment}, uint32_t{cmdCopyPath}, uint32_t{cmdCopyFolderPath},
                     uint32_t{cmdCopyContent}})
    set(m, c, none);
  set(m, cmdCopyPreview, s.flag13784 != 1);
  set(m, cmdCopyTags, none || !items);
  set(m, cmdCopyGeotag, s.withPosition == 0);
  set(m, cmdCopyXmpRecord, s.withIptc == 0);
  // The mask is compared as a whole, so catalog folders alone, or one item among catalogs, grey
  // both commands.
  const bool catalogs = s.kinds == tlvKindCatalog || s.kinds == (tlvKindCatalog | tlvKindCatFolder);
  set(m, cmdCopyStatistics, !catalogs);
  set(m, cmdCopyPerformance, !catalogs);
  for (uint32_t c = cmdCopySizesFirst; c <= cmdCopySizesLast; ++c) set(m, c, s.sized == 0);
  set(m, cmdRemoveFromAlbum, container.kind != tokenKindAlbum);
  set(m, cmdRemoveFoundItem, container.kind != tokenKindSmartFolder && paneId != paneFind);
  set(m, cmdOpen, none);
  set(m, cmdOpenWith, !(s.count == 1 && s.kinds == tlvKindFileItem));
  set(m, cmdShowInExplorer, s.count != 1);
  set(m, cmdQuickPreview, s.flag13784 == 0);
  set(m, cmdPhotoContactSheet, s.pictures < 2);
  set(m, cmdMovieContactSheet, s.movies == 0);
  set(m, cmdSaveAsNewAlbum, none);
  set(m, cmdExportPhotos, s.pictures == 0);
  set(m, cmdCopyItemsTo, none);

  // The popups.
  m.popups[dspStatePopup::rating] = s.xmpEditable ? dspEnable::enabled : dspEnable::greyed;
  m.popups[dspStatePopup::rotate] = s.pictures && s.writable ? dspEnable::enabled : dspEnable::greyed;
  // Tested before the writable count, so the root stays greyed even when that count is not zero.
  // Only this branch gives the single label commands a state.
  if (dspTokenIsRootFolder(s.first)) {
    m.popups[dspStatePopup::label] = dspEnable::greyed;
    for (uint32_t c = dspLabelFirst; c <= dspLabelLast; ++c) set(m, c, true);
  } else {
    m.popups[dspStatePopup::label] = s.writable ? dspEnable::enabled : dspEnable::greyed;
  }
  // Folder items count only together with file items; alone they do not match either mask.
  const bool onlyItems = s.count && (s.kinds == tlvKindFileItem || s.kinds == (tlvKindFileItem | tlvKindFolderItem));
  m.popups[dspStatePopup::metadata] = onlyItems ? dspEnable::enabled : dspEnable::greyed;
  // Both branches give cmdUpdateItemMetadata a state, so it never keeps one from an earlier
  // selection.
  if (onlyItems) metadataStates(m, s);
  else set(m, cmdUpdateItemMetadata, true);
  return m;
}
