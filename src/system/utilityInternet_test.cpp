#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/upcalls.h"
#include "logCapture.h"
#include "loopbackHttp.h"
#include "system/utilityInternet.h"

namespace {

using testenv::httpReply;

httpReply route(const std::string& target, const std::string& head) {
  std::string path = target.substr(0, target.find('?'));
  if (path == "/big") return {200, testenv::patternBytes(70000)};
  if (path == "/empty") return {200, ""};
  if (path == "/missing") return {404, "<html>not found</html>"};
  if (path == "/broken") return {500, "<html>error page</html>"};
  if (path == "/moved") return {301, "", {"Location: /big"}};
  if (path == "/slow") return {200, "late", {}, true, 4000};
  if (path == "/huge") return {200, std::string(6 * 1000 * 1000, 'h'), {}, false};
  if (path == "/cover.png") return {200, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)};
  if (path == "/agent") return {200, testenv::loopbackHttp::header(head, "User-Agent")};
  return {404, ""};
}

strBlock urlOf(const std::string& s) {
  strBlock b = strFromUtf8(s);
  strSetTempMark(&b);
  return b;
}

std::string g_posted;
int g_posts = 0;
uint16_t capturePost(uint32_t event, void* payload, int64_t) {
  if (event == 32813 && payload) {
    strBlock copy = *static_cast<strBlock*>(payload);  // the receiver owns the text
    DA utf8 = strToUtf8(copy);
    g_posted.assign(reinterpret_cast<char*>(utf8.data), utf8.count);
    memFreeDA(&utf8);
    memFreeDA(&copy);
    ++g_posts;
  }
  return 0;
}

class Internet : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    saved = uHttpGetLimits();
    shellUpcalls s{capturePost};
    setShellUpcalls(&s);
    g_posts = 0;
    g_posted.clear();
  }
  void TearDown() override {
    uHttpSetLimits(saved);
    setShellUpcalls(nullptr);
  }
  std::string get(const std::string& target, bool* ok, bool show = false) {
    uint32_t n = 0xDEAD;
    void* body = uHttpGet(urlOf(server.url(target)), &n, show);
    *ok = body != nullptr;
    std::string s;
    if (body) s.assign(static_cast<char*>(body), n);
    else EXPECT_EQ(n, 0xDEADu) << "the length stays untouched on failure";
    std::free(body);
    return s;
  }
  uHttpLimits saved{};
  testenv::loopbackHttp server{route};
};

TEST_F(Internet, BodiesArriveWholeAndEmptyAnswersAreValid) {
  bool ok = false;
  EXPECT_EQ(get("/big", &ok), testenv::patternBytes(70000));
  EXPECT_TRUE(ok);
  EXPECT_EQ(get("/moved", &ok), testenv::patternBytes(70000)) << "the redirect is followed";
  EXPECT_TRUE(ok);
  EXPECT_EQ(get("/empty", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(get("/agent", &ok), "Orvisto 7.8.7");
}

TEST_F(Internet, ErrorAnswersFailAndOnly404IsShown) {
  logCapture log(2);
  bool ok = true;
  get("/broken?key=SERVICEKEY", &ok, true);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.has("httpStatus failed (HTTP 500)..."));
  EXPECT_EQ(g_posts, 0);

  get("/missing", &ok, false);
  EXPECT_FALSE(ok);
  EXPECT_EQ(g_posts, 0) << "no message without the flag";
  EXPECT_TRUE(log.has("httpStatus failed (HTTP 404)..." + server.url("/missing")));

  // The user information and the query stay out of the log and the message.
  const std::string secretUrl = "http://user:PASSWORD@127.0.0.1:" + std::to_string(server.port()) +
                                "/missing?apikey=SERVICEKEY#frag";
  uint32_t n = 0;
  EXPECT_EQ(uHttpGet(urlOf(secretUrl), &n, true), nullptr);
  ASSERT_EQ(g_posts, 1);
  EXPECT_EQ(g_posted, "The URL '" + server.url("/missing") +
                          "' could not be found. Please check the URL and try again.\n"
                          "Or send us a logfile, so we can investigate further.");
  for (const std::string& line : log.all()) {
    EXPECT_EQ(line.find("PASSWORD"), std::string::npos) << line;
    EXPECT_EQ(line.find("SERVICEKEY"), std::string::npos) << line;
  }
}

TEST_F(Internet, SlowServersTimeOutAndHugeBodiesHitTheCap) {
  logCapture log(2);
  uHttpLimits l = uHttpGetLimits();
  EXPECT_EQ(l.maxBytes, 5u << 20);
  l.totalTimeoutMs = 800;
  uHttpSetLimits(l);
  bool ok = true;
  auto start = std::chrono::steady_clock::now();
  get("/slow", &ok);
  EXPECT_FALSE(ok);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(log.has("InternetOpenUrl failed..."));

  l.totalTimeoutMs = 10000;
  uHttpSetLimits(l);
  get("/huge", &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.has("httpGet: answer larger than the size limit..."));
}

TEST_F(Internet, GetIntoAnArray) {
  DA a{};
  ASSERT_EQ(uHttpGetDA(urlOf(server.url("/big")), &a), 0);
  EXPECT_EQ(a.elementSize, 1u);
  EXPECT_EQ(a.count, 70000u);
  EXPECT_GE(a.capacity, 70006u);
  EXPECT_EQ(std::memcmp(a.data, testenv::patternBytes(70000).data(), 70000), 0);
  memFreeDA(&a);

  // The content's type code, from its first bytes, where the callers read it.
  ASSERT_EQ(uHttpGetDA(urlOf(server.url("/cover.png")), &a), 0);
  EXPECT_EQ(a.count, 16u);
  EXPECT_EQ(a.cacheKey, 0x2E504E47u);  // ".PNG"
  memFreeDA(&a);
  ASSERT_EQ(uHttpGetDA(urlOf(server.url("/big")), &a), 0);
  EXPECT_EQ(a.cacheKey, 0xFFFFFFFFu);  // nothing recognised
  memFreeDA(&a);

  DA untouched{};
  EXPECT_EQ(uHttpGetDA(urlOf(server.url("/empty")), &untouched), -1);
  EXPECT_EQ(uHttpGetDA(urlOf(server.url("/missing")), &untouched), -1);
  EXPECT_EQ(untouched.data, nullptr);
}

TEST(NetStatus, LinesNameTheStateAndTheProxyWithoutCredentials) {
  logCapture log(2);
  ::setenv("https_proxy", "http://bob:hunter2@proxy.example:8080", 1);
  EXPECT_EQ(uNetStatus(), 0);
  ::unsetenv("https_proxy");
  EXPECT_TRUE(log.has("System Internet Status: "));
  EXPECT_TRUE(log.has("PROXY "));
  EXPECT_TRUE(log.has("proxy.example:8080"));
  for (const std::string& line : log.all()) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

}  // namespace
