// Module xmpWriter: the XMP of a QuickTime or MP4 movie, found and replaced
// by the writers themselves.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "generator/xmpWriter.h"

namespace {

constexpr std::string_view kXmpUuid{"\xBE\x7A\xCF\xCB\x97\xA9\x42\xE8\x9C\x71\x99\x94\x91\xE3\xAF\xAC", 16};
constexpr uint64_t kMax32 = 0xFFFFFFFFull;
// A movie box larger than this is not read whole.
constexpr uint64_t kMaxMovieBox = 64u << 20;
// Top-level boxes walked at most (a movie has a handful).
constexpr int kMaxBoxes = 1 << 16;

uint64_t be(std::string_view b, size_t at, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | uint8_t(b[at + size_t(i)]);
  return v;
}

void put32(std::string* b, uint64_t v) {
  for (int i = 3; i >= 0; --i) b->push_back(char(v >> (8 * i)));
}

struct box {
  uint64_t at = 0, size = 0, header = 0;
  std::string_view type;
  bool open = false;  // size 0: the box runs to its parent's end
};

// The box whose header h (the bytes at `at`, up to 16) gives within
// [at, end); false for a header that does not fit there. A size of 0 runs
// to the end.
bool parse(std::string_view h, uint64_t at, uint64_t end, box* b) {
  if (h.size() < 8 || at > end) return false;
  *b = box{};
  uint64_t size = be(h, 0, 4);
  b->header = 8;
  if (size == 1) {
    if (h.size() < 16) return false;
    size = be(h, 8, 8);
    b->header = 16;
  } else if (size == 0) {
    size = end - at;
    b->open = true;
  }
  if (size < b->header || size > end - at) return false;
  b->at = at;
  b->size = size;
  b->type = h.substr(4, 4);
  return true;
}

// A box header of the type for a box of the size (an 8-byte one).
bool header(std::string* b, uint64_t size, std::string_view type) {
  if (size > kMax32) return false;
  put32(b, size);
  b->append(type);
  return true;
}

// The box's size field set to the size in its own form.
bool setSize(std::string* bytes, uint64_t at, uint64_t headerSize, uint64_t size) {
  if (headerSize == 16) {
    for (int i = 0; i < 8; ++i) (*bytes)[at + 8 + size_t(i)] = char(size >> (8 * (7 - i)));
    return true;
  }
  if (size > kMax32) return false;
  for (int i = 0; i < 4; ++i) (*bytes)[at + size_t(i)] = char(size >> (8 * (3 - i)));
  return true;
}

// A free box of the size (at least 8), its content zeros.
std::string freeBox(uint64_t size) {
  std::string b;
  if (size <= kMax32) {
    header(&b, size, "free");
  } else {
    put32(&b, 1);
    b += "free";
    for (int i = 7; i >= 0; --i) b.push_back(char(size >> (8 * i)));
  }
  b.resize(size_t(size), '\0');
  return b;
}

// The children of a box held in memory, [from, end) of bytes: calls
// visit(child) for each; a rest too short for a box, or a size of 0 (the
// terminator of QuickTime's user data), ends the list at *listEnd. False
// for a child that runs past the end.
template <class Visit>
bool children(std::string_view bytes, uint64_t from, uint64_t end, uint64_t* listEnd, Visit visit) {
  uint64_t pos = from;
  while (end - pos >= 8 && be(bytes, size_t(pos), 4) != 0) {
    box b;
    if (!parse(bytes.substr(size_t(pos), size_t(std::min<uint64_t>(16, end - pos))), pos, end, &b)) return false;
    if (!visit(b)) return false;
    pos += b.size;
  }
  *listEnd = pos;
  return true;
}

}  // namespace

bool xmpWMovieFindXmp(uint64_t size, xmpWReadAt read, void* context, xmpWMovieLayout* out) {
  *out = xmpWMovieLayout{};
  bool quickTime = true, first = true, afterMoov = false, openEnd = false;
  box moov, uuid;
  int movies = 0, uuids = 0, count = 0;
  std::string h;
  for (uint64_t pos = 0; pos < size; ++count) {
    const uint64_t n = std::min<uint64_t>(16, size - pos);
    box b;
    if (count >= kMaxBoxes || n < 8 || !read(context, pos, size_t(n), &h) || !parse(h, pos, size, &b)) return false;
    if (first && b.type == "ftyp" && b.size >= b.header + 4) {
      std::string brand;
      if (!read(context, pos + b.header, 4, &brand)) return false;
      quickTime = brand == "qt  ";
    }
    if (b.type == "moof") return false;
    if (b.type == "moov") ++movies, moov = b;
    if (b.type == "uuid" && b.size >= b.header + 16) {
      std::string id;
      if (!read(context, pos + b.header, 16, &id)) return false;
      if (id == kXmpUuid) ++uuids, uuid = b;
    }
    if (afterMoov && (b.type == "free" || b.type == "skip") && !b.open) out->freeSize = b.size;
    afterMoov = b.type == "moov";
    openEnd = b.open;
    first = false;
    pos += b.size;
  }
  if (movies != 1 || uuids > 1 || moov.size > kMaxMovieBox) return false;
  if (!read(context, moov.at, size_t(moov.size), &out->moov)) return false;
  // The user data among the movie box's children, and its XMP_.
  const std::string_view m(out->moov);
  int userData = 0, packets = 0;
  box udta, xmp;
  if (!children(m, moov.header, moov.size, &out->moovEnd, [&](const box& b) {
        if (b.type == "udta") ++userData, udta = b;
        return true;
      }))
    return false;
  if (userData > 1) return false;
  if (userData &&
      !children(m, udta.at + udta.header, udta.at + udta.size, &out->udtaEnd, [&](const box& b) {
        if (b.type == "XMP_") ++packets, xmp = b;
        return true;
      }))
    return false;
  if (packets > 1 || (packets && uuids)) return false;
  out->size = size;
  out->moovAt = moov.at;
  out->moovHeader = moov.header;
  out->openEnd = openEnd;
  if (userData) out->udtaAt = udta.at, out->udtaHeader = udta.header;
  // The packet stays where it is; a new one goes where the file's kind keeps it.
  out->inMovie = packets || (!uuids && quickTime);
  if (packets) {
    out->boxAt = moov.at + xmp.at, out->boxSize = xmp.size, out->boxHeader = xmp.header;
  } else if (uuids) {
    out->boxAt = uuid.at, out->boxSize = uuid.size, out->boxHeader = uuid.header + 16;
  }
  out->packetAt = out->boxAt + out->boxHeader;
  out->packetSize = out->boxSize - out->boxHeader;
  if (!out->boxSize) out->packetAt = out->packetSize = 0;
  out->endsFile = out->inMovie ? moov.at + moov.size == size : uuids && uuid.at + uuid.size == size;
  if (!out->inMovie) out->moov.clear();
  out->ok = true;
  return true;
}

bool xmpWMoviePutXmp(const xmpWMovieLayout& at, std::string_view packet, std::vector<xmpWSplice>* out) {
  out->clear();
  if (!at.ok) return false;
  if (at.boxSize && packet.size() == at.packetSize) {
    out->push_back({at.packetAt, at.packetSize, std::string(packet)});
    return xmpWSortSplices(out, at.size);
  }
  if (!at.inMovie) {
    std::string b;
    if (!header(&b, 8 + kXmpUuid.size() + uint64_t(packet.size()), "uuid")) return false;
    b.append(kXmpUuid);
    b.append(packet);
    if (at.endsFile) {
      out->push_back({at.boxAt, at.size - at.boxAt, std::move(b)});
    } else {
      // The data behind an open last box would swallow a box put after it.
      if (at.openEnd) return false;
      if (at.boxSize) out->push_back({at.boxAt, at.boxSize, freeBox(at.boxSize)});
      out->push_back({at.size, 0, std::move(b)});
    }
    return xmpWSortSplices(out, at.size);
  }
  // The movie box anew with the packet in its user data.
  std::string xmp;
  if (!header(&xmp, 8 + uint64_t(packet.size()), "XMP_")) return false;
  xmp.append(packet);
  std::string moov = at.moov;
  if (at.boxSize) {
    moov.replace(size_t(at.boxAt - at.moovAt), size_t(at.boxSize), xmp);
  } else if (at.udtaHeader) {
    moov.insert(size_t(at.udtaEnd), xmp);
  } else {
    std::string udta;
    if (!header(&udta, 8 + uint64_t(xmp.size()), "udta")) return false;
    // At the end of the movie box's children, where a walk finds it.
    moov.insert(size_t(at.moovEnd), udta + xmp);
  }
  const int64_t grown = int64_t(moov.size()) - int64_t(at.moov.size());
  if (at.udtaHeader) {
    const uint64_t udtaSize = be(at.moov, size_t(at.udtaHeader == 16 ? at.udtaAt + 8 : at.udtaAt), at.udtaHeader == 16 ? 8 : 4);
    if (!setSize(&moov, at.udtaAt, at.udtaHeader, uint64_t(int64_t(udtaSize) + grown))) return false;
  }
  if (!setSize(&moov, 0, at.moovHeader, moov.size())) return false;
  // In its place when the movie box ends the file, or when its old bytes
  // and the free box behind it take it with a rest that makes a free box.
  const uint64_t room = at.moov.size() + at.freeSize;
  if (at.endsFile) {
    out->push_back({at.moovAt, at.size - at.moovAt, std::move(moov)});
  } else if (moov.size() == room || (moov.size() < room && room - moov.size() >= 8)) {
    const uint64_t rest = room - moov.size();
    if (rest) moov += freeBox(rest);
    out->push_back({at.moovAt, room, std::move(moov)});
  } else {
    if (at.openEnd) return false;
    // The old movie box becomes a free box, its packet blanked.
    out->push_back({at.moovAt + 4, 4, "free"});
    if (at.boxSize) out->push_back({at.packetAt, at.packetSize, std::string(size_t(at.packetSize), '\0')});
    out->push_back({at.size, 0, std::move(moov)});
  }
  return xmpWSortSplices(out, at.size);
}
