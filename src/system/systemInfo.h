// System information (the OS level, the program's path, the computer's
// name; the string-table texts in the ANSI code page are uLoadText in
// core/stringEngine.h) and the 8-bit text helpers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"

// The OS level: one number per Windows version, 0 (Windows 95)
// to 16 (Windows 11), compared as a number. Here always the newest level, so
// that the modern paths run; the first call writes the kernel and the
// distribution into the log.
constexpr int32_t uOsLevelNewest = 16;
int32_t uOsVersion();

// Size of the 8-bit path buffers of uProgramPathPartsA (a Linux path).
constexpr size_t uPathBufferSize = 4096;
// The program file's name and its folder (without the trailing '/'), each
// terminated, as the bytes of the path; either buffer may be null. Returns 0.
statusCode uProgramPathPartsA(char* name, char* folder);
// The program's folder with its trailing '/' as a new string.
statusCode uProgramPathW(strBlock* out);
// The computer's host name as a new string; an empty string when it cannot
// be read. Returns 0, or -1 for a missing out.
statusCode uComputerName(strBlock* out);

// ---- 8-bit text helpers ------------------------------------------------------------------------------

// Position of the needle in the text from start, compared by the user's
// locale ignoring case unless caseFlag is 1; 0 for byte-equal texts; -1 when
// absent, a text is missing or the text is shorter than the needle.
int32_t uFindText(const char* text, const char* needle, uint8_t caseFlag, int32_t start);
// -1, 0, 1 comparing through the 8-bit upper-case table; a text sorts before
// any longer text that starts with it.
int uCollateCmp(const char* a, const char* b);
// True when the texts agree over the length of the shorter (with case); an
// empty or missing text agrees with everything.
bool uSamePrefix(const char* a, const char* b);
// Position of the first occurrence of c, -1 when absent.
int32_t uCharPos(const char* text, char c);
uint32_t uStrLenA(const char* text);
// The first n characters into target, the whole text when n is beyond its
// length or negative (so -1 from uCharPos gives the whole text); an empty
// text leaves the target untouched. Returns the target.
char* uLeftA(const char* text, char* target, int32_t n);
// The characters from position n into target (which may be the text itself),
// the last character only when n is beyond the length or negative; an empty
// text leaves the target untouched. Returns the target.
char* uFromA(const char* text, char* target, int32_t n);
// Appends text behind the end of target. Returns the target.
char* uStrCatA(char* target, const char* text);
// The value in decimal with a full stop before every group of three digits
// from the right (1234567 gives 1.234.567), whatever the locale, into buf (at
// least 250 bytes; may be null). Returns 0.
statusCode uFmtThousands(uint64_t value, char* buf);

// Decimal digits of the value (1 for 0).
uint32_t uDigitCount(uint64_t value);
// The value with its eight bytes in reverse order.
uint64_t uSwap64(uint64_t value);
// Sum over the bytes of (position + 1) × byte, in 32-bit arithmetic.
uint32_t uWeightedSum(const char* text);

// The upper-case tables: the 8-bit one in the ANSI code page and the wide one
// for the units 0 to 254; entry 255 is 0 in both. Built once (uBuildCaseTables
// at start-up, or on the first look-up), read-only afterwards.
void uBuildCaseTables();
const uint8_t* uUpperTableA();
const char16_t* uUpperTableW();
