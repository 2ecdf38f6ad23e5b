/*
 * Checks the two halves of the shell layer by their outside effects. Protected blocks go through
 * uProtect and back through uUnprotect, with uFreeProtected releasing their buffers. The
 * registrations are judged by the desktop entries they leave under XDG_DATA_HOME and by the types
 * that Qt then finds for file names. The second pair of registrations relies on the state left by
 * the first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QMimeDatabase>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/thisProcess.h"
#include "platform/xdgFolders.h"
#include "system/utilityShell.h"
#include "testEnv.h"

namespace {

// The block has no terminator, so its count gives the length; without a buffer the result is an
// empty string.
std::string bytesOf(const DA& d) { return d.data ? std::string(reinterpret_cast<char*>(d.data), d.count) : ""; }

TEST(Protection, TenBytesRoundTripAndOtherBytesGiveNothing) {
  const char plain[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  DA blob = uProtect(plain, sizeof plain);
  ASSERT_GT(blob.count, sizeof plain);
  EXPECT_EQ(blob.capacity, blob.count);
  EXPECT_EQ(blob.elementSize, 1u);
  EXPECT_EQ(bytesOf(blob).find("0123456789"), std::string::npos);
  DA back = uUnprotect(blob.data, static_cast<uint32_t>(blob.count));
  EXPECT_EQ(bytesOf(back), std::string(plain, sizeof plain));
  uFreeProtected(&back);

  // One flipped bit in the last byte is enough to refuse the whole block. A refused block has no
  // buffer, so tampered and other are not freed.
  blob.data[blob.count - 1] ^= 1;
  DA tampered = uUnprotect(blob.data, static_cast<uint32_t>(blob.count));
  EXPECT_EQ(tampered.count, 0u);
  EXPECT_EQ(tampered.data, nullptr);
  DA other = uUnprotect(plain, sizeof plain);
  EXPECT_EQ(other.count, 0u);
  uFreeProtected(&blob);
  EXPECT_EQ(blob.data, nullptr);
}

TEST(ShellRegistration, EntriesValidateAndDocumentsMapToOurTypes) {
  const std::string apps = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
  ::setenv("XDG_DATA_DIRS", testenv::freshDir("datadirs").c_str(), 1);
  // The user's own choice for brontal must be in place before the registration, which is expected
  // to leave it alone.
  const std::string mimeapps = testenv::writeFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
                                                  "[Default Applications]\nx-scheme-handler/brontal=other.desktop\n");
  uRegisterUrlSchemes();
  uRegisterFileTypes();

  const std::string program = pf::programFilePath();
  const std::string urls = testenv::readFile(apps + "/orvisto-url.desktop");
  const std::string files = testenv::readFile(apps + "/orvisto.desktop");
  EXPECT_NE(urls.find("\nExec=" + program + " /cmd %u\n"), std::string::npos) << urls;
  EXPECT_NE(urls.find("\nMimeType=x-scheme-handler/orvisto;x-scheme-handler/kestrune;x-scheme-handler/holmvane;"
                      "x-scheme-handler/brontal;\n"),
            std::string::npos);
  EXPECT_NE(files.find("\nExec=" + program + " /files %f\n"), std::string::npos) << files;
  if (testenv::haveTool("desktop-file-validate")) {
    for (const char* f : {"orvisto-url.desktop", "orvisto.desktop"}) {
      std::string out;
      EXPECT_EQ(testenv::run({"desktop-file-validate", apps + "/" + f}, &out), 0) << f << "\n" << out;
    }
  }
  if (testenv::haveTool("update-mime-database")) {
    QMimeDatabase db;
    struct {
      const char* file;
      const char* type;
    } cases[] = {{"x.orvisto7", "application/x-orvisto-catalog"},
                 {"x.kestrune7", "application/x-kestrune-catalog"},
                 {"x.hlv", "application/x-holmvane-catalog"},
                 {"x.query", "application/x-holmvane-smart-folder"},
                 {"x.album", "application/x-holmvane-album"}};
    for (const auto& c : cases) {
      // MatchExtension goes by the name alone, so the files need not exist.
      QMimeType t = db.mimeTypeForFile(c.file, QMimeDatabase::MatchExtension);
      EXPECT_EQ(t.name().toStdString(), c.type) << c.file;
    }
    EXPECT_EQ(db.mimeTypeForName("application/x-orvisto-catalog").comment().toStdString(),
              "Orvisto Extended Catalog File");
  }

  // A second start finds everything in place and writes nothing.
  struct stat before, after;
  ASSERT_EQ(::stat((apps + "/orvisto.desktop").c_str(), &before), 0);
  uRegisterUrlSchemes();
  uRegisterFileTypes();
  ASSERT_EQ(::stat((apps + "/orvisto.desktop").c_str(), &after), 0);
  // A file replaced by a new one would get another inode number, so an equal number shows that the
  // entry stayed in place.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(testenv::readFile(mimeapps), "[Default Applications]\nx-scheme-handler/brontal=other.desktop\n");
}

}  // namespace
