// View notices: what a token view (the token tree view, the token list
// view) tells its owner of what the user did with a node or a row. Each
// notice is a signal of the view's window (tokenTreeWidget, tokenListWidget),
// emitted on the user-interface thread with a notice record:
//   selectionNotice(const viewNotice&)  tree: the selection changed
//   selectionNotice(viewNotice&)        list: the selection changed, once a burst;
//                                       answer 1: the owner took it (no inspector)
//   openWanted(const viewNotice&)       a node or row was opened (its token first)
//   childrenWanted(viewNotice&)         tree: answer 1 when the owner added the node's children
//   menuWanted(viewNotice&)             answer 1: menu is the owner's menu (null: no menu)
//   menuChosen(viewNotice&)             command (0 when dismissed); answer 1 when carried out
//   dropTested(viewNotice&)             tree: answer 1 may drop (dropTarget, copyFlag out)
//   dropped(viewNotice&)                tree: the drop; answer as the owner's
// Where the view waits for an answer the owner connects directly (the
// default for a receiver of the same thread) and writes it into the record:
// answer, and the fields marked out. With no receiver, or answer left 0, the
// view does its own default (no children filled, its own context menu, its
// own commands, drops going nowhere).
//
// The sender zero-fills the record, fills what the notice needs and owns it
// and everything in it for the call; an owner that keeps a token, a text or
// a list copies it during the call.
#pragma once
#include <cstdint>
#include <vector>

#include "core/stringEngine.h"
#include "core/token.h"
#include "views/tlvSelection.h"

class QMenu;

// Kinds of dropped data (viewNotice::kind of a drop).
enum : uint32_t {
  vnDropToken = 465,      // one token: token
  vnDropTokenList = 466,  // several tokens: tokens
  vnDropFile = 467,       // one file: path
  vnDropFiles = 468,      // several files: paths
};

struct viewNotice {
  uint32_t viewId = 0;          // the sending view (tree id or list id)
  tlvSelection selection;       // selectionNotice: the whole summary; else its first token (count, kinds)
  uint8_t historyFlag = 0;      // selectionNotice: record the shown token in the navigation history
  QMenu* menu = nullptr;        // out, menuWanted: the menu the owner offers (the owner's menu)
  uint32_t command = 0;         // menuChosen: the chosen command, 0 when dismissed
  Token dropTarget{};           // dropTested (out: replaceable), dropped: the token under the cursor
  uint8_t copyFlag = 0;         // dropTested out, dropped: copy rather than move
  uint32_t kind = 0;            // menuWanted, menuChosen, openWanted: the view's tree or list kind; dropped: vnDrop* kind
  Token token{};                // menuWanted, menuChosen, openWanted of a list: the shown container; dropped 465: the token
  strBlock path{};              // dropped 467: the dropped file's path (the drop target frees it)
  std::vector<Token> tokens;    // dropped 466: the dropped tokens
  std::vector<strBlock> paths;  // dropped 468: the dropped paths (the drop target frees them)
  uint8_t answer = 0;           // out: the owner's answer (see the notice)
};

class QWidget;
// How the owner of a pane takes the notices of a view of the pane (its tree's
// or its list's window, or a find window's results list): it connects its
// receivers to the window's signals, naming the pane in them.
using viewOwnerConnect = void (*)(uint32_t paneId, QWidget* view);
