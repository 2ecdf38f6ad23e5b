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

// One run's state, on the heap. The starter fills it, the worker reads the tokens and sets window
// and failed, and finish deletes it on the user-interface thread. When the start fails, the
// starter deletes it instead.
struct fileChangeRun {
  std::vector<Token> tokens;
  uint32_t command = 0;
  bool turnByExif = false;
  bool failed = false;
  uint32_t window = 0;
};

// Asks the write-back what the command makes of orientation 1, upright; zero means it is no
// rotation or flip.
bool isRotation(uint32_t command) { return amNewOrientation(1, command) != 0; }
bool isRating(uint32_t command) { return command >= cmdRatingFirst && command <= cmdRatingFirst + 5; }
bool isIptcDate(uint32_t command) { return command >= amDateFromExif && command <= amDateFromModified; }
// The commands that go over the whole list in one write-back loop.
bool isListRun(uint32_t command) {
  return command == cmdWriteMetadataBack || command == cmdRepairFileMetadata || isRating(command) ||
         isIptcDate(command);
}

// The progress window told the files gone through: false once Stop was pressed.
bool stepped(void* context, uint64_t goneThrough) {
  const auto* r = static_cast<const fileChangeRun*>(context);
  const uiServices& ui = uiUp();
  // Both calls are made before either answer is tested, so position and count agree even on the
  // step that reports Stop.
  const bool stopAtPos = ui.progressPos(r->window, goneThrough) == stCancelled;
  const bool stopAtCount = ui.progressCount(r->window, goneThrough) == stCancelled;
  if (!stopAtPos && !stopAtCount) return true;
  logMsg(logDetail, "file changes stopped (#Files done, command)", int64_t(goneThrough), int64_t(r->command), LOGSRC,
         __LINE__);
  return false;
}

// The write-back calls take lists, so the file goes in a list of one.
statusCode changeOne(const fileChangeRun& r, const Token& t) {
  DA one{};
  memInitDA(&one, sizeof(Token), 2, false);
  memAppendDA(&one, &t);
  const statusCode st =
      r.command == cmdUpdateItemMetadata ? amUpdateItemMetadata(&one, r.turnByExif) : amRotateImages(&one, r.command);
  memFreeDA(&one);
  return st;
}

statusCode changeList(fileChangeRun& r) {
  DA list{};
  memInitDA(&list, sizeof(Token), r.tokens.size() + 1, false);
  for (const Token& t : r.tokens) memAppendDA(&list, &t);
  const wbListRun run{stepped, &r};
  statusCode st = stOk;
  if (r.command == cmdWriteMetadataBack) {
    st = amWrBkXMPxml(&list, &run);
  } else if (isRating(r.command)) {
    // The stars are the distance from the first rating command: 45336 - 45333 gives 3, and the
    // first command itself gives 0, a rating like the others.
    st = amSetRatingXMPtokens(&list, int16_t(r.command - cmdRatingFirst), wbByOption, wbByOption, 1, &run);
  } else if (isIptcDate(r.command)) {
    st = amSetDateXMPmc(&list, r.command, wbByOption, wbByOption, &run);
  } else {
    // The repair reports its own failures, once for the whole list.
    st = amRfM(&list);
    // amRfM is given no step callback, so the window is moved to the full count afterwards; the
    // answer is ignored as nothing is left to stop.
    stepped(&r, r.tokens.size());
  }
  memFreeDA(&list);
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
  r->window = window;
  const uiServices& ui = uiUp();
  ui.progressRange(window, r->tokens.size());
  statusCode last = stOk;
  if (isListRun(r->command)) {
    last = changeList(*r);
  } else {
    for (size_t i = 0; i < r->tokens.size(); ++i) {
      // A failed file does not end the loop, and a later success does not clear its status: ok,
      // failed, ok still makes a failed run.
      if (const statusCode st = changeOne(*r, r->tokens[i]); st != stOk) last = st;
      if (!stepped(r, i + 1)) break;
    }
  }
  r->failed = last != stOk;
  ui.progressEnd(window);
  // finish may delete r as soon as it is handed over, so failed is set before this and r is not
  // touched after it.
  ui.runOnUiThread(finish, r);
}

}  // namespace

bool amIsRotatableType(uint32_t typeCode) { return amKindCanRotate(typeCode); }

bool amIsFileChangeRun(uint32_t command) {
  return isRotation(command) || command == cmdUpdateItemMetadata || isListRun(command);
}

statusCode amRunFileChanges(const std::vector<Token>& tokens, uint32_t command, bool turnByExif) {
  if (tokens.empty() || !amIsFileChangeRun(command)) return stFail;
  // The run copies the tokens, so the caller's list may change or go while the worker is busy.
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
