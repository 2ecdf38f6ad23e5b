// The token list's own context menu and commands (tlvContextMenu and
// tlvCommand of tokenListView.h): what a list whose owner offers no menu of
// its own shows for its selection, and what it does with the commands its
// owner leaves to it.
//
// What the list hands to the shell above the views (finds, the clipboard,
// the info sheets, exports, copies, FileCheck, the slide show, the
// RorOdoved, the find window's results) goes through tlvCommandHooks, which
// the program registers at start-up. A default does nothing; where a
// command has nothing behind it but its hook (the info sheets, FileCheck,
// the slide show, the RorOdoved, the find window's results), the menu
// leaves its entry out while the default stands. The clipboard's defaults
// put plain text on the system clipboard themselves. UI thread only.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

class QMenu;
struct findQuery;
struct tlvRecord;

struct tlvCommandHooks {
  // The find pane runs the query, scoped to the tokens (amRunFind).
  statusCode (*runFind)(const findQuery* q, const DA* scope);
  // A find-similar command of the first token over the selection (amFindSimilar).
  uint8_t (*findSimilar)(const Token& first, uint32_t command, const DA* selection);
  // The clipboard: a text as it is, a token's field text, a token's preview
  // picture (amSetClipboardText, amCopyTokenText, amCopyTokenPreview).
  bool (*setClipboardText)(const strBlock& text);
  bool (*copyTokenText)(const Token& t, uint32_t fieldId);
  bool (*copyTokenPreview)(const Token& t);
  // The info sheet of the token (dspShowInfo).
  statusCode (*showInfo)(const Token& t);
  // FileCheck of the first token over the selection.
  statusCode (*fileCheck)(const Token& first, const DA* selection);
  // The slide show of the tokens with the viewer of option 51 (dspSlideShow).
  void (*slideShow)(const DA* tokens);
  // The RorOdoved shown, centred on the token.
  void (*showInRorOdoved)(const Token& t);
  // The Export dialog over the tokens, the list's parent token as their source (expExport).
  statusCode (*exportTokens)(const DA* tokens, const Token& source);
  // The tokens' files copied to a folder the user chooses (dspCopyTokensToFolder).
  statusCode (*copyToFolder)(const DA* tokens);
  // The find window of the id: whether its find runs; its results cleared.
  bool (*findRunning)(uint32_t findWindowId);
  void (*clearFindResults)(uint32_t findWindowId);
  // The settings' picture on the command's item (nothing without one).
  void (*menuBitmap)(QMenu* menu, uint32_t command);
  static constexpr auto members() {
    return std::tuple{&tlvCommandHooks::runFind,          &tlvCommandHooks::findSimilar,
                      &tlvCommandHooks::setClipboardText, &tlvCommandHooks::copyTokenText,
                      &tlvCommandHooks::copyTokenPreview, &tlvCommandHooks::showInfo,
                      &tlvCommandHooks::fileCheck,        &tlvCommandHooks::slideShow,
                      &tlvCommandHooks::showInRorOdoved,  &tlvCommandHooks::exportTokens,
                      &tlvCommandHooks::copyToFolder,     &tlvCommandHooks::findRunning,
                      &tlvCommandHooks::clearFindResults, &tlvCommandHooks::menuBitmap};
  }
};
const tlvCommandHooks& tlvCommandUp();
// Registers members over the table in use (null members keep theirs);
// nullptr restores every default.
void setTlvCommandHooks(const tlvCommandHooks* t);

// The list's find-similar commands: the first token, the command and the
// selected tokens to the shell (tlvCommandHooks::findSimilar). 0, or -1
// when the shell did not take it.
statusCode tlvOpenCommand(tlvRecord& r, uint32_t command);
