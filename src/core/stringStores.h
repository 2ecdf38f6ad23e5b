// Strings in stores: texts kept in entries of flexible data arrays and in
// tagged values (UTF-8 without terminator or byte-order mark; some stores
// hold UTF-16LE or ANSI entries). (Whole text files are strLoadFile and
// strSaveFile in system/stringFiles.h.)
//
// Ownership: the routines with a free flag (fdaAppendString, fdaSetString,
// strAppendTLV) free their string when the flag is set, once, after its bytes
// have been taken, also when nothing is stored. Every other string argument
// stays the caller's, also when it carries strTempMark: fdaSetAnsiString,
// fdaExtendText, fdaAddTLVString and fdaRemoveString never free it, so a
// caller may store a text and then go on using or free it itself. (Of the
// text-file routines, strSaveFile alone frees a marked text.)
//
// None of these routines takes a lock of its own: a caller that reads and
// then rewrites a text of a shared store holds the store's lock around both.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"

// Entry type 9 of an id holds a running text; fdaExtendText puts new parts in
// front of it, separated by this text.
constexpr uint32_t fdaRunningText = 9;
constexpr char16_t fdaRunningTextSeparator[] = u"\r\n\r\n --- \r\n\r\n";

// The UTF-8 text of entry (id, type), or, with the id fdaNoId and an entry
// number other than -1, of that entry counted from the first (its type must
// equal the type unless that is fdaAnyType). At most maxBytes are decoded
// when that is neither 0 nor 0xFFFFFFFF (a cut character becomes U+FFFD).
// Unallocated when the store, the entry or its text is missing.
strBlock fdaGetString(FDA* store, uint32_t id, uint32_t type, int64_t entry = -1, uint32_t maxBytes = 0);
// The text of an entry holding UTF-16LE, up to its first NUL.
strBlock fdaGetWideString(FDA* store, uint32_t id, uint32_t type);
// The text of an entry holding ANSI bytes (at most maxBytes, 0 = all), up to
// its first NUL.
strBlock fdaGetAnsiString(FDA* store, uint32_t id, uint32_t type, uint32_t maxBytes = 0);

// Appends entry (id, type) with the string's UTF-8 bytes behind the last
// entry (memAFDae, for building a store in id order): -1 for an empty
// string, else memAFDae's result.
statusCode fdaAppendString(strBlock s, FDA* store, uint32_t id, uint32_t type, bool freeFlag = false);
// Sets entry (id, type) to the string's UTF-8 bytes with memChFDA (entry
// number and mode as there); an allocated string without text gives an entry
// of length 0. -1 for an unallocated string.
statusCode fdaSetString(strBlock s, FDA* store, uint32_t id, uint32_t type, int64_t entry = -1, uint32_t mode = 0,
                        bool freeFlag = false);
// Sets entry (id, type) to the string's ANSI bytes: -1 for an empty string.
statusCode fdaSetAnsiString(strBlock s, FDA* store, uint32_t id, uint32_t type);
// Stores in entry (id, 9) the string, the separator and the old text (the
// string alone when there is none); `stInvalid` for an empty string, else
// memChFDA's result.
statusCode fdaExtendText(strBlock s, FDA* store, uint32_t id);
// Removes from a text-list store (one UTF-8 text an entry) every entry whose
// text is exactly the string (case and digits count; an empty string removes
// the empty entries). 0.
statusCode fdaRemoveString(strBlock s, FDA* textList);

// Appends an item with the key and the string's UTF-8 bytes: -1 for an
// empty string, else memAppendTLV's result (`stInvalid` beyond 65,535 bytes).
statusCode strAppendTLV(strBlock s, TLVBuffer* list, uint16_t key, bool freeFlag = false);
// Appends an item with the key and the string's UTF-8 bytes to the tagged
// values of entry (id, type) (type normally fdaTaggedValues), starting a list
// when there is none; an item with the key already there stays. -1 for an
// empty string, else the result of storing the list with memChFDA.
statusCode fdaAddTLVString(strBlock s, FDA* store, uint32_t id, uint32_t type, uint16_t key);
