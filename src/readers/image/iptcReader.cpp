// The IPTC-IIM parser: the datasets of a block read into iptcStrings.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/byteOrder.h"
#include "core/stringEdit.h"
#include "readers/image/iptcReader.h"
#include "system/debug.h"

namespace {

// Walks a block of IPTC-IIM datasets from front to back and turns each known dataset into a text,
// a date part or the urgency. Every round of iptcParse reads a five-byte head, takes the data into
// one reused buffer and picks a handler by record and dataset number. The character set is state
// of the scan: a record 1 dataset changes how the texts behind it are decoded. Slots 0 to 15 are
// gathered apart and handed over after the scan, so one that ends early still delivers what it
// found.
constexpr uint8_t kMarker = 0x1C;
constexpr uint32_t kBufferSize = 6000;
constexpr uint32_t kMaxData = kBufferSize - 3;  // three zero bytes go behind the data
constexpr uint32_t kMaxSkipped = 128;

// Record 2 datasets that hold one text, and their slots.
struct textDataset {
  uint8_t dataset;
  uint32_t slot;
};
constexpr textDataset kTexts[] = {
    {5, iptcObjectName}, {40, iptcInstructions}, {80, iptcByline},       {85, iptcBylineTitle},
    {90, iptcCity},      {95, iptcState},        {101, iptcCountry},     {103, iptcTransmission},
    {105, iptcHeadline}, {110, iptcCredit},      {115, iptcSource},      {116, iptcCopyright},
    {120, iptcCaption},  {122, iptcCaptionWriter},
};

enum : uint8_t {
  // City in kTexts has the number 90 too, so the record number must be tested before the dataset
  // number.
  dsCodedCharacterSet = 90,  // record 1
  dsUrgency = 10,
  dsCategory = 15,
  dsSupplementalCategory = 20,
  dsKeywords = 25,
  dsDateCreated = 55,
  dsTimeCreated = 60,
  dsContact = 118,
};

// The text of the data, up to its first zero byte, as UTF-8 or in the 8-bit
// code page.
strBlock textOf(const uint8_t* data, uint32_t n, bool utf8) {
  n = uint32_t(std::find(data, data + n, 0) - data);
  return utf8 ? strFromUtf8(data, n) : strFromAnsi(reinterpret_cast<const char*>(data), n);
}

// Anything but a digit counts as 0 and keeps its place: "2x24" gives 2024. The caller vouches that
// n bytes are there.
int digits(const uint8_t* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (p[i] >= '0' && p[i] <= '9' ? p[i] - '0' : 0);
  return v;
}

// Takes over text. An empty one is freed and adds neither a line nor a separator, so the lists get
// no blank lines from empty datasets.
void appendLine(strBlock* slot, strBlock text, const char16_t* separator) {
  if (!strLength(text)) {
    memFreeDA(&text);
    return;
  }
  if (strLength(*slot)) strAppendWide(slot, separator);
  strAppend(slot, text, true);
}

}  // namespace

void iptcParse(rbReader* r, uint64_t offset, uint64_t length, iptcStrings* out) {
  if (!out) return;
  std::vector<uint8_t> buffer(kBufferSize);
  strBlock texts[iptcFields] = {};
  int16_t urgency = 0;
  rwTime date = 0;
  uint32_t time = 0;
  bool utf8 = false, utf8Logged = false;
  // An offset plus length that wraps around is clamped, else end would lie before offset and the
  // block would seem empty.
  uint64_t end = offset + length < offset ? UINT64_MAX : offset + length;
  uint32_t skipped = 0;
  for (uint64_t pos = offset; pos + 2 <= end;) {
    uint8_t head[5];
    if (rbRead(r, pos, 2, head) != stOk) break;
    if (head[0] != kMarker || (head[1] != 1 && head[1] != 2)) {
      // Bytes that start no dataset are stepped over one at a time. The count starts again at each
      // marker, so only an unbroken run of more than 128 ends the scan.
      if (++skipped > kMaxSkipped) break;
      ++pos;
      continue;
    }
    skipped = 0;
    if (pos + 5 > end || rbRead(r, pos + 2, 3, head + 2) != stOk) break;
    uint8_t record = head[1], dataset = head[2];
    uint16_t size = getBE16(head + 3);
    if (size & 0x8000) break;  // an extended length
    // At most 5,997 bytes are taken, and none beyond the block; the scan
    // still steps over the whole dataset.
    uint32_t n = uint32_t(std::min<uint64_t>({size, kMaxData, end - (pos + 5)}));
    if (n && rbRead(r, pos + 5, n, buffer.data()) != stOk) break;
    // The buffer still holds earlier datasets, so the bytes right behind the data are cleared.
    // There is room, as n leaves at least three of the 6,000 bytes.
    std::memset(buffer.data() + n, 0, 3);
    const uint8_t* data = buffer.data();
    if (record == 1) {
      if (dataset == dsCodedCharacterSet) {
        utf8 = n >= 3 && data[0] == 0x1B && data[1] == 0x25 && data[2] == 0x47;
        if (utf8 && !utf8Logged) {
          logMsg(logDetail, "iptc: found UTF8 ccs marker. IPTC data appears to be coded in UTF8.", 90,
                 int64_t(getLE32(data) & 0xFFFFFF), LOGSRC, __LINE__, -1, true);
          utf8Logged = true;
        }
      }
    } else if (size) {
      auto text = std::find_if(std::begin(kTexts), std::end(kTexts), [&](const textDataset& t) { return t.dataset == dataset; });
      if (text != std::end(kTexts)) {
        // A repeated dataset replaces the earlier text, which has to be freed first; the last one
        // wins.
        memFreeDA(&texts[text->slot]);
        texts[text->slot] = textOf(data, n, utf8);
      } else if (dataset == dsCategory || dataset == dsSupplementalCategory) {
        appendLine(&texts[iptcCategories], textOf(data, n, utf8), u"\n");
      } else if (dataset == dsKeywords) {
        appendLine(&texts[iptcKeywords], textOf(data, n, utf8), u"\n");
      } else if (dataset == dsContact) {
        appendLine(&out->texts[iptcPersons], textOf(data, n, utf8), u"\r\n");
      } else if (dataset == dsDateCreated && size == 8) {
        // "20240229" is split into 2024, 2 and 29. Data of another length leaves the date as it
        // was.
        date = cnvFields2RwTime(digits(data, 4), digits(data + 4, 2), digits(data + 6, 2), 0, 0, 0);
      } else if (dataset == dsTimeCreated && (size == 6 || size == 11)) {
        // Minutes since midnight: "133045+0100" gives 13 * 60 + 30 = 810. Seconds and time zone
        // are dropped.
        time = uint32_t(digits(data, 2) * 60 + digits(data + 2, 2));
      } else if (dataset == dsUrgency && size == 1) {
        int v = data[0] >= '0' && data[0] <= '9' ? data[0] - '0' : 0;
        if (v <= 8) urgency = int16_t(v);
      }
    }
    pos += 5 + uint64_t(size);
  }
  for (uint32_t i = 0; i < iptcFields; ++i) {
    memFreeDA(&out->texts[i]);
    // Ownership moves to out here, so the local array must not be freed afterwards.
    out->texts[i] = texts[i];
  }
  // Categories and keywords were joined with LF above and get their CR here. Persons are left out
  // and keep CR LF.
  for (uint32_t slot : {iptcCaption, iptcCategories, iptcKeywords}) strNewlinesToCR(&out->texts[slot]);
  out->urgency = urgency;
  // A time of day without a date is no creation date.
  out->created = date ? date + time : 0;
}

void iptcFreeParsed(iptcStrings* s) {
  if (!s) return;
  // Slots 21, 22 and 24 keep their texts; a caller that filled them has to free them itself.
  for (uint32_t i = 0; i <= iptcLocation; ++i) memFreeDA(&s->texts[i]);
  memFreeDA(&s->texts[iptcPersons]);
}
