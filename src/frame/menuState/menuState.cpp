/*
 * Reduces a selection to an image kind and turns that kind into enabled, greyed and checked states
 * for menu commands, returned as values. dspCheckTokenMenus supplies the kind, the multiple flag
 * and the label and rating commands of a single token. dspUpdateMainMenu uses an image kind as the
 * column of one rule table, then adds states that depend on other inputs such as history and view
 * mode. The hook table, which supplies the rating of found items, is the only state kept between
 * calls.
 */
#include "database/tokenKinds.h"
#include "frame/menuState/menuState.h"

#include <initializer_list>

#include "core/serviceTable.h"
#include "database/dbCatFolders.h"
#include "database/dbItemIptc.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "resources/commandIds.h"

namespace {

// The initial hook: -1 lies below the rating range, so a found item gets no rating command until
// another table is set.
int32_t noRating(uint32_t, uint32_t) { return -1; }
constinit serviceTable<dspMenuStateHooks> g_hooks{{noRating}};

// One rule of an image kind's table: its commands (or a popup) and, for the
// kinds 1, 2, 3, 4, 5, 11 and 16 in that order, E enabled, G greyed, m
// greyed for a multiple selection and enabled otherwise, '-' unchanged.
struct rule {
  std::initializer_list<uint32_t> commands;
  int popup;  // -1: the commands; else a dspStatePopup
  // Seven letters, indexed by column(); a new kind needs a letter in every row. "GEmmmEG" greys
  // kind 1, enables kind 2, and enables kinds 3 to 5 only without a multiple selection.
  const char* states;
};
constexpr int kCommands = -1;
constexpr int P(dspStatePopup p) { return static_cast<int>(p); }

const rule kRules[] = {
    {{40005}, kCommands, "EEEEGEG"},
    {{40009}, kCommands, "GEmmmEG"},
    {{40007}, kCommands, "GGmmmGE"},
    {{40020}, kCommands, "GGGEGGG"},
    {{40037}, kCommands, "---E---"},
    {{40012}, kCommands, "GGEEEEG"},
    {{40108}, kCommands, "GGGGmEG"},
    {{40038}, kCommands, "GGGEGGG"},
    {{40096}, kCommands, "GGGmGGG"},
    {{}, P(dspStatePopup::deleteMenu), "GGEEEGE"},
    {{40010}, kCommands, "GGEEEGE"},
    {{40125}, kCommands, "GGGGGGG"},
    {{40127}, kCommands, "GGGGGGG"},
    {{}, P(dspStatePopup::label), "GGEEEGG"},
    {{1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1113, 1114, 1115}, kCommands,
     "----E--"},
    {{}, P(dspStatePopup::rating), "GGGGEGG"},
    {{45333, 45334, 45335, 45336, 45337, 45338}, kCommands, "----E--"},
    {{}, P(dspStatePopup::rotate), "GGGGEGG"},
    {{40129, 40130}, kCommands, "----E--"},
    {{}, P(dspStatePopup::metadata), "GGGGEGG"},
    {{40156, 40158, 40179, 40180, 40178}, kCommands, "----E--"},
    {{44018}, kCommands, "GGGGEGG"},
    {{40132}, kCommands, "GGGGEGG"},
    // The Copy rows come after the Metadata popup's: 44017 ends as m.
    {{44002, 44004, 44005}, kCommands, "GEEEmEE"},
    {{44003}, kCommands, "GEEEmEG"},
    {{44006, 44012, 44007}, kCommands, "GGGGmGG"},
    {{44014}, kCommands, "GGGmGGG"},
    {{44017, 44009, 44010, 44011, 44008}, kCommands, "GGGGmGG"},
    {{40014}, kCommands, "GEEEmEE"},
    {{40075, 40124, 40098}, kCommands, "GGGGEGG"},
    {{40050}, kCommands, "GGGGEEG"},
    {{40051}, kCommands, "GGGGEGG"},
    {{40036}, kCommands, "GEEEEEE"},
};

// The column of an image kind in the rules; -1 for a kind they do not name.
int column(uint32_t kind) {
  switch (kind) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 11: return 5;
    case 16: return 6;
    default: return -1;
  }
}

dspEnable enabledIf(bool on) { return on ? dspEnable::enabled : dspEnable::greyed; }

}  // namespace

const dspMenuStateHooks& dspMenuStateUp() { return g_hooks.get(); }
void setDspMenuStateHooks(const dspMenuStateHooks* t) { g_hooks.set(t); }

// firstIsRoot matters for mask 1 alone. A combination not listed, such as 5, gives 0, which has no
// column, so the rule table then sets nothing.
uint32_t dspImageKindOfMask(uint16_t mask, bool firstIsRoot) {
  switch (mask) {
    case 0: return 1;
    case 1: return firstIsRoot ? 2 : 3;
    case 2: return 4;
    case 3: case 4: case 8: case 12: case 15: return 5;
    case 16: case 32: case 64: case 80: case 96: return 16;
    default: return 0;
  }
}

uint16_t dspTokenKindMask(const Token& t) { return tokenMenuKind(t); }

bool dspTokenIsRootFolder(const Token& t) {
  // The cheap field tests come first; the lookup of folder 0 then supplies the parentId that id4
  // must equal. A failed lookup means not the root.
  if (t.kind != tokenKindCatFolder || t.id1 != 0) return false;
  catFld* root = nullptr;
  return dbFindCatFld(0, &root) == stOk && root && t.id4 == root->parentId;
}

uint32_t dspTokenImageKind(const Token& t) {
  // Read-only is tested first, so 11 wins over whatever kind the facts would give.
  if (dbTokenIsReadOnly(t)) return 11;
  const uint8_t kind = tokenKindFactsOf(t).menuImage;
  return kind == 3 && t.id1 == 0 ? 2 : kind;  // the root catalog folder
}

dspSelectionState dspCheckTokenMenus(const Token& first, uint64_t count, uint16_t mask) {
  dspSelectionState s;
  s.imageKind = dspImageKindOfMask(mask, mask == 1 && dspTokenIsRootFolder(first));
  s.multiple = count > 1;
  if (count == 1) {
    const int32_t label = tokenGetLabel(first);
    // Label 3 gives dspLabelFirst + 3; a negative or too large label leaves labelCommand at its
    // default.
    if (label >= 0 && label <= int32_t(dspLabelLast - dspLabelFirst)) s.labelCommand = int32_t(dspLabelFirst) + label;
    int32_t rating = -1;
    // Tokens of other kinds keep -1 and so get no rating command.
    if (first.kind == tokenKindItem) rating = dbItemIptcBits(first.id2, first.id3);
    else if (first.kind == tokenKindFoundItem) rating = dspMenuStateUp().foundItemRating(first.id2, first.id3);
    // A rating of -1 names no command.
    if (rating >= 0 && rating <= int32_t(dspRatingLast - dspRatingFirst)) s.ratingCommand = int32_t(dspRatingFirst) + rating;
    // Replaces the kind derived from the mask, so it must follow that step; kind 2 is kept even
    // when read-only.
    if (dbTokenIsReadOnly(first) && s.imageKind != 2) s.imageKind = 11;
  }
  return s;
}

std::map<uint32_t, bool> dspViewModeChecks(int32_t mode) {
  // An unknown mode yields no entries, while a known one yields all three, so that the two other
  // modes are explicitly unchecked.
  if (mode != 1 && mode != 2 && mode != 4) return {};
  return {{cmdViewIcons, mode == 1}, {cmdViewDetails, mode == 2}, {cmdViewThumbnails, mode == 4}};
}

dspMenuStates dspUpdateMainMenu(const dspMenuInputs& in) {
  dspMenuStates out;
  if (const int c = column(in.imageKind); c >= 0) {
    for (const rule& r : kRules) {
      const char letter = r.states[c];
      // No entry is written, so the result says nothing about this command for this kind.
      if (letter == '-') continue;
      const dspEnable e = letter == 'E' ? dspEnable::enabled
                          : letter == 'G' ? dspEnable::greyed
                                          : enabledIf(!in.multiple);
      if (r.popup != kCommands) out.popups[static_cast<dspStatePopup>(r.popup)] = e;
      // Popup rules have an empty command list, so this loop does nothing for them.
      for (uint32_t command : r.commands) out.enable[command] = e;
    }
  }
  // The common rules.
  out.enable[40053] = enabledIf(in.loggingLevel != 0);
  out.enable[40122] = dspEnable::enabled;
  out.redrawBar = true;
  out.check.merge(dspViewModeChecks(in.viewMode));
  // Any other look leaves both commands without a check entry.
  if (in.look == 6547 || in.look == 6548) {
    out.check[40043] = in.look == 6547;
    out.check[40044] = in.look == 6548;
  }
  out.check[40019] = in.showToolTips;
  out.enable[40126] = enabledIf(in.fileDelete);
  out.enable[40025] = enabledIf(in.historyPosition > 0);
  // Positions count from 0: at position 2 of 3, 40025 is enabled and 40026 greyed, since 2 + 1 is
  // not below 3.
  out.enable[40026] = enabledIf(in.historyPosition + 1 < in.historyCount);
  out.enable[40027] = enabledIf(in.canGoUp);
  return out;
}
