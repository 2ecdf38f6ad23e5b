// Options labels file: the item labels as XML, written and read back.
#include "prefs/optionsLabelsFile.h"

#include <string>

#include "core/stringList.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "core/stringStores.h"
#include "prefs/optionsLabels.h"
#include "system/fileEngine.h"
#include "system/stringFiles.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t kStoreBytes = 1200;

// The name carries the temp mark, so a tag can be built inside a call and no caller here frees it.
strBlock tag(const char16_t* name) { return strFromView(name, true); }

// The content of the first element of the name whose end tag is present,
// entities left as they stand; unallocated when there is none.
strBlock element(const strBlock& text, const char16_t* name) {
  return xmlElementText(text, tag(name), false, 0, nullptr, true, nullptr);
}

// A clr with any content decides alone: "zz" gives 0 and rgb is not looked at. Otherwise up to
// three rgb parts are cut to bytes and packed with red lowest, so "1,2,3" gives 0x030201 and
// "300,0,0" gives 44. Parts that are absent count as 0.
uint32_t colourOf(const strBlock& lbl) {
  strBlock clr = element(lbl, u"clr");
  if (strLength(clr)) {
    uint32_t c = strHexToUInt(clr);
    memFreeDA(&clr);
    return c;
  }
  memFreeDA(&clr);
  strBlock rgb = element(lbl, u"rgb");
  uint32_t parts[3] = {0, 0, 0};
  strList list = strSplit(rgb, strFromView(u",", true));
  for (uint64_t i = 0; i < 3 && list.data && i < list.count; ++i)
    parts[i] = strToUInt(*static_cast<strBlock*>(memAtDA(&list, i)), false) & 0xFF;
  strListFree(&list);
  memFreeDA(&rgb);
  return parts[0] | parts[1] << 8 | parts[2] << 16;
}

}  // namespace

strBlock optLabelsDocument(optionsRecord* r) {
  strBlock list = strFromView(std::u16string_view());
  // Colours are indexed by the label number, names by the number less one. Entry 0 of the colours
  // belongs to no label and is not written.
  for (uint32_t n = 1; n <= optLabelCount; ++n) {
    const uint32_t c = r->prfLabelColors[n];
    strBlock name = r->labels.data ? fdaGetString(&r->labels, n - 1, optLabelType) : strBlock{};
    strBlock lbl = strFromView(std::u16string_view());
    xmlWriteElement(&lbl, name.data ? name : strFromView(std::u16string_view()), tag(u"txt"), true);
    xmlWriteElement(&lbl, strFormat(u"%08x", c), tag(u"clr"), true);
    xmlWriteElement(&lbl, strFormat(u"%u,%u,%u", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), tag(u"rgb"), true);
    // The raw writer is used because lbl already holds finished elements; encoding it again would
    // turn their tags into entities. The name was encoded when its txt element was written.
    xmlWriteElementRaw(&list, lbl, tag(u"lbl"), true);
  }
  strBlock doc = strFromView(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  xmlWriteElementRaw(&doc, list, tag(u"labels"), true);
  return doc;
}

statusCode optWriteLabels(optionsRecord* r, const strBlock* path) {
  if (!r) return stFail;
  strBlock chosen{};
  // A null path and an empty one both lead to the chooser. When the user cancels, target stays
  // null, nothing is written and the result is still 0.
  const strBlock* target = path && strLength(*path) ? path : nullptr;
  if (!target && uiUp().chooseFile(&chosen, strBlock{}, true, uiFileKindXml)) target = &chosen;
  if (target && strLength(*target)) {
    strBlock doc = optLabelsDocument(r);
    strSetTempMark(&doc);
    strSaveFile(doc, *target, true, false);
  }
  memFreeDA(&chosen);
  return stOk;
}

void optSaveLabels() {
  strBlock path{};
  if (feSpecialFolder(feFolderAppData, &path, true) != stOk) return;
  strAppendWChar(&path, u'/');
  strAppendWide(&path, optLabelsFileName);
  // The old file goes first, so that nothing of a longer one can remain behind the new document.
  if (feExists(path)) feDelete(path, false);
  optWriteLabels(optRecord(), &path);
  memFreeDA(&path);
}

void optLabelsFromText(optionsRecord* r, const strBlock& text) {
  if (!r) return;
  strBlock labels = element(text, u"labels");
  // Without a complete labels element the text is empty and the loop does not run, so a cut-off
  // file changes no label.
  for (uint32_t n = 1; n <= optLabelCount && strLength(labels); ++n) {
    strBlock lbl = xmlNthElementText(labels, tag(u"lbl"), n, nullptr, nullptr);
    if (strLength(lbl)) {
      strBlock txt = element(lbl, u"txt");
      // Tests for the element, not for its length: a txt that is there but empty sets an empty
      // name, a missing one keeps the old name.
      if (txt.data) {
        // Written encoded; decoded once, without the backslash rule.
        strDecodeOwnEntities(&txt);
        if (!r->labels.data) memInitFDA(&r->labels, kStoreBytes, false);
        fdaSetString(txt, &r->labels, n - 1, optLabelType, -1, 0, true);
      }
      r->prfLabelColors[n] = colourOf(lbl);
    }
    memFreeDA(&lbl);
  }
  memFreeDA(&labels);
}

statusCode optImportLabels(optionsRecord* r) {
  strBlock path{};
  if (!r || !uiUp().chooseFile(&path, strBlock{}, false, uiFileKindXml)) return stOk;
  strBlock text = strLength(path) ? strLoadFile(path, 0, 0xFFFFFFFFu, encUtf8) : strBlock{};
  // A cancelled choice, an unreadable file and an empty file all leave the record as it was and
  // still return 0.
  if (strLength(text)) optLabelsFromText(r, text);
  memFreeDA(&text);
  memFreeDA(&path);
  return stOk;
}
