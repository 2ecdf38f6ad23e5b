#include "inspector/ispLookups.h"

#include <algorithm>

#include "core/log.h"
#include "core/stringEngine.h"
#include "inspector/ispInspector.h"
#include "readers/image/iptcReader.h"
#include "search/queryEngine.h"

namespace {

std::vector<ispSection>& shown() { return isp().sections; }

ispSection* sectionOf(uint32_t id, uint32_t* index) {
  std::vector<ispSection>& list = shown();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) {
      if (index) *index = static_cast<uint32_t>(i);
      return &list[i];
    }
  return nullptr;
}

// The rows' criteria: label ids first, then field ids, which win.
struct criterionRow {
  uint32_t id;
  int16_t key;
  int16_t op;  // -1: unchanged
};

constexpr criterionRow byLabel[] = {
    {8366, 9, 1},   {8368, 9, 2},   {8370, 9, 3},   {8372, 9, 4},   {8374, 9, 6},   {8376, 9, 7},
    {8378, 9, 9},   {8380, 9, 10},  {8382, 9, 11},  {8384, 9, 12},  {8386, 9, 23},  {8392, 9, 19},
    {8394, 9, 20},  {8396, 9, 21},  {8400, 9, 26},  {8499, 9, 24},  {8649, 9, 18},  {8650, 9, 25},
    {8684, 9, -1},  {8455, 10, 1},  {8456, 10, 2},  {9011, 10, 3},  {8457, 10, 4},  {9212, 10, 5},
    {8498, 10, 6},
};

constexpr criterionRow byField[] = {
    {141, 5, 30},  {2503, 5, 1},  {2501, 5, 2},   {2502, 5, 3},   {2504, 5, 4},   {2506, 5, 5},
    {2505, 5, 6},  {2507, 5, 7},  {2508, 5, 8},   {3005, 10, -1}, {3100, 10, 28}, {3101, 10, 25},
    {3102, 10, 31}, {3103, 10, 9},
};

constexpr uint16_t labelPersons = 9032;
constexpr uint16_t labelCopyright = 8400;
constexpr uint32_t fieldCopyright = 2015;
constexpr uint32_t fieldNoCriterion = 3005;

// The labels whose rows can start a search.
constexpr uint16_t searchableLabels[] = {8366, 8368, 8370, 8372, 8374, 8376, 8378, 8380, 8382,
                                         8384, 8386, 8392, 8394, 8396, 8455, 8456, 8457, 8498,
                                         8499, 8649, 8650, 8703, 9011, 9032, 9212};

}  // namespace

bool ispHasSection(uint32_t sectionId) { return sectionOf(sectionId, nullptr) != nullptr; }

statusCode ispFindSection(uint32_t sectionId, ispSection** out, uint32_t* index) {
  ispSection* s = sectionOf(sectionId, index);
  if (out) *out = s;
  return s ? stOk : stNotFound;
}

statusCode ispSectionOfHeader(ispHandle header, uint32_t* sectionId, ispSection** out) {
  if (header)
    for (ispSection& s : shown())
      if (s.headerWindow == header) {
        if (sectionId) *sectionId = s.id;
        if (out) *out = &s;
        return stOk;
      }
  return stNotFound;
}

bool ispSectionCollapsed(uint32_t sectionId) {
  const ispSection* s = sectionOf(sectionId, nullptr);
  return s && !s->expanded;
}

bool ispIsMetadataSection(uint32_t sectionId) { return sectionId == ispSecIptc || sectionId == ispSecAnnotations; }

statusCode ispAdjacentSection(uint32_t sectionId, ispSection** out, bool backwards) {
  if (out) *out = nullptr;
  std::vector<ispSection>& list = shown();
  uint32_t i = 0;
  if (list.empty() || !sectionOf(sectionId, &i)) return stNotFound;
  const size_t n = list.size();
  const size_t j = backwards ? (i + n - 1) % n : (i + 1) % n;
  if (out) *out = &list[j];
  return stOk;
}

statusCode ispSectionRow(uint32_t sectionId, int32_t index, ispRow** out) {
  if (out) *out = nullptr;
  ispSection* s = sectionOf(sectionId, nullptr);
  if (!s) {
    logErr(stNotFound, LOGSRC, __LINE__, sectionId);
    return stNotFound;
  }
  const int64_t n = static_cast<int64_t>(s->rows.size());
  const int64_t i = index == -1 ? n - 1 : index;
  if (i < 0 || i >= n) {
    logErr(stNotFound, LOGSRC, __LINE__, sectionId, index);
    return stNotFound;
  }
  if (out) *out = &s->rows[static_cast<size_t>(i)];
  return stOk;
}

uint32_t ispTopSection() {
  const ispInspector& st = isp();
  const std::vector<ispSection>& list = st.sections;
  if (list.empty()) return 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].contentTop < st.scrollPos) continue;
    // The header above the content top begins below the window: the one
    // before it fills the window.
    if (i > 0 && list[i].contentTop - 22 > st.scrollPos + st.windowHeight) return list[i - 1].id;
    return list[i].id;
  }
  return list.back().id;
}

int32_t ispSectionScrollY(uint32_t sectionId) {
  const ispSection* s = sectionOf(sectionId, nullptr);
  return s ? s->contentTop - 22 : -1;
}

statusCode ispFindField(uint32_t fieldId, ispRow** out) {
  for (ispSection& s : shown())
    for (ispRow& r : s.rows)
      if (r.fieldId == fieldId) {
        if (out) *out = &r;
        return stOk;
      }
  if (out) *out = nullptr;
  return stNotFound;
}

statusCode ispFindRowOfWindow(ispHandle h, ispRow** out, uint32_t roles, uint32_t* sectionId, uint32_t* rowIndex) {
  if (out) *out = nullptr;
  if (!h) return stNotFound;
  const ispInspector& st = isp();
  const bool active = ispEditingActive();
  for (ispSection& s : shown()) {
    for (size_t i = 0; i < s.rows.size(); ++i) {
      const ispRow& r = s.rows[i];
      bool hit = false;
      if (roles & ispRoleAny) hit = r.labelWindow == h || r.valueWindow == h || r.secondWindow == h;
      if (!hit && (roles & ispRoleLabel)) hit = r.labelWindow == h;
      if (!hit && (roles & ispRoleValue)) hit = r.valueWindow == h && (r.editKind == 0 || !active);
      if (!hit && (roles & ispRoleSecond)) hit = r.secondWindow == h;
      if (!hit && (roles & ispRoleEditable) && r.editKind != 0 && active)
        hit = r.valueWindow == h || (ispIsAnnotationRow(r) && st.metadataWritable && r.labelWindow == h);
      if (!hit) continue;
      if (out) *out = &s.rows[i];
      if (sectionId) *sectionId = s.id;
      if (rowIndex) *rowIndex = static_cast<uint32_t>(i);
      return stOk;
    }
  }
  return stNotFound;
}

bool ispRowIsCreatorField(const ispRow& row) {
  return (row.labelId >= 9151 && row.labelId <= 9158) || row.fieldId == 2005 || row.fieldId == 2006 ||
         (row.fieldId >= 2170 && row.fieldId <= 2177);
}

bool ispRowIsSearchable(const ispRow& row) {
  if (std::find(std::begin(searchableLabels), std::end(searchableLabels), row.labelId) != std::end(searchableLabels))
    return true;
  if (row.labelId == labelCopyright) return row.fieldId == fieldCopyright;
  return row.fieldId >= 2501 && row.fieldId <= 2508;
}

statusCode ispRowCriterion(uint32_t command, const ispRow& row, findCriterion* c) {
  if (!c) return -1;
  const bool empty = command == ispCmdFindEmpty;
  for (const criterionRow& k : byLabel)
    if (k.id == row.labelId) {
      c->kind = k.key;
      if (k.op >= 0) c->op = k.op;
    }
  if (row.labelId == labelPersons) {
    c->kind = 22;
    c->op = empty ? 6 : 5;
    c->valueClass = 235;
  }
  if (ispIsAnnotationRow(row)) {
    c->kind = 23;
    c->op = empty ? 11 : 12;
    c->valueClass = 234;
    // The annotation field's name: what its label shows, or the name part of
    // the row's text while the row has no label control (a folded section).
    const ispInspector& st = isp();
    std::u16string name;
    if (row.labelWindow) {
      name = st.controls.port().text(row.labelWindow);
    } else {
      strBlock key{};
      strBlock text = strFromView(row.valueText);
      iptcKeyOfPair(&key, text, false);
      name = std::u16string(strView(key));
      memFreeDA(&key);
      memFreeDA(&text);
    }
    memFreeDA(&c->value);
    c->value = strFromView(name);
  }
  for (const criterionRow& k : byField)
    if (k.id == row.fieldId) {
      c->kind = k.key;
      if (k.op >= 0) c->op = k.op;
    }
  return row.fieldId == fieldNoCriterion ? -1 : stOk;
}
