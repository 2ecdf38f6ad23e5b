#include "exchange/exportDialogModel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

exportSettings recordOf(int32_t format) {
  exportSettings s{};
  s.format = format;
  s.chooserKind = expFormatDefault(format);
  s.levels = 9999;
  s.dateFormat = 2894;
  s.thumbnails = 1;
  s.linkedImages = 0;
  s.includeSize = 1;
  s.includePath = 0;
  return s;
}

// What the layout does to a control, as text: "-" hidden, "d" shown and
// disabled, "e" shown and enabled, "." left as it is; a checked state
// follows as "+" or "0".
std::string stateOf(const expDlgLayoutState& st, uint32_t id) {
  const auto it = st.controls.find(id);
  if (it == st.controls.end()) return ".";
  const expCtlState& c = it->second;
  std::string s = c.shown == 0 ? "-" : c.enabled == 0 ? "d" : c.enabled == 1 ? "e" : "s";
  if (c.checked >= 0) s += c.checked ? "+" : "0";
  return s;
}

std::string levelsOf(const expDlgLayoutState& st) {
  std::string s;
  for (const expListEntry& e : st.levels) s += std::to_string(e.value) + " ";
  return s;
}

TEST(ExportDialogLayout, EachFormat) {
  // Controls: catalog info, label colors, barcodes, column headers,
  // thumbnails, linked images, folder info, levels, columns, thumbnail size,
  // image size, font size; then the field boxes in the menu's order.
  const uint32_t switches[] = {expCtlCatalogInfo, expCtlLabelColors, expCtlBarcodes,  expCtlColumnHeaders,
                               expCtlThumbnails,  expCtlLinkedImages, expCtlFolderInfo, expCtlLevels,
                               expCtlColumns,     expCtlThumbnailSize, expCtlImageSize, expCtlFontSize};
  const struct {
    int32_t format;
    std::string switches, fields, levels;
    bool ok;
  } cases[] = {
      {expFormatText, "e - - e - - e e - - - -", "e e e e e e e e e0 e d e e e e e e e e e e",
       "9999 10 5 3 2 1 0 -1 -2 ", true},
      {expFormatCsv, "e - - e - - e e - - - -", "e e e e e e e e e0 e d e e e e e e e e e e",
       "9999 10 5 3 2 1 0 -1 -2 ", true},
      {expFormatXml, "e - e - e - e e - - - -", "e e e e e e e e d+ e d e e e e e e e e e e",
       "9999 10 3 2 1 0 -1 -2 ", true},
      {expFormatHtmlReport, "- e e - e e - e - d d -", "e e d e e e d e - e d d e e d e e e d d d",
       "9999 10 5 3 2 1 ", true},
      {expFormatHtmlSheet, "- e e - e e - d e e d e", "e d d e e d d e - d - d e d d e e e d d d",
       "9999 10 5 3 2 1 ", true},
      {expFormatHtmlStructured, "- e e - e e - e e e d e", "e d d e e d d e - d - d e d d e e e d d d",
       "9999 10 5 3 2 ", true},
      {0, ". . . . . . . . . . . .", ". . . . . . . . . . . . . . . . . . . . .", "9999 10 5 3 2 1 ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const expDlgLayoutState st = expDlgLayout(recordOf(c.format));
    std::string s, f;
    for (uint32_t id : switches) s += (s.empty() ? "" : " ") + stateOf(st, id);
    for (const expFieldBox& b : expFieldBoxes()) f += (f.empty() ? "" : " ") + stateOf(st, b.id);
    EXPECT_EQ(s, c.switches);
    EXPECT_EQ(f, c.fields);
    EXPECT_EQ(levelsOf(st), c.levels);
    EXPECT_EQ(st.okEnabled, c.ok);
  }
  // Thumbnails off: linked images and both size lists disabled.
  exportSettings s = recordOf(expFormatHtmlSheet);
  s.thumbnails = 0;
  s.linkedImages = 1;
  const expDlgLayoutState st = expDlgLayout(s);
  EXPECT_EQ(stateOf(st, expCtlLinkedImages) + stateOf(st, expCtlThumbnailSize) + stateOf(st, expCtlImageSize), "ddd");
}

TEST(ExportDialogLayout, LevelsAndOk) {
  exportSettings s = recordOf(expFormatHtmlStructured);
  s.levels = 1;  // not offered: the first entry
  int32_t selected = -1;
  expFillLevels(s, &selected);
  EXPECT_EQ(selected, 0);
  s.format = expFormatCsv;
  s.levels = -2;
  const auto entries = expFillLevels(s, &selected);
  EXPECT_EQ(entries[size_t(selected)].value, -2);
  EXPECT_EQ(entries[size_t(selected)].text, u"catalog names only");
  // The first date entry (-1) keeps OK enabled; an unknown date code does not.
  s.dateFormat = -1;
  EXPECT_TRUE(expDlgLayout(s).okEnabled);
  s.dateFormat = 2903;
  EXPECT_FALSE(expDlgLayout(s).okEnabled);
  s.dateFormat = 2894;
  s.format = -1;
  EXPECT_FALSE(expDlgLayout(s).okEnabled);
}

TEST(ExportDialogRecord, WhatOkStores) {
  exportSettings stored = recordOf(expFormatCsv);
  stored.reserved41 = 0x5A;
  stored.reserved49 = 0xA5;
  stored.imageSize = 0;
  expDlgValues v;
  v.format = expFormatHtmlSheet;
  v.levels = -1;
  v.dateFormat = -1;
  v.thumbnails = false;
  v.linkedImages = true;  // without thumbnails: stored as 0
  v.fontSize = u"abc";
  v.imageSize = 0;  // "Original"
  v.fields[1124] = true;
  exportSettings s = expDlgRecordOf(stored, v);
  EXPECT_EQ(s.format, expFormatHtmlSheet);
  EXPECT_EQ(s.chooserKind, 5);
  EXPECT_EQ(s.levels, -1);
  EXPECT_EQ(s.dateFormat, -1);
  EXPECT_EQ(s.linkedImages, 0);
  EXPECT_EQ(s.fontSize, 12);
  EXPECT_EQ(s.imageSize, 0);
  EXPECT_EQ(s.includeName, 1);
  EXPECT_EQ(s.includeSize, 0);
  EXPECT_EQ(s.reserved41, 0x5A);
  EXPECT_EQ(s.reserved49, 0xA5);
  // Size lists without a selection: 256 and 1600 when their switches are on.
  v.thumbnails = true;
  v.thumbnailSize = v.imageSize = expNoSelection;
  v.fontSize = u"18";
  s = expDlgRecordOf(stored, v);
  EXPECT_EQ(s.thumbnailSize, 256);
  EXPECT_EQ(s.imageSize, 1600);
  EXPECT_EQ(s.fontSize, 18);
  for (const char16_t* bad : {u"", u"0", u"-1", u"99999999"}) {
    v.fontSize = bad;
    EXPECT_EQ(expDlgRecordOf(stored, v).fontSize, 12);
  }
}

}  // namespace
