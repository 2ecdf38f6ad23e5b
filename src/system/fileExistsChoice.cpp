#include "system/fileExistsChoice.h"

#include "core/log.h"
#include "core/memoryEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"


uint16_t dspFileExistsChoice(fileExistsButton button, bool applyOffered, bool applyTicked) {
  const bool all = applyOffered && applyTicked;
  switch (button) {
    case fileExistsButton::replace: return all ? fileExistsReplaceAll : fileExistsReplace;
    case fileExistsButton::append: return fileExistsAppend;
    case fileExistsButton::skip: return all ? fileExistsSkipAll : fileExistsSkip;
    case fileExistsButton::rename: return all ? fileExistsRenameAll : fileExistsRename;
    case fileExistsButton::cancel: break;
  }
  return fileExistsCancel;
}

bool dspFileExistsApply(strBlock* existing, uint16_t choice) {
  if (!existing) return false;
  switch (choice) {
    case fileExistsReplace:
    case fileExistsReplaceAll: {
      // The existing file goes to the trash; where the trash refuses it, the
      // file stays and the caller must not write over it.
      const statusCode st = feDelete(*existing, true);
      if (st != stOk) {
        logMsgStr(logNormal, strFromView(strView(*existing), true),
                  "File Exists: the existing file could not be moved to the trash, kept", 0, st, choice, LOGSRC,
                  __LINE__);
        return false;
      }
      return true;
    }
    case fileExistsAppend: return true;
    case fileExistsRename:
    case fileExistsRenameAll: feUniquePath(existing); return true;
    case fileExistsCancel:
    case fileExistsSkip:
    case fileExistsSkipAll: memFreeDA(existing); return false;
    default: return false;
  }
}

bool dspFileExistsAsk(const strBlock& newPath, strBlock* existing, bool offerApplyToAll, bool offerAppend,
                      int32_t* remembered, bool apply, bool allowReplace) {
  // A Cancel for all leaves every later file alone, without asking again.
  if (offerApplyToAll && remembered && *remembered == fileExistsCancel) return true;
  if (!existing || !feExists(*existing)) return false;
  uint16_t choice;
  if (remembered && *remembered >= fileExistsReplaceAll && *remembered <= fileExistsSkipAll) {
    choice = uint16_t(*remembered);
  } else {
    uiFileExistsRequest r{&newPath, existing, 0, offerApplyToAll, offerAppend, allowReplace};
    choice = uiAskFileExists(r);
  }
  bool goOn = false;
  if (apply) goOn = dspFileExistsApply(existing, choice);
  if (remembered) *remembered = choice;
  return !(apply && goOn);
}
