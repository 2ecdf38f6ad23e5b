// imageDbHooks: the image readers in the database's reader table.
#include "catalogmedia/imageDbHooks.h"

#include <new>

#include "catalogmedia/mediaInfoItems.h"
#include "database/dbHooks.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"

namespace {

// The slot of iptcStrings that a field code the database sets fills.
int slotOfCode(uint32_t code) {
  // A code below iptcFields is itself the slot's index; the larger codes are mapped one by one,
  // and any other gives -1, which iptcSetText answers with stInvalid before it touches the array.
  if (code < iptcFields) return static_cast<int>(code);
  switch (code) {
    case iptcFieldLocation: return iptcLocation;
    case iptcFieldUsageTerms: return iptcUsageTerms;
    case iptcFieldPersons: return iptcPersons;
    case iptcFieldCustomFields: return iptcCustomFields;
    case iptcFieldHierarchicalKeywords: return iptcHierarchicalKeywords;
    default: return -1;
  }
}

}  // namespace

void imageInstallDbHooks() {
  dbImageReaderHooks h{};
  h.iptcNewRecord = [](DA* out) { return iptcNewRecord(out); };
  h.iptcSetRating = [](uint8_t* record, uint32_t length, int32_t rating) -> statusCode {
    // The length is checked first, so that the rating is never written into a record shorter than
    // its own header.
    if (!record || length < iptHeaderSize) return stInvalid;
    iptcSetRating(record, length, static_cast<int16_t>(rating));
    return stOk;
  };
  h.iptcGetHeader = [](const uint8_t* record, uint32_t length) -> iptcStrings* {
    // Out of memory gives null; a null record gives an empty struct whose texts can still be set.
    // The caller owns the result and returns it through iptcFreeParsed.
    auto* s = new (std::nothrow) iptcStrings{};
    if (s && record) iptcGetHeader(record, length, s);
    return s;
  };
  h.iptcSetText = [](iptcStrings* s, uint32_t code, strBlock text) -> statusCode {
    const int slot = slotOfCode(code);
    // This routine takes over the text, so it is freed on the refused path as well as after a
    // successful store.
    if (!s || slot < 0) {
      memFreeDA(&text);
      return stInvalid;
    }
    // The slot's old text goes first, or it would leak; the slot then gets a duplicate of its own,
    // because the passed block is freed right after.
    memFreeDA(&s->texts[slot]);
    s->texts[slot] = strDuplicate(text);
    memFreeDA(&text);
    return stOk;
  };
  h.iptcBuildRecord = [](iptcStrings* s, DA* out) -> statusCode {
    if (!s) return stInvalid;
    *out = iptcBuildRecord(s);
    return stOk;
  };
  h.iptcFreeParsed = [](iptcStrings* s) {
    if (!s) return;
    // The slots own their duplicates, so each one is freed before the struct that holds them.
    for (strBlock& t : s->texts) memFreeDA(&t);
    delete s;
  };
  h.iptcGetField = iptcGetField;
  h.exifNumber = exifNumber;
  h.exifFieldText = exifFieldText;
  dbSetImageReaderHooks(&h);

  dbMediaReaderHooks m{};
  // The table's members take a record as bytes and a length; miEntry turns that pair into the
  // argument the mi routines take, here and in the lambdas below.
  m.miVideoValue = [](const uint8_t* record, uint32_t length, uint32_t code) -> double {
    return miVideoValue(miEntry(record, length), code);
  };
  m.miImageValue = [](const uint8_t* record, uint32_t length, uint32_t code) {
    return miImageValue(miEntry(record, length), code);
  };
  m.miAudioCodecName = miAudioCodecName;
  m.miIsAudio = [](const uint8_t* record, uint32_t length) { return miIsAudio(miEntry(record, length)); };
  m.miIsImage = [](const uint8_t* record, uint32_t length) { return miIsImage(miEntry(record, length)); };
  m.miIsVideo = [](const uint8_t* record, uint32_t length) { return miIsVideo(miEntry(record, length)); };
  m.miImageText = [](const uint8_t* record, uint32_t length, uint32_t code) {
    return miImageText(miEntry(record, length), code);
  };
  m.miVideoText = [](const uint8_t* record, uint32_t length, uint32_t code) {
    return miVideoText(miEntry(record, length), code);
  };
  m.miAudioText = [](const uint8_t* record, uint32_t length, uint32_t code) {
    return miAudioText(miEntry(record, length), code);
  };
  m.miAudioValue = [](const uint8_t* record, uint32_t length, uint32_t code, uint32_t* out) {
    return miAudioValue(miEntry(record, length), code, out);
  };
  m.itemDescription = miItemDescription;
  dbMergeMediaReaderHooks(m);
}
