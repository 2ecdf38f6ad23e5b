// The registry layer: the program's settings in the settings store, by
// value kind.
//
// The settings live in the settings store under the key "SOFTWARE\QOR\Orvisto";
// the earlier product's settings (key "SOFTWARE\QOR\Holmvane" in its own
// store) can be read on request. Every kind keeps its stored form: booleans
// and numbers as 4-byte little-endian numbers, pairs as second × 65,536 +
// first, texts without their terminator (ANSI texts as Windows-1252 bytes,
// wide texts as UTF-16LE), blocks as they are, protected blocks as the blob
// of uProtect.
#pragma once
#include <string>
#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"

enum regValueKind : uint32_t {
  regBool = 2376,       // one byte; stored 1 or 0, read as 1 only for exactly 1
  regAnsi = 2377,       // NUL-terminated Windows-1252 text
  regWide = 2378,       // NUL-terminated UTF-16 text
  regDword = 2379,      // 32-bit number
  regPair16 = 2381,     // two 32-bit fields (first, second)
  regRect16 = 2382,     // 16-byte record
  regQword = 2383,      // 8-byte value
  regBinary = 2384,     // a block of the caller's length
  regProtected = 2385,  // a block stored protected (uProtect)
};

// Value ids: 300 names "prfLogMultiInstances" (regBool). The special reads
// locate outside programs on PATH and give the program's full path in the
// caller's buffer of 2,048 bytes (terminated):
//   11001 the ImageMagick converter (convert-im6.q16, magick, convert),
//   11002 the ImageMagick viewer (display-im6.q16, magick, display),
//   11003 7-Zip's command-line program (7zz, 7z).
// Where the result is "magick", the caller names the tool ("convert",
// "display") as its first argument.
enum : uint32_t {
  regIdLogMultiInstances = 300,
  regIdImageConverter = 11001,
  regIdImageViewer = 11002,
  regIdSevenZip = 11003,
};
constexpr uint32_t regNameMax = 2048;      // bytes of a value name
constexpr uint32_t regSpecialBuffer = 2048;

// Sets *kind to 0 and, for id 300, writes the name (NUL-terminated, at most
// nameSize bytes) and its kind; other ids leave the name as it was.
void uRegValueName(uint32_t id, char* name, size_t nameSize, uint32_t* kind);

// Reads a value: 0 read; `stNotFound` when the store, the key or the value does not
// exist; -1 for any other failure (an unknown kind, a value that does not fit
// the caller's buffer). name is used when allocated and kind is not 0,
// otherwise uRegValueName(id) supplies both; a temporary name is freed.
// *size is the capacity of data for the texts, regBinary and regProtected
// (texts: bytes, terminator included); for regBinary and regProtected it
// returns the bytes read. A regPair16 that cannot be read sets both fields to
// 0. A protected value that cannot be opened reads as empty with 0. Without
// data and with a size, *size becomes the size of the stored bytes (for a
// protected value, of its protected form).
statusCode uRegRead(uint32_t id, strBlock name, uint32_t kind, void* data, uint32_t* size, bool earlier = false);
// Deletes every value of the earlier product's key and the keys below it,
// in one batch of its store (all or nothing); the program's own settings
// stay. 0, also when there was nothing to delete; -1 when the store could
// not be changed.
statusCode uRegDeleteEarlier();

// A wide text setting of ours by name; the fallback when it is not stored or
// cannot be read.
std::u16string uRegReadText(const char16_t* name, const char16_t* fallback);

// Writes a value: 0 written, -1 when the store cannot be opened, the value
// cannot be set or the kind is unknown. count is the byte count of regBinary
// and regProtected. A regProtected block that cannot be protected writes
// nothing (the protection failure is logged) and still gives 0.
statusCode uRegWrite(uint32_t id, strBlock name, uint32_t kind, const void* data, uint32_t count);

// Deletes a value (at most 255 bytes of the name; or, for an id from 1 to
// 999 without a name, the name of uRegValueName): 0 after the attempt, also
// when the value did not exist; -1 without a name or when the store cannot be
// opened.
statusCode uRegDelete(uint32_t id, strBlock name);

// Writes the settings as a text file at path (see pf::settingsExport) whose
// modification time is the current time cut to the whole minute. An empty
// path does nothing.
void uRegExport(strBlock path);

// A batch of writes of the calling thread in one transaction (the options
// save writes hundreds of values): begin, the writes, end. Batches nest; the
// outermost end commits (or, with commit false or after a failed write,
// keeps nothing). 0 on success, -1 otherwise.
statusCode uRegBeginBatch();
statusCode uRegEndBatch(bool commit = true);
