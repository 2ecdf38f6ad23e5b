// HTTP: GET requests through libcurl.
#include "platform/http.h"

// The functions are called through the table below, never by their names.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "platform/lateLibrary.h"
#include "platform/sysError.h"

namespace pf {
namespace {

// libcurl is loaded at its first use (dlopen), not with the program: it
// brings some twenty libraries along (TLS, Kerberos, LDAP, SSH ...), whose
// loading and start-up would cost every start of both programs, also the
// starts that never go on line.
#define ORV_CURL_FUNCTIONS(F) \
  F(curl_global_init)         \
  F(curl_easy_init)           \
  F(curl_easy_setopt)         \
  F(curl_easy_perform)        \
  F(curl_easy_getinfo)        \
  F(curl_easy_cleanup)        \
  F(curl_easy_strerror)       \
  F(curl_url)                 \
  F(curl_url_set)             \
  F(curl_url_get)             \
  F(curl_url_cleanup)         \
  F(curl_free)

struct curlApi {
  ORV_CURL_FUNCTIONS(ORV_LATE_MEMBER)
};

// The soname of every libcurl since 7.16 (the headers' major version is 7 or 8).
static_assert(LIBCURL_VERSION_MAJOR == 7 || LIBCURL_VERSION_MAJOR == 8, "libcurl's soname is libcurl.so.4");
constexpr const char* curlName = "libcurl.so.4";

curlApi api;

// The library with every function and its global start (decided once; the
// library stays loaded for the process): null when it cannot be had.
const curlApi* curlLoad() {
  static const curlApi* loaded = []() -> const curlApi* {
    void* h = lateOpen(curlName);
    if (!h) return nullptr;
    curlApi a;
    bool all = true;
#define ORV_CURL_BIND(name) all = lateBind(h, #name, &a.name) && all;
    ORV_CURL_FUNCTIONS(ORV_CURL_BIND)
#undef ORV_CURL_BIND
    if (!all || a.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    api = a;
    return &api;
  }();
  return loaded;
}

struct sink {
  std::vector<uint8_t>* body;
  uint64_t maxBytes;
  bool overflow = false;
};

size_t onData(char* p, size_t size, size_t n, void* user) {
  auto* s = static_cast<sink*>(user);
  size_t bytes = size * n;
  if (s->body->size() + bytes > s->maxBytes) {
    s->overflow = true;
    return 0;  // stops the transfer
  }
  s->body->insert(s->body->end(), reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + bytes);
  return bytes;
}

}  // namespace

const char* httpRedirectProtocols(const std::string& url) {
  // The scheme as libcurl reads it: letters before "://", in any case, after
  // leading blanks.
  size_t at = url.find_first_not_of(" \t");
  if (at == std::string::npos) return "http,https";
  static const char https[] = "https://";
  for (size_t i = 0; i < sizeof https - 1; ++i, ++at) {
    if (at >= url.size()) return "http,https";
    char c = url[at];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != https[i]) return "http,https";
  }
  return "https";
}

httpResult httpGet(const httpRequest& req, httpResponse* resp) {
  if (!resp) return httpResult::failed;
  *resp = httpResponse{};
  const curlApi* cu = curlLoad();
  if (!cu) {
    setLastError(errInvalidFunction);
    resp->error = "libcurl could not be loaded";
    return httpResult::failed;
  }
  CURL* c = cu->curl_easy_init();
  if (!c) {
    setLastError(errNotEnoughMemory);
    resp->error = "no transfer handle";
    return httpResult::failed;
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  sink s{&resp->body, req.maxBytes};
  cu->curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  cu->curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  cu->curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  cu->curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  cu->curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, httpRedirectProtocols(req.url));
  cu->curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  cu->curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(req.maxRedirects));
  cu->curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  cu->curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  cu->curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connectTimeoutMs));
  cu->curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.totalTimeoutMs));
  cu->curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.maxBytes));
  cu->curl_easy_setopt(c, CURLOPT_USERAGENT, req.userAgent.c_str());
  cu->curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
  cu->curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);

  CURLcode rc = cu->curl_easy_perform(c);
  cu->curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &resp->status);
  char* type = nullptr;
  if (cu->curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) resp->contentType = type;
  cu->curl_easy_cleanup(c);

  httpResult result = httpResult::ok;
  if (s.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
    result = httpResult::tooLarge;
    setLastError(errInsufficientBuffer);
  } else if (rc == CURLE_OPERATION_TIMEDOUT) {
    result = httpResult::timeout;
    setLastError(errTimeout);
  } else if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL) {
    result = httpResult::badUrl;
    setLastError(errInvalidParameter);
  } else if (rc != CURLE_OK) {
    result = httpResult::failed;
    setLastError(errInvalidFunction);
  } else if (resp->status < 200 || resp->status > 299) {
    result = httpResult::status;
  }
  if (rc != CURLE_OK) resp->error = errbuf[0] ? errbuf : cu->curl_easy_strerror(rc);
  if (result != httpResult::ok) resp->body.clear();
  return result;
}

std::string httpUrlForLog(const std::string& url) {
  const curlApi* cu = curlLoad();
  if (!cu) return {};
  CURLU* u = cu->curl_url();
  std::string out;
  if (u && cu->curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    cu->curl_url_set(u, CURLUPART_USER, nullptr, 0);
    cu->curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
    cu->curl_url_set(u, CURLUPART_OPTIONS, nullptr, 0);
    cu->curl_url_set(u, CURLUPART_QUERY, nullptr, 0);
    cu->curl_url_set(u, CURLUPART_FRAGMENT, nullptr, 0);
    char* s = nullptr;
    if (cu->curl_url_get(u, CURLUPART_URL, &s, 0) == CURLUE_OK && s) out = s;
    cu->curl_free(s);
  }
  // A text libcurl cannot parse gives nothing: any part of it could be a
  // password.
  cu->curl_url_cleanup(u);
  return out;
}

std::string httpProxyFromEnvironment() {
  // libcurl takes http_proxy only in lower case (HTTP_PROXY can be set by a
  // web server's request headers); the others in either case.
  for (const char* var : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    const curlApi* cu = curlLoad();
    if (!cu) return {};
    std::string out;
    CURLU* u = cu->curl_url();
    if (u && cu->curl_url_set(u, CURLUPART_URL, v, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
      char* host = nullptr;
      char* port = nullptr;
      if (cu->curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
        out = host;
        if (cu->curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port) out += ':' + std::string(port);
      }
      cu->curl_free(host);
      cu->curl_free(port);
    }
    cu->curl_url_cleanup(u);
    if (!out.empty()) return out;
  }
  return {};
}

}  // namespace pf
