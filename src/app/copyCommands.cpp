#include "app/copyCommands.h"

#include "app/clipboard.h"
#include "app/tokenCommands.h"
#include "core/stringEdit.h"
#include "core/stringEngine.h"
#include "database/dbItemIptc.h"
#include "database/tokenEngine.h"
#include "resources/commandIds.h"
#include "scan/driveEngine.h"
#include "uiservices/actions.h"
#include "uiservices/clipboard.h"
#include "views/window/windowManager.h"

namespace {

struct copyRow {
  uint32_t command;
  uint32_t field;      // single token
  uint32_t listField;  // several
  bool withNames;
};
constexpr copyRow kRows[] = {
    {44002, 1, 1, false},       {44003, 2, 2, true},        {44004, 0, 63, false},
    {44005, 0, 6, false},       {44007, 9, 9, true},        {44008, 2508, 2508, true},
    {44009, 2503, 2503, false}, {44010, 2501, 2501, false}, {44011, 2502, 2502, false},
    {44012, 142, 142, true},    {44013, 555, 555, true},    {44015, 514, 514, true},
    {44017, 2199, 0, false},
};
// The metadata blocks of the XMP copy commands.
constexpr struct { uint32_t command, block; } kBlocks[] = {{40156, 13}, {40158, 17}, {40179, 16}};

const copyRow* rowOf(uint32_t command) {
  for (const copyRow& r : kRows)
    if (r.command == command) return &r;
  return nullptr;
}

// Path (44004) and Folder Path (44005) of one token: the live path while the
// volume is there, else the catalogued one.
strBlock pathText(const Token& token, bool folder) {
  Token t = token;
  const Token normal = tokenNormalize(t, true);
  if (normal.kind) t = normal;
  // A catalog's folder is its root folder, taken whole.
  bool cut = folder;
  if (folder && t.kind == tokenKindCatalog) {
    t = Token{tokenKindItem, t.id1, t.id2, 0, 0};
    cut = false;
  }
  const uint32_t stored = folder ? 6 : 61;
  if ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && !drvIVfCO(t.id2, nullptr, nullptr, nullptr, false))
    return tokenGetText(t, stored);
  strBlock live = tokenGetText(t, 62);
  if (!strLength(live)) {
    memFreeDA(&live);
    return tokenGetText(t, stored);
  }
  if (cut) strCutToFolder(&live);
  return live;
}

uint8_t toClipboard(strBlock text) { return amSetClipboardText(text, true) ? 1 : 0; }

}  // namespace

uint8_t amCopyCommand(const Token& t, uint32_t command, const std::vector<Token>& selection) {
  // The pictures: of the focused token, whatever else is selected.
  if (command == 44006) return tokenIsValidKind(t) && amCopyTokenPreview(t) ? 1 : 0;
  if (command == 44014) return tokenIsValidKind(t) && amCopyTokenBarcode(t) ? 1 : 0;
  for (const auto& b : kBlocks)
    if (b.command == command) return toClipboard(dbItemMetaText(&t, b.block));
  const copyRow* row = rowOf(command);
  if (!row) return 0;
  if (selection.size() >= 2 && row->listField) {
    DA list = amTokenList(selection);
    strBlock text = tokenListText(&list, row->listField, false, row->withNames, u'\n');
    memFreeDA(&list);
    return toClipboard(text);
  }
  if (!tokenIsValidKind(t)) return 0;
  if (command == 44004 || command == 44005) return toClipboard(pathText(t, command == 44005));
  return amCopyTokenText(t, row->field) ? 1 : 0;
}

namespace {

// In a tree the selection counts from two tokens on; in a list always.
uint8_t copyInTree(uint32_t command, const actTarget& a) {
  const tlvSelection& s = amSelectionOf(a);
  return amCopyCommand(s.first, command, s.count > 1 ? s.tokens : std::vector<Token>{});
}
uint8_t copyInList(uint32_t command, const actTarget& a) {
  const tlvSelection& s = amSelectionOf(a);
  return amCopyCommand(s.first, command, s.tokens);
}

uint8_t pasteRecord(std::vector<Token> tokens, const Token& first) {
  if (tokens.empty() && first.kind) tokens.push_back(first);
  DA list = amTokenList(tokens);
  const bool done = amPasteIptcToTokens(&list);
  memFreeDA(&list);
  return done ? 1 : 0;
}
// "Paste XMP record" on a view's selection, or from the Edit menu on the
// active view's.
uint8_t pasteRecordInView(uint32_t, const actTarget& a) {
  const tlvSelection& s = amSelectionOf(a);
  return pasteRecord(s.tokens, s.first);
}
uint8_t pasteRecordInMain(uint32_t, const actTarget&) {
  std::vector<Token> selected;
  Token current{};
  if (wmMainWindow()) wmCurrentToken(&selected, &current, true, nullptr, nullptr);
  return pasteRecord(selected, current);
}

}  // namespace

void amRegisterCopyCommands() {
  // The text rows, the preview and the barcode (44002 to 44015, 44017), the blocks.
  constexpr std::pair<uint32_t, uint32_t> ranges[] = {{44002, 44015}, {44017, 44017}};
  for (const auto& [first, last] : ranges) {
    actRegister(actContext::tree, {{first, last, "item.copy", copyInTree}});
    actRegister(actContext::list, {{first, last, "item.copy", copyInList}});
  }
  for (const auto& b : kBlocks) {
    actRegister(actContext::tree, {{b.command, 0, "item.copy", copyInTree}});
    actRegister(actContext::list, {{b.command, 0, "item.copy", copyInList}});
  }
  actRegister(actContext::list, {{cmdPasteXmpRecord, 0, "item.pasteXmpRecord", pasteRecordInView}});
  actRegister(actContext::tree, {{cmdPasteXmpRecord, 0, "item.pasteXmpRecord", pasteRecordInView}});
  actRegister(actContext::mainWindow, {{cmdPasteXmpRecord, 0, "item.pasteXmpRecord", pasteRecordInMain}});
}
