// Module scan: the version texts of 32-bit Windows programs, read from the
// version resource of the PE file. The bytes come from the scanned volume:
// every offset and size is checked against the file before it is followed,
// the resource tree is followed three levels deep and no further, the
// entries and children looked at are counted, and every value is bounded.
#include <cstring>
#include <string>
#include <vector>

#include "platform/hexDigits.h"
#include "scan/scanEntries.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/rbReader.h"

namespace {

constexpr uint16_t peMachineI386 = 0x14C;
constexpr uint16_t peMagicPe32 = 0x10B;
constexpr uint16_t peExecutable = 0x0002;
constexpr uint16_t peDll = 0x2000;
constexpr uint32_t peResourceVersion = 16;  // RT_VERSION
constexpr uint32_t peMaxSections = 96;
constexpr uint32_t peMaxDirEntries = 4096;
constexpr uint32_t peMaxBlock = 65535;      // a version block's length is 16 bits
constexpr uint32_t peMaxChildren = 256;
constexpr uint32_t peMaxValueUnits = 1024;
constexpr uint32_t fixedInfoSignature = 0xFEEF04BD;

// The program file's bytes: in memory, or through the buffered reader.
struct peFile {
  const uint8_t* mem = nullptr;
  rbReader* rb = nullptr;
  uint64_t size = 0;

  bool read(uint64_t off, uint32_t len, void* dst) const {
    if (off > size || len > size - off) return false;
    if (mem) {
      std::memcpy(dst, mem + off, len);
      return true;
    }
    return rbRead(rb, off, len, dst) == stOk;
  }
  bool u16(uint64_t off, uint16_t* v) const {
    uint8_t b[2];
    if (!read(off, 2, b)) return false;
    *v = uint16_t(b[0] | (b[1] << 8));
    return true;
  }
  bool u32(uint64_t off, uint32_t* v) const {
    uint8_t b[4];
    if (!read(off, 4, b)) return false;
    *v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
  }
};

struct section {
  uint32_t va, virtualSize, rawSize, rawPtr;
};

// The file offset of an address of the image and the bytes of its section
// that follow it in the file.
bool rvaToOffset(const peFile& f, const std::vector<section>& sections, uint32_t rva, uint64_t* off,
                 uint64_t* avail) {
  for (const section& s : sections) {
    const uint64_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
    if (rva < s.va || uint64_t(rva) >= uint64_t(s.va) + extent) continue;
    const uint64_t delta = rva - s.va;
    if (delta >= s.rawSize) return false;
    const uint64_t at = uint64_t(s.rawPtr) + delta;
    if (at >= f.size) return false;
    *off = at;
    *avail = std::min<uint64_t>(s.rawSize - delta, f.size - at);
    return true;
  }
  return false;
}

// One level of the resource tree at rel (relative to the resource section):
// the entry whose id is wantId (or the first when wantId is ~0), which must
// lead to a sub-directory (subdir) or to a data entry. The entry's offset.
bool resourceEntry(const peFile& f, uint64_t base, uint64_t limit, uint32_t rel, uint32_t wantId, bool subdir,
                   uint32_t* next) {
  uint16_t named = 0, ids = 0;
  if (uint64_t(rel) + 16 > limit || !f.u16(base + rel + 12, &named) || !f.u16(base + rel + 14, &ids)) return false;
  const uint32_t total = std::min<uint32_t>(uint32_t(named) + ids, peMaxDirEntries);
  for (uint32_t i = 0; i < total; ++i) {
    const uint64_t at = uint64_t(rel) + 16 + uint64_t(i) * 8;
    if (at + 8 > limit) return false;
    uint32_t name = 0, off = 0;
    if (!f.u32(base + at, &name) || !f.u32(base + at + 4, &off)) return false;
    // The named entries come first, the numbered ones behind them.
    if (wantId != ~0u && (i < named || (name & 0x80000000u) || name != wantId)) continue;
    if (bool(off & 0x80000000u) != subdir) {
      if (wantId != ~0u) return false;
      continue;
    }
    *next = off & 0x7FFFFFFFu;
    return *next < limit;
  }
  return false;
}

// ---- the version block ----------------------------------------------------------------------

// One node of the block: {u16 length, u16 value length, u16 type, key,
// value, children}, each part aligned to four bytes from the block's start.
struct node {
  uint32_t start = 0, end = 0;  // within the block
  std::u16string key;
  uint32_t valueAt = 0, valueLength = 0, type = 0;
  uint32_t childrenAt = 0;
};

uint32_t align4(uint32_t v) { return (v + 3u) & ~3u; }

uint16_t le16(const std::vector<uint8_t>& b, uint32_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

bool readNode(const std::vector<uint8_t>& b, uint32_t at, uint32_t limit, node* n) {
  if (at + 6 > limit) return false;
  const uint32_t length = le16(b, at);
  if (length < 6 || at + length > limit) return false;
  n->start = at;
  n->end = at + length;
  n->valueLength = le16(b, at + 2);
  n->type = le16(b, at + 4);
  n->key.clear();
  uint32_t p = at + 6;
  for (;;) {
    if (p + 2 > n->end || n->key.size() > 64) return false;
    char16_t c = le16(b, p);
    p += 2;
    if (!c) break;
    n->key += c;
  }
  n->valueAt = align4(p);
  // A text value's length counts units; a binary one's bytes.
  const uint32_t valueBytes = n->type == 1 ? n->valueLength * 2 : n->valueLength;
  n->childrenAt = align4(std::min<uint32_t>(n->valueAt + valueBytes, n->end));
  if (n->valueAt > n->end) n->valueAt = n->end;
  return true;
}

// The children of a node, at most peMaxChildren.
std::vector<node> childrenOf(const std::vector<uint8_t>& b, const node& parent) {
  std::vector<node> out;
  uint32_t at = parent.childrenAt;
  while (at < parent.end && out.size() < peMaxChildren) {
    node c;
    if (!readNode(b, at, parent.end, &c)) break;
    out.push_back(c);
    at = align4(c.end);
  }
  return out;
}

bool keyIs(const std::u16string& key, std::u16string_view want) {
  if (key.size() != want.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    char16_t a = key[i], b = want[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
    if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
    if (a != b) return false;
  }
  return true;
}

const node* childNamed(const std::vector<node>& list, std::u16string_view key) {
  for (const node& n : list)
    if (keyIs(n.key, key)) return &n;
  return nullptr;
}

// A text value, up to its zero unit, in the ANSI code page.
std::string ansiValue(const std::vector<uint8_t>& b, const node& n) {
  std::u16string v;
  for (uint32_t p = n.valueAt; p + 2 <= n.end && v.size() < peMaxValueUnits; p += 2) {
    char16_t c = le16(b, p);
    if (!c) break;
    v += c;
  }
  return strViewToAnsi(v);
}

std::u16string hexKey(uint16_t language, uint16_t codePage) {
  const auto& digits = hexDigitsLower;
  std::u16string k;
  for (uint16_t v : {language, codePage})
    for (int shift = 12; shift >= 0; shift -= 4) k += char16_t(digits[(v >> shift) & 0xF]);
  return k;
}

void copyText(char* dst, size_t room, const std::string& s) {
  size_t n = std::min(s.size(), room - 1);
  std::memcpy(dst, s.data(), n);
  dst[n] = 0;
}

statusCode versionTexts(const std::vector<uint8_t>& block, scnVersionTexts* out) {
  node root;
  if (!readNode(block, 0, uint32_t(block.size()), &root) || !keyIs(root.key, u"VS_VERSION_INFO")) return stFail;
  std::string version;
  if (root.valueLength >= 52 && root.valueAt + 52 <= root.end) {
    auto u32at = [&](uint32_t at) { return uint32_t(le16(block, at)) | (uint32_t(le16(block, at + 2)) << 16); };
    if (u32at(root.valueAt) == fixedInfoSignature) {
      const uint32_t ms = u32at(root.valueAt + 8), ls = u32at(root.valueAt + 12);
      version = std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) +
                "." + std::to_string(ls & 0xFFFF);
    }
  }
  const std::vector<node> top = childrenOf(block, root);
  std::vector<std::pair<uint16_t, uint16_t>> translations;
  if (const node* vfi = childNamed(top, u"VarFileInfo")) {
    const std::vector<node> vars = childrenOf(block, *vfi);
    if (const node* t = childNamed(vars, u"Translation")) {
      const uint32_t end = std::min<uint32_t>(t->valueAt + t->valueLength, t->end);
      for (uint32_t p = t->valueAt; p + 4 <= end && translations.size() < peMaxChildren; p += 4)
        translations.emplace_back(le16(block, p), le16(block, p + 2));
    }
  }
  std::string text = version;
  const node* sfi = childNamed(top, u"StringFileInfo");
  const std::vector<node> tables = sfi ? childrenOf(block, *sfi) : std::vector<node>();
  for (const auto& [language, codePage] : translations) {
    if (const node* table = childNamed(tables, hexKey(language, codePage))) {
      const std::vector<node> strings = childrenOf(block, *table);
      for (std::u16string_view name : {u"FileDescription", u"LegalCopyright", u"ProductVersion"}) {
        const node* s = childNamed(strings, name);
        if (!s) continue;
        const std::string v = ansiValue(block, *s);
        if (v.empty() || v.size() + text.size() >= 255) continue;
        if (!text.empty()) text += ", ";
        text += v;
      }
    }
    if (!text.empty()) break;
  }
  copyText(out->version, scnVersionTextBytes, version);
  copyText(out->details, scnDetailsTextBytes, text);
  return stOk;
}

statusCode parsePe(const peFile& f, scnVersionTexts* out) {
  uint16_t mz = 0;
  uint32_t peAt = 0, signature = 0;
  if (!f.u16(0, &mz) || mz != 0x5A4D || !f.u32(0x3C, &peAt) || !f.u32(peAt, &signature) || signature != 0x4550)
    return stFail;
  const uint64_t coff = uint64_t(peAt) + 4;
  uint16_t machine = 0, sectionCount = 0, optSize = 0, characteristics = 0, magic = 0;
  if (!f.u16(coff, &machine) || !f.u16(coff + 2, &sectionCount) || !f.u16(coff + 16, &optSize) ||
      !f.u16(coff + 18, &characteristics))
    return stFail;
  // A 32-bit Windows program: i386, an executable image, no DLL, PE32.
  if (machine != peMachineI386 || !(characteristics & peExecutable) || (characteristics & peDll)) return stFail;
  const uint64_t opt = coff + 20;
  uint32_t dirCount = 0, resRva = 0, resSize = 0;
  if (!f.u16(opt, &magic) || magic != peMagicPe32 || optSize < 120 || !f.u32(opt + 92, &dirCount) ||
      dirCount < 3 || !f.u32(opt + 112, &resRva) || !f.u32(opt + 116, &resSize) || !resRva || !resSize)
    return stFail;
  if (sectionCount == 0 || sectionCount > peMaxSections) return stFail;
  std::vector<section> sections(sectionCount);
  const uint64_t table = opt + optSize;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint64_t at = table + uint64_t(i) * 40;
    section& s = sections[i];
    if (!f.u32(at + 8, &s.virtualSize) || !f.u32(at + 12, &s.va) || !f.u32(at + 16, &s.rawSize) ||
        !f.u32(at + 20, &s.rawPtr))
      return stFail;
  }
  uint64_t base = 0, avail = 0;
  if (!rvaToOffset(f, sections, resRva, &base, &avail)) return stFail;
  const uint64_t limit = std::min<uint64_t>(avail, resSize);
  // Type RT_VERSION, then the first name, then the first language.
  uint32_t level2 = 0, level3 = 0, dataAt = 0;
  if (!resourceEntry(f, base, limit, 0, peResourceVersion, true, &level2) ||
      !resourceEntry(f, base, limit, level2, ~0u, true, &level3) ||
      !resourceEntry(f, base, limit, level3, ~0u, false, &dataAt) || uint64_t(dataAt) + 8 > limit)
    return stFail;
  uint32_t dataRva = 0, dataSize = 0;
  if (!f.u32(base + dataAt, &dataRva) || !f.u32(base + dataAt + 4, &dataSize) || dataSize == 0) return stFail;
  uint64_t blockAt = 0, blockAvail = 0;
  if (!rvaToOffset(f, sections, dataRva, &blockAt, &blockAvail) || dataSize > blockAvail) return stFail;
  std::vector<uint8_t> block(std::min<uint32_t>(dataSize, peMaxBlock));
  if (!f.read(blockAt, uint32_t(block.size()), block.data())) return stFail;
  return versionTexts(block, out);
}

}  // namespace

statusCode scnVersionInfoOfBytes(const uint8_t* bytes, uint64_t size, scnVersionTexts* out) {
  if (!bytes || !out) return stFail;
  peFile f;
  f.mem = bytes;
  f.size = size;
  return parsePe(f, out);
}

statusCode scnVersionInfo(const strBlock& path, uint32_t typeCode, scnVersionTexts* out) {
  if (!out || (typeCode != ftCode(".EXE") && typeCode != ftCode(".DLL"))) return stFail;
  fileHandle fd = pf::noFile;
  if (feOpen(path, &fd, false, 0, false) != stOk) return stFail;
  rbReader rb{};
  if (rbOpen(&rb, fd, 64 * 1024) != stOk) {
    if (!rb.handle) feClose(fd);
    else rbClose(&rb);
    return stFail;
  }
  peFile f;
  f.rb = &rb;
  f.size = rb.fileSize;
  statusCode st = parsePe(f, out);
  rbClose(&rb);
  return st;
}
