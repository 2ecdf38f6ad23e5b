#include "app/handOver.h"

#include <cstring>
#include <string>

namespace {

void putU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t getU32(const char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(p[i])) << (8 * i);
  return v;
}

}  // namespace

bool hoIsOpenedFile(const std::string& arg) {
  for (const char* end : {".query", ".album", ".hlv", ".orvisto7", ".kestrune7"}) {
    const size_t n = std::char_traits<char>::length(end);
    if (arg.size() > n && arg.compare(arg.size() - n, n, end) == 0) return true;
  }
  return false;
}

namespace {

// Whether the switch takes the next argument as its value (a query file of
// "/f" is that switch's, not a file to open).
bool takesValue(const std::string& a) {
  for (const char* sw : {"/cmd", "/cf", "/f", "/qf", "/c", "/u", "/uc", "/ucf", "/uf", "/db"})
    if (a == sw) return true;
  return a.rfind("/efi:", 0) == 0;
}

}  // namespace

uint32_t hoCodeOf(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "/cmd") return hoCodeUrlCommand;
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == "/files" || (hoIsOpenedFile(args[i]) && !(i > 0 && takesValue(args[i - 1]))))
      return hoCodeFiles;
  return hoCodeNone;
}

bool hoEncode(uint32_t code, const std::vector<std::string>& args, std::string* out) {
  out->clear();
  uint64_t size = 8;
  for (const std::string& a : args) size += 4 + uint64_t(a.size());
  if (size > hoMaxMessage) return false;
  out->reserve(size);
  putU32(out, code);
  putU32(out, static_cast<uint32_t>(args.size()));
  for (const std::string& a : args) {
    putU32(out, static_cast<uint32_t>(a.size()));
    out->append(a);
  }
  return true;
}

handOverReader::state handOverReader::refuse() {
  state_ = refused;
  args_.clear();
  pending_.clear();
  return state_;
}

handOverReader::state handOverReader::feed(const char* bytes, size_t n) {
  if (state_ == refused) return state_;
  if (n == 0) return state_;
  if (state_ == whole) return refuse();  // bytes behind the end
  if (n > hoMaxMessage || total_ + n > hoMaxMessage) return refuse();
  total_ += n;
  while (n > 0) {
    if (inArgument_) {
      const size_t take = n < argumentLeft_ ? n : argumentLeft_;
      args_.back().append(bytes, take);
      bytes += take;
      n -= take;
      argumentLeft_ -= static_cast<uint32_t>(take);
      if (argumentLeft_ == 0) inArgument_ = false;
    } else {
      // A header (8 bytes) or a length field (4 bytes), possibly split.
      const size_t want = haveHeader_ ? 4 : 8;
      const size_t take = want - pending_.size() < n ? want - pending_.size() : n;
      pending_.append(bytes, take);
      bytes += take;
      n -= take;
      if (pending_.size() < want) break;
      if (!haveHeader_) {
        code_ = getU32(pending_.data());
        count_ = getU32(pending_.data() + 4);
        haveHeader_ = true;
        // Every argument takes at least its length field.
        if (uint64_t(count_) * 4 > hoMaxMessage - 8) return refuse();
      } else {
        const uint32_t length = getU32(pending_.data());
        if (args_.size() >= count_) return refuse();
        // What the message may still hold after this field: every argument
        // not yet begun needs its 4 bytes as well.
        const uint64_t used = total_ - n;  // bytes up to and including this field
        const uint64_t othersLeft = uint64_t(count_ - args_.size() - 1) * 4;
        if (used + othersLeft > hoMaxMessage || uint64_t(length) > hoMaxMessage - used - othersLeft)
          return refuse();
        args_.emplace_back();
        if (length) {
          inArgument_ = true;
          argumentLeft_ = length;
        }
      }
      pending_.clear();
    }
    if (haveHeader_ && !inArgument_ && pending_.empty() && args_.size() == count_) {
      if (n > 0) return refuse();
      state_ = whole;
      return state_;
    }
  }
  if (haveHeader_ && !inArgument_ && pending_.empty() && args_.size() == count_) state_ = whole;
  return state_;
}
