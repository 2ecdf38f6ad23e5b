// driveEngine: shortcut targets: symbolic links, and the ".lnk" shortcut files of Windows read by their layout.
#include <fcntl.h>

#include <cstring>
#include <string>

#include "core/byteOrder.h"
#include "platform/files.h"
#include "platform/sysError.h"
#include "scan/driveEngine.h"

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kHasIdList = 0x01, kHasLinkInfo = 0x02;
constexpr uint32_t kVolumeAndLocalPath = 0x01, kNetworkAndSuffix = 0x02;
constexpr size_t kMaxLinkFile = 1 << 20;  // shortcuts are a few KiB; more is no shortcut
constexpr size_t kMaxTarget = 2048;

// A zero-ended 8-bit text (the ANSI code page) at an offset inside the block; empty when it runs out of it.
std::u16string ansiAt(const uint8_t* block, size_t size, size_t offset) {
  if (offset >= size) return {};
  const void* end = std::memchr(block + offset, 0, size - offset);
  if (!end) return {};
  const size_t n = static_cast<const uint8_t*>(end) - (block + offset);
  strBlock s = strFromAnsi(reinterpret_cast<const char*>(block + offset), n);
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

// A zero-ended UTF-16 text at an offset inside the block.
std::u16string wideAt(const uint8_t* block, size_t size, size_t offset) {
  std::u16string t;
  for (size_t at = offset; at + 1 < size; at += 2) {
    const char16_t c = static_cast<char16_t>(getLE16(block + at));
    if (c == 0) return t;
    t += c;
  }
  return {};
}

}  // namespace

std::u16string drveLinkTargetOfBytes(const uint8_t* bytes, size_t n) {
  if (!bytes || n < kHeaderSize || getLE32(bytes) != kHeaderSize || std::memcmp(bytes + 4, kLinkClsid, 16) != 0)
    return {};
  const uint32_t flags = getLE32(bytes + 20);
  size_t at = kHeaderSize;
  if (flags & kHasIdList) {
    if (at + 2 > n) return {};
    at += 2 + getLE16(bytes + at);
  }
  if (!(flags & kHasLinkInfo) || at + 28 > n) return {};
  const uint8_t* info = bytes + at;
  const size_t infoSize = getLE32(info);
  const uint32_t headerSize = getLE32(info + 4);
  if (infoSize < 28 || infoSize > n - at || headerSize < 28 || headerSize > infoSize) return {};
  const uint32_t infoFlags = getLE32(info + 8);
  const uint32_t localOffset = getLE32(info + 16), networkOffset = getLE32(info + 20), suffixOffset = getLE32(info + 24);
  const bool unicode = headerSize >= 0x24;
  // Texts lie behind the block's header: an offset into it names none.
  auto ansi = [&](uint32_t offset) { return offset < headerSize ? std::u16string() : ansiAt(info, infoSize, offset); };
  auto wide = [&](size_t field) {
    const uint32_t offset = unicode ? getLE32(info + field) : 0;
    return offset < headerSize ? std::u16string() : wideAt(info, infoSize, offset);
  };
  std::u16string suffix = wide(32);
  if (suffix.empty()) suffix = ansi(suffixOffset);
  std::u16string target;
  if (infoFlags & kVolumeAndLocalPath) {
    std::u16string base = wide(28);
    if (base.empty()) base = ansi(localOffset);
    if (base.empty()) return {};
    target = base + suffix;
  } else if (infoFlags & kNetworkAndSuffix) {
    // The common network relative link: its size, flags, the net name's offset ...
    if (networkOffset >= infoSize || infoSize - networkOffset < 20) return {};
    const uint8_t* net = info + networkOffset;
    const size_t netSize = getLE32(net);
    if (netSize < 20 || netSize > infoSize - networkOffset) return {};
    const uint32_t nameOffset = getLE32(net + 8);
    std::u16string share;
    if (nameOffset > 0x14 && netSize >= 28) share = wideAt(net, netSize, getLE32(net + 20));
    if (share.empty()) share = ansiAt(net, netSize, nameOffset);
    if (share.empty()) return {};
    target = suffix.empty() ? share : share + u"\\" + suffix;
  }
  if (target.size() > kMaxTarget) return {};
  return target;
}

strBlock drveResolveLink(const strBlock& path, pf::fileInfo* target) {
  const std::string p = strToFileName(path);
  pf::fileInfo self;
  if (p.empty() || pf::infoOfPath(p.c_str(), &self, false) != pf::errSuccess) return strFromView(u"");
  std::u16string result;
  if (self.isLink) {
    const size_t slash = p.find_last_of('/');
    std::string stored = pf::linkTargetAt(AT_FDCWD, p.c_str());
    if (!stored.empty() && stored[0] != '/') stored = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + stored;
    strBlock t = strFromFileName(stored);
    result = strView(t);
    memFreeDA(&t);
  } else if (!self.isFolder && self.size <= kMaxLinkFile && p.size() >= 4) {
    std::string end = p.substr(p.size() - 4);
    for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (end == ".lnk") {
      const std::string bytes = pf::readSmallFile(p.c_str(), kMaxLinkFile);
      result = drveLinkTargetOfBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
  }
  // A target that is no absolute path here (a Windows path) is missing: never looked up against the current folder.
  if (target) {
    *target = pf::fileInfo{};
    if (!result.empty() && result[0] == u'/') pf::infoOfPath(strToFileName(result).c_str(), target);
  }
  return strFromView(result);
}
