// Module xmpWriter: the XMP segment of a JPEG, found and replaced by the
// writers themselves.
#include <cstring>
#include <string>
#include <string_view>

#include "generator/xmpWriter.h"

namespace {

// The explicit length keeps the closing NUL in the view: 28 characters and the NUL make 29.
constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kExtendedSignature{"http://ns.adobe.com/xmp/extension/\0", 35};
// The segment's 16-bit length counts its own two bytes, which leaves 65533 for signature and
// packet.
constexpr size_t kMaxSegmentContent = 65535 - 2;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// Walks the segments from the start marker to the first scan; a break in the chain answers false.
bool xmpWJpegFindXmp(std::string_view bytes, xmpWJpegLayout* out) {
  *out = xmpWJpegLayout{};
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  size_t at = 2, insert = 2;
  bool found = false, leading = true;
  while (true) {
    if (at + 2 > bytes.size() || b[at] != 0xFF) return false;
    // at stays on the first 0xFF, so fill bytes before an XMP marker belong to the range that is
    // replaced.
    size_t m = at + 1;
    while (m < bytes.size() && b[m] == 0xFF) ++m;  // fill bytes
    if (m >= bytes.size()) return false;
    const unsigned char marker = b[m];
    // The first scan, or an image without one: the metadata lies before.
    if (marker == 0xDA || marker == 0xD9) break;
    // These markers carry no length field, so the walk could not step over them.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x00) return false;
    if (m + 3 > bytes.size()) return false;
    // Big-endian, without the marker: with m = 3 and length 16 the content is the 14 bytes from 6,
    // and next is 20.
    const size_t length = size_t(b[m + 1]) << 8 | b[m + 2];
    if (length < 2 || m + 1 + length > bytes.size()) return false;
    const std::string_view content = bytes.substr(m + 3, length - 2);
    const size_t next = m + 1 + length;
    // Extended XMP spreads over further segments, which replacing a single one would not cover.
    if (marker == 0xE1 && startsWith(content, kExtendedSignature)) return false;
    if (marker == 0xE1 && startsWith(content, kXmpSignature)) {
      if (found) return false;
      found = true;
      out->start = at;
      out->end = next;
      out->packet = content.substr(kXmpSignature.size());
    }
    // A new segment goes behind the leading APP0 and APP1 segments (JFIF, Exif).
    if (leading && (marker == 0xE0 || marker == 0xE1)) insert = next;
    else leading = false;
    at = next;
  }
  // An empty range makes xmpWJpegPutXmp insert without removing anything.
  if (!found) out->start = out->end = insert;
  out->ok = true;
  return true;
}

// The layout must come from these same bytes. out must not be the string behind bytes or packet,
// as it is cleared before they are copied.
bool xmpWJpegPutXmp(std::string_view bytes, const xmpWJpegLayout& at, std::string_view packet, std::string* out) {
  if (!at.ok || at.start > at.end || at.end > bytes.size()) return false;
  const size_t content = kXmpSignature.size() + packet.size();
  // A packet may have up to 65504 bytes; a larger one leaves out untouched.
  if (content > kMaxSegmentContent) return false;
  const size_t length = content + 2;
  out->clear();
  out->reserve(bytes.size() - (at.end - at.start) + length + 2);
  out->append(bytes.substr(0, at.start));
  out->push_back(char(0xFF));
  out->push_back(char(0xE1));
  out->push_back(char(length >> 8));
  out->push_back(char(length & 0xFF));
  out->append(kXmpSignature);
  out->append(packet);
  out->append(bytes.substr(at.end));
  return true;
}
