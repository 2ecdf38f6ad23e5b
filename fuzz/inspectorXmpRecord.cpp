// Clipboard texts that start like an XMP record, from any program, put into
// the inspector's rows: ispApplyXmpRecord and ispPasteAnnotations over an
// item's IPTC/XMP and Annotations sections while editing, then the record
// of the rows made again and applied once more. The first byte chooses:
// bit 0 editing, bit 1 writable, bit 2 a date in the recording date row.
#include <cstddef>
#include <cstdint>

#include "core/stringEngine.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLayout.h"
#include "inspector/ispRecords.h"
#include "inspector/ispXmpRecord.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {

void ratings(std::vector<ispComboEntry>* out) {
  for (int32_t i = 0; i <= 5; ++i) out->push_back({std::u16string(size_t(i), u'*'), i, 0});
}

ispRow makeRow(uint16_t view, uint16_t edit, uint32_t field, uint16_t label, std::u16string text, int32_t number = 0) {
  ispRow r;
  r.viewKind = view;
  r.editKind = edit;
  r.fieldId = field;
  r.labelId = label;
  r.valueText = std::move(text);
  r.number = number;
  return r;
}

ispSection makeSection(uint32_t id, std::vector<ispRow> rows) {
  ispSection s;
  s.id = id;
  s.titleId = ispSectionTitleId(id);
  s.rows = std::move(rows);
  return s;
}

uint64_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)optGetBool(prfShowDebugMenu);  // the options record, made once
  static ispFrameHooks frame = [] {
    ispFrameHooks f{};
    f.ratings = ratings;
    return f;
  }();
  ispSetFrameHooks(&frame);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (256u << 10)) return 0;
  ispResetState();
  ispInspector& st = isp();
  st.shown = Token{tokenKindItem, 1, 2, 3, 0};
  st.windowExists = st.visible = true;
  st.editing = data[0] & 1;
  st.metadataWritable = data[0] & 2;
  const int32_t date = data[0] & 4 ? 32000000 : 0;
  st.sections.push_back(makeSection(
      ispSecIptc, {makeRow(ispKindText, ispKindList, ispFieldRating, 8396, u"**", 2),
                   makeRow(ispKindText, ispKindTallEdit, 2000, 8366, u"Boats"),
                   makeRow(ispKindText, ispKindEdit, 2009, 8372, u"Porto"),
                   makeRow(ispKindText, ispKindDate, 2117, 8388, u"", date),
                   makeRow(ispKindText, ispKindTallEdit, 2139, 8952, u"sea\r\nsky"),
                   makeRow(ispKindText, ispKindMultiEdit, 2135, 9032, u"Ann"),
                   makeRow(ispKindText, ispKindEdit, 2177, 9158, u"")}));
  st.sections.push_back(makeSection(
      ispSecAnnotations, {makeRow(ispKindTextAlt, ispKindMultiEdit, 63000, 63000, u"Client=Acme")}));
  st.sections.push_back(makeSection(ispSecInformation, {makeRow(ispKindText, 0, 116, 6, u"stored")}));
  ispLayout();
  strBlock text = strFromUtf8(data + 1, size - 1);
  ispApplyXmpRecord(text);
  ispPasteAnnotations(text);
  memFreeDA(&text);
  // What the rows hold now goes out and comes back in.
  strBlock again = ispXmpRecord(true);
  g_sink += strLength(again);
  ispApplyXmpRecord(again);
  memFreeDA(&again);
  for (strBlock s : {ispAnnotationsRecord(), ispContactRecord(), ispPresetRecord()}) {
    g_sink += strLength(s);
    memFreeDA(&s);
  }
  g_sink += ispIptcHasValues() + ispAnnotationsHaveValues();
  st.sections.clear();
  return 0;
}
