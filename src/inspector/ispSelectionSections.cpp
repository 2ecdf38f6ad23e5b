/*
 * Builds the inspector's sections for a multiple selection and appends them to isp().sections in
 * the order they are shown. ispBuildSelectionSection is the entry, reached through the builder
 * hook: it pushes the Information section, then the metadata section for photos and videos or the
 * catalog section for catalogs. The metadata builder in turn calls the annotations builder after
 * pushing its own section. Each builder copies the record's tokens into its own tokenList, asks
 * the token engine for common texts, numbers and sums, and turns the answers into rows. Playing
 * times come ready from the record.
 */
#include "inspector/ispSelectionSections.h"

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/stringList.h"
#include "database/tokenEngine.h"
#include "inspector/ispInspector.h"
#include "inspector/ispIptcSections.h"
#include "inspector/ispRowAppend.h"
#include "inspector/ispShowing.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"

namespace {

// The selected tokens as the token engine's list routines take them.
class tokenList {
 public:
  // The size passed is one more than the number of tokens, so it is never zero, even for an empty
  // selection.
  explicit tokenList(const tlvSelection& record) {
    memInitDA(&list_, sizeof(Token), record.tokens.size() + 1, false);
    for (const Token& t : record.tokens) memAppendDA(&list_, &t);
  }
  ~tokenList() { memFreeDA(&list_); }
  // Not copyable, because the destructor frees list_ and two copies would free the same array.
  tokenList(const tokenList&) = delete;
  tokenList& operator=(const tokenList&) = delete;
  const DA* get() const { return &list_; }

  // The shared text of the field; number: -2 for differing texts, for the
  // numeric fields their common value (-2 differing, -1 none).
  strBlock text(uint32_t field, int32_t* number = nullptr) const {
    // The engine's result 254 stands for differing values and becomes -2. Other results keep their
    // bits through the cast, so 0xFFFFFFFF arrives as -1 and a common value of 3 as 3.
    uint32_t result = 0;
    strBlock s = tokenListCommonText(&list_, field, &result);
    if (number) *number = result == 254 ? ispNumberVarious : int32_t(result);
    return s;
  }
  // Negative sums become 0, since the callers cast to uint64_t, where -1 would turn into an
  // enormous count or size.
  int64_t sum(uint32_t field) const {
    const int64_t v = tokenListSum(&list_, field);
    return v < 0 ? 0 : v;
  }

 private:
  DA list_{};
};

strBlock count(uint64_t n) { return strFromSize(n, 1); }
strBlock size(uint64_t n) { return strFromSize(n, 3); }
strBlock playingTime(int32_t seconds) {
  return strFromDuration(uint32_t(seconds < 0 ? 0 : seconds), false, true, false, false);
}
// A static row (view kind 1487).
void text(std::vector<ispRow>& rows, uint16_t label, strBlock value, uint16_t spacing = 0, uint32_t field = 0) {
  ispAddTextRow(&rows, label, value, true, spacing, false, field, 0);
}
void push(ispSection&& s) { isp().sections.push_back(std::move(s)); }

// The IPTC/XMP fields of the selection's form, in order, with their labels.
struct iptcRow {
  uint32_t field;
  uint16_t label;
  uint16_t editKind;  // writable form
  uint16_t spacing;
};
// Fields 2005 and 2006 are left out because writableRows puts them inside the creator contact
// group, and 2135 because it has to follow the static rows.
constexpr iptcRow kWritable[] = {
    {2127, 8919, ispKindList, 0},      {2000, 8366, ispKindTallEdit, 0},  {2141, 9204, ispKindTallEdit, 0},
    {2142, 9205, ispKindTallEdit, 0},  {2002, 8368, ispKindMultiEdit, 2}, {2001, 8372, ispKindMultiEdit, 0},
    {2003, 8370, ispKindMultiEdit, 0}, {2004, 8386, ispKindTallEdit, 0},  {2007, 8382, ispKindMultiEdit, 0},
    {2008, 8384, ispKindMultiEdit, 0}, {2124, 8649, ispKindMultiEdit, 1}, {2009, 8392, ispKindMultiEdit, 0},
    {2010, 8394, ispKindMultiEdit, 0}, {2011, 8396, ispKindMultiEdit, 2}, {2139, 8374, ispKindTallEdit, 0},
    {2015, 8400, ispKindMultiEdit, 0}, {2125, 8650, ispKindMultiEdit, 0}, {2012, 8499, ispKindMultiEdit, 0},
};
// The fields that stay static text while editing.
constexpr iptcRow kStatic[] = {{2013, 8376, 0, 0}, {2117, 8388, 0, 0}, {2116, 8500, 0, 0}, {2123, 8684, 0, 0}};
// Holds the fields of kWritable and kStatic plus 2005, 2006 and 2135, in an order of its own. A
// field added to one form does not appear in the other by itself.
constexpr iptcRow kReadOnly[] = {
    {2127, 8919, 0, 0}, {2000, 8366, 0, 0}, {2141, 9204, 0, 0}, {2142, 9205, 0, 0}, {2002, 8368, 0, 2},
    {2001, 8372, 0, 0}, {2003, 8370, 0, 0}, {2004, 8386, 0, 0}, {2005, 8378, 0, 0}, {2006, 8380, 0, 0},
    {2007, 8382, 0, 0}, {2008, 8384, 0, 0}, {2124, 8649, 0, 1}, {2009, 8392, 0, 0}, {2010, 8394, 0, 0},
    {2011, 8396, 0, 2}, {2012, 8499, 0, 0}, {2013, 8376, 0, 0}, {2139, 8374, 0, 0}, {2015, 8400, 0, 0},
    {2125, 8650, 0, 0}, {2117, 8388, 0, 0}, {2116, 8500, 0, 0}, {2123, 8684, 0, 0}, {2135, 9032, 0, 0},
};
// Labels run parallel to the fields: 2170 has label 9151, 2172 has 9153 and 2177 has 9158. The
// loops compute the label from this offset, so both ranges must stay contiguous.
constexpr uint32_t kCreatorFirst = 2170, kCreatorLast = 2177;
constexpr uint16_t kCreatorLabelFirst = 9151;

void creatorHeader(std::vector<ispRow>& r, bool editingOnly) {
  ispAddKindRow(&r, ispKindPlainText, 0, strFromView(resStringText(9148)), 1, ispCreatorContactGroup,
                editingOnly ? 1 : 0);
}

void writableRows(std::vector<ispRow>& r, const tokenList& list) {
  for (const iptcRow& f : kWritable) {
    int32_t number = 0;
    strBlock v = list.text(f.field, &number);
    // The rating shows its text but needs a numeric value for its list, so the number from the
    // text lookup is replaced by the common integer.
    if (f.field == ispFieldRating) number = int32_t(tokenListCommonInt(list.get(), ispFieldRating));
    ispAddEditRow(&r, f.editKind, f.label, v, f.field, number, false, f.spacing, true);
  }
  for (const iptcRow& f : kStatic) ispAddShownTextRow(&r, f.label, list.text(f.field), false, 0, f.field, 0);
  ispAddEditRow(&r, ispKindTallEdit, 9032, list.text(2135), 2135, 0, false, 0, true);
  if (!ispElementVisible(ispCreatorContactGroup)) return;
  // When no selected item has contact info, the group is still added but its header is flagged as
  // meant for editing only; readOnlyRows drops the group in that case.
  creatorHeader(r, tokenListAnyContactInfo(list.get()) == 0);
  ispAddEditRow(&r, ispKindMultiEdit, 8378, list.text(2005), 2005, 0, false, 0, true);
  ispAddEditRow(&r, ispKindMultiEdit, 8380, list.text(2006), 2006, 0, false, 0, true);
  for (uint32_t f = kCreatorFirst; f <= kCreatorLast; ++f)
    ispAddEditRow(&r, ispKindMultiEdit, uint16_t(kCreatorLabelFirst + f - kCreatorFirst), list.text(f), f,
                  int32_t(f), true, 0, true);
}

void readOnlyRows(std::vector<ispRow>& r, const tokenList& list) {
  // A differing rating reads "various" and keeps the number 0 here.
  for (const iptcRow& f : kReadOnly) ispAddShownTextRow(&r, f.label, list.text(f.field), false, f.spacing, f.field, 0);
  if (tokenListAnyContactInfo(list.get()) == 0 || !ispElementVisible(ispCreatorContactGroup)) return;
  creatorHeader(r, false);
  ispAddShownTextRow(&r, 8378, list.text(2005), false, 0, 2005, 0);
  ispAddShownTextRow(&r, 8380, list.text(2006), false, 0, 2006, 0);
  for (uint32_t f = kCreatorFirst; f <= kCreatorLast; ++f)
    ispAddShownTextRow(&r, uint16_t(kCreatorLabelFirst + f - kCreatorFirst), list.text(f), false, 0, f, 0);
}

}  // namespace

void ispBuildSelectionSection(const tlvSelection& record) {
  const tokenList list(record);
  ispSection s = ispNewSection(ispSecInformation);
  auto& r = s.rows;
  text(r, 8207, count(record.count));
  text(r, 8604, size(record.dataSize), 2, 106);
  int32_t label = 0;
  strBlock labelText = list.text(14, &label);
  // Only 0 to 15 are kept as label numbers. Both -2 for differing labels and -1 for none fall
  // outside and become 16, as labels 2 and 5 together do.
  ispAddEditRow(&r, ispKindList, 8299, labelText, ispFieldColorLabel, label >= 0 && label <= 15 ? label : 16, true, 2,
                false);
  int32_t various = 0;
  strBlock comment = list.text(2, &various);
  ispAddEditRow(&r, ispKindTallEdit, 6, comment, ispFieldComment, various, true, 0, false);
  // kinds is compared as a number here and tested as a bit mask further down. This relies on the
  // item kinds having values at or above tlvKindFolderItem and the catalog kinds lying below it.
  const bool items = record.kinds >= tlvKindFolderItem;
  if (items) {
    strBlock tags = list.text(142, &various);
    ispAddEditRow(&r, ispKindTallEdit, 8765, tags, ispFieldTags, various, true, 0, false);
    if (record.folders) text(r, 73, count(record.folders), 1);
    // The combined time appears only when audio and video are both selected. With one of them
    // alone, the row under its own count already gives the whole time.
    if (record.withPlayingTime && record.movies && record.totalPlayingTime)
      text(r, 8250, playingTime(record.totalPlayingTime), 3);
    if (record.pictures) text(r, 8429, count(record.pictures), 1);
    if (record.withPlayingTime) {
      text(r, 8629, count(record.withPlayingTime), 1);
      text(r, 8250, playingTime(record.audioPlayingTime));
    }
    if (record.movies) {
      text(r, 8504, count(record.movies), 1);
      text(r, 8250, playingTime(record.moviePlayingTime));
    }
  } else {
    const bool folders = (record.kinds & tlvKindCatFolder) != 0;
    if (folders) text(r, 71, count(record.folders), 3);
    // The spacing of 1 moves to this row only when no folder row stands before it.
    text(r, 10, count(uint64_t(list.sum(300))), folders ? 0 : 1);
    text(r, 8465, size(uint64_t(list.sum(105))), 0, 105);
    text(r, 8467, size(uint64_t(list.sum(108))), 0, 108);
    text(r, 8466, size(uint64_t(list.sum(107))), 0, 107);
    text(r, 8464, size(uint64_t(list.sum(114))), 2, 114);
    text(r, 8468, count(uint64_t(list.sum(109))), 1, 109);
    text(r, 8469, count(uint64_t(list.sum(110))), 0, 110);
    text(r, 8604, size(uint64_t(list.sum(106))), 2, 106);
    if (record.withPlayingTime) {
      text(r, 21, count(record.withPlayingTime), 1);
      text(r, 92, count(uint64_t(list.sum(122))));
      text(r, 8250, playingTime(record.audioPlayingTime), 2);
    }
  }
  // r refers to the rows inside s, so no row may be added through it after this move. Pushing now
  // also keeps Information ahead of the sections built below.
  push(std::move(s));
  // Photos and videos take precedence: the catalog section is built only when the selection has
  // neither.
  if (record.movies || record.pictures) {
    ispInspector& st = isp();
    // Stored in the shared state as well as passed on. Editing needs both the user's option and a
    // selection the record reports as editable.
    st.metadataWritable = optGetBool(prfAllowEditIPTC) && record.xmpEditable != 0;
    ispBuildSelectionIptcSection(record, st.metadataWritable);
  } else if (record.kinds & tlvKindCatalog) {
    ispBuildSelectionCatalogSection(record);
  }
}

void ispBuildSelectionCatalogSection(const tlvSelection& record) {
  if (!ispElementVisible(ispSecCatalog)) return;
  ispSection s = ispNewSection(ispSecCatalog);
  auto& r = s.rows;
  if (record.kinds & tlvKindCatalog) {
    const tokenList list(record);
    ispAddEditRow(&r, ispKindCombo, 8502, list.text(24), ispFieldLocation, 0, true, 1, false);
    int32_t medium = 0, fileSystem = 0;
    strBlock media = list.text(103, &medium), system = list.text(11, &fileSystem);
    // Kind 5 shows medium and file system as plain text. Differing media give -2, so a mix that
    // includes kind 5 still gets the two lists.
    if (medium == 5) {
      text(r, 8344, media, 1);
      text(r, 8345, system, 2);
    } else {
      ispAddEditRow(&r, ispKindList, 8344, media, ispFieldMediumKind, medium, true, 1, false);
      ispAddEditRow(&r, ispKindList, 8345, system, ispFieldFileSystem, fileSystem, true, 2, false);
    }
    // Reads fields 26 to 30, while label and row id count up from their own bases: i = 2 reads 26
    // + 2 = 28 and stores ispFieldUser1 + 2.
    for (uint32_t i = 0; i < 5; ++i) {
      int32_t various = 0;
      strBlock v = list.text(26 + i, &various);
      ispAddEditRow(&r, ispKindTallEdit, uint16_t(ispLabelUserFirst + i), v, ispFieldUser1 + i, various, true, 0,
                    false);
    }
  }
  push(std::move(s));
}

void ispBuildSelectionIptcSection(const tlvSelection& record, bool writable) {
  // Returning here also skips the annotations, which are built only from the end of this function.
  if (!ispElementVisible(ispSecIptc)) return;
  const tokenList list(record);
  ispSection s = ispNewSection(ispSecIptc);
  if (writable)
    writableRows(s.rows, list);
  else
    readOnlyRows(s.rows, list);
  push(std::move(s));
  ispBuildSelectionAnnotationsSection(record, writable);
}

void ispBuildSelectionAnnotationsSection(const tlvSelection& record, bool writable) {
  if (!ispElementVisible(ispSecAnnotations)) return;
  const tokenList list(record);
  ispSection s = ispNewSection(ispSecAnnotations);
  // With no annotations in any selected item the section is marked as shown only while editing.
  s.editingOnly = tokenListAnyAnnotations(list.get()) == 0 ? 1 : 0;
  strBlock common = list.text(2137);
  if (strLength(common) > 0) isp().hasAnnotations = true;
  // The common text is split into lines first and freed before the rows are made; the rows are
  // built from the list, which is freed after them.
  strList lines = strSplitLines(common, false);
  memFreeDA(&common);
  ispAppendAnnotationRows(&s.rows, &lines, writable);
  strListFree(&lines);
  push(std::move(s));
}

void ispRegisterSelectionSections() {
  // Only the selection hook is filled in; the others stay zero in the merged struct.
  ispBuilderHooks h{};
  h.selection = ispBuildSelectionSection;
  ispMergeBuilderHooks(h);
}
