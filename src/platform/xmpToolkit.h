// The XMP toolkit (exempi over Adobe's XMPCore and XMPFiles): metadata
// objects, the file handlers and the Base64 decoder of thumbnails, as the
// generator's XMP readers and writers use them. The only code that calls
// exempi.
//
// exempi answers a failed call with false and keeps the toolkit's error
// number for xmp_get_error(); false with number 0 is a plain "no" (no such
// property, no XMP in the file). Here every call that failed with a number
// throws xmpError, the toolkit's own error record (positive ids, as the
// toolkit numbers them: 101 bad schema, 102 bad path, 201 bad XML …), so
// callers catch where the toolkit's exceptions would reach them.
//
// Paths are the toolkit's path expressions: "Name", "prefix:Name",
// "Array[3]", "Struct/prefix:Field"; the first step is in the namespace
// given, later steps name their prefix. Values are UTF-8.
//
// exempi keeps its error number per process: one thread at a time uses the
// toolkit (the generator is single-threaded).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// An error of the toolkit: its number and the text of that number.
struct xmpError {
  int32_t id;
  const char* message;
};

// The toolkit's text of an error number ("unknown error" for others).
const char* xmpErrorText(int32_t id);

// Option bits of the toolkit.
enum : uint32_t {
  xmpOpenRead = 0x01,
  xmpOpenForUpdate = 0x02,
  xmpOpenUseSmartHandler = 0x20,
  xmpCloseSafeUpdate = 0x01,
  xmpSerializeCompact = 0x40,    // the compact RDF form the handlers write into files
  xmpSerializeReadOnly = 0x20,     // a packet without padding, marked read-only
  xmpSerializeExactLength = 0x200, // padding is the whole packet's length (an error when it cannot be met)
  xmpPropValueIsArray = 0x200,   // an unordered array (rdf:Bag)
  xmpPropArrayIsOrdered = 0x400, // an ordered array (rdf:Seq)
  xmpPropArrayFormMask = 0x1E00,
};

// XMPCore and XMPFiles together; true when both are ready. Repeatable.
bool xmpInit();
void xmpTerminate();

// Registers the prefix for the URI; true when the toolkit holds a prefix
// for it afterwards (also when it was known), which goes to *registered
// ("lr:"). Throws on a toolkit error.
bool xmpRegisterNamespace(const char* uri, const char* prefix, std::string* registered = nullptr);
// The registered prefix of the URI with its colon ("Iptc4xmpCore:"), empty
// when it has none.
std::string xmpPrefixOf(const char* uri);

// "array[index]".
std::string xmpItemPath(std::string_view array, uint32_t index);
// "structure/prefix:field" with the registered prefix of the field's
// namespace; throws bad schema (101) when the namespace has none.
std::string xmpFieldPath(std::string_view structure, const char* fieldNs, std::string_view field);

// A date as the toolkit holds it.
struct xmpDate {
  int32_t year, month, day, hour, minute, second;
  int32_t tzSign, tzHour, tzMinute;  // 0 0 0: no zone
  int32_t nanoSecond;
};

// One metadata tree. Move-only; the destructor releases it.
class xmpMeta {
 public:
  xmpMeta();  // an empty tree (throws when none can be made)
  ~xmpMeta();
  xmpMeta(xmpMeta&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  xmpMeta& operator=(xmpMeta&& o) noexcept;
  xmpMeta(const xmpMeta&) = delete;
  xmpMeta& operator=(const xmpMeta&) = delete;

  // Parses a whole packet (or a serialised tree) into the object; throws a
  // parse error (201 bad XML, 202 bad RDF …).
  void parse(const void* bytes, size_t n);
  // Replaces the tree by an empty one.
  void clear();

  // The value of a simple property (and its option bits); false when absent.
  bool get(const char* ns, const char* path, std::string* value, uint32_t* options = nullptr) const;
  bool has(const char* ns, const char* path) const;
  // The "x-default" item of a language alternative (no generic language).
  bool getLocalized(const char* ns, const char* path, std::string* value) const;
  // Item index (1-based) of an array.
  bool getItem(const char* ns, const char* array, uint32_t index, std::string* value,
               uint32_t* options = nullptr) const;
  // The number of items of an array, found by stepping through them (at
  // most limit); 0 when absent; throws bad path (102) for a property that
  // is not an array, as the toolkit's count does.
  uint32_t countItems(const char* ns, const char* array, uint32_t limit = UINT32_MAX) const;
  bool getDate(const char* ns, const char* path, xmpDate* out) const;

  void set(const char* ns, const char* path, const char* value, uint32_t options = 0);
  void setDate(const char* ns, const char* path, const xmpDate& d, uint32_t options = 0);
  void remove(const char* ns, const char* path);
  void setLocalized(const char* ns, const char* path, const char* value);
  void setItem(const char* ns, const char* array, uint32_t index, const char* value, uint32_t options = 0);
  void appendItem(const char* ns, const char* array, uint32_t arrayOptions, const char* value,
                  uint32_t options = 0);
  void deleteItem(const char* ns, const char* array, uint32_t index);

  // The serialised tree (a whole packet).
  std::string serialize(uint32_t options, uint32_t padding) const;

  void* handle() const { return p_; }

 private:
  void* p_;
};

// One file opened through the file handlers. The destructor closes an open
// file without writing.
class xmpFile {
 public:
  xmpFile();
  ~xmpFile();
  xmpFile(const xmpFile&) = delete;
  xmpFile& operator=(const xmpFile&) = delete;

  // False when the toolkit declines the file (missing, unreadable, no
  // handler for an update) and, for an update, when the file or its folder
  // has no write bit (for root too); throws on a toolkit error.
  bool open(const char* path, uint32_t options);
  bool isOpen() const { return open_; }
  // The file's XMP into the object; false when the file has none. With
  // packet, the packet text as the file holds it (empty when the handler
  // gave the tree without one).
  bool getXmp(xmpMeta* meta, std::string* packet = nullptr);
  bool canPut(const xmpMeta& meta);
  void put(const xmpMeta& meta);
  // Writes pending changes (with xmpCloseSafeUpdate through a new file that
  // replaces the old one, which then gets the old one's mode and group) and
  // closes; throws when that fails.
  void close(uint32_t options);

 private:
  void* f_;
  bool open_ = false;
  std::string path_;
  uint32_t mode_ = 0, group_ = 0;  // of the file opened for an update
};

// Decodes Base64 text (blanks and line breaks between the characters are
// skipped). False for text that is no Base64.
bool xmpDecodeBase64(std::string_view text, std::vector<uint8_t>* out);

}  // namespace pf
