#include "app/copyToFolder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/log.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileExistsChoice.h"
#include "system/uiServices.h"

namespace {

// The strings of the run's window.
constexpr uint32_t strChooseTarget = 8536;  // "Please select where to copy the file(s)"
constexpr uint32_t strCopying = 8624;       // "copying"
constexpr uint32_t strFiles = 8346;         // "Files"
constexpr uint32_t strCopyIncomplete = 9316;  // "@@ of the @*@ items could not be copied..."

// The item a token stands for (a found item's catalog item), else the token.
Token itemOf(const Token& t) {
  Token copy = t;
  const Token normal = tokenNormalize(copy, true);
  return normal.kind ? normal : t;
}

uint32_t catalogOf(const Token& t) {
  const Token n = itemOf(t);
  return n.kind == tokenKindCatFolder ? 0 : n.id2;
}

// The name the copy gets in the target folder: the catalogued name when it
// is one plain name, else the last part of the source path. A catalog made
// elsewhere may hold names with separators or "..", which must not lead the
// copy out of the chosen folder.
std::u16string targetName(const Token& t, const strBlock& source) {
  const auto plain = [](std::u16string_view n) { return feIsPlainName(n); };
  strBlock name = dbTokenText(t, 5, 0, -1);
  std::u16string wanted(strView(name));
  memFreeDA(&name);
  if (plain(wanted)) return wanted;
  std::u16string_view path = strView(source);
  while (!path.empty() && path.back() == u'/') path.remove_suffix(1);
  const size_t slash = path.rfind(u'/');
  std::u16string last(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
  return plain(last) ? last : std::u16string();
}

// Copied as a folder tree: catalog folders, catalogs, a catalog's root and
// folders that are not archive files.
bool copiedAsTree(const Token& t) {
  if (t.kind == tokenKindCatFolder || t.kind == tokenKindCatalog) return true;
  const Token n = itemOf(t);
  if (n.kind != tokenKindItem) return false;
  if (n.id3 == 0) return true;
  const uint32_t flags = dbItemFlags(n.id2, n.id3);
  return (flags & itemFlagFolder) && !(flags & itemFlagArchive);
}

statusCode copyOne(Token token, const strBlock& destination, int32_t* choice, bool applyToAll);

}  // namespace

void dspCopyTaskFree(dspCopyTask* task) {
  if (!task) return;
  memFreeDA(&task->destination);
  delete task;
}

void dspCopyWorker(uint32_t window, void* arg) {
  auto* task = static_cast<dspCopyTask*>(arg);
  const uiServices& ui = uiUp();
  const uint64_t total = task->tokens.size();
  ui.waitCursor(true);
  ui.progressRange(window, total);
  int32_t choice = -1;
  uint64_t done = 0, errors = 0;
  for (const Token& t : task->tokens) {
    if (copyOne(t, task->destination, &choice, total > 1) != stOk) ++errors;
    if (choice == fileExistsCancel) break;
    ++done;
    ui.progressPos(window, done);
    if (ui.progressCount(window, done) == stCancelled) break;
  }
  ui.waitCursor(false);
  ui.progressEnd(window);
  if (errors) {
    logMsg(logNormal, "copy tokenList with progressdlg not complete... (#Files, #Errors)", int64_t(done),
           int64_t(errors), LOGSRC, __LINE__);
    // How many of how many, so that the user knows what to look for.
    strBlock resource = strFromResource(strCopyIncomplete);
    std::u16string text(strView(resource));
    memFreeDA(&resource);
    const auto number = [](uint64_t v) {
      const std::string digits = std::to_string(v);
      return std::u16string(digits.begin(), digits.end());
    };
    const std::u16string n = number(errors), m = number(total);
    if (const size_t at = text.find(u"@*@"); at != std::u16string::npos) text.replace(at, 3, m);
    if (const size_t at = text.find(u"@@"); at != std::u16string::npos) text.replace(at, 2, n);
    strBlock message = strFromView(text);
    ui.messageBox(message, uiBoxOk | uiBoxWarning, strBlock{});
    memFreeDA(&message);
  } else if (optGetBool(prfPlaySound)) {
    ui.beep(uiSoundInformation);
  }
  dspCopyTaskFree(task);
}

namespace {

// Copies the token into the destination folder (the file or folder tree
// behind it), with the "File Exists" question for a name already taken.
statusCode copyOne(Token token, const strBlock& destination, int32_t* choice, bool applyToAll) {
  // A member of an archive has no file of its own to copy.
  const Token item = itemOf(token);
  if (item.kind == tokenKindItem && item.id3 != 0 && item.id3 != tokenNoId &&
      (dbItemFlags(item.id2, item.id3) & itemFlagInArchive))
    return stOk;
  Token where = token;
  statusCode found = stOk;
  strBlock source = drveGtlfp(&where, true, false, 0, &found, nullptr, false, false);
  if (!strLength(source)) {
    memFreeDA(&source);
    return stFail;
  }
  const std::u16string name = targetName(token, source);
  if (name.empty()) {
    logMsg(logNormal, "copy to folder: no usable name", token.kind, token.id3, LOGSRC, __LINE__);
    memFreeDA(&source);
    return stFail;
  }
  strBlock target = strDuplicate(destination);
  feAddBackslash(&target);
  strAppendView(&target, name);
  int32_t carried = choice ? *choice : -1;
  const bool stop = dspFileExistsAsk(source, &target, applyToAll, false, &carried, true, true);
  if (choice) *choice = carried;
  statusCode st = stOk;
  if (!stop) {
    st = copiedAsTree(token) ? feCopyTree(source, target, true, 1) : feCopy(source, target, true, nullptr);
    if (st != stOk) logErr(st, LOGSRC, __LINE__, token.kind, token.id3);
  }
  memFreeDA(&target);
  memFreeDA(&source);
  return st;
}

// Hands the tokens to the worker behind the progress window.
statusCode startRun(std::vector<Token> tokens, const strBlock& destination) {
  auto* task = new dspCopyTask;
  task->tokens = std::move(tokens);
  std::stable_sort(task->tokens.begin(), task->tokens.end(),
                   [](const Token& a, const Token& b) { return catalogOf(a) < catalogOf(b); });
  task->destination = strDuplicate(destination);
  if (uiUp().runWithProgress(dspCopyWorker, task, strCopying, strFiles, strFiles) != stOk) {
    dspCopyTaskFree(task);
    return stFail;
  }
  return stOk;
}

}  // namespace

statusCode dspCopyTokensToFolder(const DA* tokens, Token token, strBlock* destination, int32_t* choice,
                                 bool applyToAll) {
  if (!destination) return stFail;
  if (!strLength(*destination)) {
    strBlock chosen{};
    if (!uiUp().chooseFolder(&chosen, strChooseTarget, strBlock{}) || !strLength(chosen)) {
      memFreeDA(&chosen);
      return stFail;
    }
    memFreeDA(destination);
    *destination = chosen;
  }
  const uint64_t count = tokens ? memCountDA(tokens) : 0;
  if (count > 1) {
    std::vector<Token> list;
    for (uint64_t i = 0; i < count; ++i) list.push_back(*static_cast<const Token*>(memAtDA(tokens, i)));
    return startRun(std::move(list), *destination);
  }
  if (count == 1 && !tokenIsValidKind(token)) token = *static_cast<const Token*>(memAtDA(tokens, 0));
  if (!tokenIsValidKind(token)) return stOk;
  if (!tokenKindAllows(token, tokenCapHasFiles)) return stOk;
  // A folder tree runs as a run of one, so that the program does not stand
  // still while it is copied; a single file is copied here at once.
  if (copiedAsTree(token)) return startRun({token}, *destination);
  return copyOne(token, *destination, choice, applyToAll);
}
