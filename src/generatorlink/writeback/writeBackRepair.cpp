// The metadata repair of JPEG files: exiftool writes each file's metadata
// anew from the file itself. Neither the generator nor the catalog takes
// part.
#include "core/log.h"
#include "core/upcalls.h"
#include "database/tokenEngine.h"
#include "generatorlink/writeback/writeBack.h"
#include "prefs/optionIds.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "tools/exiftoolEngine.h"

statusCode amRfM(const DA* list) {
  // Keeping the dates also keeps exiftool's copy of the file as it was.
  const bool keepDates = prefsUp().getBool(prfPreserveModificationDate) != 0;
  return wbListLoop(
      wbOp::repair, list,
      [keepDates](const Token& token, wbCounts& counts) -> statusCode {
        strBlock path = wbFilePath(token);
        if (!strLength(path)) {
          memFreeDA(&path);
          return stFileNotFound;
        }
        fileTime created = 0, modified = 0;
        if (feGetFileTimes(0, path, &created, keepDates ? &modified : nullptr) != stOk) created = modified = 0;
        const statusCode st = xftRepairFile(path, keepDates);
        if (st != stOk) {
          logMsgStr(logNormal, path, "amRfM: repairFileMetadata failed! ", tokenFileType(token, false), st,
                    counts.done, LOGSRC, __LINE__);
        } else if (created || modified) {
          // Only now that exiftool has ended: the file is its new one.
          uint32_t sysError = 0;
          if (feSetFileTimes(0, path, created, modified, false, &sysError) != stOk)
            logMsgStr(logNormal, path, "amRfM: file times not set back: ", 0, sysError, 0, LOGSRC, __LINE__);
        }
        memFreeDA(&path);
        return st;
      },
      false);
}
