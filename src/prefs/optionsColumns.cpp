// Options columns: the column table and its lookups, layout checks, chooser lists.
#include "prefs/optionsColumns.h"

#include <cstring>
#include <iterator>

#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"

namespace {

constexpr columnDef kColumns[] = {
#include "prefs/columnTable.inc"
};
constexpr uint32_t kColumnCount = std::size(kColumns);
static_assert(kColumnCount == optLastColumn - optFirstColumn + 1, "one row per column id");

constexpr bool consecutive() {
  for (uint32_t i = 0; i < kColumnCount; ++i)
    if (kColumns[i].columnId != optFirstColumn + i) return false;
  return true;
}
static_assert(consecutive(), "the column table is indexed by column id");

const columnDef* rowOf(uint32_t columnId) {
  return columnId >= optFirstColumn && columnId <= optLastColumn ? &kColumns[columnId - optFirstColumn] : nullptr;
}

// Group titles of 237 to 246.
constexpr uint16_t kGroupTitles[] = {4, 10, 8331, 8469, 9221, 8629, 8504, 8412, 8364, 9148};

// The columns of the chooser pages, by set.
constexpr uint16_t kSetA[] = {4276, 4277, 4279, 4280, 4300, 4281, 4284, 4286, 4290, 4296, 4293, 4297, 4288};
constexpr uint16_t kSetB[] = {4276, 4277, 4279, 4280, 4281, 4282, 4283, 4284, 4285, 4286, 4289, 4290, 4297, 4298};
constexpr uint16_t kSetC[] = {4276, 4277, 4279, 4280, 4281, 4282, 4283, 4284, 4285, 4286,
                              4289, 4290, 4291, 4293, 4294, 4295, 4296, 4297, 4298};
constexpr uint16_t kSetD[] = {4301, 4302, 4310, 4315, 4303, 4304, 4305, 4306, 4307,
                              4308, 4309, 4311, 4312, 4313, 4314, 4316, 4317};
constexpr uint16_t kSetE[] = {4324, 4325};
constexpr uint16_t kSetF[] = {4326, 4327};
constexpr uint16_t kSetG[] = {4328, 4329, 4330, 4331, 4332, 4333, 4334, 4335, 4336, 4337, 4338};
constexpr uint16_t kSetH[] = {4341, 4339, 4340, 4347, 4343, 4346, 4349, 4350, 4351, 4352, 4353, 4354};
constexpr uint16_t kSetI[] = {4356, 4357, 4358, 4359, 4360, 4377, 4362, 4363, 4364, 4365, 4366,
                              4367, 4378, 4379, 4381, 4382, 4375, 4370, 4368, 4369, 4361};
constexpr uint16_t kSetJ[] = {4383, 4385, 4386, 4384, 4390, 4387, 4398, 4391, 4392, 4393, 4394, 4403,
                              4397, 4396, 4405, 4400, 4401, 4395, 4399, 4402, 4404, 4407, 4408};
constexpr uint16_t kSetK[] = {4388, 4389, 4409, 4410, 4411, 4412, 4413, 4414, 4415, 4416};

struct columnSet {
  const uint16_t* ids;
  uint32_t count;
};
template <size_t N>
constexpr columnSet set(const uint16_t (&ids)[N]) {
  return columnSet{ids, N};
}

Token columnToken(const columnDef& c) {
  Token t{};
  t.kind = tokenKindColumn;
  t.id1 = static_cast<uint32_t>(optColumnGroup(c.columnId));
  t.id2 = c.columnId;
  t.id3 = c.titleId ? c.titleId : 0xFFFFFFFFu;
  return t;
}

void appendSet(DA* list, const columnSet& s) {
  for (uint32_t i = 0; i < s.count; ++i) {
    Token t = columnToken(*rowOf(s.ids[i]));
    memAppendDA(list, &t);
  }
}

}  // namespace

const columnDef* optColumnTable(uint32_t* count) {
  if (count) *count = kColumnCount;
  return kColumns;
}

columnEntry optColumnDef(uint32_t columnId) {
  columnEntry e{};
  const columnDef* c = rowOf(columnId);
  if (!c || !c->titleId) return e;
  e.fieldId = c->fieldId;
  e.titleId = c->titleId;
  e.width = c->width;
  e.align = c->align;
  return e;
}

int32_t optColumnGroup(uint32_t id) {
  if (id <= 4298) return 237;
  if (id >= 4303 && id <= 4307) return 239;
  if (id >= 4300 && id <= 4323) return 238;
  if (id == 4324 || id == 4325) return 240;
  if (id == 4326 || id == 4327) return 241;
  if (id >= 4328 && id <= 4338) return 243;
  if (id >= 4339 && id <= 4355) return 242;
  if (id >= 4356 && id <= 4382) return 244;
  if (id == 4388 || id == 4389) return 246;
  if (id >= 4383 && id <= 4408) return 245;
  if (id >= 4409 && id <= 4416) return 246;
  return -1;
}

Token optColumnToken(uint16_t fieldId) {
  for (const columnDef& c : kColumns)
    if (c.titleId && c.fieldId == fieldId) return columnToken(c);
  return Token{};
}

uint32_t optColumnResource(uint16_t fieldId) {
  Token t = optColumnToken(fieldId);
  return t.kind ? t.id2 : 0;
}

Token optGroupToken(uint32_t groupId) {
  Token t{};
  t.kind = tokenKindColumnGroup;
  t.id1 = groupId;
  t.id2 = 0xFFFFFFFFu;
  if (groupId >= optFirstColumnGroup && groupId <= optLastColumnGroup)
    t.id3 = kGroupTitles[groupId - optFirstColumnGroup];
  return t;
}

strBlock optColumnKey(uint32_t columnId) {
  const columnDef* c = rowOf(columnId);
  return c ? strFromAnsi(c->key, 0, true) : strFromView(std::u16string_view(), true);
}

statusCode optCol(DA* layout) {
  if (!layout || !layout->data || layout->elementSize != sizeof(columnEntry)) return stFail;
  for (uint64_t i = 0; i < layout->count;) {
    columnEntry e;
    std::memcpy(&e, memAtDA(layout, i), sizeof e);
    Token t = optColumnToken(e.fieldId);
    if (t.kind && t.id3 == e.titleId) {
      ++i;
      continue;
    }
    logMsgStr(logDetail, strFromResource(e.titleId, false, true), "optCol: removed invalid column: ", 0, e.fieldId,
              e.titleId, LOGSRC, __LINE__);
    memDeleteDA(layout, daNoKey, static_cast<int64_t>(i), 1);
  }
  return layout->count ? stOk : stFail;
}

DA optColumnChoices(uint32_t pageId) {
  DA list{};
  memInitDA(&list, sizeof(Token), 8, true);
  const bool debug = optGetBool(prfShowDebugMenu) != 0;
  const columnSet tail[] = {set(kSetF), set(kSetG), set(kSetH), set(kSetI), set(kSetJ), set(kSetK)};
  switch (pageId) {
    case optPageCatalogs:
      appendSet(&list, set(kSetA));
      appendSet(&list, set(kSetD));
      break;
    case optPageItems:
    case optPageFoundItems:
      if (pageId == optPageItems) {
        appendSet(&list, set(kSetB));
      } else {
        appendSet(&list, set(kSetC));
        appendSet(&list, set(kSetD));
      }
      if (debug) appendSet(&list, set(kSetE));
      for (const columnSet& s : tail) appendSet(&list, s);
      break;
    default:
      break;
  }
  return list;
}
