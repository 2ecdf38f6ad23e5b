/*
 * Turns token fields, numbers and string ids into QStrings, freeing the core's text block after
 * each conversion so that callers own nothing.
 */
#include "frame/infoSheets/infoTexts.h"

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "database/tokenEngine.h"
#include "uiservices/qtStrings.h"

QString infoField(const Token& t, uint32_t fieldId) {
  strBlock s = tokenGetText(t, fieldId);
  // The block must be converted before it is freed; the caller gets an ordinary QString with
  // nothing to release.
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

QString infoNa() { return qtResource(3); }

QString infoFieldNa(const Token& t, uint32_t fieldId) {
  QString q = infoField(t, fieldId);
  return q.isEmpty() ? infoNa() : q;
}

QString infoSize(uint64_t bytes) {
  strBlock s = strFromSize(bytes, 3);
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

QString infoCount(uint64_t n) {
  strBlock s = strFromSize(n, 1);
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

QString infoString(uint32_t id) { return qtResource(id); }
