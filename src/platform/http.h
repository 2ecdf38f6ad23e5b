// HTTP(S) GET on libcurl. Each call uses its own transfer, so calls on
// different threads run independently. TLS certificates and host names are
// verified; proxies come from the environment (http_proxy, https_proxy,
// no_proxy, ...) as libcurl reads them; only http and https are spoken, also
// after a redirect, and a redirect of an https request stays on https.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

struct httpRequest {
  std::string url;
  std::string userAgent;
  uint32_t connectTimeoutMs = 15000;
  uint32_t totalTimeoutMs = 60000;   // the whole transfer, redirects included
  uint64_t maxBytes = 5u << 20;      // a larger body is refused
  int maxRedirects = 10;
};

enum class httpResult {
  ok,           // a 2xx answer; its body may be empty
  status,       // the server answered with a status outside 2xx
  timeout,      // no connection or no complete answer within the time-outs
  tooLarge,     // the body exceeded maxBytes
  badUrl,       // malformed URL or a protocol other than http and https
  failed,       // any other failure (name resolution, connection, TLS ...)
};

struct httpResponse {
  long status = 0;               // the last HTTP status code, 0 when none came
  std::vector<uint8_t> body;     // the body of a 2xx answer; empty otherwise
  std::string contentType;
  std::string error;             // libcurl's text for a failure
};

httpResult httpGet(const httpRequest& req, httpResponse* resp);

// The protocols a redirect of a request for the URL may lead to: "https"
// alone for an https request, so that a redirect never downgrades it to
// plain http; "http,https" otherwise.
const char* httpRedirectProtocols(const std::string& url);

// The URL with its user information, query and fragment left out, for logs.
std::string httpUrlForLog(const std::string& url);

// The proxy that the environment names for http and https (https_proxy,
// http_proxy, all_proxy as libcurl reads them) as "host:port", without any
// user information; empty when none is set.
std::string httpProxyFromEnvironment();

}  // namespace pf
