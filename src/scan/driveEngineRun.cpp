// driveEngine: running the outside programs of the tools that change files.
#include "platform/process.h"
#include "core/stringEdit.h"
#include "platform/waitable.h"
#include "scan/driveEngine.h"
#include "system/utilityPrc.h"

// With output given, the run goes through uPrc under the time-out and hands back its status;
// without it the program is only started and its handle closed at once, so the time-out plays no
// part.
statusCode drveRunProgram(const strBlock& program, const std::vector<strBlock>& args, const strBlock& workDir, bool,
                          strBlock* output, uint32_t timeoutMs) {
  if (output) return uPrc(program, args, workDir, output, timeoutMs, uPrcPipe, 0, uPrcReadBack, 0);
  if (uHandle h = uStartProcess(program, args, workDir)) pf::processClose(h);
  return stOk;
}

statusCode drveShellOpenPath(const strBlock& path, bool reveal) {
  if (!strLength(path)) return stFail;
  const std::string opener = pf::findProgram("xdg-open");
  if (opener.empty()) return stFail;
  // Works on a copy, because reveal cuts the text down to its folder and the caller still owns
  // path.
  strBlock target = strDuplicate(path);
  if (reveal) strCutToFolder(&target);
  strBlock program = strFromFileName(opener);
  const statusCode st = drveRunProgram(program, {target}, strBlock{}, false, nullptr, 0);
  memFreeDA(&program);
  memFreeDA(&target);
  return st;
}
