// File type codes and kind tests.
//
// Every per-format decision keys on one 32-bit fileTypeCode computed from a
// file's name: four 8-bit characters, the first in the most significant
// byte, zero-padded at the low end (".JPG" 0x2E4A5047, ".AU" 0x2E415500).
// An extension of up to three letters gives the dot and the letters; a longer
// one its last four characters ("JPEG", "M2TS", "FLAC"); a few long
// extensions are remapped (ftLongExtension). Letters a to z are always upper
// case in a code made here. 0 means not determined, ftNoCode no extension or
// no code; every kind test treats both as no kind.
//
// Paths use '/' as the separator. The code and the kind tests run for every
// file of every scan and every find: they allocate nothing and look their
// sets up in tables built at compile time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"

constexpr uint32_t ftNoCode = 0xFFFFFFFFu;

// The code of up to four characters as written (".C", "JPEG", "7z").
constexpr uint32_t ftCode(const char* s) {
  uint32_t c = 0;
  int i = 0;
  for (; i < 4 && s[i]; ++i) c = (c << 8) | static_cast<uint8_t>(s[i]);
  for (; i < 4; ++i) c <<= 8;
  return c;
}

// True when the code is one of the codes.
inline bool ftCodeIn(uint32_t code, std::initializer_list<uint32_t> codes) {
  for (uint32_t c : codes)
    if (c == code) return true;
  return false;
}

// ---- the type table ---------------------------------------------------------------------

// The 57 rows of extension code, Mac type and Mac creator (12-byte
// elements, codes in the fileTypeCode form), built once at start-up by
// ftInitTypeTable before any worker thread runs and freed by ftRelease.
extern DA ftTypeTable;
statusCode ftInitTypeTable();

// The Mac type and creator of the extension code, in stored byte order (the
// four characters in reading order in memory, as item records keep them).
// Each given output is set to 0 first; true when the code has a row. With
// both outputs absent it returns false at once.
bool ftMacTypeOfExt(uint32_t code, uint32_t* type, uint32_t* creator);
// The Mac type (stored byte order) of the path's extension code; 0 when the
// path has no code or the code has no row.
uint32_t ftMacTypeOfPath(const strBlock& path);

// ---- codes of names --------------------------------------------------------------------

// Writes the code of the path's extension, ftNoCode when it has none; leaves
// *out unchanged for a name of at most one character after the last '/'
// (without a '/', a path of at most two characters). The path is read, not
// consumed.
void ftTypeCodeOfPath(const strBlock& path, uint32_t* out);
// The same for an 8-bit (UTF-8) name of length bytes (-1: up to its NUL).
// Leaves *out unchanged when the name has no extension or a '/' comes before
// any dot; callers set it to 0 first.
void ftTypeCodeOfName(const char* name, uint32_t* out, int64_t length = -1);

// The extension of a code with its dot: ".JPG" for ".JPG", ".JPEG" for
// "JPEG", the whole long extension of a remapped code (".afdesign"); empty
// for 0 and ftNoCode.
std::u16string ftTypeCodeExtension(uint32_t code);

// True for the codes that the remap of long extensions decides on.
bool ftNeedsLongExtension(uint32_t code);
// The final code of a code from the extension rule: a remapped code keeps or
// gets its fixed code only when the path ends with the whole long extension
// (ignoring case), so "x.photo" gives ftNoCode and "x.d.ts" has no code.
// The path is freed when freeFlag is set or it bears strTempMark.
uint32_t ftLongExtension(uint32_t code, strBlock path, bool freeFlag);

// ---- content sniffing ------------------------------------------------------------------

// The code that the first bytes show (PDF, big-endian TIFF, BMP, PSD, EPS,
// upper-case HTML and XML, FLV, JPEG, PNG, QuickTime with "wide" or "moov"
// first, AIFF); 0 for no buffer or length 0, ftNoCode when nothing matches.
// Looks at most at the first 12 bytes and never past length.
uint32_t ftSniffMagic(const void* buffer, uint64_t length);
// ftSniffMagic of the first bytes of the file (up to 256; a shorter file is
// sniffed on what it holds). 0 for an empty path, a file that cannot be
// opened or read, or an empty file.
uint32_t ftSniffFile(const strBlock& path);
// The code the in-process reading takes for a file without one: the
// extension's code when it is an image or RAW kind; otherwise what the first
// bytes show, unless they show nothing while the extension gave a code.
uint32_t ftTypeCodeOfFile(const strBlock& path);

// ---- kind tests ------------------------------------------------------------------------
//
// Where a path is accepted and the code is 0 or ftNoCode, the code is first
// taken from the path (without sniffing). A code of 0 or ftNoCode is never of
// any kind. Flag outputs are optional.

bool ftIsRaw(uint32_t code, const strBlock* path = nullptr);
// Image kinds; with includeRaw also RAW kinds. For an image kind every given
// flag is set to 1; otherwise, with includeRaw, every given flag is set to 1
// and the result is ftIsRaw's; otherwise the flags are untouched.
bool ftIsImage(uint32_t code, const strBlock* path, bool includeRaw, uint8_t* flag1 = nullptr,
               uint8_t* flag2 = nullptr, uint8_t* flag3 = nullptr);
bool ftIsVideo(uint32_t code, const strBlock* path = nullptr);
bool ftIsAvMedia(uint32_t code);
// Document kinds, with their three capability flags (the first and third are
// always equal), set only for a document kind: .PDF and .EPS 1,1,1; .AI .SVG
// .WMF AFDE AFPU INDD PPTX 1,0,1; .PPT and .XLS 0,0,0; every other 0,1,0.
bool ftIsDocument(uint32_t code, const strBlock* path = nullptr, uint8_t* flag1 = nullptr,
                  uint8_t* flag2 = nullptr, uint8_t* flag3 = nullptr);
// Comic books; ".PDF" too when includePdf is set.
bool ftIsBook(uint32_t code, const strBlock* path, bool includePdf);
bool ftIsArchive(uint32_t code, const strBlock* path = nullptr);
bool ftExecutableType(uint32_t code);
bool ftIs3DModel(uint32_t code);
bool ftIsSystemFile(uint32_t code);
// Image, RAW, video, audio, document, archive, system and developer kinds.
bool ftIsKnownKind(uint32_t code);
// Image, RAW, video, audio and document kinds, and ".XMP".
bool ftIsMediaOrDocument(uint32_t code);
// Image, RAW, video and 3D-model kinds, and ".BWF" ".DNG" ".PDF" ".WAV".
bool ftCanHaveXmp(uint32_t code);
bool ftIsExtraImageKind(uint32_t code);

// Tests on the ending of a path (ignoring case); they look only at the
// ending, so a folder "/x.mov" counts as a movie.
bool ftIsRawExt(const strBlock& path);
bool ftIsImageExt(const strBlock& path);  // its own endings, then the RAW ones
bool ftIsVideoExt(const strBlock& path);
bool ftIsMovieAudioExt(const strBlock& path);
bool ftIsAudioExt(const strBlock& path);

// ---- codes of files, kind numbers, texts ------------------------------------------------------

// The code of a file: from its name, and with sniff set from its content when
// the name gives 0 or a code of no known kind (the content wins unless it
// shows nothing, so an unreadable file gives 0). *noKind, when given, tells
// whether the final code is of no known kind.
uint32_t ftFileTypeCode(const strBlock& path, bool sniff, bool* noKind = nullptr);

// The kind number of the path's ending (8509 to 8520, 0 for none); the token
// layer adds 122500 to make kind identifiers.
int32_t ftKindNumber(const strBlock& path);

// Room the buffer of ftExtensionText must have.
constexpr size_t ftExtensionTextSize = 30;
// The extension text of the code for icon look-ups, terminated, into buf (at
// least ftExtensionTextSize bytes): the long extension of a remapped code
// (".ts", ".Orvisto7" …; empty for ".ION", "ENCE" and "WEQ7"), otherwise
// the code's characters in its own case with a dot in front where it has
// none (".JPG", ".JPEG"). 0 and ftNoCode give an empty text.
void ftExtensionText(uint32_t code, char* buf);

// ---- kind descriptions --------------------------------------------------------------------
//
// The description of a kind comes from the shared-mime-info database and is
// kept in a process-wide cache that lives 12 minutes from its creation and is
// then rebuilt on demand. Safe on any thread.

// The description of the code's kind as a new block (caller frees);
// unallocated when none is known.
strBlock ftKindString(uint32_t code);
// Releases the description cache; withStats also logs its statistics line.
void wfsRelease(bool withStats);
// Frees the type table and releases the description cache with its
// statistics line. Called once at shutdown.
void ftRelease();

// Tests replace the cache's clock (null restores the real one).
void ftSetTickSourceForTests(uint32_t (*tick)());
