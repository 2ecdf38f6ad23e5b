// Module xmpWriter: the XMP-string command and the metadata record XML.
//
// The record XML holds, anywhere in it, elements named by the column keys
// 4383 to 4416 ("xmpCaption" … "xmpContactWebsite"), each with its value as
// element text with XML entities. Only those elements are looked at, each
// at its first start tag (name matched with case, attributes allowed) up to
// the next end tag; an absent, empty or empty-element one leaves its
// property alone, and the text "(null)" stands for an empty value.
#include <string>

#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "generator/xmpWriterFrame.h"
#include "prefs/optionsColumns.h"
#include "system/debug.h"

using pf::xmpMeta;

namespace {

constexpr char logSource[] = "xmpWriter";

struct recordElement {
  uint32_t key;  // column key id of the element name
  uint32_t id;   // XMP property id
};
constexpr recordElement recordElements[] = {
    {4383, xmpIdCaption},        {4384, xmpIdObjectName},      {4385, xmpIdCaptionWriter},
    {4386, xmpIdHeadline},       {4387, xmpIdInstructions},    {4388, xmpIdByline},
    {4389, xmpIdBylineTitle},    {4390, xmpIdCredit},          {4391, xmpIdSource},
    {4403, xmpIdLocation},       {4392, xmpIdCity},            {4393, xmpIdState},
    {4394, xmpIdCountry},        {4398, xmpIdCopyright},       {4404, xmpIdUsageTerms},
    {4400, xmpIdDateCreated},    {4405, xmpIdRating},          {4397, xmpIdKeywords},
    {4401, xmpIdPeople},         {4395, xmpIdTransmission},    {4406, xmpIdCustomFields},
    {4409, xmpIdContactAddress}, {4410, xmpIdContactCity},     {4411, xmpIdContactState},
    {4412, xmpIdContactZip},     {4413, xmpIdContactCountry},  {4414, xmpIdContactPhone},
    {4415, xmpIdContactEmail},   {4416, xmpIdContactWebsite},
};

// The element's decoded text; unallocated when it is absent or empty.
strBlock elementText(const strBlock& xml, uint32_t key) {
  strBlock attributes{};
  strBlock text = xmlElementText(xml, optColumnKey(key), true, 0, &attributes, true, nullptr);
  memFreeDA(&attributes);
  if (strLength(text) == 0 || strView(text) == u"(null)") {
    bool null = strLength(text) > 0;
    memFreeDA(&text);
    if (null) text = strFromView(u"");
  }
  return text;
}

}  // namespace

int16_t xmpWmulti(const strBlock& path, const strBlock& xml, uint8_t sidecar) {
  logMsgStr(logDetail, xml, "xmpWmulti: applying XMP record XML ", 0, xmpWInitialised(), sidecar, logSource,
            __LINE__);
  bool applied = false;
  int16_t st = xmpWRun(path, sidecar, false, [&](xmpMeta& meta) -> int16_t {
    if (strIsEmpty(xml) >= 0)
      for (const recordElement& e : recordElements) {
        strBlock value = elementText(xml, e.key);
        if (!value.data) continue;
        if (xmpWApplyField(e.id, value, meta)) applied = true;
        else logErr(-1, logSource, __LINE__);
        memFreeDA(&value);
      }
    logMsgStr(logDetail, xml, "xmpWmulti: applied XMP record XML ", 0, applied, sidecar, logSource, __LINE__);
    return applied ? xmpWDoStore : xmpWNotStored;
  });
  return st;
}

int16_t xmpWSetFileXMPString(const strBlock& path, uint32_t id, const strBlock& value, uint8_t sidecar) {
  int16_t st;
  switch (id) {
    case xmpIdKeywords:
    case xmpIdPeople: {
      strList lines = strSplitLines(value, true);
      st = id == xmpIdKeywords ? xmpWSetKeywords(path, lines, xmpWReplace, sidecar, nullptr, nullptr)
                               : xmpWSetPeople(path, lines, xmpWReplace, sidecar, nullptr);
      strListFree(&lines);
      break;
    }
    case xmpIdDateCreated: {
      // An empty text removes the date; one that is no date changes nothing;
      // a time of 00:00 is midnight.
      rwTime t = strIsEmpty(value) != 0 ? 0 : cnvDateText2RwTime(strDuplicateTemp(value));
      st = strIsEmpty(value) == 0 && t == 0 ? xmpWNotStored : xmpWSetDateCreated(path, t, sidecar);
      break;
    }
    case xmpIdLocation:
      st = xmpWSetLocation(path, &value, nullptr, nullptr, nullptr, sidecar);
      break;
    case xmpIdCity:
      st = xmpWSetLocation(path, nullptr, &value, nullptr, nullptr, sidecar);
      break;
    case xmpIdState:
      st = xmpWSetLocation(path, nullptr, nullptr, &value, nullptr, sidecar);
      break;
    case xmpIdCountry:
      st = xmpWSetLocation(path, nullptr, nullptr, nullptr, &value, sidecar);
      break;
    case xmpIdRecord:
      st = xmpWmulti(path, value, sidecar);
      break;
    default:
      st = xmpWSetField(path, value, id, sidecar);
  }
  if (st == xmpWStored) logFmt(logDetail, logSource, __LINE__, "xmpW: set File XMP string - %d, %d", id, sidecar);
  else logFmt(logNormal, logSource, __LINE__, "xmpW: setting File XMP string(%lu) failed - err: %lu", id, int32_t(st));
  return st;
}
