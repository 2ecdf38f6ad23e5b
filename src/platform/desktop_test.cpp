/*
 * Checks the quoting of Exec arguments and a whole installation of desktop entries and a MIME
 * package into the test's own data folder. The installation test runs in steps that build on each
 * other: a first write, the same input again, a moved program, then input that can only partly be
 * written. Where the desktop tools are installed, their view of the result is checked as well. The
 * user's mimeapps.list must come through all of it unchanged.
 */
#include "platform/desktop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QMimeDatabase>
#include <cstdlib>
#include <string>

#include "testEnv.h"

namespace {

// Gives the same two entries for any program path, so a test can change the path alone and see
// whether the files are rewritten.
std::vector<std::pair<std::string, pf::desktopEntry>> entriesFor(const std::string& program) {
  pf::desktopEntry urls{"Test Links", "Opens test links", {program, "/cmd"}, "%u",
                        {"x-scheme-handler/orvtest", "x-scheme-handler/orvtest2"}, true};
  pf::desktopEntry files{"Test Files", "", {program, "/files"}, "%f", {"application/x-orvtest-doc"}, true};
  return {{"orvtest-url.desktop", urls}, {"orvtest.desktop", files}};
}

// The comment holds markup characters, which the package's XML can carry only when they are
// escaped.
const std::vector<pf::mimeTypeDef> kTypes = {{"application/x-orvtest-doc", "Test <Document> & Co", "*.orvtestdoc"}};

TEST(Desktop, ExecArgumentsAreQuotedByTheEntryRules) {
  // An empty result means that the argument cannot be written, while an empty argument gives a
  // pair of quotes; the two must stay distinct. A percent sign is doubled because a single one
  // begins a field code.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/usr/bin/orvisto", "/usr/bin/orvisto"},
      {"/opt/My App/orvisto", "\"/opt/My App/orvisto\""},
      {"/opt/a\"b$c`d\\e", "\"/opt/a\\\"b\\$c\\`d\\\\e\""},
      {"/opt/100%/x", "/opt/100%%/x"},
      {"/opt/it's", "\"/opt/it's\""},
      {"/opt/\xC3\xA4", "/opt/\xC3\xA4"},
      {"", "\"\""},
      {"/opt/line\nbreak", ""},
      {"/opt/\xFF", ""},
      {"/opt/\xC0\xAF", ""},  // overlong form
  };
  for (const Case& c : cases) EXPECT_EQ(pf::desktopExecArg(c.in), c.out) << c.in;
  // A backslash is escaped once more for the entry's string value.
  std::string text = pf::desktopEntryText({"N", "", {"/a\\b"}, "%u", {}, true});
  // One backslash becomes two by the quoting and four by the string escape, so the file holds
  // four.
  EXPECT_NE(text.find("\nExec=\"/a\\\\\\\\b\" %u\n"), std::string::npos) << text;
  EXPECT_EQ(pf::desktopEntryText({"N", "", {"/a\nb"}, "%u", {}, true}), "");
}

TEST(Desktop, InstallsValidEntriesAndAPackageOnlyWhenChanged) {
  const std::string data = std::getenv("XDG_DATA_HOME");
  // A fresh folder takes the place of the system data folders, so that the machine's own entries
  // do not mix with the test's.
  const std::string dirs = testenv::freshDir("datadirs");
  ::setenv("XDG_DATA_DIRS", dirs.c_str(), 1);
  const std::string userChoice = "[Default Applications]\nx-scheme-handler/orvtest=other.desktop\n";
  const std::string mimeapps = testenv::writeFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list", userChoice);

  // The space forces quotes and the dollar sign needs an escape, so one path exercises both.
  const std::string program = "/opt/Orvisto Test/bin/orv$isto";
  ASSERT_EQ(pf::desktopInstall(entriesFor(program), "orvtest.xml", kTypes), pf::installResult::written);
  const std::string apps = pf::desktopApplicationsFolder();
  EXPECT_EQ(apps, data + "/applications");
  if (testenv::haveTool("desktop-file-validate")) {
    for (const char* f : {"orvtest-url.desktop", "orvtest.desktop"}) {
      std::string out;
      EXPECT_EQ(testenv::run({"desktop-file-validate", apps + "/" + f}, &out), 0) << f << "\n" << out;
    }
  }
  const std::string entry = testenv::readFile(apps + "/orvtest-url.desktop");
  // The quoting turns "$" into "\$", and the string escape doubles that backslash, hence two in
  // the file.
  EXPECT_NE(entry.find("\nExec=\"/opt/Orvisto Test/bin/orv\\\\$isto\" /cmd %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/orvtest;x-scheme-handler/orvtest2;\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat((apps + "/orvtest.desktop").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  if (testenv::haveTool("update-desktop-database")) {
    // The cache exists only when desktopInstall ran the tool itself after writing.
    EXPECT_NE(testenv::readFile(apps + "/mimeinfo.cache").find("x-scheme-handler/orvtest=orvtest-url.desktop;"),
              std::string::npos);
  }
  if (testenv::haveTool("update-mime-database")) {
    // Created after the installation, so that it reads the new package.
    QMimeDatabase db;
    EXPECT_EQ(db.mimeTypeForFile("x.orvtestdoc", QMimeDatabase::MatchExtension).name().toStdString(),
              "application/x-orvtest-doc");
  }

  // Unchanged: nothing is written again; a moved program rewrites the entries.
  const std::string before = testenv::readFile(apps + "/orvtest.desktop");
  EXPECT_EQ(pf::desktopInstall(entriesFor(program), "orvtest.xml", kTypes), pf::installResult::unchanged);
  EXPECT_EQ(pf::desktopInstall(entriesFor("/usr/bin/orvisto"), "orvtest.xml", kTypes), pf::installResult::written);
  EXPECT_NE(testenv::readFile(apps + "/orvtest.desktop"), before);
  EXPECT_EQ(testenv::readFile(mimeapps), userChoice) << "the user's default stays as chosen";

  // An entry that cannot be written is reported, the others still installed.
  auto bad = entriesFor("/opt/line\nbreak");
  bad.push_back({"orvtest-extra.desktop", {"X", "", {"/usr/bin/x"}, "%f", {}, true}});
  // One unwritable entry decides the result, even though another file was written in the same
  // call.
  EXPECT_EQ(pf::desktopInstall(bad, "orvtest.xml", kTypes), pf::installResult::failed);
  EXPECT_EQ(::stat((apps + "/orvtest-extra.desktop").c_str(), &st), 0);
}

}  // namespace
