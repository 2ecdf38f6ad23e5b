// Barcode pictures through zint.
#include "imaging/barcodeEngine.h"

#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/process.h"
#include "system/fileEngine.h"
#include "system/systemInfo.h"
#include "system/utilityPrc.h"

namespace {

constexpr uint32_t kZintTimeoutMs = 12000;

std::mutex g_lock;
bool g_known = false;
std::string g_zint;

std::string zintPath(bool recheck) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_known || recheck) {
    char folder[uPathBufferSize] = {};
    uProgramPathPartsA(nullptr, folder);
    g_zint = pf::findProgram("zint", folder[0] ? std::vector<std::string>{folder} : std::vector<std::string>{});
    g_known = true;
  }
  return g_zint;
}

}  // namespace

bool barcodeAvailable(bool recheck) { return !zintPath(recheck).empty(); }

void barcodeForget() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_known = false;
  g_zint.clear();
}

statusCode barcodeToFile(const strBlock& text, const strBlock& path) {
  const std::string zint = zintPath(false);
  if (zint.empty() || !strLength(text) || !strLength(path)) return stFail;
  strBlock picture = feGtp(false);
  strAppendFileName(&picture, feStampName("barcode", ".png"));
  strBlock program = strFromFileName(zint);
  std::vector<strBlock> args;
  args.push_back(strFromAnsi("-o", 0, true));
  args.push_back(strDuplicateTemp(picture));
  args.push_back(strFromAnsi("-b55", 0, true));
  args.push_back(strFromAnsi("-d", 0, true));
  args.push_back(strDuplicateTemp(text));
  strBlock output{};
  statusCode st = uPrc(program, args, strBlock{}, &output, kZintTimeoutMs);
  if (st == stOk && !feExists(picture)) {
    logFmt(logNormal, LOGSRC, __LINE__, "zint made no picture: %s", output);
    st = stFail;
  }
  if (st == stOk) st = feCopy(picture, path, false, nullptr);
  if (feExists(picture)) feDelete(strDuplicateTemp(picture), false);
  memFreeDA(&output);
  memFreeDA(&program);
  memFreeDA(&picture);
  return st;
}
