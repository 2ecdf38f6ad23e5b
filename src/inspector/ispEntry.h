// The inspector's entries from outside: what the app signals tell it
// (ispObjectGone and the others below), showing what the active view has selected (ispShowCurrent),
// and what the window needs of the model without widgets: its rectangle at
// creation, the tool tips' texts, the paste conversion for list fields and
// the close decision.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/status.h"
#include "core/token.h"
#include "inspector/ispControlPool.h"
#include "views/tlvSelection.h"

// What the model needs of the window manager and the clock (default: no
// current token, the monotonic tick count).
struct ispWindowHooks {
  // The active view's current token, its list's selection summary (empty
  // for a tree) and the list window they come from.
  void (*currentToken)(Token* token, tlvSelection* selected, uint32_t* source);
  uint32_t (*now)();
  // The content tools menu at the screen point for a right click on a row
  // (row null: on a section header) with the target control, its id, the
  // row's view kind and the list, persons and IPTC switches. Default: none.
  void (*contentMenu)(ispHandle target, uint32_t controlId, int32_t x, int32_t y, uint16_t viewKind, bool list,
                      bool persons, bool iptc, const ispRow* row);

  static constexpr auto members() {
    return std::tuple{&ispWindowHooks::currentToken, &ispWindowHooks::now, &ispWindowHooks::contentMenu};
  }
};
const ispWindowHooks& ispWindowUp();
void ispSetWindowHooks(const ispWindowHooks* t);

// A repeated request for what is shown within this time builds nothing.
constexpr uint32_t ispRepeatMs = 3000;

// Shows what the active view has selected: several tokens as a selection,
// else the current token (the catalog list root when it has none).
void ispShowCurrent();
// What the inspector does when the catalog model changes. An object was
// removed, unloaded or moved away: its parent is shown unless it is shown
// already (null: the content stays).
void ispObjectGone(const Token* t);
// An object changed: shown again when it is the one shown.
void ispObjectChanged(const Token& t);
// A catalog was replaced by its new scan: the catalog shown when the shown
// item lies within it.
void ispCatalogReplaced(const Token& t);
// The settings changed: the edits saved (after a running save), laid out
// again, the tool-tip switches read.
void ispSettingsChanged();
// A find's results changed: the catalog list root when the shown item came
// from that find.
void ispFindResults(const Token* t);
// The label names changed: the shown item again.
void ispLabelsChanged();

// The rectangle a new inspector window opens at: a rectangle that is no
// proper one becomes 930, 44, 1270, 404; then fitted into the work area with
// a margin of 2.
ispRect ispOpeningRect(ispRect r, const ispRect& workArea);
constexpr ispRect ispDefaultRect{930, 44, 1270, 404};

// The smallest floating window.
constexpr int32_t ispMinWidth = 200, ispMinHeight = 240;

// The tool-tip text of the control: empty when tool tips are off, the
// control belongs to no row, or the row is editable and tool tips on edits
// are off. A text with line breaks is cut at its 22nd line break (within the
// first 2,048 characters) or else at 2,046 characters; one without line
// breaks at 2,048.
std::u16string ispToolTipText(ispHandle control);
constexpr size_t ispToolTipBuffer = 2048;

// The text a paste into the row's edit inserts: for the tags, keyword and
// persons rows, "; ", ";", ", " and "," become line breaks, in that order.
std::u16string ispPasteConvert(uint32_t fieldId, std::u16string_view text);

// The user closes the window: pending edits are saved first; true when the
// window may close (nothing to save, or saved). A save the user went back
// from, or a failed one, keeps it open.
bool ispMayClose();
