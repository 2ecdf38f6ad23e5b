// Module xmpWriter: the XMP of a TIFF (tag 700 of its first IFD) and of a
// Photoshop file (image resource 1060), found and replaced by the writers
// themselves.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "generator/xmpWriter.h"

namespace {

constexpr uint16_t kXmpTag = 700;
// Compared only for blocks signed 8BIM. A block with the same id under another signature is
// stepped over like the rest.
constexpr uint16_t kXmpResource = 1060;
// The largest value a 32-bit offset or length field can hold. Both formats store these as 32 bits,
// so results beyond it are refused.
constexpr uint64_t kMaxOffset = 0xFFFFFFFFull;
// A resource section larger than this is not read whole; the toolkit's
// handler takes such a file.
constexpr uint32_t kMaxSection = 256u << 20;

// Reads and appends integers in the file's byte order. The readers check no bounds: the caller
// must have made sure that two or four bytes exist at the given position.
struct order {
  bool big;
  uint16_t u16(std::string_view b, size_t at) const {
    // Read as unsigned, since a plain char of 0x80 or more could be sign-extended and spoil the
    // combined value.
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
  }
  uint32_t u32(std::string_view b, size_t at) const {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  void put16(std::string* b, uint16_t v) const {
    if (big) b->push_back(char(v >> 8)), b->push_back(char(v));
    else b->push_back(char(v)), b->push_back(char(v >> 8));
  }
  void put32(std::string* b, uint32_t v) const {
    for (int i = 0; i < 4; ++i) b->push_back(char(v >> (big ? 24 - 8 * i : 8 * i)));
  }
};

}  // namespace

// Puts the splices in file order and accepts them only if each lies inside the file and none
// overlaps the next. After sorting, comparing neighbours is enough. Splices may touch, and one at
// exactly the file's size appends.
bool xmpWSortSplices(std::vector<xmpWSplice>* s, uint64_t size) {
  std::sort(s->begin(), s->end(), [](const xmpWSplice& a, const xmpWSplice& b) { return a.at < b.at; });
  for (size_t i = 0; i < s->size(); ++i) {
    const xmpWSplice& c = (*s)[i];
    // Subtracting from size rather than adding to c.at keeps a huge cut from wrapping around. It
    // also makes the sum on the next check safe from overflow.
    if (c.at > size || c.cut > size - c.at) return false;
    if (i + 1 < s->size() && c.at + c.cut > (*s)[i + 1].at) return false;
  }
  return true;
}

// ---- TIFF ----------------------------------------------------------------------------------------

bool xmpWTiffFindXmp(uint64_t size, xmpWReadAt read, void* context, xmpWTiffLayout* out) {
  *out = xmpWTiffLayout{};
  std::string head;
  if (size < 8 || size > kMaxOffset || !read(context, 0, 8, &head) || head.size() != 8) return false;
  if (head.compare(0, 2, "II") != 0 && head.compare(0, 2, "MM") != 0) return false;
  const order o{head[0] == 'M'};
  if (o.u16(head, 2) != 42) return false;  // 43 is a BigTIFF
  const uint32_t ifd = o.u32(head, 4);
  std::string count;
  if (ifd < 8 || uint64_t(ifd) + 2 > size || !read(context, ifd, 2, &count) || count.size() != 2) return false;
  const uint16_t n = o.u16(count, 0);
  // A two-byte count, twelve bytes per entry and the four-byte offset of the next directory. Two
  // entries give 2 + 24 + 4 = 30 bytes.
  const uint64_t bytes = 2 + 12 * uint64_t(n) + 4;
  if (n == 0 || ifd + bytes > size || !read(context, ifd, size_t(bytes), &out->entries) || out->entries.size() != bytes)
    return false;
  for (uint16_t i = 0; i < n; ++i) {
    const size_t e = 2 + 12 * size_t(i);
    if (o.u16(out->entries, e) != kXmpTag) continue;
    const uint16_t type = o.u16(out->entries, e + 2);
    const uint32_t length = o.u32(out->entries, e + 4);
    // A second tag 700, or one of a type that holds no bytes, is the handler's.
    if (out->entry || (type != 1 && type != 7)) return false;
    out->entry = uint32_t(ifd + e);
    out->packetSize = length;
    // A value of up to four bytes sits in the entry's own last field, eight bytes in; a longer one
    // is reached through the offset stored there. An entry at 100 with length 3 has its packet at
    // 108.
    out->packetAt = length <= 4 ? out->entry + 8 : o.u32(out->entries, e + 8);
    if (uint64_t(out->packetAt) + length > size) return false;
  }
  out->bigEndian = o.big;
  out->size = size;
  out->ifd = ifd;
  // Set last, so a layout abandoned halfway, perhaps with its entry already filled in, is still
  // refused by xmpWTiffPutXmp.
  out->ok = true;
  return true;
}

// Turns the layout into splices and touches no file itself. When it returns false, the list may
// already hold some splices, which form no complete edit.
bool xmpWTiffPutXmp(const xmpWTiffLayout& at, std::string_view packet, std::vector<xmpWSplice>* out) {
  out->clear();
  if (!at.ok || packet.size() > kMaxOffset) return false;
  const order o{at.bigEndian};
  // The old packet's bytes are rewritten only where they do not hold the
  // header or the first IFD, which a hostile file may place inside them.
  const uint64_t ifdEnd = uint64_t(at.ifd) + at.entries.size();
  const bool ownBytes = at.entry && at.packetSize > 4 && at.packetAt >= 8 &&
                        (uint64_t(at.packetAt) + at.packetSize <= at.ifd || at.packetAt >= ifdEnd);
  // With an equal length, the entry's count and offset stay right, so one splice over the old
  // bytes is the whole change.
  if (ownBytes && packet.size() == at.packetSize) {
    out->push_back({at.packetAt, at.packetSize, std::string(packet)});
    return xmpWSortSplices(out, at.size);
  }
  // New bytes go at the end of the file, each on a word boundary; a packet
  // of four bytes or fewer lies in its entry.
  const bool inline4 = packet.size() <= 4;
  xmpWSplice tail{at.size, 0, std::string(at.size & 1, '\0')};
  // A file of 1001 bytes gets one zero byte first, so the packet starts at 1002.
  const uint64_t packetAt = at.size + tail.put.size();
  if (!inline4) tail.put += packet;
  std::string value;  // tag 700's count and value or offset
  o.put32(&value, uint32_t(packet.size()));
  if (inline4) value += std::string(packet) + std::string(4 - packet.size(), '\0');
  else o.put32(&value, uint32_t(packetAt));
  if (at.entry) {
    // Zeros of the same length blank the old packet without moving anything behind it, so other
    // offsets in the file stay valid.
    if (ownBytes) out->push_back({at.packetAt, at.packetSize, std::string(at.packetSize, '\0')});
    // Replaces only the count and the value field, eight bytes from entry + 4. The tag and its
    // type, 1 or 7, stay as they were.
    out->push_back({at.entry + 4, 8, value});
  } else {
    const uint16_t n = o.u16(at.entries, 0);
    // The count is 16 bits wide, so a full directory cannot take one more entry.
    if (n == 0xFFFF) return false;
    // The directory needs an even offset too. After 1001 bytes, one pad byte and an 11-byte packet
    // the end is 1013, so another zero puts the directory at 1014.
    if ((at.size + tail.put.size()) & 1) tail.put.push_back('\0');
    const uint64_t ifdAt = at.size + tail.put.size();
    std::string ifd;
    o.put16(&ifd, uint16_t(n + 1));
    bool placed = false;
    // Runs one step past the old entries, so that tag 700 still gets its place when no existing
    // tag is greater. Inserting it before the first greater tag keeps the ascending order TIFF
    // requires.
    for (uint16_t i = 0; i <= n; ++i) {
      const size_t e = 2 + 12 * size_t(i);
      if (!placed && (i == n || o.u16(at.entries, e) > kXmpTag)) {
        o.put16(&ifd, kXmpTag);
        o.put16(&ifd, 1);  // BYTE
        ifd += value;
        placed = true;
      }
      if (i < n) ifd.append(at.entries, e, 12);
    }
    ifd.append(at.entries, at.entries.size() - 4, 4);  // the next IFD's offset
    tail.put += ifd;
    // Bytes 4 to 7 of the header hold the first directory's offset. Pointing them at the enlarged
    // copy puts it in use, while the old directory's bytes stay where they are.
    xmpWSplice header{4, 4, {}};
    o.put32(&header.put, uint32_t(ifdAt));
    out->push_back(std::move(header));
  }
  // Also covers the narrowing casts above: an offset that did not fit in 32 bits means the total
  // is too large as well, and the edit is refused.
  if (at.size + tail.put.size() > kMaxOffset) return false;
  if (!tail.put.empty()) out->push_back(std::move(tail));
  return xmpWSortSplices(out, at.size);
}

// ---- Photoshop ---------------------------------------------------------------------------------

bool xmpWPsdFindXmp(uint64_t size, xmpWReadAt read, void* context, xmpWPsdLayout* out) {
  *out = xmpWPsdLayout{};
  const order o{true};
  std::string head;
  if (size < 34 || !read(context, 0, 30, &head) || head.size() != 30 || head.compare(0, 4, "8BPS") != 0) return false;
  const uint16_t version = o.u16(head, 4);
  if (version != 1 && version != 2) return false;
  // The colour mode data's length is at 26 and its data starts at 30, so the resource section's
  // length field follows directly after it.
  const uint64_t sectionAt = 30 + uint64_t(o.u32(head, 26));
  std::string length;
  if (sectionAt + 4 > size || !read(context, sectionAt, 4, &length) || length.size() != 4) return false;
  const uint32_t sectionSize = o.u32(length, 0);
  if (sectionSize > kMaxSection || sectionAt + 4 + sectionSize > size) return false;
  std::string section;
  if (sectionSize && (!read(context, sectionAt + 4, sectionSize, &section) || section.size() != sectionSize))
    return false;
  // The default place is the end of the section, with a block size of 0. If no XMP block turns up,
  // xmpWPsdPutXmp thereby inserts one there instead of replacing.
  out->blockAt = sectionAt + 4 + sectionSize;
  for (size_t pos = 0; pos < section.size();) {
    // Signature, id, a Pascal name padded to an even length, the data's
    // length and the data padded likewise (the last block may lack its pad).
    if (section.size() - pos < 8) return false;
    const std::string_view sig(section.data() + pos, 4);
    if (sig != "8BIM" && sig != "MeSa" && sig != "AgHg" && sig != "PHUT" && sig != "DCSR") return false;
    const uint16_t id = o.u16(section, pos + 4);
    // Length byte plus name, rounded up to even: an empty name takes 2 bytes, three characters
    // take 4, and four take 6.
    const size_t name = (size_t(uint8_t(section[pos + 6])) + 2) & ~size_t(1);
    if (section.size() - pos < 6 + name + 4) return false;
    const uint32_t dataSize = o.u32(section, pos + 6 + name);
    const size_t data = pos + 6 + name + 4;
    if (dataSize > section.size() - data) return false;
    const size_t end = std::min(section.size(), data + dataSize + (dataSize & 1));
    if (sig == "8BIM" && id == kXmpResource) {
      // A second XMP block makes it unclear which one counts, so the file is refused.
      if (out->blockSize) return false;
      out->blockAt = sectionAt + 4 + pos;
      // Includes the header and any pad byte, so replacing the block leaves no stray byte to upset
      // the walk over the following ones.
      out->blockSize = end - pos;
      out->packetAt = sectionAt + 4 + data;
      out->packetSize = dataSize;
    }
    pos = end;
  }
  out->size = size;
  out->sectionAt = sectionAt;
  out->sectionSize = sectionSize;
  out->ok = true;
  return true;
}

bool xmpWPsdPutXmp(const xmpWPsdLayout& at, std::string_view packet, std::vector<xmpWSplice>* out) {
  out->clear();
  if (!at.ok) return false;
  const order o{true};
  xmpWSplice block{at.blockAt, at.blockSize, "8BIM"};
  o.put16(&block.put, kXmpResource);
  block.put.append(2, '\0');  // an empty name, padded
  o.put32(&block.put, uint32_t(packet.size()));
  block.put += packet;
  if (packet.size() & 1) block.put.push_back('\0');
  // The header is 12 bytes, so a 5-byte packet makes a block of 12 + 5 + 1 = 18. Replacing a
  // 30-byte block in a section of 100 gives 88.
  const uint64_t section = uint64_t(at.sectionSize) - at.blockSize + block.put.size();
  if (packet.size() > kMaxOffset || section > kMaxOffset) return false;
  xmpWSplice length{at.sectionAt, 4, {}};
  o.put32(&length.put, uint32_t(section));
  out->push_back(std::move(length));
  out->push_back(std::move(block));
  return xmpWSortSplices(out, at.size);
}
