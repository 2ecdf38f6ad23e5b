// The file-changing commands of the selection on a worker behind a progress
// window.
#include "app/fileChanges.h"

#include <new>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "generatorlink/writeback/writeBack.h"
#include "resources/commandIds.h"
#include "system/uiServices.h"

namespace {

// The progress window's title, its label and count label.
constexpr uint32_t strRotate = 9001, strUpdating = 8361, strItem = 8206, strItemsUpdated = 8916;

struct fileChangeRun {
  std::vector<Token> tokens;
  uint32_t command = 0;
  bool turnByExif = false;
  bool failed = false;
};

bool isRotation(uint32_t command) { return amNewOrientation(1, command) != 0; }

statusCode changeOne(const fileChangeRun& r, const Token& t) {
  DA one{};
  memInitDA(&one, sizeof(Token), 2, false);
  memAppendDA(&one, &t);
  const statusCode st =
      r.command == cmdUpdateItemMetadata ? amUpdateItemMetadata(&one, r.turnByExif) : amRotateImages(&one, r.command);
  memFreeDA(&one);
  return st;
}

// Back on the user-interface thread: the inspector shows the changed files,
// and a failure beeps.
void finish(void* context) {
  auto* r = static_cast<fileChangeRun*>(context);
  wbUp().ispRefresh(1, 0, nullptr);
  if (r->failed) uiUp().beep(0);
  delete r;
}

void work(uint32_t window, void* arg) {
  auto* r = static_cast<fileChangeRun*>(arg);
  const uiServices& ui = uiUp();
  ui.progressRange(window, r->tokens.size());
  statusCode last = stOk;
  if (r->command == cmdRepairFileMetadata) {
    // The repair reports its own failures, once for the whole list.
    DA list{};
    memInitDA(&list, sizeof(Token), r->tokens.size() + 1, false);
    for (const Token& t : r->tokens) memAppendDA(&list, &t);
    last = amRfM(&list);
    memFreeDA(&list);
    ui.progressPos(window, r->tokens.size());
  } else {
    for (size_t i = 0; i < r->tokens.size(); ++i) {
      if (const statusCode st = changeOne(*r, r->tokens[i]); st != stOk) last = st;
      const bool stopAtPos = ui.progressPos(window, i + 1) == stCancelled;
      const bool stopAtCount = ui.progressCount(window, i + 1) == stCancelled;
      if (stopAtPos || stopAtCount) {
        logMsg(logDetail, "file changes stopped (#Files done, command)", int64_t(i + 1), int64_t(r->command),
               LOGSRC, __LINE__);
        break;
      }
    }
  }
  r->failed = last != stOk;
  ui.progressEnd(window);
  ui.runOnUiThread(finish, r);
}

}  // namespace

bool amIsRotatableType(uint32_t typeCode) { return amKindCanRotate(typeCode); }

bool amIsFileChangeRun(uint32_t command) {
  return isRotation(command) || command == cmdUpdateItemMetadata || command == cmdRepairFileMetadata;
}

statusCode amRunFileChanges(const std::vector<Token>& tokens, uint32_t command, bool turnByExif) {
  if (tokens.empty() || !amIsFileChangeRun(command)) return stFail;
  auto* r = new (std::nothrow) fileChangeRun{tokens, command, turnByExif, false};
  if (!r) return stFail;
  const statusCode st =
      uiUp().runWithProgress(work, r, isRotation(command) ? strRotate : strUpdating, strItem, strItemsUpdated);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    delete r;
    return stFail;
  }
  return stOk;
}
