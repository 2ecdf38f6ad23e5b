#include "platform/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "loopbackHttp.h"
#include "platform/process.h"
#include "testEnv.h"

namespace {

using testenv::httpReply;

httpReply route(const std::string& target, const std::string& head) {
  if (target == "/big") return {200, testenv::patternBytes(50000), {"Content-Type: text/plain"}};
  if (target == "/bigNoLength") return {200, testenv::patternBytes(50000), {}, false};
  if (target == "/empty") return {200, ""};
  if (target == "/204") return {204, ""};
  if (target == "/missing") return {404, "<html>not here</html>"};
  if (target == "/broken") return {500, "<html>error page</html>"};
  if (target == "/moved") return {302, "", {"Location: /big"}};
  if (target == "/loop") return {302, "", {"Location: /loop"}};
  if (target == "/toFile") return {302, "", {"Location: file:///etc/passwd"}};
  if (target == "/slow") return {200, "late", {}, true, 4000};
  if (target == "/huge") return {200, std::string(6000000, 'h')};
  if (target == "/hugeNoLength") return {200, std::string(6000000, 'h'), {}, false};
  if (target == "/agent") return {200, testenv::loopbackHttp::header(head, "User-Agent")};
  return {404, ""};
}

class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loopback server must be reached directly, whatever proxy the machine uses.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  }
  pf::httpResult get(const std::string& target, pf::httpResponse* r, uint32_t totalMs = 10000) {
    pf::httpRequest req;
    req.url = server.url(target);
    req.userAgent = "Orvisto 7.8.7";
    req.totalTimeoutMs = totalMs;
    return pf::httpGet(req, r);
  }
  testenv::loopbackHttp server{route};
};

TEST_F(Http, SuccessfulAnswersArriveWhole) {
  struct Case {
    const char* target;
    size_t size;
  } cases[] = {{"/big", 50000}, {"/bigNoLength", 50000}, {"/moved", 50000}, {"/empty", 0}, {"/204", 0}};
  for (const Case& c : cases) {
    pf::httpResponse r;
    ASSERT_EQ(get(c.target, &r), pf::httpResult::ok) << c.target << " " << r.error;
    EXPECT_EQ(r.body.size(), c.size) << c.target;
    if (c.size) {
      EXPECT_EQ(std::string(r.body.begin(), r.body.end()), testenv::patternBytes(c.size)) << c.target;
    }
  }
  pf::httpResponse r;
  get("/big", &r);
  EXPECT_EQ(r.contentType, "text/plain");
  EXPECT_EQ(r.status, 200);
}

TEST_F(Http, ErrorStatusesFailWithTheirCodeAndNoBody) {
  for (auto [target, status] : {std::pair{"/missing", 404L}, {"/broken", 500L}}) {
    pf::httpResponse r;
    EXPECT_EQ(get(target, &r), pf::httpResult::status) << target;
    EXPECT_EQ(r.status, status);
    EXPECT_TRUE(r.body.empty());
  }
}

TEST_F(Http, RedirectsAreBoundedAndStayOnHttp) {
  pf::httpResponse r;
  EXPECT_EQ(get("/loop", &r), pf::httpResult::failed);
  EXPECT_LE(server.requests().size(), 12u);
  EXPECT_NE(get("/toFile", &r), pf::httpResult::ok);
  EXPECT_TRUE(r.body.empty());
  pf::httpRequest req;
  req.url = "file:///etc/passwd";
  EXPECT_EQ(pf::httpGet(req, &r), pf::httpResult::badUrl);
  req.url = "not a url";
  EXPECT_NE(pf::httpGet(req, &r), pf::httpResult::ok);
}

TEST_F(Http, SlowServerTimesOut) {
  pf::httpResponse r;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(get("/slow", &r, 800), pf::httpResult::timeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(Http, OversizedBodiesHitTheCap) {
  for (const char* target : {"/huge", "/hugeNoLength"}) {
    pf::httpResponse r;
    EXPECT_EQ(get(target, &r), pf::httpResult::tooLarge) << target;
    EXPECT_TRUE(r.body.empty());
  }
}

TEST_F(Http, AgentHeaderIsSentAsGiven) {
  pf::httpResponse r;
  ASSERT_EQ(get("/agent", &r), pf::httpResult::ok);
  EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "Orvisto 7.8.7");
}

TEST_F(Http, ParallelCallsAreIndependent) {
  std::vector<std::thread> ts;
  std::vector<pf::httpResult> results(4, pf::httpResult::failed);
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([&, i] {
      pf::httpResponse r;
      results[i] = get(i % 2 ? "/big" : "/missing", &r);
    });
  for (auto& t : ts) t.join();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i], i % 2 ? pf::httpResult::ok : pf::httpResult::status);
}

// libcurl comes with the first request, not with the program (a child
// process of its own: the other tests here have loaded it).
TEST(HttpLibraryChild, LoadsAtTheFirstRequest) {
  if (!std::getenv("ORV_CURL_CHILD")) GTEST_SKIP() << "runs as the child of HttpLibrary.ComesWithTheFirstRequest";
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  testenv::loopbackHttp server{route};
  EXPECT_FALSE(testenv::libraryMapped("libcurl.so"));
  pf::httpRequest req;
  req.url = server.url("/agent");
  req.userAgent = "Orvisto 7.8.7";
  pf::httpResponse r;
  EXPECT_EQ(pf::httpGet(req, &r), pf::httpResult::ok) << r.error;
  EXPECT_TRUE(testenv::libraryMapped("libcurl.so"));
  EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "Orvisto 7.8.7");
}

TEST(HttpLibrary, ComesWithTheFirstRequest) {
  pf::runResult r = pf::run({.program = std::filesystem::read_symlink("/proc/self/exe").string(),
                             .args = {"--gtest_filter=HttpLibraryChild.LoadsAtTheFirstRequest"},
                             .timeoutMs = 60000,
                             .envAdd = {"ORV_CURL_CHILD=1"}});
  EXPECT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST(HttpLog, UrlsLoseUserInformationQueryAndFragment) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"https://user:secret@example.org:8443/a/b?key=token#frag", "https://example.org:8443/a/b"},
      {"http://example.org/path", "http://example.org/path"},
      {"http://a:b@", ""},
      {"::::", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::httpUrlForLog(c.in), c.out) << c.in;
}

TEST(HttpRedirects, AnHttpsRequestIsNeverRedirectedToPlainHttp) {
  struct Case {
    const char* url;
    const char* protocols;
  } cases[] = {
      {"https://example.org/update", "https"},
      {"HTTPS://example.org/", "https"},
      {"HtTpS://example.org/", "https"},
      {"http://example.org/", "http,https"},
      {"httpsx://example.org/", "http,https"},
      {"https:", "http,https"},
      {"", "http,https"},
  };
  for (const Case& c : cases) EXPECT_STREQ(pf::httpRedirectProtocols(c.url), c.protocols) << c.url;
}

TEST(HttpProxy, EnvironmentProxyIsNamedWithoutCredentials) {
  ::unsetenv("https_proxy");
  ::unsetenv("HTTPS_PROXY");
  ::unsetenv("all_proxy");
  ::unsetenv("ALL_PROXY");
  ::setenv("http_proxy", "http://alice:pw@proxy.example:3128/", 1);
  EXPECT_EQ(pf::httpProxyFromEnvironment(), "proxy.example:3128");
  ::setenv("http_proxy", "proxy.example", 1);
  EXPECT_EQ(pf::httpProxyFromEnvironment(), "proxy.example:80");
  ::unsetenv("http_proxy");
  EXPECT_EQ(pf::httpProxyFromEnvironment(), "");
}

}  // namespace
