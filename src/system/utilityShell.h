// Data protection of stored secrets, and the program's registration as the
// handler of its URL schemes and document types.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"

// ---- data protection -------------------------------------------------------------------

// The protected or plain block: a DA of element size 1 whose count and
// capacity are the block's length; count 0 and no buffer on failure. Free it
// with uFreeProtected, not with the memory engine.
DA uProtect(const void* data, uint32_t length);
DA uUnprotect(const void* data, uint32_t length);
void uFreeProtected(DA* block);

// ---- shell registration -----------------------------------------------------------------

// Registers the program as the handler of the URL schemes "orvisto",
// "kestrune", "holmvane" and "brontal" (started with "/cmd" and the URL), and
// of the documents ".hlv", ".query", ".album", ".orvisto7" and ".kestrune7"
// (started with "/files" and the file): desktop entries and a MIME package in
// $XDG_DATA_HOME, written only when missing or changed. A default handler
// that the user chose stays. Failures are not reported.
void uRegisterUrlSchemes();
void uRegisterFileTypes();
