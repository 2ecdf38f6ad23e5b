// The shown sections of the inspector's tests as plain values: each row a
// tuple of its label, value (UTF-8), view kind, edit kind, field id, spacing
// and number, the layout's header tool buttons left out.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/stringEngine.h"
#include "inspector/ispInspector.h"

inline std::string ispUtf8(std::u16string_view s) { return strViewToUtf8(s); }

using ispRowTuple = std::tuple<uint16_t, std::string, uint16_t, uint16_t, uint32_t, uint16_t, int32_t>;

inline const ispSection* ispShownSection(uint32_t id) {
  for (const ispSection& s : isp().sections)
    if (s.id == id) return &s;
  return nullptr;
}
inline std::vector<uint32_t> ispShownSectionIds() {
  std::vector<uint32_t> ids;
  for (const ispSection& s : isp().sections) ids.push_back(s.id);
  return ids;
}
inline std::vector<ispRowTuple> ispShownRows(uint32_t id) {
  std::vector<ispRowTuple> out;
  if (const ispSection* s = ispShownSection(id))
    for (const ispRow& r : s->rows)
      if (r.viewKind < ispKindToolFirst || r.viewKind > ispKindToolLast)
        out.emplace_back(r.labelId, ispUtf8(r.valueText), r.viewKind, r.editKind, r.fieldId, r.spacing, r.number);
  return out;
}
