// strBlock and QString are both UTF-16: texts cross by copying code units,
// never through UTF-8, so that the code units of mapped file-name bytes
// (U+DC80..U+DCFF) survive. Paths that go to or come from Qt's file
// functions cross as file-name bytes instead (qtPath, strFromQtPath).
#pragma once
#include <QString>

#include <string_view>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"

inline QString qtText(std::u16string_view s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}
inline QString qtText(const strBlock& s) { return qtText(strView(s)); }
// A new string with the code units of q.
inline strBlock strFromQt(const QString& q) {
  return strFromView(std::u16string_view(reinterpret_cast<const char16_t*>(q.utf16()), size_t(q.size())));
}
inline std::u16string_view qtView(const QString& q) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(q.utf16()), size_t(q.size()));
}
// The text of a string id (inline, so that the models on QtCore alone use it
// too).
inline QString qtResource(uint32_t id) {
  strBlock s = strFromResource(id);
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}
// A path for Qt's file functions, and a path that Qt gave back.
QString qtPath(const strBlock& path);
strBlock strFromQtPath(const QString& path);
