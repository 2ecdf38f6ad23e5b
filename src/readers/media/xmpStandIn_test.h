// What the readers' tests' stand-ins for the XMP read give: the caption
// "from XMP" (where caption holds), the tagged value 22 "ext" and the text
// entry 9 "AVM\n" in a fresh store.
#pragma once
#include "readers/media/xmpHooks.h"

inline void fillAsXmp(iptcStrings* iptc, bool caption, xmpReadResult* result, TLVBuffer* tags, FDA* texts) {
  if (iptc && caption) {
    memFreeDA(&iptc->texts[iptcCaption]);
    iptc->texts[iptcCaption] = strFromUtf8("from XMP");
    result->iptcData = 1;
  }
  if (tags) memSetTLV(tags, 22, 3, "ext");
  if (texts) {
    memInitFDA(texts, 64, false);
    memAFDae(texts, 0, 9, 4, "AVM\n");
  }
}
