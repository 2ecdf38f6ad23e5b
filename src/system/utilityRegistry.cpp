// The registry layer on the settings store: value names and kinds, the
// stored form of every kind, the special reads that locate outside programs,
// batches and the text export.
#include <cstring>
#include <ctime>
#include <string>

#include "core/stringEngine.h"
#include "platform/process.h"
#include "platform/settingsStore.h"
#include "platform/sysError.h"
#include "platform/thisProcess.h"
#include "system/debug.h"
#include "system/utilityRegistry.h"
#include "system/utilityShell.h"

namespace {

// Reads, writes, deletes and exports use the first key. The second is used only to read and to
// delete values in the earlier store.
const char* const kSettingsKey = "SOFTWARE\\QOR\\Orvisto";
const char* const kEarlierKey = "SOFTWARE\\QOR\\Holmvane";
constexpr uint32_t kDeleteNameMax = 255;

// Takes over the block: it is freed here even when empty, and the caller must not use it again.
std::string takeBytes(DA* d) {
  std::string s;
  if (d->data && d->count) s.assign(reinterpret_cast<const char*>(d->data), d->count);
  memFreeDA(d);
  return s;
}

// The bytes of a text in the form the conversion gives (UTF-8 or ANSI).
std::string convertedBytes(std::u16string_view text, DA (*convert)(const strBlock&)) {
  strBlock b = strFromView(text);
  DA d = convert(b);
  memFreeDA(&b);
  return takeBytes(&d);
}

std::string utf8Of(std::u16string_view text) { return convertedBytes(text, strToUtf8); }

// Each byte gives one UTF-16 unit. The cast matters where char is signed: 0xE9 must be looked up
// as 233, not as -23.
std::u16string fromAnsiBytes(std::string_view bytes) {
  std::u16string w;
  w.reserve(bytes.size());
  for (char c : bytes) w += strAnsiToWideChar(static_cast<uint8_t>(c));
  return w;
}

// Windows-1252 bytes of a text (characters it lacks become '?').
std::string ansiOf(std::u16string_view text) { return convertedBytes(text, strToAnsi); }

bool allocated(const strBlock& s) { return s.data && s.capacity; }

// The store's name of a value: the 8-bit name of the caller, or for wide
// texts its UTF-16 name, both as UTF-8. Frees a temporary name block.
struct valueName {
  std::string name;
  uint32_t kind = 0;
};

// A name block with a kind other than 0 wins, and id is then ignored; otherwise id is looked up
// and brings its own kind. The block is freed here if marked temporary, so callers resolve the
// name before they can return early. The limit counts UTF-16 units for a regWide name and ANSI
// bytes for the others.
valueName resolveName(uint32_t id, strBlock& name, uint32_t kind, size_t maxBytes) {
  valueName v;
  if (allocated(name) && kind != 0) {
    std::u16string_view text = strView(name);
    if (kind == regWide) {
      v.name = utf8Of(text.substr(0, maxBytes));
    } else {
      std::string ansi = ansiOf(text);
      // Cut while a character is still one byte; a cut after the change to UTF-8 could split one.
      if (ansi.size() > maxBytes) ansi.resize(maxBytes);
      v.name = utf8Of(fromAnsiBytes(ansi));
    }
    v.kind = kind;
  } else {
    // uRegValueName leaves the buffer alone for an id it does not know, so the zeros turn into an
    // empty name with kind 0.
    char buf[regNameMax + 1] = {0};
    uRegValueName(id, buf, sizeof buf, &v.kind);
    std::string_view ansi(buf, strnlen(buf, maxBytes));
    v.name = utf8Of(fromAnsiBytes(ansi));
  }
  strFreeIfTemp(&name);
  return v;
}

bool knownKind(uint32_t kind) {
  return (kind >= regBool && kind <= regDword) || (kind >= regPair16 && kind <= regProtected);
}

// A missing value stays distinct from a failure, so a reader can tell that nothing was stored.
statusCode fromStore(pf::storeStatus s) {
  switch (s) {
    case pf::storeStatus::ok: return stOk;
    case pf::storeStatus::notFound: return stNotFound;
    default: return stFail;
  }
}

// A stored number of at most 4 bytes, little-endian.
bool storedNumber(const pf::storeValue& v, uint32_t* n) {
  // Shorter values count as if filled up with zero bytes: 34 12 gives 0x1234, and no bytes give 0.
  if (v.bytes.size() > 4) return false;
  *n = 0;
  for (size_t i = 0; i < v.bytes.size(); ++i) *n |= static_cast<uint32_t>(v.bytes[i]) << (8 * i);
  return true;
}

// The stored text of a value in the form asked for: the bytes as written, or
// converted when the value was written as the other text kind.
std::string storedText(const pf::storeValue& v, bool wide) {
  std::string bytes(v.bytes.begin(), v.bytes.end());
  if (wide && v.kind == regAnsi) {
    std::u16string w = fromAnsiBytes(bytes);
    return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 2);
  }
  if (!wide && v.kind == regWide) {
    // The division drops an odd last byte, so the copy below never reads past the stored bytes.
    std::u16string w(bytes.size() / 2, u'\0');
    std::memcpy(w.data(), bytes.data(), w.size() * 2);
    return ansiOf(w);
  }
  // Clearing the lowest bit leaves whole UTF-16 units: 7 bytes become 6.
  if (wide) bytes.resize(bytes.size() & ~size_t{1});
  return bytes;
}

// Copies a stored value into the caller's data in the form of its kind.
statusCode toCaller(uint32_t kind, const pf::storeValue& v, void* data, uint32_t* size) {
  // The fixed-size kinds ignore size, so data must have their full room. Text, binary and
  // protected values need size as the buffer's length in bytes and fail without it.
  auto* out = static_cast<uint8_t*>(data);
  switch (kind) {
    case regBool: {
      uint32_t n;
      if (!storedNumber(v, &n)) return stFail;
      *out = n == 1 ? 1 : 0;
      return stOk;
    }
    case regDword:
    case regRect16:
    case regQword: {
      size_t room = kind == regDword ? 4 : kind == regRect16 ? 16 : 8;
      // A shorter value replaces only its own bytes; the rest of the caller's data stays as it
      // was.
      if (v.bytes.size() > room) return stFail;
      if (!v.bytes.empty()) std::memcpy(out, v.bytes.data(), v.bytes.size());
      return stOk;
    }
    case regAnsi:
    case regWide: {
      if (!size) return stFail;
      bool wide = kind == regWide;
      const size_t unit = wide ? 2 : 1;
      const size_t capacity = *size / unit;  // in characters, terminator included
      // Rules out a wrap of capacity - 1 below and leaves room for a terminator on the failure
      // path. For wide text a size of 10 gives a capacity of 5: four units and the terminator.
      if (capacity == 0) return stFail;
      std::string text = storedText(v, wide);
      // The terminator must fit behind the text, inside the caller's buffer.
      if (text.size() / unit > capacity - 1) {
        // Text that is too long is not cut; the caller gets an empty string and stFail.
        std::memset(out, 0, unit);
        return stFail;
      }
      // size is not updated for text, so the caller finds the length by the terminator, as
      // uRegReadText does.
      std::memcpy(out, text.data(), text.size());
      std::memset(out + text.size(), 0, unit);
      return stOk;
    }
    case regBinary: {
      if (!size) return stFail;
      if (v.bytes.size() > *size) return stFail;
      if (!v.bytes.empty()) std::memcpy(out, v.bytes.data(), v.bytes.size());
      *size = static_cast<uint32_t>(v.bytes.size());
      return stOk;
    }
    case regProtected: {
      if (!size) return stFail;
      // Unlike regBinary, a value larger than the buffer is cut to fit and still gives stOk; size
      // then tells how many bytes were copied.
      DA plain = uUnprotect(v.bytes.data(), static_cast<uint32_t>(v.bytes.size()));
      uint32_t n = static_cast<uint32_t>(plain.count < *size ? plain.count : *size);
      if (n) std::memcpy(out, plain.data, n);
      *size = n;
      // The plain bytes are overwritten while the block is still ours; after uFreeProtected the
      // memory must not be touched.
      if (plain.data) std::memset(plain.data, 0, plain.count);
      uFreeProtected(&plain);
      return stOk;
    }
    // regPair16 does not get here, since uRegRead unpacks it itself.
    default:
      return stFail;
  }
}

// The stored bytes of the caller's data; false for an unknown kind.
bool fromCaller(uint32_t kind, const void* data, uint32_t count, std::string* bytes) {
  // count matters only for regBinary. Text is read up to its terminator, which is not stored and
  // which toCaller adds again; the other kinds read a fixed number of bytes.
  const auto* in = static_cast<const uint8_t*>(data);
  // Writes the low byte first on any machine, the order storedNumber expects: 1 becomes 01 00 00
  // 00.
  auto number = [bytes](uint32_t n) {
    bytes->clear();
    for (int i = 0; i < 4; ++i) *bytes += static_cast<char>((n >> (8 * i)) & 0xFF);
  };
  switch (kind) {
    case regBool: number(*in ? 1 : 0); return true;
    case regDword: bytes->assign(reinterpret_cast<const char*>(in), 4); return true;
    case regPair16: {
      uint32_t f[2];
      std::memcpy(f, in, sizeof f);
      // The first field goes into the low half: 800 and 600 give 600 * 65536 + 800 = 39322400,
      // which uRegRead splits again with & 0xFFFF and >> 16. Each field must be below 65536 to
      // come back unchanged.
      number(f[1] * 65536u + f[0]);
      return true;
    }
    case regRect16: bytes->assign(reinterpret_cast<const char*>(in), 16); return true;
    case regQword: bytes->assign(reinterpret_cast<const char*>(in), 8); return true;
    case regAnsi: bytes->assign(reinterpret_cast<const char*>(in)); return true;
    case regWide: {
      std::u16string_view w(reinterpret_cast<const char16_t*>(in));
      bytes->assign(reinterpret_cast<const char*>(w.data()), w.size() * 2);
      return true;
    }
    case regBinary: bytes->assign(reinterpret_cast<const char*>(in), count); return true;
    default: return false;
  }
}

// The special reads: outside programs on PATH, the first name found wins.
statusCode specialRead(uint32_t id, void* data) {
  static const char* const converter[] = {"convert-im6.q16", "magick", "convert"};
  static const char* const viewer[] = {"display-im6.q16", "magick", "display"};
  static const char* const sevenZip[] = {"7zz", "7z"};
  const char* const* names = id == regIdImageConverter ? converter : id == regIdImageViewer ? viewer : sevenZip;
  // Has to match the length of the list chosen above, or the loop reads past its end or misses a
  // name.
  const size_t n = id == regIdSevenZip ? 2 : 3;
  int64_t source = 0;
  std::string found;
  for (size_t i = 0; i < n && found.empty(); ++i) {
    std::string p = pf::findProgram(names[i]);
    // A path that does not fit the caller's buffer counts as absent.
    if (!p.empty() && p.size() < regSpecialBuffer) {
      found = p;
      source = int64_t{32} << i;  // 32 the first name, 64 the second, 128 the third
    }
  }
  if (id == regIdSevenZip) {
    if (!found.empty())
      logMsg(logDetail, "path information to 7zip executable obtained from system registry.", regIdSevenZip, source, LOGSRC,
             __LINE__);
    else
      logMsg(logDetail, "no path to an installed 7zip could be found! Try adding a custom as prfScnSevenZipPath in Orvisto options.",
             pf::lastError(), 0, LOGSRC, __LINE__);
  }
  if (found.empty()) return stNotFound;
  // Copies the terminator too. The buffer must hold regSpecialBuffer bytes, because uRegRead does
  // not pass its size on.
  std::memcpy(data, found.c_str(), found.size() + 1);
  return stOk;
}

}  // namespace

// One id has a name here. For others the kind is set to 0 and the name is left untouched; either
// pointer may be null.
void uRegValueName(uint32_t id, char* name, size_t nameSize, uint32_t* kind) {
  if (kind) *kind = 0;
  if (id != regIdLogMultiInstances) return;
  if (name && nameSize) {
    std::strncpy(name, "prfLogMultiInstances", nameSize - 1);
    // strncpy adds no terminator when the name fills the space it is given.
    name[nameSize - 1] = 0;
  }
  if (kind) *kind = regBool;
}

statusCode uRegDeleteEarlier() {
  const std::string store = pf::earlierSettingsStorePath();
  std::vector<pf::storeRow> rows;
  const pf::storeStatus listed = pf::settingsList(store, kEarlierKey, &rows);
  // Nothing to delete counts as success, so the call can be repeated.
  if (listed == pf::storeStatus::notFound || (listed == pf::storeStatus::ok && rows.empty())) return stOk;
  if (listed != pf::storeStatus::ok || !pf::settingsBatchBegin(store)) return stFail;
  for (const pf::storeRow& r : rows) pf::settingsDelete(store, r.keyPath, r.name);
  return pf::settingsBatchEnd(store) ? stOk : stFail;
}

statusCode uRegRead(uint32_t id, strBlock name, uint32_t kind, void* data, uint32_t* size, bool earlier) {
  // Special ids never reach resolveName, so a temporary name is freed here.
  if (id >= regIdImageConverter && id <= regIdSevenZip) {
    strFreeIfTemp(&name);
    return data ? specialRead(id, data) : statusCode{stFail};
  }
  valueName v = resolveName(id, name, kind, regNameMax);
  // Null data with a size asks for the length of the stored value; with both null there is nowhere
  // to answer.
  if (!data && !size) return stFail;
  // Cleared before the read, so a missing value leaves both fields 0 along with the status.
  if (data && v.kind == regPair16) std::memset(data, 0, 8);
  // A kind this layer does not know has no stored form: nothing to read.
  if (!knownKind(v.kind)) return stFail;
  const std::string store = earlier ? pf::earlierSettingsStorePath() : pf::settingsStorePath();
  pf::storeValue stored;
  statusCode st = fromStore(pf::settingsRead(store, earlier ? kEarlierKey : kSettingsKey, v.name, &stored));
  if (st != stOk) return st;
  // The length is that of the stored form, without a terminator. A text stored as 10 ANSI bytes
  // reports 10, yet reading it as regWide takes (10 + 1) * 2 = 22 bytes.
  if (!data) {
    *size = static_cast<uint32_t>(stored.bytes.size() < UINT32_MAX ? stored.bytes.size() : UINT32_MAX);
    return stOk;
  }
  if (v.kind == regPair16) {
    uint32_t n;
    if (!storedNumber(stored, &n)) return stFail;
    uint32_t fields[2] = {n & 0xFFFF, n >> 16};
    std::memcpy(data, fields, sizeof fields);
    return stOk;
  }
  return toCaller(v.kind, stored, data, size);
}

std::u16string uRegReadText(const char16_t* name, const char16_t* fallback) {
  // The text must be shorter than regNameMax / 2 units; a longer one gives the fallback, like a
  // missing value. A stored empty text is returned as empty.
  char16_t buf[regNameMax / 2] = {};
  uint32_t size = sizeof buf;
  if (uRegRead(0, strFromWide(name, 0, true), regWide, buf, &size) != stOk) return fallback;
  return std::u16string(buf, strWideLenN(buf, std::size(buf)));
}

statusCode uRegWrite(uint32_t id, strBlock name, uint32_t kind, const void* data, uint32_t count) {
  valueName v = resolveName(id, name, kind, regNameMax);
  if (!data || !knownKind(v.kind)) return stFail;
  std::string bytes;
  if (v.kind == regProtected) {
    DA blob = uProtect(data, count);
    if (!blob.count) return stOk;  // nothing to store; uProtect has logged why
    bytes.assign(reinterpret_cast<const char*>(blob.data), blob.count);
    uFreeProtected(&blob);
  } else if (!fromCaller(v.kind, data, count, &bytes)) {
    return stFail;
  }
  return fromStore(pf::settingsWrite(pf::settingsStorePath(), kSettingsKey, v.name, v.kind, bytes.data(), bytes.size())) ==
                 stOk
             ? stOk
             : stFail;
}

// Only ids 1 to 999 are looked up, and only when no name block is given, since the kind passed on
// is never 0.
statusCode uRegDelete(uint32_t id, strBlock name) {
  // The name is 8-bit whatever the value's kind.
  valueName v = resolveName(id >= 1 && id <= 999 ? id : 0, name, regAnsi, kDeleteNameMax);
  if (v.name.empty()) return stFail;
  // A value that was not there counts as deleted, so only a failure of the store is reported.
  if (pf::settingsDelete(pf::settingsStorePath(), kSettingsKey, v.name) == pf::storeStatus::failed) return stFail;
  return stOk;
}

void uRegExport(strBlock path) {
  std::string target = strToFileName(path);
  strFreeIfTemp(&path);
  if (target.empty()) return;
  // Integer division drops the seconds: 125 becomes 120. Exports within the same minute therefore
  // pass the same time.
  const int64_t minute = pf::clockNow().utcSeconds / 60 * 60;
  if (!pf::settingsExport(pf::settingsStorePath(), kSettingsKey, target, minute))
    logErr(pf::lastError(), LOGSRC, __LINE__);
}

// Opens the batch on the current store, and uRegEndBatch ends it there; uRegDeleteEarlier runs its
// own on the earlier store.
statusCode uRegBeginBatch() { return pf::settingsBatchBegin(pf::settingsStorePath()) ? stOk : stFail; }

statusCode uRegEndBatch(bool commit) {
  return pf::settingsBatchEnd(pf::settingsStorePath(), commit) ? stOk : stFail;
}
