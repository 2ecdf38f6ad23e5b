/*
 * Checks that appNumbersInCLocale() restores the decimal point without touching other locale
 * categories, using a German locale in place of a real application object.
 */
#include "app/appMain.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string printed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

TEST(AppMain, UnderAGermanLocaleANumberIsWrittenWithAPoint) {
  // Copied into a string because later setlocale calls may overwrite the returned buffer.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
  ASSERT_EQ(printed(3.5), "3,5");  // what the application object leaves behind
  appNumbersInCLocale();
  EXPECT_EQ(printed(3.5), "3.5");
  EXPECT_EQ(std::strtod("3.5", nullptr), 3.5);
  // The user's texts keep the user's locale.
  EXPECT_STRNE(std::setlocale(LC_TIME, nullptr), "C");
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
