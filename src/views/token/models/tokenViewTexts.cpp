#include "views/token/models/tokenViewTexts.h"

#include "database/tokenEngine.h"
#include "uiservices/qtStrings.h"

QString viewTokenText(const Token& t, uint32_t fieldId, uint32_t maxLength) {
  strBlock s = tokenGetText(t, fieldId, maxLength, -1);
  QString text = qtText(s);
  memFreeDA(&s);
  return text;
}

namespace {
uint32_t cellField(uint32_t fieldId, int32_t columnWidth) {
  const bool wide = columnWidth > 77;
  switch (fieldId) {
    case 105:
      return wide ? 1053 : 105;
    case 106:
      return wide ? 1063 : 106;
    case 107:
      return wide ? 1073 : 107;
    case 114:
      return wide ? 1143 : 114;
    case 142:
      return 1421;
    case 2013:
      return 2121;
    case 2014:
    case 2139:
      return 2120;
    case 2135:
      return 2136;
    default:
      return fieldId;
  }
}
}  // namespace

QString tlvCellText(const Token& t, uint32_t fieldId, int32_t columnWidth) {
  return viewTokenText(t, cellField(fieldId, columnWidth), 0);
}
