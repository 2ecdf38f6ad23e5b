// Feeds arbitrary text to the RTF scanner, the entity decoder and encoders,
// the URL routines and the light XML readers; the XML form of the encoder
// must give text that XML 1.0 allows, whatever went in. The first byte picks how the bytes
// become UTF-16: widened one by one (markup is ASCII) or taken in pairs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/stringMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::u16string text;
  if (data[0] & 1) {
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));
  } else {
    for (size_t i = 1; i < size; ++i) text.push_back(char16_t(data[i]));
  }
  uint32_t max = (data[0] & 2) ? 0xFFFFFFFFu : uint32_t(data[0]) * 4;

  strBlock rtf = strRtfToText(strFromView(text, true), max);
  memFreeDA(&rtf);

  strBlock s = strFromView(text);
  strDecodeEntities(&s);
  strUrlUnescapeInPlace(&s);
  strEncodeEntities(&s);
  memFreeDA(&s);

  strBlock x = strFromView(text);
  strEncodeEntities(&x, entityEncoding::xmlNumeric);
  const std::u16string_view xv = strView(x);
  for (size_t i = 0; i < xv.size(); ++i) {
    const char16_t c = xv[i];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < xv.size() && xv[i + 1] >= 0xDC00 && xv[i + 1] <= 0xDFFF;
    if (pair) {
      ++i;
      continue;
    }
    if ((c < 0x20 && c != u'\n' && c != u'\r') || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE || c == u'<' ||
        c == u'>' || c == u'"')
      __builtin_trap();
  }
  memFreeDA(&x);

  strBlock doc = strFromView(text);
  const char16_t* tags[] = {u"a", u"i", u"kwd"};
  strBlock tag = strFromView(tags[data[0] % 3]);
  strBlock attrs{};
  bool found;
  strBlock e = xmlElementText(doc, tag, true, data[0] >> 4, &attrs, data[0] & 4, &found);
  memFreeDA(&e);
  memFreeDA(&attrs);
  int64_t pos = 0;
  for (uint32_t n = 1; n < 64; n = 2) {
    strBlock a{};
    e = xmlNthElementText(doc, tag, n, &pos, &a);
    bool more = strIsEmpty(e) != -1;
    memFreeDA(&e);
    memFreeDA(&a);
    if (!more) break;
  }
  xmlForEachElement(doc, tag, [](const strBlock&, void*) {}, nullptr);
  strBlock v = xmlAttributeValue(doc, tag);
  memFreeDA(&v);
  FDA list = xmlPlistStringArray(doc, strFromView(u"k", true));
  memFreeFDA(&list);
  xmlReplaceElement(&doc, strFromView(u"x"), tag);
  xmlRemoveElement(&doc, tag);
  strStripTags(&doc, (data[0] & 8) ? -1 : data[0]);
  strCleanMovieTitle(&doc, data[0] & 16);
  memFreeDA(&tag);
  memFreeDA(&doc);
  return 0;
}
