/*
 * Builds rows from a caller's text, ids and numbers and moves them into the caller's vector. The
 * text block is copied into a string and freed first; kind and number are then settled from the
 * arguments and the shared state behind isp(). That state, the visible elements and the
 * multi-selection flag, must therefore be set before rows are added.
 */
#include "inspector/ispRowAppend.h"

#include <algorithm>

#include "core/stringEdit.h"
#include "inspector/ispInspector.h"
#include "inspector/ispRowServices.h"

namespace {

// The text taken over from the caller.
std::u16string take(strBlock* text) {
  // The copy has to come before the free, because strView only looks into the block's memory.
  std::u16string s(strView(*text));
  memFreeDA(text);
  return s;
}

int32_t variousNumber(const std::u16string& text, int32_t number) {
  // A number other than 0 wins over the mark: 0 with the mark becomes ispNumberVarious, while 4
  // stays 4.
  return isp().multiSelection && number == 0 && text == ispVariousMark() ? ispNumberVarious : number;
}

statusCode append(std::vector<ispRow>* rows, ispRow&& row) {
  // The row's text was already taken over by now, so a null vector loses the row but leaks no
  // string.
  if (!rows) return stInvalid;
  rows->push_back(std::move(row));
  return stOk;
}

}  // namespace

bool ispElementVisible(uint32_t elementId) {
  const std::vector<uint32_t>& list = isp().visibleElements;
  return std::find(list.begin(), list.end(), elementId) != list.end();
}

ispSection ispNewSection(uint32_t sectionId) {
  ispSection s;
  s.id = sectionId;
  s.titleId = ispSectionTitleId(sectionId);
  s.expanded = isp().sectionExpanded(sectionId) ? 1 : 0;
  return s;
}

statusCode ispAddTextRow(std::vector<ispRow>* rows, uint16_t labelId, strBlock text, bool kindFlag, uint16_t spacing,
                         bool skipIfEmpty, uint32_t fieldId, int32_t number) {
  // Taking the text before the skip test means the early return needs no free of its own.
  std::u16string value = take(&text);
  if (skipIfEmpty && value.empty()) return stOk;
  ispRow r;
  r.viewKind = kindFlag ? ispKindTextAlt : ispKindText;
  r.fieldId = fieldId;
  r.labelId = labelId;
  r.spacing = spacing;
  // This reads value, so it must stay ahead of the move in the next statement.
  r.number = variousNumber(value, number);
  r.valueText = std::move(value);
  return append(rows, std::move(r));
}

statusCode ispAddShownTextRow(std::vector<ispRow>* rows, uint16_t labelId, strBlock text, bool kindFlag,
                              uint16_t spacing, uint32_t fieldId, int32_t number) {
  if (fieldId != 0 && !ispElementVisible(fieldId)) {
    // ispAddTextRow would free the text, but this path never reaches it.
    memFreeDA(&text);
    return stOk;
  }
  return ispAddTextRow(rows, labelId, text, kindFlag, spacing, false, fieldId, number);
}

statusCode ispAddKindRow(std::vector<ispRow>* rows, uint16_t viewKind, uint16_t labelId, strBlock text,
                         uint16_t spacing, uint32_t fieldId, uint8_t editingOnly) {
  ispRow r;
  r.viewKind = viewKind;
  r.fieldId = fieldId;
  r.labelId = labelId;
  r.valueText = take(&text);
  r.spacing = spacing;
  r.editingOnly = editingOnly;
  return append(rows, std::move(r));
}

statusCode ispAddEditRow(std::vector<ispRow>* rows, uint16_t editKind, uint16_t labelId, strBlock text,
                         uint32_t fieldId, int32_t number, bool kindFlag, uint16_t spacing, bool checkVisible) {
  if (checkVisible && !ispElementVisible(fieldId)) {
    memFreeDA(&text);
    return stOk;
  }
  // Only the plain edit changes kind; a multi-edit keeps its own even with line breaks.
  if (editKind == ispKindEdit && strHasLineBreak(text)) editKind = ispKindTallEdit;
  strNormalizeNewlines(&text);
  ispRow r;
  r.editKind = editKind;
  if (ispIsEditKind(editKind) || (editKind >= ispKindList && editKind <= ispKindDate))
    r.viewKind = kindFlag ? ispKindTextAlt : ispKindText;
  else if (editKind == ispKindValueOnly2)
    r.viewKind = ispKindValueOnly;
  r.fieldId = fieldId;
  r.labelId = labelId;
  r.spacing = spacing;
  r.valueText = take(&text);
  // The text now lives in the row, so the mark is compared there. A list showing the mark keeps
  // number 0.
  r.number = ispIsEditKind(editKind) ? variousNumber(r.valueText, number) : number;
  return append(rows, std::move(r));
}
