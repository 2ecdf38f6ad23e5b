/*
 * Turns a selection into one start of the external picture viewer. The three command handlers
 * differ in how they gather tokens, from the main window, a list or a tree; all end in
 * dspSlideShow, which resolves each token to a path, drops those without one, and passes switches
 * and paths to g_runner. That runner is a replaceable global, so the whole path can be run without
 * starting a program. Strings and token lists are freed by hand, so each early exit has to release
 * what it holds.
 */
#include "app/slideShow.h"

#include "app/tokenCommands.h"
#include "core/log.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "search/findEngine.h"
#include "system/utilityPrc.h"
#include "uiservices/actions.h"
#include "uiservices/display.h"
#include "views/tlvSelection.h"
#include "views/window/windowManager.h"

namespace {

constexpr uint32_t kFolder = 1u << 31;
constexpr uint32_t kInArchive = 1u << 28;

statusCode startViewer(const strBlock& program, const std::vector<strBlock>& args) {
  return uRunProgram(program, args, strBlock{}, nullptr, 0);
}
slideShowRunner g_runner = startViewer;

strBlock text(const char* s) { return strFromUtf8(s); }

// The picture path of a token, empty when it has none at hand.
strBlock pictureOf(const Token& token) {
  // Works on a copy, which a found item replaces with the item it refers to. If that lookup fails
  // the copy stays a found item, and the kind test below turns it into an empty path.
  Token t = token;
  if (t.kind == tokenKindFoundItem) {
    Token ref{};
    if (fndeGetHitRef(t.id2, t.id3, &ref) == stOk) t = ref;
  }
  if (t.kind != tokenKindItem || t.id3 == 0 || t.id3 == tokenNoId) return strBlock{};
  // Neither a folder nor an archive member is a picture file the viewer could open by path.
  if (dbItemFlags(t.id2, t.id3) & (kFolder | kInArchive)) return strBlock{};
  statusCode st = stOk;
  return drveGtlfp(&t, false, false, 0, &st, nullptr, false, true);
}

uint8_t showSelection(const std::vector<Token>& tokens) {
  DA list = amTokenList(tokens);
  dspSlideShow(int32_t(optGetInt(prfSlideShowViewer)), &list);
  memFreeDA(&list);
  return 1;
}

uint8_t mainSlideShow(uint32_t, const actTarget&) {
  std::vector<Token> selected;
  Token t{};
  amMainSelection(&selected, &t);
  // With no selection the single token reported beside it is shown, provided it has a kind.
  if (selected.empty() && t.kind) selected.push_back(t);
  return showSelection(selected);
}

uint8_t listSlideShow(uint32_t, const actTarget& a) { return showSelection(amSelectionOf(a).tokens); }

// An album or smart folder of the collections' tree: the items it holds.
uint8_t treeSlideShow(uint32_t, const actTarget& a) {
  const Token first = amSelectionOf(a).first;
  // Other tree entries are treated like a list's selection.
  if (first.kind != tokenKindAlbum && first.kind != tokenKindSmartFolder) return listSlideShow(0, a);
  DA items = tokenChildren(first, 0);
  dspSlideShow(int32_t(optGetInt(prfSlideShowViewer)), &items);
  memFreeDA(&items);
  return 1;
}

}  // namespace

std::vector<strBlock> slideShowArguments(const std::vector<strBlock>& paths) {
  std::vector<strBlock> args;
  for (const char* s : {"-delay", "5", "-loop", "0", "-backdrop", "-immutable"}) args.push_back(text(s));
  // Copies, so the caller frees the arguments and its own paths separately.
  for (const strBlock& p : paths) args.push_back(strDuplicate(p));
  return args;
}

void setSlideShowRunner(slideShowRunner runner) { g_runner = runner ? runner : startViewer; }

void dspSlideShow(int32_t kind, const DA* tokens) {
  if ((kind != slideShowXnView && kind != slideShowIrfanView) || !tokens) return;
  strBlock program = optGetString(rtXnViewCommand, false);
  if (!strLength(program)) {
    memFreeDA(&program);
    return;
  }
  // Set after the early returns above; from here on the function runs through to the arrow cursor
  // at its end.
  dspSetWaitCursor();
  std::vector<strBlock> paths;
  size_t space = pf::argumentSpace();
  uint64_t leftOut = 0;
  for (uint64_t i = 0; i < memCountDA(tokens); ++i) {
    strBlock p = pictureOf(*static_cast<const Token*>(memAtDA(tokens, i)));
    if (!strLength(p)) {
      memFreeDA(&p);
      continue;
    }
    // An argument costs its bytes, the closing zero and its pointer in the argument vector: a
    // 30-byte path takes 30 + 1 + 8 = 39 with 8-byte pointers.
    const size_t need = strToFileName(p).size() + 1 + sizeof(char*);
    // Goes on instead of stopping, since a shorter path later in the list may still fit.
    if (need > space) {
      ++leftOut;
      memFreeDA(&p);
      continue;
    }
    space -= need;
    // The path now belongs to the vector and is freed after the viewer was started.
    paths.push_back(p);
  }
  if (leftOut) logMsg(1, "slide show: pictures past the argument space left out", int64_t(leftOut), int64_t(paths.size()),
                      __FILE__, __LINE__);
  // Without a path the viewer would open with switches alone, so it is not started.
  if (!paths.empty()) {
    std::vector<strBlock> args = slideShowArguments(paths);
    const statusCode st = g_runner(program, args);
    logMsg(2, "slide show started", int64_t(st), int64_t(paths.size()), __FILE__, __LINE__);
    for (strBlock& a : args) memFreeDA(&a);
  }
  for (strBlock& p : paths) memFreeDA(&p);
  memFreeDA(&program);
  dspSetArrowCursor();
}

void amRegisterSlideShowCommands() {
  // One command id in three contexts, each with the handler that knows where its selection lives.
  actRegister(actContext::mainWindow, {{40041, 0, "item.slideShow", mainSlideShow}});
  actRegister(actContext::list, {{40041, 0, "item.slideShow", listSlideShow}});
  actRegister(actContext::tree, {{40041, 0, "item.slideShow", treeSlideShow}});
}
