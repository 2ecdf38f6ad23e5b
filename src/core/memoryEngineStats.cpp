// Memory engine: the statistics line, written in the unit form of the size texts.
#include <string>

#include "core/conversion.h"
#include "core/log.h"
#include "core/memoryEngine.h"
#include "platform/sysInfo.h"

void memStats() {
  memStatus s{};
  memGetStatus(&s);
  uint64_t heapFree = pf::heapFreeAfterTrim();
  // Each value in the unit form of the size texts (mode 4: one decimal and a unit).
  auto sizeText = [](uint64_t v) {
    char buf[cnvSizeBufferSize];
    cnvBytesToText(v, buf, 4, sizeof buf);
    return std::string(buf);
  };
  std::string line = "memStats: sumAlloc " + sizeText(s.allocatedBytes) + ", sumUsed " + sizeText(s.usedBytes) +
                     ", prc " + sizeText(s.workingSet) + "/" + sizeText(s.pageFileUsage) + ", phys " +
                     sizeText(s.totalPhysical) + "/" + sizeText(s.totalVirtual) + ", free " +
                     sizeText(s.availVirtual) + "/" + sizeText(s.availPhysical) + ", phmfb " +
                     sizeText(heapFree);
  logMsg(logNormal, line.c_str(), 0, 0, LOGSRC, __LINE__);
}
