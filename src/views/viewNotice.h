// View notices: how a token view (the token tree view, the token list view)
// tells its owner what the user did with a node or a row. The view calls its
// owner callback synchronously on the user-interface thread with its view id,
// a notice code and a notice record, and waits for the one-byte answer: 1
// means done (or yes, as the code says), anything else no. A view without an
// owner callback does its own default (no children filled, its own context
// menu, commands and drops going nowhere).
//
// The sender zero-fills the record, fills what the code needs and owns it
// and everything in it for the call; an owner that keeps a token, a text or
// a list copies it during the call. Fields marked out may be written by the
// owner.
#pragma once
#include <cstdint>
#include <vector>

#include "core/stringEngine.h"
#include "core/token.h"
#include "views/tlvSelection.h"

class QMenu;

enum viewNoticeCode : uint32_t {
  vnSelChanged = 36264,    // selection copied, history flag; answer unused by the tree
  vnFillChildren = 36265,  // selection.first = the node; 1: the owner added the children
  vnMenuWanted = 36266,    // view id, first token, count 1, kinds, kind, token; 1: menu holds the menu
  vnMenuCommand = 36267,   // first token, count 1, command; 1 when handled
  vnOpen = 36268,          // first token; 1: handled, the view does nothing more
  vnDragStart = 36270,     // list only; the copy flag is the answer
  vnDropTest = 36271,      // drop target (out: may be replaced), copy flag out; 1: may drop
  vnDrop = 36273,          // drop target, copy flag, kind and the token, path or list of the kind
};

// Kinds of dropped data (viewNotice::kind for vnDrop).
enum : uint32_t {
  vnDropToken = 465,      // one token: token
  vnDropTokenList = 466,  // several tokens: tokens
  vnDropFile = 467,       // one file: path
  vnDropFiles = 468,      // several files: paths
};

struct viewNotice {
  uint32_t viewId = 0;          // the sending view, where the code says so
  tlvSelection selection;       // vnSelChanged: the whole summary; else its first token (count, kinds)
  uint8_t historyFlag = 0;      // vnSelChanged: record the shown token in the navigation history
  QMenu* menu = nullptr;        // out, vnMenuWanted: the menu the owner offers (the owner's menu)
  uint32_t command = 0;         // vnMenuCommand: the chosen command, 0 when dismissed
  Token dropTarget{};           // vnDropTest (out: replaceable), vnDrop: the token under the cursor
  uint8_t copyFlag = 0;         // vnDragStart out, vnDropTest out, vnDrop: copy rather than move
  uint32_t kind = 0;            // vnMenuWanted: the view's tree or list kind; vnDrop: vnDrop* kind
  Token token{};                // vnMenuWanted: the shown root or container; vnDrop 465: the token
  strBlock path{};              // vnDrop 467: the dropped file's path (the drop target frees it)
  std::vector<Token> tokens;    // vnDrop 466: the dropped tokens
  std::vector<strBlock> paths;  // vnDrop 468: the dropped paths (the drop target frees them)
  void* extra = nullptr;        // filled only by the token list view
};

// The owner callback: (view id of the sender, notice code, record) -> answer.
using viewOwnerCallback = uint8_t (*)(uint32_t viewId, uint32_t code, viewNotice& notice);
