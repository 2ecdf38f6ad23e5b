// The main toolbar's button states.
#include "frame/menus/toolbarRules.h"

#include "core/token.h"
#include "frame/menus/toolbar.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

// Every button gets its entry even when nothing about it changes: an image kind without a case,
// such as 11, leaves both values of 40006 at keep.
std::vector<dspButtonState> dspToolbarStates(const dspToolbarInput& in) {
  constexpr int8_t keep = -1;
  std::vector<dspButtonState> out;
  out.push_back({40024, 1, int8_t(in.inspectorOpen ? 1 : keep)});
  int8_t create = keep, folder = keep, preferences = keep;
  switch (in.imageKind) {
    case 1: {
      const uint16_t k = in.paneTokenKind;
      create = 1;
      // Under kind 1 only 40005 depends on the pane's token: a catalog folder, a catalog or an
      // item enables it, a find result greys it.
      folder = k == tokenKindCatFolder || k == tokenKindCatalog || k == tokenKindItem ? 1 : 0;
      preferences = 1;
      break;
    }
    case 2:
    case 3:
    case 4:
      create = folder = preferences = 1;
      break;
    case 5:
      create = preferences = 1;
      folder = 0;
      break;
    default:
      break;
  }
  out.push_back({40006, create, keep});
  out.push_back({40018, create, keep});
  out.push_back({40005, folder, keep});
  out.push_back({39923, preferences, keep});
  // The three checks move together: modes 1, 2 and 4 check one and clear the other two, while a
  // value such as 0 or 3 leaves all three as they are.
  int8_t icons = keep, details = keep, thumbs = keep;
  if (in.viewMode == 1) icons = 1, details = thumbs = 0;
  if (in.viewMode == 2) details = 1, icons = thumbs = 0;
  if (in.viewMode == 4) thumbs = 1, icons = details = 0;
  out.push_back({40016, keep, icons});
  out.push_back({40017, keep, details});
  out.push_back({40028, keep, thumbs});
  out.push_back({40025, int8_t(in.historyPosition > 0 ? 1 : 0), keep});
  // Positions count from 0: of three entries, position 1 enables both directions and position 2,
  // the last, greys 40026; an empty history greys both.
  out.push_back({40026, int8_t(in.historyPosition + 1 < in.historyCount ? 1 : 0), keep});
  out.push_back({40027, int8_t(in.canGoUp ? 1 : 0), keep});
  return out;
}

dspToolbarInput dspToolbarInputFor(uint32_t imageKind) {
  dspToolbarInput in;
  in.imageKind = imageKind;
  in.inspectorOpen = optGetBool(prfInspectorIsOpen);
  in.paneTokenKind = dspToolbarUp().paneTokenKind();
  in.viewMode = dspToolbarUp().viewMode();
  dspToolbarUp().history(&in.historyPosition, &in.historyCount);
  in.canGoUp = dspToolbarUp().canGoUp();
  return in;
}

void dspToolbarStoreHeight(uint32_t height) { optSetInt(rtToolbarHeight, height); }
