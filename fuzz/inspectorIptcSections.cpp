// The IPTC/XMP and Annotations sections of an item whose stored IPTC record
// came from a damaged or hostile catalog, or whose annotation lines came
// from a file made elsewhere. The first byte chooses: bit 0 the input is a
// record's bytes (else annotation text, stored through the record builder),
// bit 1 writable, bit 2 the debug rows, bit 3 creator contact info. Both
// builders run over the input; the rows' texts are read back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/stringList.h"
#include "inspector/ispElements.h"
#include "inspector/ispInspector.h"
#include "inspector/ispIptcSections.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/iptcReader.h"

namespace {

bool g_contact = false;

strBlock someText(const Token&, uint32_t field) { return strFromView(field % 2 ? u"odd=1" : u""); }
bool contact(const Token&) { return g_contact; }
void names(strList* out) {
  *out = strList{};
  for (const char16_t* n : {u"Client", u"project", u"F1"}) strListAppend(out, strFromView(n), false);
}

bool g_ready = [] {
  (void)optGetBool(prfShowDebugMenu);  // the options record, made once before the inputs
  static const ispIptcHooks hooks{someText, contact, names};
  ispSetIptcHooks(&hooks);
  return true;
}();

uint64_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  std::string bytes;
  if (mode & 1) {
    bytes.assign(reinterpret_cast<const char*>(data), size);
  } else {
    iptcStrings s{};
    s.texts[iptcCustomFields] = strFromUtf8(data, size);
    s.texts[iptcCaption] = strFromUtf8(data, size / 2);
    s.rating = int16_t(mode >> 4);
    DA b = iptcBuildRecord(&s);
    if (b.data) bytes.assign(reinterpret_cast<const char*>(b.data), b.count);
    memFreeDA(&b);
    for (strBlock& t : s.texts) memFreeDA(&t);
  }
  ispResetState();
  ispInspector& st = isp();
  st.visibleElements = ispDefaultElements();
  optSetBool(prfShowDebugMenu, (mode & 4) ? 1 : 0);
  g_contact = (mode & 8) != 0;
  const Token shown{tokenKindItem, 0, 1, 1, 0};
  const auto* record = bytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(bytes.data());
  ispBuildIptcSection(shown, record, uint32_t(bytes.size()), (mode & 2) != 0 || !record);
  for (const ispSection& sec : st.sections)
    for (const ispRow& r : sec.rows) g_sink += r.valueText.size() + r.labelId + uint32_t(r.number);
  st.sections.clear();
  return 0;
}
