// Helpers of the inspector's model tests: a fresh inspector, rows and
// sections made in a line, texts as strings.
#pragma once
#include <string>
#include <vector>

#include "core/stringEngine.h"
#include "inspector/ispInspector.h"
#include "inspector/ispRecords.h"

inline strBlock ispText(std::u16string_view s) { return strFromView(s); }

inline ispRow ispMakeRow(uint16_t viewKind, uint16_t editKind, uint32_t fieldId, uint16_t labelId,
                         std::u16string text = u"", int32_t number = 0) {
  ispRow r;
  r.viewKind = viewKind;
  r.editKind = editKind;
  r.fieldId = fieldId;
  r.labelId = labelId;
  r.valueText = std::move(text);
  r.number = number;
  return r;
}

inline ispSection ispMakeSection(uint32_t id, std::vector<ispRow> rows, bool expanded = true) {
  ispSection s;
  s.id = id;
  s.titleId = ispSectionTitleId(id);
  s.expanded = expanded ? 1 : 0;
  s.rows = std::move(rows);
  return s;
}

// A control of the pool, for rows that need one.
inline ispHandle ispMakeTestControl(uint16_t kind, std::u16string text = u"") {
  ispHandle h = 0;
  isp().controls.make(kind, 0, ispRect{0, 0, 10, 10}, 0, std::move(text), 0, &h);
  return h;
}
