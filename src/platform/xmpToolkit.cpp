// Module xmpToolkit: exempi's metadata objects, file handlers and errors.
#include "platform/xmpToolkit.h"

#include <exempi/xmp.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace pf {
namespace {

// The header keeps handles as void* so that its users need no exempi types; these two casts bring
// the type back.
XmpPtr meta(void* p) { return static_cast<XmpPtr>(p); }
XmpFilePtr file(void* p) { return static_cast<XmpFilePtr>(p); }

// A false answer: throws when the toolkit left an error number, else false.
bool answer(bool ok) {
  if (ok) return true;
  int e = xmp_get_error();
  // exempi reports toolkit errors as negative numbers, xmpError holds them positive: -201 becomes
  // id 201, "XML parsing failure".
  if (e != 0) throw xmpError{-e, xmpErrorText(-e)};
  return false;
}

// A call that must succeed: a false answer without a number is an error too.
void must(bool ok, int32_t fallback) {
  // The fallback is used only when exempi said false and left number 0; a real number has already
  // been thrown by answer.
  if (!answer(ok)) throw xmpError{fallback, xmpErrorText(fallback)};
}

// Owns one exempi string, so that it is freed on the way out also when answer or must throws
// between the call and the copy.
struct ownedString {
  XmpStringPtr s = xmp_string_new();
  ~ownedString() {
    if (s) xmp_string_free(s);
  }
  ownedString() = default;
  ownedString(const ownedString&) = delete;
  ownedString& operator=(const ownedString&) = delete;
  std::string text() const {
    const char* c = s ? xmp_string_cstr(s) : nullptr;
    // Copied by length, so a zero byte inside the value does not cut it short.
    return c ? std::string(c, xmp_string_len(s)) : std::string();
  }
};

// A null out means the caller does not want the text.
void assign(std::string* out, const ownedString& s) {
  if (out) *out = s.text();
}

XmpDateTime toToolkit(const xmpDate& d) {
  XmpDateTime t{};
  t.year = d.year, t.month = d.month, t.day = d.day, t.hour = d.hour, t.minute = d.minute;
  t.second = d.second, t.tzSign = d.tzSign, t.tzHour = d.tzHour, t.tzMinute = d.tzMinute;
  t.nanoSecond = d.nanoSecond;
  return t;
}

}  // namespace

// The texts are literals, so the message pointer in an xmpError stays valid however long the error
// is kept.
const char* xmpErrorText(int32_t id) {
  switch (id) {
    case 0: return "unknown error";
    case 1: return "not yet implemented";
    case 2: return "unavailable";
    case 3: return "bad object";
    case 4: return "bad parameter";
    case 5: return "bad value";
    case 6: return "assertion failure";
    case 7: return "enforcement failure";
    case 8: return "unimplemented";
    case 9: return "internal failure";
    case 10: return "deprecated";
    case 11: return "external failure";
    case 12: return "user abort";
    case 13: return "standard exception";
    case 14: return "unknown exception";
    case 15: return "no memory";
    case 101: return "unregistered schema namespace URI";
    case 102: return "bad XPath";
    case 103: return "bad options";
    case 104: return "bad index";
    case 105: return "bad iteration position";
    case 106: return "bad parse";
    case 107: return "bad serialize";
    case 108: return "bad file format";
    case 109: return "no file handler";
    case 110: return "too large for JPEG";
    case 201: return "XML parsing failure";
    case 202: return "bad RDF";
    case 203: return "bad XMP";
    case 204: return "empty iterator";
    case 205: return "bad Unicode";
    case 206: return "bad TIFF";
    case 207: return "bad JPEG";
    case 208: return "bad PSD";
    case 209: return "bad PSIR";
    case 210: return "bad IPTC";
    case 211: return "bad MPEG";
    // Numbers outside the table get this text; "unknown error" stands for 0 alone.
    default: return "toolkit error";
  }
}

bool xmpInit() { return xmp_init(); }
void xmpTerminate() { xmp_terminate(); }

bool xmpRegisterNamespace(const char* uri, const char* prefix, std::string* registered) {
  ownedString r;
  bool ok = answer(xmp_register_namespace(uri, prefix, r.s));
  assign(registered, r);
  return ok;
}

// Does not go through answer: an unknown URI gives an empty string here and no exception.
// xmpFieldPath relies on that to raise its own error 101.
std::string xmpPrefixOf(const char* uri) {
  ownedString r;
  if (!xmp_namespace_prefix(uri, r.s)) return {};
  return r.text();
}

std::string xmpItemPath(std::string_view array, uint32_t index) {
  std::string p(array);
  p += '[';
  p += std::to_string(index);
  p += ']';
  return p;
}

// The prefix comes with its colon, so the parts are simply joined: "Struct", prefix "lr:" and
// field "Name" give "Struct/lr:Name".
std::string xmpFieldPath(std::string_view structure, const char* fieldNs, std::string_view field) {
  std::string prefix = xmpPrefixOf(fieldNs);
  if (prefix.empty()) throw xmpError{101, xmpErrorText(101)};
  std::string p(structure);
  p += '/';
  p += prefix;
  p += field;
  return p;
}

// ---- metadata objects ------------------------------------------------------------

xmpMeta::xmpMeta() : p_(xmp_new_empty()) {
  if (!p_) throw xmpError{15, xmpErrorText(15)};
}

xmpMeta::~xmpMeta() {
  if (p_) xmp_free(meta(p_));
}

// Frees the tree held so far, then takes over the other one. The source is left with null, which
// its destructor skips; without that the tree would be freed twice.
xmpMeta& xmpMeta::operator=(xmpMeta&& o) noexcept {
  if (this != &o) {
    if (p_) xmp_free(meta(p_));
    p_ = o.p_;
    o.p_ = nullptr;
  }
  return *this;
}

void xmpMeta::parse(const void* bytes, size_t n) {
  must(xmp_parse(meta(p_), static_cast<const char*>(bytes), n), 201);
}

void xmpMeta::clear() {
  // The new tree is made before the old one is freed, so when this throws the object still holds
  // its old tree. A handle() taken earlier is invalid after a successful clear.
  XmpPtr fresh = xmp_new_empty();
  if (!fresh) throw xmpError{15, xmpErrorText(15)};
  xmp_free(meta(p_));
  p_ = fresh;
}

bool xmpMeta::get(const char* ns, const char* path, std::string* value, uint32_t* options) const {
  ownedString v;
  uint32_t bits = 0;
  bool ok = answer(xmp_get_property(meta(p_), ns, path, v.s, &bits));
  // When the property is absent, *value keeps what it held before, while *options is set to 0.
  // Callers must look at the result before using the value.
  if (ok) assign(value, v);
  if (options) *options = ok ? bits : 0;
  return ok;
}

bool xmpMeta::has(const char* ns, const char* path) const {
  return answer(xmp_has_property(meta(p_), ns, path));
}

bool xmpMeta::getLocalized(const char* ns, const char* path, std::string* value) const {
  ownedString lang, v;
  uint32_t bits = 0;
  // The empty string is the generic language, "x-default" the specific one. The language of the
  // item found lands in lang and is dropped.
  bool ok = answer(xmp_get_localized_text(meta(p_), ns, path, "", "x-default", lang.s, v.s, &bits));
  if (ok) assign(value, v);
  return ok;
}

bool xmpMeta::getItem(const char* ns, const char* array, uint32_t index, std::string* value,
                      uint32_t* options) const {
  ownedString v;
  uint32_t bits = 0;
  // The toolkit takes a signed index. 0 and anything above INT32_MAX count as absent and are not
  // passed on; 0xFFFFFFFF would otherwise turn into -1, the toolkit's mark for the last item.
  bool ok = index > 0 && index <= INT32_MAX &&
            answer(xmp_get_array_item(meta(p_), ns, array, static_cast<int32_t>(index), v.s, &bits));
  if (ok) assign(value, v);
  if (options) *options = ok ? bits : 0;
  return ok;
}

uint32_t xmpMeta::countItems(const char* ns, const char* array, uint32_t limit) const {
  uint32_t bits = 0;
  if (!get(ns, array, nullptr, &bits)) return 0;
  // Only the option bits of the property tell an array from a simple value; stepping through the
  // items of a simple value would merely look like an empty array.
  if (!(bits & xmpPropValueIsArray)) throw xmpError{102, "The named property is not an array"};
  uint32_t n = 0;
  std::string path;
  // With three items the probes for [1], [2] and [3] succeed and [4] fails, so the result is 3; a
  // limit of 2 ends the loop after two probes. The INT32_MAX bound keeps n + 1 within the
  // toolkit's index range.
  while (n < limit && n < INT32_MAX) {
    path = xmpItemPath(array, n + 1);
    if (!answer(xmp_has_property(meta(p_), ns, path.c_str()))) break;
    ++n;
  }
  return n;
}

bool xmpMeta::getDate(const char* ns, const char* path, xmpDate* out) const {
  XmpDateTime t{};
  uint32_t bits = 0;
  // On false *out is left untouched. The option bits are asked for because the call takes them,
  // and then dropped.
  if (!answer(xmp_get_property_date(meta(p_), ns, path, &t, &bits))) return false;
  if (out) {
    out->year = t.year, out->month = t.month, out->day = t.day, out->hour = t.hour, out->minute = t.minute;
    out->second = t.second, out->tzSign = t.tzSign, out->tzHour = t.tzHour, out->tzMinute = t.tzMinute;
    out->nanoSecond = t.nanoSecond;
  }
  return true;
}

void xmpMeta::set(const char* ns, const char* path, const char* value, uint32_t options) {
  // 9, "internal failure", is the fallback of the writing calls: a refusal without a number must
  // still reach the caller as an exception.
  must(xmp_set_property(meta(p_), ns, path, value, options), 9);
}

void xmpMeta::setDate(const char* ns, const char* path, const xmpDate& d, uint32_t options) {
  XmpDateTime t = toToolkit(d);
  must(xmp_set_property_date(meta(p_), ns, path, &t, options), 9);
}

void xmpMeta::remove(const char* ns, const char* path) {
  // Deleting what is not there is no error for the toolkit.
  answer(xmp_delete_property(meta(p_), ns, path));
}

void xmpMeta::setLocalized(const char* ns, const char* path, const char* value) {
  must(xmp_set_localized_text(meta(p_), ns, path, "", "x-default", value, 0), 9);
}

void xmpMeta::setItem(const char* ns, const char* array, uint32_t index, const char* value, uint32_t options) {
  // Unlike getItem, which answers false, a write with an index out of range throws 104, as there
  // is no "absent" to report.
  if (index == 0 || index > INT32_MAX) throw xmpError{104, xmpErrorText(104)};
  must(xmp_set_array_item(meta(p_), ns, array, static_cast<int32_t>(index), value, options), 9);
}

void xmpMeta::appendItem(const char* ns, const char* array, uint32_t arrayOptions, const char* value,
                         uint32_t options) {
  must(xmp_append_array_item(meta(p_), ns, array, arrayOptions, value, options), 9);
}

void xmpMeta::deleteItem(const char* ns, const char* array, uint32_t index) {
  // Deletes by path, and as in remove an item that is not there is no error. The items behind a
  // deleted one move down, so a loop that deletes several should run from the last index to the
  // first.
  std::string path = xmpItemPath(array, index);
  answer(xmp_delete_property(meta(p_), ns, path.c_str()));
}

std::string xmpMeta::serialize(uint32_t options, uint32_t padding) const {
  ownedString out;
  must(xmp_serialize(meta(p_), out.s, options, padding), 107);
  return out.text();
}

// ---- files ------------------------------------------------------------------------

xmpFile::xmpFile() : f_(xmp_files_new()) {
  if (!f_) throw xmpError{15, xmpErrorText(15)};
}

xmpFile::~xmpFile() {
  if (!f_) return;
  // Calls exempi directly and ignores its answer, because close() can throw and a destructor must
  // not.
  if (open_) xmp_files_close(file(f_), XMP_CLOSE_NOOPTION);
  xmp_files_free(file(f_));
}

bool xmpFile::open(const char* path, uint32_t options) {
  // One object holds one file at a time; a second open is refused until close has run.
  if (open_) return false;
  if (options & xmpOpenForUpdate) {
    // An update goes through a new file in the same folder: both need a write bit.
    struct stat st, folder;
    std::string p(path);
    size_t slash = p.rfind('/');
    // "/a/b.jpg" gives "/a", "b.jpg" gives "." and "/b.jpg" gives "/", where cutting at the slash
    // would leave an empty name.
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    // Looks at the mode bits themselves, any of owner, group or others, since an access check
    // would let root through.
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
        ::stat(dir.c_str(), &folder) != 0 || (folder.st_mode & 0222) == 0)
      return false;
    path_ = path;
    // 07777 keeps the set-id and sticky bits along with the permissions, for close to put back.
    mode_ = st.st_mode & 07777;
    group_ = st.st_gid;
  }
  // xmp_files_open_new hands out an object even when the open failed, so
  // the open is asked for its answer on an object of our own.
  open_ = answer(xmp_files_open(file(f_), path, static_cast<XmpOpenFileOptions>(options)));
  // If answer throws, the assignment does not happen and open_ stays false, so the destructor will
  // not close a file that never opened.
  return open_;
}

bool xmpFile::getXmp(xmpMeta* m, std::string* packet) {
  if (!packet) return answer(xmp_files_get_xmp(file(f_), meta(m->handle())));
  ownedString text;
  XmpPacketInfo info{};
  bool ok = answer(xmp_files_get_xmp_xmpstring(file(f_), text.s, &info));
  *packet = ok ? text.text() : std::string();
  if (!ok) return false;
  // The packet text is what the file holds; the tree comes from the
  // handler, which also reads what it keeps outside the packet.
  return answer(xmp_files_get_xmp(file(f_), meta(m->handle())));
}

bool xmpFile::canPut(const xmpMeta& m) { return answer(xmp_files_can_put_xmp(file(f_), meta(m.handle()))); }

void xmpFile::put(const xmpMeta& m) { must(xmp_files_put_xmp(file(f_), meta(m.handle())), 9); }

void xmpFile::close(uint32_t options) {
  if (!open_) return;
  // Cleared before the call that may throw, so that the destructor does not close the file a
  // second time.
  open_ = false;
  must(xmp_files_close(file(f_), static_cast<XmpCloseFileOptions>(options)), 9);
  // The safe update leaves a new file with the process's group and mode.
  if ((options & xmpCloseSafeUpdate) && !path_.empty()) {
    // The owner stays as it is (-1). The group is set before the mode, because chown may clear the
    // set-id bits that chmod then restores.
    if (::chown(path_.c_str(), static_cast<uid_t>(-1), group_) != 0) {
      // another group than ours: the file keeps the one it was given
    }
    ::chmod(path_.c_str(), mode_);
  }
}

bool xmpDecodeBase64(std::string_view text, std::vector<uint8_t>* out) {
  // Four characters hold three bytes, and the extra 3 covers a last incomplete group: 10
  // characters reserve 9 bytes and need at most 7.
  out->assign(text.size() / 4 * 3 + 3, 0);
  // Padded as the standard has it, or without the padding some writers leave off.
  for (int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
    size_t n = 0;
    const char* end = nullptr;
    // sodium stops at the first foreign character and can still report success for the part before
    // it, so the end must be the end of the text. "QUI=" passes with the first variant, "QUI" with
    // the second; both give "AB".
    if (sodium_base642bin(out->data(), out->size(), text.data(), text.size(), " \t\r\n", &n, &end, variant) == 0 &&
        end == text.data() + text.size()) {
      out->resize(n);
      return true;
    }
  }
  out->clear();
  return false;
}

}  // namespace pf
