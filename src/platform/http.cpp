// HTTP: GET requests through libcurl.
#include "platform/http.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "platform/sysError.h"

namespace pf {
namespace {

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
  globalInit();
  CURL* c = curl_easy_init();
  if (!c) {
    setLastError(errNotEnoughMemory);
    resp->error = "no transfer handle";
    return httpResult::failed;
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  sink s{&resp->body, req.maxBytes};
  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, httpRedirectProtocols(req.url));
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(req.maxRedirects));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connectTimeoutMs));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.totalTimeoutMs));
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.maxBytes));
  curl_easy_setopt(c, CURLOPT_USERAGENT, req.userAgent.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);

  CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &resp->status);
  char* type = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) resp->contentType = type;
  curl_easy_cleanup(c);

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
  if (rc != CURLE_OK) resp->error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
  if (result != httpResult::ok) resp->body.clear();
  return result;
}

std::string httpUrlForLog(const std::string& url) {
  CURLU* u = curl_url();
  std::string out;
  if (u && curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    curl_url_set(u, CURLUPART_USER, nullptr, 0);
    curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(u, CURLUPART_OPTIONS, nullptr, 0);
    curl_url_set(u, CURLUPART_QUERY, nullptr, 0);
    curl_url_set(u, CURLUPART_FRAGMENT, nullptr, 0);
    char* s = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &s, 0) == CURLUE_OK && s) out = s;
    curl_free(s);
  }
  // A text libcurl cannot parse gives nothing: any part of it could be a
  // password.
  curl_url_cleanup(u);
  return out;
}

std::string httpProxyFromEnvironment() {
  // libcurl takes http_proxy only in lower case (HTTP_PROXY can be set by a
  // web server's request headers); the others in either case.
  for (const char* var : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string out;
    CURLU* u = curl_url();
    if (u && curl_url_set(u, CURLUPART_URL, v, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
      char* host = nullptr;
      char* port = nullptr;
      if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
        out = host;
        if (curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port) out += ':' + std::string(port);
      }
      curl_free(host);
      curl_free(port);
    }
    curl_url_cleanup(u);
    if (!out.empty()) return out;
  }
  return {};
}

}  // namespace pf
