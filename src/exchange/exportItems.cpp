// The item writer.
#include "exchange/exportItems.h"

#include <cstdlib>
#include <string>

#include "core/conversion.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "exchange/exportFields.h"
#include "exchange/exportPictures.h"
#include "exchange/exportTables.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {

// Columns whose value the writer decides itself.
enum : uint32_t {
  // These ids are compared with the columnId of the column tables. In writeFixed, a column not
  // named by a case falls to the default branch, which reads its field code unchanged.
  kColumnSize = 4277,
  kColumnPath = 4294,
  kColumnVolume = 4292,
  kColumnKind = 4281,
  kColumnComment = 4284,
  kColumnContent = 4299,
  kColumnFileCheck = 4298,
};
constexpr uint32_t kFieldKind = 8;
constexpr uint32_t kFieldFileCheck = 18;
constexpr uint32_t kFieldSize = 105;
constexpr uint32_t kStringFolder = 73;  // "Folder"
constexpr uint32_t kExifDate = 105;     // the EXIF and IPTC codes read with the export's date form
constexpr uint32_t kIptcDate = 117;

// The record of an entry type of an item or found item, copied for the time
// of one group.
class itemRecord {
 public:
  // Asks the catalog for an item's record and the find engine for a found item's. Item id 0 and
  // tokenNoId name no stored item, so they end as an absent record without a lookup, as does a
  // token of another kind.
  itemRecord(const Token& t, uint32_t type) {
    statusCode st = stNotFound;
    if (t.kind == tokenKindItem && t.id3 != 0 && t.id3 != tokenNoId)
      st = dbItemData(t.id2, t.id3, type, &data_, &length_);
    else if (t.kind == tokenKindFoundItem)
      st = dbFind().hitData(t.id2, t.id3, type, &data_, &length_);
    // An empty record counts as a missing one. After this, data_ is set only together with a
    // length above 0, so callers need to test nothing but the bool operator before reading.
    if (st != stOk || !length_) {
      std::free(data_);
      data_ = nullptr;
      length_ = 0;
    }
  }
  ~itemRecord() { std::free(data_); }
  // The object owns a malloc buffer that its destructor frees; a copy would free it a second time.
  itemRecord(const itemRecord&) = delete;
  itemRecord& operator=(const itemRecord&) = delete;
  explicit operator bool() const { return data_ != nullptr; }
  const uint8_t* data() const { return data_; }
  uint32_t length() const { return length_; }

 private:
  uint8_t* data_ = nullptr;
  uint32_t length_ = 0;
};

bool isXml(const exportSettings& s) { return s.format == expFormatXml; }

void separator(strBlock* line, const exportSettings& s) {
  if (const char16_t c = expSeparator(s)) strAppendWChar(line, c);
}

// Hands a text with characters to the field writer; frees any other.
bool put(strBlock* line, strBlock text, const exportSettings& s, uint32_t columnId) {
  // The text belongs to this function from the call on, so callers don't free it. The result tells
  // a group whether it has content worth a section tag.
  if (!strLength(text)) {
    memFreeDA(&text);
    return false;
  }
  expWriteField(line, text, s, columnId);
  return true;
}

std::string decimal(uint32_t v) { return std::to_string(v); }

// Joins kind, id2 and id3 with bars: item 5 of catalog 12 gives "3|12|5".
std::string refText(const Token& t) { return decimal(t.kind) + "|" + decimal(t.id2) + "|" + decimal(t.id3); }

bool debugIds() { return optGetBool(prfShowDebugMenu) || optGetBool(prfScnShowPerformanceStats); }

// The fixed part: the switched-on columns of the field token, each followed
// by a separator in text and CSV. catId is the catalog of the item (for the
// volume name); found items take their kind, comment and content by their
// own rules.
void writeFixed(strBlock* line, const Token& ft, uint32_t catId, bool container, const Token* found,
                const exportSettings& s) {
  const bool xml = isXml(s);
  // Each column names its switch by byte offset into the settings, so the switches must stay one
  // byte wide.
  const auto* on = reinterpret_cast<const uint8_t*>(&s);
  // Read once for the whole loop. For a catalog item it stays 0 and has no effect, because the
  // tests below check for a missing found token first.
  const uint32_t foundFlags = found ? dbFind().itemFlags(found) : 0;
  for (const expColumn& c : expFixedColumns()) {
    // A column switched off leaves no separator either, so the header line has to leave out the
    // same columns.
    if (!on[c.switchOffset]) continue;
    strBlock text{};
    switch (c.columnId) {
      case kColumnSize:
        if (xml) {
          // XML takes the size as a number and formats it itself. The no-value mark leaves the
          // text empty, and put then writes no element.
          const uint64_t v = dbTokenValue(ft, kFieldSize);
          if (v != dbNoValue64) text = strFromSize(v, 0);
        } else {
          text = dbTokenText(ft, s.sizeExact ? c.code2 : c.code, 0, -1);
        }
        break;
      case kColumnPath: text = dbTokenText(ft, s.pathFullyQualified ? c.code2 : c.code, 0, -1); break;
      // The volume name comes from the catalog's token, so it works for a found item too, whose
      // own token does not carry the catalog id.
      case kColumnVolume: text = dbTokenText(dbCatToken(catId), c.code, 0, -1); break;
      case kColumnKind:
        text = !found && container ? strFromResource(kStringFolder) : dbTokenText(ft, kFieldKind, 0, -1);
        break;
      case kColumnComment:
        if (!found || (foundFlags & itemFlagComment)) text = dbTokenText(ft, c.code, 0, -1);
        break;
      case kColumnContent:
        if (!found || (foundFlags & itemFlagDocText)) text = dbTokenText(ft, c.code, 0, -1);
        break;
      default: {
        const bool date = c.code == fieldCreated || c.code == fieldModified;
        text = dbTokenText(ft, c.code, 0, date ? expDateForm(s) : -1);
      }
    }
    put(line, text, s, c.columnId);
    // The separator follows an empty value as well, which keeps later cells under their headings.
    // The groups and the tail put theirs in front instead, so a line without groups has one empty
    // cell between the last fixed column and the FileCheck cell.
    if (!xml) separator(line, s);
  }
}

void writeGroups(strBlock* line, const Token& t, const exportSettings& s) {
  // The order of these calls is the order of the cells in a text line and must agree with the
  // header line.
  if (s.includeMediaInfo) expWriteMediaGroup(line, t, s);
  if (s.includeMp3Tags) expWriteAudioTags(line, t, s);
  if (s.includeExif) expWriteExifGroup(line, t, s);
  if (s.includeIptc) expWriteIptcGroup(line, t, s);
}

// The FileCheck digest (always) and the debug id (with the debug menu or
// the performance statistics on).
void writeTail(strBlock* line, const Token& t, const std::string& debugText, const exportSettings& s) {
  const bool xml = isXml(s);
  if (!xml) separator(line, s);
  put(line, dbTokenText(t, kFieldFileCheck, 0, -1), s, kColumnFileCheck);
  if (debugIds()) {
    if (!xml) separator(line, s);
    expWriteField(line, strFromAnsi(debugText.c_str()), s, expColumnItemId);
  }
}

void appendAscii(strBlock* line, const std::string& text) { strAppendAnsi(line, text.c_str()); }

statusCode writeLine(pf::fileHandle file, strBlock* line) {
  // The line is freed whether or not the write succeeded; the caller must not use it afterwards.
  const statusCode st = expWriteText(file, *line);
  memFreeDA(line);
  return st;
}

// Appends the group to the line, enclosed in the section when asked.
void appendGroup(strBlock* line, strBlock* group, const char* section) {
  // The start tag goes to the line before the group's content, the end tag to the end of the
  // group, so a single append closes the section. The group is freed here in every case.
  if (section) {
    strAppendAnsi(line, ("<" + std::string(section) + ">").c_str());
    strAppendAnsi(group, ("</" + std::string(section) + ">\n").c_str());
  }
  if (strLength(*group)) strAppend(line, *group);
  memFreeDA(group);
}

strBlock newBuffer(uint32_t units) {
  strBlock b{};
  strInit(&b, units);
  return b;
}

}  // namespace

statusCode expWriteItem(pf::fileHandle file, const Token& item, const exportSettings& s, const exportJob* job) {
  const bool xml = isXml(s);
  Token normal{};
  const bool container = expTokenIsContainer(item, &normal);
  // A catalog's root reads its fields from the catalog's token.
  Token ft = normal;
  if (ft.kind == tokenKindItem && ft.id3 == 0) ft = dbCatToken(ft.id2);
  // A token of another kind, such as a catalog folder, belongs to no single catalog and gets
  // tokenNoId.
  const uint32_t catId = ft.kind == tokenKindCatalog || ft.kind == tokenKindItem ? ft.id2 : tokenNoId;

  strBlock line = newBuffer(256);
  if (xml && !container)
    appendAscii(&line, "<Item ID=\"" + decimal(ft.id3) + "\" parentID=\"" + decimal(dbItemParent(ft.id2, ft.id3)) +
                           "\">\n");
  writeFixed(&line, ft, catId, container, nullptr, s);
  // The groups get the token as passed in, while the fixed part and the tail use the redirected
  // one.
  writeGroups(&line, item, s);
  writeTail(&line, ft, refText(ft), s);
  if (xml) {
    // The order of the tests matters: job is checked before its output path is read, and the item
    // flags are asked for only with a real item id.
    if (s.thumbnails && job && ft.kind == tokenKindItem && ft.id3 != 0 &&
        (dbItemFlags(ft.id2, ft.id3) & itemFlagPreview))
      expItemPreviewPicture(&line, ft, s, job->outputPath);
    if (!container) strAppendAnsi(&line, "</Item>\n");
  } else {
    strAppendAnsi(&line, "\r\n");
  }
  return writeLine(file, &line);
}

statusCode expWriteFoundItem(pf::fileHandle file, const Token& found, const exportSettings& s, const exportJob* job) {
  Token ref{};
  // Resolved before the line buffer exists, so this early return has nothing to free and nothing
  // has reached the file.
  if (found.kind != tokenKindFoundItem || dbFind().hitRef(found.id2, found.id3, &ref) != stOk ||
      (ref.kind != tokenKindItem && ref.kind != tokenKindCatalog))
    return stNotFound;
  const bool xml = isXml(s);
  strBlock line = newBuffer(256);
  if (xml) appendAscii(&line, "<Item ID=\"" + decimal(found.id3) + "\" catID=\"" + decimal(ref.id2) + "\">\n");
  writeFixed(&line, found, ref.id2, false, &found, s);
  writeGroups(&line, found, s);
  // The debug text names both tokens, the hit first and then what it stands for: "5|9|1 ; 3|12|2"
  // is hit 1 of result set 9, standing for item 2 of catalog 12.
  writeTail(&line, found, refText(found) + " ; " + refText(ref), s);
  if (xml) {
    if (s.thumbnails && job) expItemPreviewPicture(&line, found, s, job->outputPath);
    strAppendAnsi(&line, "</Item>\n");
  } else {
    strAppendAnsi(&line, "\r\n");
  }
  return writeLine(file, &line);
}

statusCode expWriteMediaGroup(strBlock* line, const Token& t, const exportSettings& s) {
  const bool xml = isXml(s);
  const auto cols = expMediaColumns();
  strBlock group = newBuffer(64);
  put(&group, tokenGetText(t, cols[0].code), s, cols[0].columnId);  // the summary, before any section

  const itemRecord r(t, ieMediaInfo);
  // The record is tested first because the readers need its bytes. Video is asked only when audio
  // said no, so at most one section is opened.
  const bool audio = r && dbMediaReaders().miIsAudio(r.data(), r.length());
  const bool video = r && !audio && dbMediaReaders().miIsVideo(r.data(), r.length());
  const char* section = audio ? "Audio" : video ? "Video" : nullptr;
  strBlock inner = newBuffer(64);
  for (const expColumn& c : cols.subspan(1)) {
    if (!xml) separator(&inner, s);
    strBlock text{};
    // Columns from other sources are read from the token even without a media record. A media
    // column stays empty when there is no record, or when the file is a video and the column has
    // no code2.
    if (c.source != expSrcMedia) text = tokenGetText(t, c.code);
    else if (audio) text = dbMediaReaders().miAudioText(r.data(), r.length(), c.code);
    else if (video && c.code2) text = dbMediaReaders().miVideoText(r.data(), r.length(), c.code2);
    put(&inner, text, s, c.columnId);
  }
  // Without a section name the inner values are still appended, only without enclosing tags.
  appendGroup(&group, &inner, xml ? section : nullptr);
  appendGroup(line, &group, nullptr);
  return stOk;
}

statusCode expWriteAudioTags(strBlock* line, const Token& t, const exportSettings& s) {
  const bool xml = isXml(s);
  const itemRecord r(t, ieAudioTags);
  strBlock group = newBuffer(64);
  // Set by tag columns alone. An ISRC without any tag therefore opens no ID3 section and stands
  // directly in the item; with tags present it falls inside the section.
  bool tags = false;
  for (const expColumn& c : expMp3Columns()) {
    if (!c.headerId && !xml) continue;  // the lyrics, ISRC and bpm have no cells
    if (c.source == expSrcAudioTag) {
      // Written before the record is looked at, so a file without tags still fills its cells with
      // empty values.
      if (!xml) separator(&group, s);
      if (r) tags |= put(&group, dbAudioTags().audioTagText(r.data(), r.length(), c.code), s, c.columnId);
    } else {
      put(&group, tokenGetText(t, c.code), s, c.columnId);
    }
  }
  appendGroup(line, &group, xml && tags ? "ID3" : nullptr);
  return stOk;
}

statusCode expWriteExifGroup(strBlock* line, const Token& t, const exportSettings& s) {
  const bool xml = isXml(s);
  const itemRecord r(t, ieExif);
  strBlock group = newBuffer(64);
  bool entries = false;
  for (const expColumn& c : expExifColumns()) {
    if (!xml) separator(&group, s);
    // Without a record the separators alone are written; even columns that come from a token field
    // are left out.
    if (!r) continue;
    strBlock text{};
    if (c.source == expSrcField)
      text = tokenGetText(t, c.code);
    else if (dbImageReaders().exifFieldText(r.data(), r.length(), c.code, &text,
                                            c.code == kExifDate ? expDateForm(s) : -1) != stOk)
      memFreeDA(&text);
    // The compound assignment calls put for every column; a short-circuit "or" would stop writing
    // after the first value.
    entries |= put(&group, text, s, c.columnId);
  }
  appendGroup(line, &group, xml && entries ? "EXIF" : nullptr);
  return stOk;
}

statusCode expWriteIptcGroup(strBlock* line, const Token& t, const exportSettings& s) {
  const bool xml = isXml(s);
  const itemRecord r(t, ieIptc);
  strBlock group = newBuffer(64);
  bool marked = false;
  for (const expColumn& c : expIptcColumns()) {
    if (!xml) separator(&group, s);
    if (!r) continue;
    strBlock text{};
    // A failed read ends as an empty text, so one unreadable field costs its own cell or element
    // and the loop goes on.
    if (c.source == expSrcField)
      text = tokenGetText(t, c.code);
    else if (dbImageReaders().iptcGetField(r.data(), r.length(), c.code, &text, 0,
                                           c.code == kIptcDate ? expDateForm(s) : -1) != stOk)
      memFreeDA(&text);
    marked |= put(&group, text, s, c.columnId);
  }
  appendGroup(line, &group, xml && marked ? "IPTC" : nullptr);
  return stOk;
}
