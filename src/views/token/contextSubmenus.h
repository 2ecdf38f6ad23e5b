// The popups that the context menus of the token views build in for the
// object under the mouse: "Find" (the find-similar searches) in place of
// "&Find In Selection", "Copy" in place of its plain item, "Geotag(GPS)" at
// the metadata placeholder. The menu models come from frame/submenus; these
// put them into a menu loaded from its resource. UI thread only.
#pragma once
#include <cstdint>

#include "core/token.h"

class QMenu;

// The "Find" popup (string 8211) of the token in place of 39922; greyed
// when it offers nothing. False when the menu holds no 39922.
bool tlvInsertFindMenu(QMenu* menu, const Token& t, bool findInSelection, bool several);
// Removes 39922 and, with separatorAfter, the separator that follows it.
void tlvRemoveFindItem(QMenu* menu, bool separatorAfter);
// The token's "Copy" popup in place of 44103, under 44103's text. False
// when the menu holds no 44103.
bool tlvReplaceCopyItem(QMenu* menu, const Token& t);
// The "Geotag(GPS)" popup (string 8475) before the command (the
// placeholder 65115); false when the location menu gives none.
bool tlvInsertLocationMenu(QMenu* menu, uint32_t beforeCommand, const Token& t, bool several, bool hasPosition,
                           bool editable);
