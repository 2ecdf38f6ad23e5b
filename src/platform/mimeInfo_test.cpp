/*
 * Checks the extension look-up against the MIME database of the machine it runs on: known
 * extensions give a text that does not depend on letter case, unknown or empty ones give nothing,
 * and eight threads at once get the answer that one thread got.
 */
#include "platform/mimeInfo.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(MimeInfo, DescribesKnownExtensionsInAnyCase) {
  std::string jpg = pf::mimeDescriptionOfExtension(".jpg");
  EXPECT_FALSE(jpg.empty());
  EXPECT_EQ(pf::mimeDescriptionOfExtension(".JPG"), jpg);
  EXPECT_FALSE(pf::mimeDescriptionOfExtension(".pdf").empty());
  EXPECT_NE(pf::mimeDescriptionOfExtension(".pdf"), jpg);
}

TEST(MimeInfo, UnknownExtensionGivesNothing) {
  EXPECT_EQ(pf::mimeDescriptionOfExtension(".zzqxw7"), "");
  EXPECT_EQ(pf::mimeDescriptionOfExtension(""), "");
  EXPECT_EQ(pf::mimeDescriptionOfExtension("."), "");
}

TEST(MimeInfo, ConcurrentLookups) {
  std::string want = pf::mimeDescriptionOfExtension(".png");
  std::vector<std::thread> ts;
  // One slot per thread, read after the joins, so the counting needs no lock.
  std::vector<int> bad(8, 0);
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i)
        if (pf::mimeDescriptionOfExtension(".png") != want) ++bad[t];
    });
  for (auto& th : ts) th.join();
  for (int b : bad) EXPECT_EQ(b, 0);
}

}  // namespace
