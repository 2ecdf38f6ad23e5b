// Internet access: the blocking GET of the online services and the start-up
// lines about the connection state and the proxy.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/upcalls.h"
#include "platform/hexDigits.h"
#include "platform/http.h"
#include "platform/netState.h"
#include "platform/sysError.h"
#include "resources/stringTable.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"
#include "system/utilityInternet.h"

namespace {

const char* const kAgent = "Orvisto 7.8.7";
constexpr uint64_t kMaxUrlChars = 2048;

std::mutex g_limitsLock;
uHttpLimits g_limits{15000, 60000, 5u << 20};

// The URL as libcurl takes it: UTF-8, with every byte outside printable
// ASCII percent-encoded, as the system's URL handling did.
std::string requestUrl(std::u16string_view url) {
  std::string utf8 = strToFileName(url.substr(0, kMaxUrlChars));
  const auto& hex = hexDigitsUpper;
  std::string out;
  for (unsigned char c : utf8) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// "The URL '%@' could not be found. ..." with the URL shown, handed to the
// main window, which copies the record, shows the text and frees it.
void showNotFound(const std::string& shownUrl) {
  strBlock format = strFromResource(strIdHttpNotFound);
  std::u16string text(strView(format));
  memFreeDA(&format);
  strBlock url = strFromUtf8(shownUrl);
  if (size_t at = text.find(u"%@"); at != std::u16string::npos) text.replace(at, 2, strView(url));
  memFreeDA(&url);
  strBlock msg = strFromView(text);
  shellUp().postMessage(appEventMessageText, &msg, 0);
}

}  // namespace

uHttpLimits uHttpGetLimits() {
  std::lock_guard<std::mutex> g(g_limitsLock);
  return g_limits;
}

void uHttpSetLimits(const uHttpLimits& limits) {
  std::lock_guard<std::mutex> g(g_limitsLock);
  g_limits = limits;
}

void* uHttpGet(strBlock url, uint32_t* length, bool showMessage) {
  pf::httpRequest req;
  req.url = requestUrl(strView(url));
  strFreeIfTemp(&url);
  req.userAgent = kAgent;
  const uHttpLimits limits = uHttpGetLimits();
  req.connectTimeoutMs = limits.connectTimeoutMs;
  req.totalTimeoutMs = limits.totalTimeoutMs;
  req.maxBytes = limits.maxBytes;

  pf::httpResponse resp;
  pf::httpResult r = pf::httpGet(req, &resp);
  if (r == pf::httpResult::ok) {
    // An empty answer is a valid one: a block of length 0.
    void* block = std::malloc(resp.body.empty() ? 1 : resp.body.size());
    if (!block) {
      pf::setLastError(pf::errNotEnoughMemory);
      logErr(pf::errNotEnoughMemory, LOGSRC, __LINE__);
      return nullptr;
    }
    if (!resp.body.empty()) std::memcpy(block, resp.body.data(), resp.body.size());
    if (length) *length = static_cast<uint32_t>(resp.body.size());
    return block;
  }

  if (r == pf::httpResult::status) {
    // Never the user information, query or fragment: they can hold
    // passwords and service keys.
    strBlock logged = strFromUtf8(req.url);
    strSetTempMark(&logged);
    std::string msg = "httpStatus failed (HTTP " + std::to_string(resp.status) + ")...";
    logMsgStr(logNormal, logCleanUrl(logged), msg.c_str(), 0, 223, resp.status, LOGSRC, __LINE__);
    if (resp.status == 404 && showMessage) showNotFound(pf::httpUrlForLog(req.url));
    return nullptr;
  }
  if (r == pf::httpResult::tooLarge) {
    logMsg(logNormal, "httpGet: answer larger than the size limit...", 223, static_cast<int64_t>(req.maxBytes), LOGSRC,
           __LINE__);
    return nullptr;
  }
  logMsg(logNormal, "InternetOpenUrl failed...", 223, 0, LOGSRC, __LINE__);
  if (uint32_t gle = pf::lastError()) logErr(gle, LOGSRC, __LINE__);
  if (!resp.error.empty()) logMsg(logNormal, ("httpGet: " + resp.error).c_str(), static_cast<int64_t>(r), 0, LOGSRC, __LINE__);
  return nullptr;
}

statusCode uHttpGetDA(strBlock url, DA* out, int64_t) {
  uint32_t n = 0;
  void* body = uHttpGet(url, &n, false);
  if (!body || n == 0) {
    std::free(body);
    return stFail;
  }
  if (out) {
    if (memInitDA(out, 1, uint64_t{n} + 6, false) != stOk) {
      std::free(body);
      return stFail;
    }
    std::memcpy(out->data, body, n);
    out->count = n;
    // The content's file type code from its first bytes, where the callers
    // read it.
    out->cacheKey = ftSniffMagic(body, n);
  }
  std::free(body);
  return stOk;
}

statusCode uNetStatus() {
  uint32_t flags = 0;
  if (pf::netConnected()) flags |= 0x02;
  if (!pf::httpProxyFromEnvironment().empty()) flags |= 0x04;
  static const struct {
    uint32_t flag;
    const char* text;
  } names[] = {{0x40, "netCfg "}, {0x02, "LAN "}, {0x01, "Modem "}, {0x20, "OFFLINE! "}, {0x04, "PROXY "}, {0x10, "RAS "}};
  std::string text;
  for (const auto& n : names)
    if (flags & n.flag) text += n.text;
  if (!text.empty()) logMsg(logDetail, ("System Internet Status: " + text).c_str(), flags, 0, LOGSRC, __LINE__);
  if (flags & 0x04) uAutoProxy();
  return stOk;
}

statusCode uAutoProxy() {
  // The proxy comes from the environment; only its host and port are named.
  std::string proxy = pf::httpProxyFromEnvironment();
  logMsg(logDetail, proxy.c_str(), static_cast<int64_t>(proxy.size()), 0, LOGSRC, __LINE__);
  return stOk;
}
