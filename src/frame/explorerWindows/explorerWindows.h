// The floating explorer windows: tool windows owned by the main window, each
// hosting one token list (the window manager's floating list pane 98765) or
// one token tree (the floating form of pane 98766), inset by 8 pixels, at
// least 300 x 200 pixels. Each keeps a window record (uiservices/progress.h)
// that holds the token it shows; its caption and icon follow that token.
//
// The hosted views are the window manager's list and tree components, which
// stand above the frame: the program registers their making, moving and
// ending through dspExplorerHooks (defaults: no view). When a window ends, by
// its close or by its destruction, whichever comes first, it runs the closing
// steps once: the record's cleanup, the view ended, the record removed, and
// app event 32797 posted with the view id so that the window manager drops
// the window from its table.
//
// User-interface thread only.
#pragma once
#include <QRect>

#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "core/token.h"

class QWidget;

constexpr int dspExplorerInset = 8;
constexpr int dspExplorerMinWidth = 300, dspExplorerMinHeight = 200;
// The place of a window opened with an unusable rectangle.
inline const QRect dspExplorerDefaultRect{100, 100, 500, 400};

struct dspExplorerHooks {
  // Makes the hosted view as a child of the window at the rectangle: a token
  // list of catalog contents with the main item list's settings, or a token
  // tree (tree set; dropTarget: it takes drops for its owner). Its view id,
  // 0 when none was made.
  uint32_t (*makeView)(QWidget* window, const QRect& rect, bool tree, bool dropTarget);
  // Places the view of the id at a rectangle of its window; ends it.
  void (*moveView)(uint32_t viewId, const QRect& rect);
  void (*destroyView)(uint32_t viewId);

  static constexpr auto members() {
    return std::tuple{&dspExplorerHooks::makeView, &dspExplorerHooks::moveView, &dspExplorerHooks::destroyView};
  }
};
const dspExplorerHooks& dspExplorerUp();
void setDspExplorerHooks(const dspExplorerHooks* h);  // null members keep their defaults; nullptr restores them

// Nothing to register on this platform: 0.
statusCode dspRegisterExplorerClass();

// Opens a list explorer (title "HolmvaneTokenExplorer") at the rectangle in
// screen coordinates; a rectangle without a positive width and height is
// replaced by dspExplorerDefaultRect, which the caller's rectangle then
// holds. The window and the list id go to the out arguments (each may be
// null); returns the window record's id. A window that could not get its
// view stays open, empty (logged).
uint32_t dspOpenListExplorer(QRect* rect, QWidget** outWindow, uint32_t* outListId);
// The same for a tree explorer (title "HolmvaneTokenTreeExplorer"); with
// ownerEvents its tree takes drops for the owner that connects to it.
uint32_t dspOpenTreeExplorer(QRect* rect, QWidget** outWindow, uint32_t* outTreeId, bool ownerEvents);
// The explorer of the record shows the token's display text as its caption
// and its icon, and its record keeps the token: 0, or 22002 when there is no
// such record.
statusCode dspExplorerSetToken(uint32_t recordId, const Token& t);
// The token the explorer of the record shows (the empty token when none).
Token dspExplorerToken(uint32_t recordId);
