// Texts inside the drive engine's modules: strings as std::u16string while a
// routine works on them, and the unit-by-unit case folding by which share
// texts and disk ids are compared (a collation would take "share01" for
// "share1", or one disk id for another whose digit runs only moved a zero).
#pragma once
#include <string>
#include <string_view>

#include "core/stringEngine.h"
#include "platform/unicode.h"

inline std::u16string drvTextOf(const strBlock& s) { return std::u16string(strView(s)); }

// The text of a block made by a conversion; the block is freed.
inline std::u16string drvTakeText(strBlock b) {
  std::u16string t = drvTextOf(b);
  memFreeDA(&b);
  return t;
}

// The text of file-name bytes (lossless).
inline std::u16string drvNameText(const std::string& bytes) { return drvTakeText(strFromFileName(bytes)); }

// Case folded unit by unit, so that a position in the result is one in the
// text; with separatorsAlike every '\' reads as '/'.
inline std::u16string drvFolded(std::u16string_view v, bool separatorsAlike) {
  std::u16string k(v);
  for (char16_t& c : k) c = separatorsAlike && c == u'\\' ? u'/' : pf::foldUnit(c);
  return k;
}
