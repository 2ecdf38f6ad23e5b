#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/byteOrder.h"
#include "scan/driveEngine.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

std::string u8(strBlock s) {
  std::string t = strToFileName(s);
  memFreeDA(&s);
  return t;
}

std::string resolve(const std::string& path, pf::fileInfo* target = nullptr) {
  strBlock p = strFromFileName(path);
  std::string t = u8(drveResolveLink(p, target));
  memFreeDA(&p);
  return t;
}

void put32(std::string& s, size_t at, uint32_t v) {
  if (s.size() < at + 4) s.resize(at + 4);
  putLE32(reinterpret_cast<uint8_t*>(s.data() + at), v);
}

// A shortcut file as the Shell Link layout has it: the 76-byte header, an
// item id list to skip, and the link-info block with a local base path (and
// its UTF-16 form when unicode) or a network share, and the common suffix.
std::string shellLink(const std::string& local, const std::string& share, const std::string& suffix,
                      const std::u16string& wideLocal = u"") {
  std::string h(0x4C, '\0');
  put32(h, 0, 0x4C);
  const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  h.replace(4, 16, reinterpret_cast<const char*>(clsid), 16);
  put32(h, 20, 0x01 | 0x02 | 0x80);  // id list, link info, unicode
  const std::string ids("\x06\x00" "abcdef", 8);
  const bool wide = !wideLocal.empty();
  const uint32_t headerSize = wide ? 0x24 : 0x1C;
  std::string info(headerSize, '\0');
  put32(info, 4, headerSize);
  put32(info, 8, local.empty() ? 0x02 : 0x01);
  if (!local.empty()) {
    put32(info, 12, static_cast<uint32_t>(info.size()));  // volume id: 16 bytes, unused here
    info += std::string(16, '\0');
    put32(info, 16, static_cast<uint32_t>(info.size()));
    info += local + '\0';
  } else {
    std::string net(0x14, '\0');
    put32(net, 8, 0x14);
    net += share + '\0';
    put32(net, 0, static_cast<uint32_t>(net.size()));
    put32(info, 20, static_cast<uint32_t>(info.size()));
    info += net;
  }
  put32(info, 24, static_cast<uint32_t>(info.size()));
  info += suffix + '\0';
  if (wide) {
    put32(info, 28, static_cast<uint32_t>(info.size()));
    for (char16_t c : wideLocal) info += std::string{char(c & 0xFF), char(c >> 8)};
    info += std::string(2, '\0');
    put32(info, 32, 0);  // no wide suffix: the 8-bit one holds
  }
  put32(info, 0, static_cast<uint32_t>(info.size()));
  return h + ids + info + std::string(4, '\0');
}

TEST(ResolveLink, SymbolicLinksToAFolderAFileAndNothing) {
  const std::string d = testenv::freshDir("links");
  fs::create_directories(d + "/target/sub");
  testenv::writeFile(d + "/file.hlv", "x");
  fs::create_directory_symlink(d + "/target", d + "/toFolder");
  fs::create_symlink("file.hlv", d + "/toFile");  // relative: against the link's folder
  fs::create_symlink(d + "/gone", d + "/dangling");
  pf::fileInfo fi;
  EXPECT_EQ(resolve(d + "/toFolder", &fi), d + "/target");
  EXPECT_TRUE(fi.isFolder);
  EXPECT_EQ(resolve(d + "/toFile", &fi), d + "/file.hlv");
  EXPECT_FALSE(fi.isFolder);
  EXPECT_EQ(fi.size, 1u);
  EXPECT_EQ(resolve(d + "/dangling", &fi), d + "/gone");  // the stored target
  EXPECT_EQ(fi.inode, 0u);
  EXPECT_EQ(resolve(d + "/file.hlv"), "");  // no shortcut
  EXPECT_EQ(resolve(d + "/missing"), "");
}

TEST(ResolveLink, ShellLinkFilesInBothForms) {
  const std::string d = testenv::freshDir("lnk");
  struct row {
    const char* what;
    std::string bytes;
    std::string target;
  } rows[] = {
      {"local", shellLink("C:\\Photos\\", "", "2019\\cat.hlv"), "C:\\Photos\\2019\\cat.hlv"},
      {"local, wide", shellLink("C:\\x", "", "", u"D:\\Caf\u00E9\\cat.hlv"), "D:\\Café\\cat.hlv"},
      {"share", shellLink("", "\\\\server\\share", "catalogs\\cat.hlv"), "\\\\server\\share\\catalogs\\cat.hlv"},
      {"share alone", shellLink("", "\\\\server\\share", ""), "\\\\server\\share"},
      {"no shortcut", "plain text, no shortcut at all, long enough to pass for a header of seventy-six bytes.", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    testenv::writeFile(d + "/x.LNK", r.bytes);
    pf::fileInfo fi;
    EXPECT_EQ(resolve(d + "/x.LNK", &fi), r.target);
    EXPECT_EQ(fi.inode, 0u);  // a Windows path is never looked up here
    // Every cut of the file gives nothing or the whole target, never bytes from beyond it.
    for (size_t n = 0; n < r.bytes.size(); ++n) {
      std::u16string t = drveLinkTargetOfBytes(reinterpret_cast<const uint8_t*>(r.bytes.data()), n);
      ASSERT_TRUE(t.empty() || t.size() <= 2048) << n;
    }
    EXPECT_EQ(drveLinkTargetOfBytes(reinterpret_cast<const uint8_t*>(r.bytes.data()), 0x4C + 8), u"");
  }
  // A file not named ".lnk" is not read as one.
  testenv::writeFile(d + "/x.hlv", rows[0].bytes);
  EXPECT_EQ(resolve(d + "/x.hlv"), "");
}

}  // namespace
