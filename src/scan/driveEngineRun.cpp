// driveEngine: running the outside programs of the tools that change files.
#include "platform/waitable.h"
#include "scan/driveEngine.h"
#include "system/utilityPrc.h"

statusCode drveRunProgram(const strBlock& program, const std::vector<strBlock>& args, const strBlock& workDir, bool,
                          strBlock* output, uint32_t timeoutMs) {
  if (output) return uPrc(program, args, workDir, output, timeoutMs, uPrcPipe, 0, uPrcReadBack, 0);
  if (uHandle h = uStartProcess(program, args, workDir)) pf::processClose(h);
  return stOk;
}
