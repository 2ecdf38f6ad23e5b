// The main window's commands that open and reveal tokens and choose their
// program, and the opening of a file row of the item list.
#include <vector>

#include "app/appManager.h"
#include "app/mainWindow.h"
#include "app/tokenCommands.h"
#include "core/log.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "scan/driveEngine.h"
#include "uiservices/display.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/messageTexts.h"
#include "views/window/windowManager.h"

namespace {

// A file that is not there where its catalog says: the message of a missing path.
statusCode reported(statusCode st, const Token& t) {
  if (st == stPathNotMatched) dspErrCouldNotSaveMsg(dspMsgPathNotFound, false, int16_t(st), &t);
  return st;
}

// Catalog folders, catalogs and the collections' objects: what opens in
// the list rather than as a file.
bool containerKind(const Token& t) {
  const uint32_t caps = tokenKindFactsOf(t).caps;
  return ((caps & tokenCapHasFiles) && !(caps & tokenCapMetadata)) || (caps & tokenCapCollection);
}

}  // namespace

uint8_t mainOpenFileRow(const Token& row) {
  Token t = row;
  const Token normal = tokenNormalize(t, true);
  if (normal.kind == tokenKindItem) t = normal;
  if (t.kind != tokenKindItem || dbTokenIsFolder(t, kindIdFolder)) return 0;
  if (dbItemFlags(t.id2, t.id3) & itemFlagInArchive) return 0;  // a member of an archive has no file of its own
  if (dspOpenLinkItem(t) == stOk) return 1;
  reported(drveOpenToken(t, false, true, false), t);
  return 1;
}

uint8_t mainOpenCommand(uint16_t commandId) {
  std::vector<Token> selected;
  Token current{};
  if (wmMainWindow()) wmCurrentToken(&selected, &current, true, nullptr, nullptr);
  return mainOpenTokens(commandId, current, selected);
}

uint8_t mainOpenTokens(uint16_t commandId, Token current, const std::vector<Token>& selected) {
  if (!current.kind && !selected.empty()) current = selected.front();
  if (!current.kind) return 0;
  switch (commandId) {
    case cmdShowInExplorer:
      reported(drveOpenToken(current, true, true, false), current);
      return 1;
    case cmdOpenWith:
      reported(drveOpenWith(current), current);
      return 1;
    case cmdOpen: {
      if (selected.size() > 1) {
        DA list = amTokenList(selected);
        reported(drveOpenTokens(&list), current);
        memFreeDA(&list);
        return 1;
      }
      Token t = current;
      const Token normal = tokenNormalize(t, true);
      if (normal.kind) t = normal;
      // Containers open in the panes; files with their program.
      if (containerKind(t) || (t.kind == tokenKindItem && dbTokenIsFolder(t, kindIdFolder)))
        return amShowToken(t, true, true);
      if (mainOpenFileRow(t)) return 1;
      reported(drveOpenToken(t, false, true, false), t);
      return 1;
    }
    default:
      return 0;
  }
}
