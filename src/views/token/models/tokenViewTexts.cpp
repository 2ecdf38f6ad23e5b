#include "views/token/models/tokenViewTexts.h"

#include "database/tokenEngine.h"
#include "uiservices/qtStrings.h"

QString viewTokenText(const Token& t, uint32_t fieldId, uint32_t maxLength) {
  strBlock s = tokenGetText(t, fieldId, maxLength, -1);
  QString text = qtText(s);
  memFreeDA(&s);
  return text;
}
