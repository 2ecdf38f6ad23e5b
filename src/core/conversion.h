// Conversions of numbers, sizes, dates and names into texts, and the byte
// tables they use.
#pragma once
#include <cstdint>

// ---- MacRoman text ---------------------------------------------------------------
// Index a MacRoman byte, value the Windows-1252 byte of the same character.
// Characters that Windows-1252 lacks keep a stand-in byte. Read-only.
extern const uint8_t macRomanTo1252[256];

// Maps n bytes of MacRoman text to Windows-1252 in place.
void cnvMacRomanTo1252(uint8_t* text, uint64_t n);
