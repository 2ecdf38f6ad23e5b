// The append family of the string engine: every member inserts by the one
// rule of insertText and frees what it was handed.
#include <cstring>
#include <string>

#include "core/stringEngine.h"
#include "resources/stringTable.h"

namespace {

constexpr uint64_t atEnd = UINT64_MAX;

// Inserts n units at unit position pos (atEnd: behind the text) of an
// allocated or unallocated target. Nothing when pos lies beyond the text.
void insertText(strBlock* target, uint64_t pos, const char16_t* p, uint64_t n) {
  if (!target) return;
  uint64_t len = strLength(*target);
  if (pos == atEnd) pos = len;
  if (pos > len) return;
  std::u16string copy;
  if (!memDAHasData(target)) {
    if (strInit(target, n + 10) != stOk) return;
  } else if (n && reinterpret_cast<const uint8_t*>(p) < target->data + target->capacity &&
             reinterpret_cast<const uint8_t*>(p + n) > target->data) {
    copy.assign(p, n);  // the text lies in the target itself, whose buffer may move
    p = copy.data();
  }
  if (n) memInsertDAn(target, pos * 2, n * 2, p);
}

// The block rule: an unallocated source adds nothing; the source is freed
// when it is marked or freeFlag is set, unless it is the target's own buffer.
void insertBlock(strBlock* target, uint64_t pos, strBlock source, bool freeFlag) {
  uint8_t* own = target ? target->data : nullptr;
  if (target && memDAHasData(&source)) insertText(target, pos, strChars(source), strLength(source));
  if (source.data && source.data == own) return;  // appended to itself: freeing would free the target
  strFreeIfTemp(&source, freeFlag);
}

void insertView(strBlock* target, uint64_t pos, std::u16string_view v) {
  insertText(target, pos, v.data() ? v.data() : u"", v.size());
}

void insertWide(strBlock* target, uint64_t pos, const char16_t* s) {
  if (s) insertView(target, pos, s);
}

// Makes a temporary block, inserts it and frees it, whatever became of the
// target.
void insertMade(strBlock* target, uint64_t pos, strBlock made) {
  insertBlock(target, pos, made, true);
}

bool holdsText(const strBlock* s) { return s && strLength(*s) > 0; }

}  // namespace

void strAppend(strBlock* target, strBlock source, bool freeFlag) { insertBlock(target, atEnd, source, freeFlag); }

void strPrepend(strBlock* target, strBlock source, bool freeFlag) { insertBlock(target, 0, source, freeFlag); }

void strInsertAt(strBlock* target, uint32_t index, strBlock source) { insertBlock(target, index, source, false); }

void strAppendWide(strBlock* target, const char16_t* s) { insertWide(target, atEnd, s); }

void strPrependWide(strBlock* target, const char16_t* s) { insertWide(target, 0, s); }

void strAppendView(strBlock* target, std::u16string_view s) { insertView(target, atEnd, s); }

void strAppendAnsi(strBlock* target, const char* s) { insertMade(target, atEnd, strFromAnsi(s)); }

void strPrependAnsi(strBlock* target, const char* s) { insertMade(target, 0, strFromAnsi(s)); }

void strAppendAnsiLine(strBlock* target, const char* s) {
  if (holdsText(target)) insertView(target, atEnd, u"\n");
  strAppendAnsi(target, s);
}

void strAppendUtf8(strBlock* target, const void* bytes, uint64_t count) {
  if (count) insertMade(target, atEnd, strFromUtf8(bytes, count));
}

void strAppendUtf8Line(strBlock* target, const void* bytes, uint64_t count) {
  if (holdsText(target)) insertView(target, atEnd, u"\n");
  strAppendUtf8(target, bytes, count);
}

void strAppendResource(strBlock* target, uint32_t id, bool suffix) {
  // Made first: a missing text is logged even when there is no target.
  insertMade(target, atEnd, strFromResource(id, suffix, false));
}

void strPrependResource(strBlock* target, uint32_t id, bool suffix) {
  if (id == 0xFFFFFFFFu) return;
  insertMade(target, 0, strFromResource(id, suffix, false));
}

void strAppendFormatV(strBlock* target, std::u16string_view format, const fmtArg* args, size_t n) {
  if (!target) return;
  insertView(target, atEnd, fmtWideTemp(format, args, n));
}

bool strAppendFormatStrV(strBlock* target, strBlock format, strWhere where, const fmtArg* args, size_t n) {
  if (!target || strIsEmpty(format) != 0) return false;  // nothing formatted and nothing freed
  uint8_t* own = target->data;
  insertView(target, where == strWhere::front ? 0 : atEnd, fmtWideTemp(strView(format), args, n));
  if (format.data != own) strFreeIfTemp(&format);  // formatted with itself: freeing would free the target
  return true;
}

void strAppendResourceFormatV(strBlock* target, uint32_t id, const fmtArg* args, size_t n) {
  if (!target || id == 0xFFFFFFFFu) return;
  insertView(target, atEnd, fmtWideTemp(resStringText(static_cast<uint16_t>(id)), args, n));
}

void strAppendDouble(strBlock* target, double v) {
  if (!target) return;
  const fmtArg a[] = {fmtMake(v)};
  insertView(target, atEnd, fmtWideTemp(u"%f", a, 1));
}

void strAppendChar(strBlock* target, char c) {
  // As "%c" added as a C string: a NUL character adds nothing.
  char16_t t = strAnsiToWideChar(static_cast<uint8_t>(c));
  insertView(target, atEnd, std::u16string_view(&t, c ? 1 : 0));
}

void strAppendWChar(strBlock* target, char16_t c) {
  if (!target) return;
  if (!memDAHasData(target) && memInitDA(target, 1, 6, false) != stOk) return;
  memInsertDAn(target, strLength(*target) * 2, 2, &c);
}

void strAppendShort(strBlock* target, int16_t v) {
  if (!target) return;
  const fmtArg a[] = {fmtMake(v)};
  insertView(target, atEnd, fmtWideTemp(u"%hd", a, 1));
}
