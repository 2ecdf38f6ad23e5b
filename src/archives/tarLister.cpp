// Module archives: the TAR lister.
#include "archives/tarLister.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "archives/archiveMembers.h"
#include "core/log.h"
#include "system/rbReader.h"

namespace {

constexpr uint32_t tarWindowBytes = 65536;
// 1960 to 1970 is ten years with three leap days: 3,653 days of 86,400 s.
constexpr uint64_t secondsFrom1960To1970 = 315619200;
constexpr uint64_t paxMaxBytes = 65536;

uint64_t roundedUp(uint64_t n) {
  // 700 gives 1024, and 0 stays 0. A size too near the top of 64 bits gives UINT64_MAX instead of
  // wrapping to a small number, so the caller's comparison with the bytes left in the file still
  // fails.
  return n > UINT64_MAX - tarBlock ? UINT64_MAX : (n + tarBlock - 1) / tarBlock * tarBlock;
}

std::string fieldText(const uint8_t* p, size_t n) {
  // A field may be filled to its last byte with no NUL behind it, as a name of exactly 100 bytes
  // is; then all n bytes are the text.
  const void* nul = std::memchr(p, 0, n);
  return std::string(reinterpret_cast<const char*>(p), nul ? size_t(static_cast<const uint8_t*>(nul) - p) : n);
}

// What a pax header says of the entry behind it.
struct paxFacts {
  std::string path;
  // The flags stand apart from the values because a record "size=0" must override the header,
  // while a missing record must not.
  bool hasPath = false, hasSize = false, hasTime = false;
  uint64_t size = 0, mtime = 0;
};

bool decimal(std::string_view s, uint64_t* out) {
  uint64_t v = 0;
  size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Stops before v * 10 + 9 could pass 64 bits. On a false return *out keeps its old value.
    if (v > (UINT64_MAX - 9) / 10) return false;
    v = v * 10 + uint64_t(s[i] - '0');
  }
  if (i == 0) return false;
  *out = v;
  return true;
}

// Records "<length> <key>=<value>\n"; a record that does not fit ends the parse.
void parsePax(std::string_view data, paxFacts* f) {
  while (!data.empty()) {
    const size_t blank = data.find(' ');
    uint64_t length = 0;
    // The length counts its own digits, the blank and the LF: in "9 size=5\n" blank is 1 and the
    // record is the 7 bytes from index 2. A length of blank + 1 or less would make the subtraction
    // below wrap or leave an empty record.
    if (blank == std::string_view::npos || !decimal(data.substr(0, blank), &length) || length <= blank + 1 ||
        length > data.size())
      return;
    std::string_view rec = data.substr(blank + 1, length - blank - 1);
    data.remove_prefix(length);
    if (!rec.empty() && rec.back() == '\n') rec.remove_suffix(1);
    // The first '=' splits the record, so a path may itself contain '='.
    const size_t eq = rec.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = rec.substr(0, eq), value = rec.substr(eq + 1);
    if (key == "path") {
      f->path.assign(value);
      f->hasPath = true;
    } else if (key == "size") {
      // A value without leading digits, or too large, leaves the flag false, and the header's
      // field counts again. Of two records with the same key the later one decides.
      f->hasSize = decimal(value, &f->size);
    } else if (key == "mtime") {
      f->hasTime = decimal(value, &f->mtime);  // the whole seconds of "s.fraction"
    }
  }
}

// Drops leading '/' and "./" levels, and "." levels further on.
std::string cleanName(std::string_view name) {
  std::string out;
  size_t i = 0;
  while (i < name.size()) {
    size_t end = name.find('/', i);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view level = name.substr(i, end - i);
    // "/abs/./a" becomes "abs/a", and doubled or trailing slashes vanish. ".." levels are kept;
    // the caller looks at the last level for those.
    if (!level.empty() && level != ".") {
      if (!out.empty()) out.push_back('/');
      out.append(level);
    }
    i = end + 1;
  }
  return out;
}

}  // namespace

bool tarNumber(const uint8_t* field, uint32_t length, uint64_t* out) {
  *out = 0;
  if (length == 0) return true;
  if (field[0] & 0x80) {
    if (field[0] & 0x40) return false;  // negative
    uint64_t v = field[0] & 0x3F;
    for (uint32_t i = 1; i < length; ++i) {
      // Tested before each shift, so no set bit is lost: the leading bytes of a 12-byte field must
      // be zero for the value to fit.
      if (v > (UINT64_MAX >> 8)) return false;
      v = v << 8 | field[i];
    }
    *out = v;
    return true;
  }
  uint64_t v = 0, power = 1;
  // Read from the right, with the power growing at digits alone, so blanks or NULs before or
  // behind them do not change the value: "00000000644 " gives 0644, which is 420.
  for (uint32_t i = length; i-- > 0;) {
    const uint8_t c = field[i];
    if (c < '0' || c > ':') continue;
    v += uint64_t(c - '0') * power;
    power <<= 3;
  }
  *out = v;
  return true;
}

statusCode tarReadArchive(arcSink* sink, pf::fileHandle file, uint32_t archiveId, uint32_t* count,
                          uint64_t* total) {
  *count = 0;
  *total = 0;
  rbReader rb{};
  if (arcOpenReader(&rb, file, tarWindowBytes) != stOk) return stOk;
  arcListing l;
  if (arcBegin(&l, sink, archiveId, arcFormatTar, '/') != stOk) {
    rbClose(&rb);
    return stOk;
  }
  const uint64_t size = rb.fileSize;
  statusCode result = stOk;
  std::string longName;
  bool haveLongName = false;
  paxFacts pax;
  uint8_t h[tarBlock];
  // A block that ends exactly at the end of the file is not read: in a file of 1024 bytes the
  // header at 0 is, the one at 512 is not. Inside the loop dataAt is therefore below size, and
  // size - dataAt cannot wrap.
  for (uint64_t at = 0; at + tarBlock < size;) {
    const statusCode rd = rbRead(&rb, at, tarBlock, h);
    if (rd != stOk) {
      logErr(rd, LOGSRC, __LINE__, int64_t(at));
      result = rd;
      break;
    }
    // Empty blocks do not end the walk, so entries behind an end marker are listed too.
    if (h[0] == 0) {
      at += tarBlock;
      continue;
    }
    const uint8_t type = h[156];
    uint64_t dataBytes = 0;
    // Without a size the next header cannot be found. The walk ends with stOk and keeps what it
    // has.
    if (!tarNumber(h + 124, 12, &dataBytes)) break;  // no size to go on by
    // Links, devices, directories and FIFOs may state a size, but no data follows them; NUL is the
    // old mark of a regular file.
    const bool hasData = type < '1' || type > '6';
    const uint64_t dataAt = at + tarBlock;
    const uint64_t skip = hasData ? roundedUp(dataBytes) : 0;
    if (hasData && (dataBytes > size || skip > size - dataAt)) {
      // Data beyond the end: list what the header says, then the walk ends.
      if (type != 0 && type != '0') break;
    }
    // For a regular file with data past the end this sum may wrap; it is used for the other types
    // alone, and those have left the loop by then.
    const uint64_t next = dataAt + skip;

    if (type == 'L' || type == 'x') {
      // A longer entry is skipped like any other data, and the file behind it falls back to its
      // header's name.
      const uint64_t limit = type == 'L' ? tarMaxLongName : paxMaxBytes;
      if (dataBytes <= limit && dataBytes <= size - dataAt) {
        std::string bytes(size_t(dataBytes), '\0');
        if (dataBytes && rbRead(&rb, dataAt, uint32_t(dataBytes), bytes.data()) != stOk) break;
        if (type == 'L') {
          longName = fieldText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
          haveLongName = true;
        } else {
          parsePax(bytes, &pax);
        }
      }
      // The long name and pax facts stay pending across this jump, so 'x' and 'L' entries may both
      // precede one file, in either order.
      at = next;
      continue;
    }
    if (type != 0 && type != '0') {
      // Directories, links, global pax headers, sparse and other entries add nothing.
      haveLongName = false;
      // Pending facts belong to the very next entry. Kept, the path of a link would become the
      // name of the file after it.
      pax = paxFacts{};
      at = next;
      continue;
    }

    std::string name;
    if (pax.hasPath) {
      name = pax.path;
    } else if (haveLongName) {
      name = longName;
    } else {
      name = fieldText(h, 100);
      // GNU headers write "ustar" followed by a blank and keep other fields at 345, such as times,
      // which must not turn into a folder name.
      const bool posix = std::memcmp(h + 257, "ustar\0", 6) == 0;
      const std::string prefix = posix ? fieldText(h + 345, 155) : std::string();
      if (!prefix.empty()) {
        if (prefix.back() != '/' && (name.empty() || name.front() != '/')) name = prefix + "/" + name;
        else name = prefix + name;
      }
    }
    uint64_t memberSize = pax.hasSize ? pax.size : dataBytes;
    uint64_t mtime = 0;
    tarNumber(h + 136, 12, &mtime);
    if (pax.hasTime) mtime = pax.mtime;
    // The pax size also moves the walk: the header's field may not hold the real size of a large
    // member, and the next header would be missed.
    const uint64_t skipBytes = pax.hasSize ? roundedUp(pax.size) : skip;
    haveLongName = false;
    pax = paxFacts{};

    name = cleanName(name);
    const size_t slash = name.rfind('/');
    const std::string_view leaf = slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1);
    const bool passOver = leaf.empty() || leaf == ".." || (sink->ignoreInvisible() && leaf.front() == '.');
    if (!passOver) {
      // A time of 0 stays 0, meaning none, and does not become 1970. 1,610,612,736 s gives
      // 32,103,865 minutes; later times stop at the 32-bit maximum.
      const rwTime modified = mtime ? rwTime(std::min<uint64_t>((mtime + secondsFrom1960To1970) / 60, UINT32_MAX)) : 0;
      const uint32_t parent =
          arcParentFolder(&l, slash == std::string::npos ? std::string_view() : std::string_view(name).substr(0, slash), 0);
      result = arcAddMember(&l, {leaf, parent, memberSize, 0, 0, 0, modified});
      if (result != stOk) break;
    }
    // Tested after the member was added, so a truncated last file is still listed with its full
    // size.
    if (skipBytes > size - dataAt) break;  // its data runs past the end of the file
    at = dataAt + skipBytes;
  }
  arcEnd(&l);
  rbClose(&rb);
  if (l.count) {
    *count = l.count;
    *total = l.total;
  }
  return result;
}
