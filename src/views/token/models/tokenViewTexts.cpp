#include "views/token/models/tokenViewTexts.h"

#include "database/dbTokenValues.h"

QString viewString(const strBlock& s) {
  const std::u16string_view v = strView(s);
  return QString::fromUtf16(v.data(), static_cast<qsizetype>(v.size()));
}

QString viewResourceText(uint32_t stringId) {
  strBlock s = strFromResource(stringId);
  QString t = viewString(s);
  memFreeDA(&s);
  return t;
}

QString viewTokenText(const Token& t, uint32_t fieldId, uint32_t maxLength) {
  strBlock s = dbTokenText(t, fieldId, maxLength, -1);
  QString text = viewString(s);
  memFreeDA(&s);
  return text;
}
