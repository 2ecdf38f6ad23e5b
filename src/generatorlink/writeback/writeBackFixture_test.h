// The write-back tests' common ground: a catalog made by the real scan
// through Fennick of a folder of copies, the tools that read the files back,
// the events log's lines.
#pragma once
#include <gtest/gtest.h>

#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "catalogfiles/storedPreview.h"
#include "core/log.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "generatorlink/scanMetadata.h"
#include "imaging/graphicsEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "catalogmedia/imageDbHooks.h"
#include "catalogmedia/miPreviewDecode.h"
#include "scan/driveEngine.h"
#include "scannedCatalogs.h"
#include "testEnv.h"
#include "tools/exiftoolEngine.h"

namespace wbFixture {

// The time zone while it lives.
struct zone {
  explicit zone(const char* tz) {
    if (const char* o = std::getenv("TZ")) old_ = o, had_ = true;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~zone() {
    if (had_) ::setenv("TZ", old_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  std::string old_;
  bool had_ = false;
};

namespace fs = std::filesystem;

const std::string kFennick = ORV_FENNICK_PATH;

struct str {
  explicit str(const std::string& s) : b(strFromFileName(s)) {}
  ~str() { memFreeDA(&b); }
  strBlock b;
};

inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

inline std::string tool(std::vector<std::string> argv) {
  std::string out;
  testenv::run(std::move(argv), &out);
  return trimmed(out);
}

inline std::string md5(const std::string& path) { return tool({"md5sum", path}).substr(0, 32); }
// The md5 of the file without its metadata: what the picture itself is.
inline std::string pictureMd5(const std::string& path) {
  return tool({"sh", "-c", "exiftool -q -all= -o - \"$1\" | md5sum", "sh", path}).substr(0, 32);
}

// The lines the events log builds, while it lives.
struct logLines {
  logLines() {
    std::lock_guard g(lock());
    lines().clear();
    logSetTap([](const char* l, size_t n) {
      std::lock_guard g(lock());
      lines().emplace_back(l, n);
    });
  }
  ~logLines() { logSetTap(nullptr); }
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> v;
    return v;
  }
  size_t count(const std::string& text) const {
    std::lock_guard g(lock());
    size_t n = 0;
    for (const std::string& l : lines()) n += l.find(text) != std::string::npos;
    return n;
  }
};

inline DA listOf(std::initializer_list<Token> tokens) {
  DA l{};
  memInitDA(&l, sizeof(Token), tokens.size() + 1, false);
  for (const Token& t : tokens) memAppendDA(&l, &t);
  return l;
}

// A catalog made by the real scan through Fennick, of the files of a folder.
class writeBackFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gdiStart();
    xftRegisterHooks();
  }
  void SetUp() override {
    if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick";
    prepare();
    // A busy machine outlasts the time-out a small file's write gets.
    xftSetWriteTimeoutForTests(kBusyWriteTimeoutMs);
  }
  static constexpr uint32_t kBusyWriteTimeoutMs = 120000;
  // The settings, the hooks and the volume folder (without the tools test).
  void prepare() {
    lib_ = std::make_unique<scannedCatalogs>();
    optRegisterUpcalls();
    dbInstallUpcalls();
    blobRegisterHooks();
    drveRegisterHooks();
    miPreviewInstallDbHooks();
    imageInstallDbHooks();
    storedPreviewInstallDbHooks();
    smdRegisterScanHooks();
    smdSetGeneratorPathForTest(kFennick);
    optSetBool(prfScnImgInfos, 1);
    optSetBool(prfScnImgPreviews, 1);
    optSetInt(prfScnImgPrvSize, 320);
    optSetBool(prfScnMovieInfos, 1);
    optSetBool(prfScnMoviePreviews, 1);
    optSetInt(prfScnMoviePrvSize, 160);
    optSetBool(prfScnMD5, 1);
    optSetBool(prfSaveIPTCinFiles, 1);
    optSetInt(prfLoggingLevel, 2);
    volume_ = testenv::freshDir("volume") + "/Media";
    fs::create_directories(volume_);
  }
  void TearDown() override {
    xftSetWriteTimeoutForTests(0);
    smdFreeInstances();
    smdSetGeneratorPathForTest("");
    lib_.reset();
    setPrefsUpcalls(nullptr);
  }

  // A JPEG of the corpus (copied), or one ImageMagick makes with EXIF.
  std::string addPicture(const std::string& name, const std::string& corpusName) {
    const std::string target = volume_ + "/" + name;
    const std::string corpus = testenv::corpusDir() + "/exif-samples/jpg/" + corpusName;
    if (!testenv::corpusDir().empty() && fs::exists(corpus)) {
      fs::copy_file(corpus, target);
    } else {
      testenv::run({"convert", "-size", "640x480", "gradient:red-blue", target});
      testenv::run({"exiftool", "-q", "-overwrite_original", "-Make=Testcam", "-DateTimeOriginal=2010:01:02 03:04:05",
                    target});
    }
    ::chmod(target.c_str(), 0644);
    return target;
  }
  uint32_t scan() {
    cat_ = lib_->scanFolder(volume_, lib_->folder(0, "Pictures"));
    return cat_;
  }
  Token item(const std::string& name, uint32_t catalog = 0) {
    DA top{};
    Token found{};
    if (dbListItemChildren(catalog ? catalog : cat_, 0, &top, childrenAll) == stOk)
      for (uint64_t i = 0; i < top.count; ++i) {
        const Token t = tokenListAt(&top, i);
        strBlock n = dbItemText(t.id2, t.id3, ieName);
        if (strToFileName(n) == name) found = t;
        memFreeDA(&n);
      }
    memFreeDA(&top);
    return found;
  }

  // A picture in a catalog of its own, which is read-only; its path in *file.
  Token readOnlyPicture(const std::string& name, const std::string& corpusName, std::string* file) {
    const std::string keep = volume_;
    volume_ = testenv::freshDir("locked") + "/Locked";
    fs::create_directories(volume_);
    *file = addPicture(name, corpusName);
    const uint32_t cat = lib_->scanFolder(volume_, lib_->folder(0, "Locked"));
    volume_ = keep;
    if (CatHeader* h = dbGetCatPtr(cat)) h->fileAccess = catAccessReadOnly;
    return item(name, cat);
  }

  std::unique_ptr<scannedCatalogs> lib_;
  std::string volume_;
  uint32_t cat_ = 0;
};

}  // namespace wbFixture
