#include "views/token/models/tokenViewTexts.h"

#include <algorithm>
#include <iterator>

#include "database/dbCatTexts.h"
#include "database/tokenEngine.h"
#include "uiservices/qtStrings.h"

QString viewTokenText(const Token& t, uint32_t fieldId, uint32_t maxLength) {
  strBlock s = tokenGetText(t, fieldId, maxLength, -1);
  QString text = qtText(s);
  memFreeDA(&s);
  return text;
}

namespace {
// The fields a cell always shows in another field's form.
struct cellForm {
  uint32_t field, shown;
};
constexpr cellForm kShownAs[] = {{142, 1421}, {2013, 2121}, {2014, 2120}, {2139, 2120}, {2135, 2136}};
// The size fields a column wider than 77 pixels shows as their grouped byte count.
constexpr uint32_t kLongSizes[] = {105, 106, 107, 114};

uint32_t cellField(uint32_t fieldId, int32_t columnWidth) {
  if (columnWidth > 77 && std::find(std::begin(kLongSizes), std::end(kLongSizes), fieldId) != std::end(kLongSizes))
    return dbGroupedBytesField(fieldId);
  for (const cellForm& f : kShownAs)
    if (f.field == fieldId) return f.shown;
  return fieldId;
}
}  // namespace

QString tlvCellText(const Token& t, uint32_t fieldId, int32_t columnWidth) {
  return viewTokenText(t, cellField(fieldId, columnWidth), 0);
}
