/*
 * Builds what the inspector shows for one token or for several items and keeps the state behind
 * isp() in step with it. ispShowItem applies the mode and hands the token to ispBuildContent,
 * which runs the builders picked by the kind of the token's normal form; ispShowSelection does the
 * same work with a single builder. Both keep one order: save edits, release rows, set the state,
 * build, lay out. A failed save must leave the old rows and token in place, and buildItem reads
 * flags set before it runs. ispRefreshShown and ispSetEditMode come back through these paths after
 * a change.
 */
#include "inspector/ispShowing.h"

#include "core/log.h"
#include "core/memoryEngine.h"
#include "core/serviceTable.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "inspector/ispEntry.h"
#include "inspector/ispFolding.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLookups.h"
#include "inspector/ispSave.h"
#include "prefs/options.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

// Stand in for entries that nobody registered, so the code below calls each table entry without
// testing it for null.
void noBuild(const Token&) {}
void noRecord(const Token&, const uint8_t*, uint32_t) {}
void noTags(const Token&, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
void noIptc(const Token&, const uint8_t*, uint32_t, bool) {}
void noSelection(const tlvSelection&) {}
void noLayout(const ispLayoutResult&) {}

// The defaults match the fields of ispBuilderHooks by position, so a new field needs its default
// at the same place here. The compiler notices a slip only where signatures differ: the four
// noRecord entries in a row are photo, document, video and audio, and swapping two of them would
// compile.
constinit serviceTable<ispBuilderHooks> g_builders{
    {noBuild, noBuild, noBuild, noBuild, noBuild, noBuild, noBuild, noBuild, noBuild, noBuild, noRecord,
     noRecord, noRecord, noRecord, noTags, noRecord, noIptc, noBuild, noBuild, noBuild, noSelection}};
constinit serviceTable<ispViewHooks> g_view{{noLayout}};
// Goes up once for each content built, token or selection. A call that returns early leaves it
// alone, so the difference across a call tells whether anything was rebuilt.
uint64_t g_builds = 0;

void readToolTipSwitches() {
  ispInspector& st = isp();
  st.toolTips = optGetBool(prfInspectorShowTooltips) != 0;
  st.toolTipsEdit = optGetBool(prfInspectorShowTooltipsEdit) != 0;
}

// Saves before the shown content is given up: false (logged, the error
// sound) when the save failed and the content stays.
bool saveBeforeRebuild() {
  const statusCode s = saveEditedValues(nullptr, true);
  if (s == stOk) return true;
  logMsg(logNormal, "saveEditedValues failed. rmOldDspNew aborted. ", s, 0, LOGSRC, __LINE__);
  uiUp().beep(uiSoundInformation);
  return false;
}

bool same(const Token& a, const Token& b) { return tokenCompare(a, b) == 0; }

// An item's stored record (a copy), freed with the holder.
struct record {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  // An error status, a null pointer and a zero length all end in the same empty state, so the bool
  // test is enough before data and length are used. The free covers a call that set data but left
  // the length 0; freeing null does nothing.
  record(const Token& item, uint32_t type) {
    if (dbItemData(item.id2, item.id3, type, &data, &length) != stOk || !data || !length) {
      std::free(data);
      data = nullptr;
      length = 0;
    }
  }
  ~record() { std::free(data); }
  // Two holders of one pointer would both free it.
  record(const record&) = delete;
  record& operator=(const record&) = delete;
  explicit operator bool() const { return data != nullptr; }
};

// Bits 18 (0x40000) and 20 (0x100000) of tokenFlags, read from the shown token and not from the
// catalog item behind it.
constexpr uint32_t flagMediaInfo = 1u << 18, flagContent = 1u << 20;
constexpr uint32_t attrItemReadOnly = 13787;

// The media type of a media-info record: its first 16-bit field, big-endian.
uint16_t mediaType(const record& r) { return r.length >= 2 ? uint16_t(r.data[0] << 8 | r.data[1]) : 0; }

// The sections of an item in the order they show. A found item reads the
// records of the catalog item it stands for.
void buildItem(const Token& shown, const Token& item) {
  ispInspector& st = isp();
  const ispBuilderHooks& b = ispBuilders();
  const uint32_t flags = tokenFlags(shown);
  b.file(shown);
  b.preview(shown);
  // Without this bit none of the media-info, Exif and IPTC records is read, and iptcPresent keeps
  // the false that ispBuildContent gave it.
  if (flags & flagMediaInfo) {
    bool skipExif = false;
    const record info(item, ieMediaInfo);
    if (info) {
      // The bytes 0x0B 0xC1 give 11 * 256 + 193 = 3009, a document. A record shorter than two
      // bytes gives 0, which lies in none of the ranges, so no media section is built.
      const uint16_t type = mediaType(info);
      if (type >= 1001 && type <= 2000) {
        b.photo(shown, info.data, info.length);
      } else if (type >= 3001 && type <= 4000) {
        b.document(shown, info.data, info.length);
        skipExif = type == 3009;  // an e-book
      } else if (type >= 2001 && type <= 3000) {
        b.video(shown, info.data, info.length);
        const record tags(item, ieAudioTags);
        if (tags) b.tags(shown, tags.data, tags.length, info.data, info.length);
      } else if (type >= 1 && type <= 1000) {
        // Audio gets one section, either tags or audio, while a video above gets its tags in
        // addition to the video section.
        const record tags(item, ieAudioTags);
        if (tags)
          b.tags(shown, tags.data, tags.length, info.data, info.length);
        else
          b.audio(shown, info.data, info.length);
      }
    }
    // Also reached when there is no media-info record or its type is in no range; 3009 is the one
    // type that leaves Exif out.
    if (!skipExif) {
      const record exif(item, ieExif);
      if (exif) b.exif(shown, exif.data, exif.length);
    }
    const uint32_t kind = tokenFileType(shown, false);
    // Worked out before the IPTC builder is called, because it is passed on as an argument. The
    // online test stands last, so the volume is not asked about when a cheaper condition has
    // already failed.
    st.metadataWritable = optGetBool(prfAllowEditIPTC) && !st.readOnly && ftCanHaveXmp(kind) &&
                          !tokenTestFlag(shown, attrItemReadOnly) && dbCatOnline(item.id2, false);
    const record iptc(item, ieIptc);
    // A stored record gives the section whether writable or not. Without a record the section
    // comes only when metadata can be written, with null and 0 for the bytes, and iptcPresent
    // stays false.
    if (iptc) {
      st.iptcPresent = true;
      b.iptc(shown, iptc.data, iptc.length, st.metadataWritable);
    } else if (ftCanHaveXmp(kind) && st.metadataWritable) {
      b.iptc(shown, nullptr, 0, true);
    }
  }
  uint8_t* tagged = nullptr;
  uint16_t taggedLength = 0;
  // Only bit 3 of the first byte decides: 0x0C passes, as 0x0C & 8 is 8, and 0x07 does not.
  if (dbItemSubValue(item.id2, item.id3, 19, &tagged, &taggedLength) == stOk && tagged && taggedLength &&
      (tagged[0] & 8))
    b.autoTags(shown);
  // Outside the condition, so the buffer is freed also when the bit is clear.
  std::free(tagged);
  if (flags & flagContent) b.content(shown);
  b.itemCatalog(shown);
}

// The inspector's column of the kind table: the sections a token of the kind
// shows (through the builders); other kinds show none.
struct sectionsColumn {
  // Receives both forms: the builders are given shown, so a found item stays itself on screen,
  // while normal tells buildItem whose records to read. Null for a kind without a row, which
  // buildSections tests.
  void (*build)(const ispBuilderHooks& b, const Token& shown, const Token& normal);
};
// Looked up by the normal form's kind, so a found item lands in the tokenKindItem row. If it has
// no normal form, its own kind matches no row and no section appears.
constexpr tokenKindColumns<sectionsColumn> kSections{
    {{tokenKindCatFolder},
     {[](const ispBuilderHooks& b, const Token& shown, const Token&) {
       b.folder(shown);
       if (same(shown, tokenSpecial(tokenSpecialLibrary)) && optGetBool(prfShowDebugMenu)) b.database(shown);
     }}},
    {{tokenKindCatalog},
     {[](const ispBuilderHooks& b, const Token& shown, const Token&) {
       b.catalog(shown);
       if (optGetBool(prfShowDebugMenu)) b.statistics(shown);
     }}},
    {{tokenKindItem}, {[](const ispBuilderHooks&, const Token& shown, const Token& normal) { buildItem(shown, normal); }}},
    {{tokenKindAlbumGroup, tokenKindSmartGroup},
     {[](const ispBuilderHooks& b, const Token& shown, const Token&) { b.group(shown); }}},
    {{tokenKindAlbum}, {[](const ispBuilderHooks& b, const Token& shown, const Token&) { b.album(shown); }}},
    {{tokenKindSmartFolder}, {[](const ispBuilderHooks& b, const Token& shown, const Token&) { b.smartFolder(shown); }}},
    {{tokenKindUniques, tokenKindDupResults, tokenKindDupPane},
     {[](const ispBuilderHooks& b, const Token& shown, const Token&) { b.duplicates(shown); }}},
};

void buildSections(const Token& shown, const Token& normal) {
  if (const auto build = kSections.of(normal).build) build(ispBuilders(), shown, normal);
}

}  // namespace

Token ispNormal(const Token& t) {
  // tokenNormalize works on a copy, so the caller's token stays as it was. A result of kind 0
  // means there is no normal form.
  Token copy = t;
  const Token n = tokenNormalize(copy, false);
  return n.kind ? n : t;
}

const ispBuilderHooks& ispBuilders() { return g_builders.get(); }
void ispSetBuilderHooks(const ispBuilderHooks* t) { g_builders.set(t); }
void ispMergeBuilderHooks(const ispBuilderHooks& t) { g_builders.merge(t); }
const ispViewHooks& ispViewUp() { return g_view.get(); }
void ispSetViewHooks(const ispViewHooks* t) { g_view.set(t); }
uint64_t ispBuildCount() { return g_builds; }

ispLayoutResult ispRelayout() {
  const ispLayoutResult r = ispLayout();
  ispViewUp().laidOut(r);
  return r;
}

void ispShowItem(Token t, ispShowMode mode) {
  ispInspector& st = isp();
  // Comes before the mode is looked at, so a call that builds nothing still closes the quick
  // preview and refreshes the switches.
  ispFrame().closeQuickPreview();
  readToolTipSwitches();
  if (!tokenIsValidKind(t)) {
    // The shown token may itself be nothing that can be built, for instance after a selection was
    // shown, so it is tested as well.
    t = st.shown;
    if (!tokenIsValidKind(t)) return;
  }
  const Token normal = ispNormal(t);
  switch (mode) {
    case ispShowAlways:
      break;
    case ispShowIfDifferent:
      // Comparing the normal form too means that a found item is not built while its catalog item
      // is already shown.
      if (same(t, st.shown) || same(normal, st.shown)) return;
      break;
    case ispShowIfShown:
      if (st.shown.kind == tokenKindFoundItem) {
        // The catalog item behind a shown found item rebuilds the found item.
        const Token shownNormal = ispNormal(st.shown);
        // With found item F shown for catalog item C, a call with C passes because both normal
        // forms are C. The next line then puts F back, or the display would change over to C.
        if (!same(t, st.shown) && !same(normal, shownNormal)) return;
        t = st.shown;
      } else if (!same(t, st.shown) || !same(normal, st.shown)) {
        return;
      }
      break;
  }
  ispBuildContent(t);
}

void ispBuildContent(const Token& t) {
  ispInspector& st = isp();
  // A call during a save is dropped here, whereas ispRefreshShown leaves a note in
  // refreshAfterSave.
  if (!st.windowExists || !st.visible || !tokenIsValidKind(t) || st.saving) return;
  if (!saveBeforeRebuild()) return;
  // Must follow the save, which still reads the edits from these rows.
  ispReleaseRows(true);
  st.shown = t;
  const Token normal = ispNormal(t);
  st.multiSelection = false;
  st.selection = tlvSelection{};
  st.selectionSource = 0;
  readToolTipSwitches();
  // The builders only raise these flags where they apply. Without the reset, a folder shown after
  // a writable picture would keep the picture's metadataWritable.
  st.iptcPresent = false;
  st.hasAnnotations = false;
  st.metadataWritable = false;
  // Has to be set before buildSections, since buildItem takes it into metadataWritable.
  st.readOnly = tokenIsReadOnly(t) ? 1 : 0;
  buildSections(t, normal);
  ++g_builds;
  st.lastBuild = ispWindowUp().now();
  ispRelayout();
}

void ispShowSelection(const tlvSelection& record, uint32_t source) {
  ispInspector& st = isp();
  if (!st.visible || st.saving) return;
  if (!saveBeforeRebuild()) return;
  ispReleaseRows(true);
  // A copy: the caller keeps (and frees) its own list.
  const tlvSelection copy = record;
  st.selection = copy;
  st.selectionSource = source;
  // Kind 0 matches no real token, so ispShowIfDifferent builds the next single token even if it
  // was the one shown before the selection.
  st.shown = Token{0, 0, 0, 0, 0};
  st.multiSelection = true;
  readToolTipSwitches();
  st.iptcPresent = false;
  st.hasAnnotations = false;
  DA list{};
  // The + 1 keeps the count above zero for an empty selection: 500 tokens ask for 501, none asks
  // for 1.
  memInitDA(&list, sizeof(Token), copy.tokens.size() + 1, false);
  for (const Token& x : copy.tokens) memAppendDA(&list, &x);
  const uint8_t ro = tokenListAllReadOnly(&list);
  memFreeDA(&list);
  st.readOnly = ro;
  // Relies on the count that came with the record and tests no item here; ispRefreshShown with
  // recount has ispReevaluate renew it first.
  st.metadataWritable = optGetBool(prfAllowEditIPTC) && st.selection.xmpEditable != 0;
  ispBuilders().selection(st.selection);
  ++g_builds;
  st.lastBuild = ispWindowUp().now();
  ispRelayout();
}

namespace {

// The media kinds of a file type code, by the codes the list view counts.
constexpr uint32_t kImageCodes[] = {
    ftCode(".BMP"), ftCode(".COF"), ftCode(".DCM"), ftCode(".EPS"), ftCode(".EXR"), ftCode(".GIF"), ftCode(".GPR"),
    ftCode(".HIF"), ftCode(".ICO"), ftCode(".J2K"), ftCode(".JP2"), ftCode(".JPF"), ftCode(".JPG"), ftCode(".JPM"),
    ftCode(".JPS"), ftCode(".JPX"), ftCode(".JXL"), ftCode(".MPO"), ftCode(".PCT"), ftCode(".PNG"), ftCode(".PPM"),
    ftCode(".PS"),  ftCode(".PSB"), ftCode(".PSD"), ftCode(".TGA"), ftCode(".TIF"), ftCode("AFDE"), ftCode("AFPH"),
    ftCode("AFPU"), ftCode("AVIF"), ftCode("HEIC"), ftCode("HEIF"), ftCode("INSP"), ftCode("JPEG"), ftCode("PICT"),
    ftCode("TIFF"), ftCode("WEBP")};
constexpr uint32_t kAudioCodes[] = {ftCode(".AAC"), ftCode(".AIF"), ftCode(".BWF"), ftCode(".CDA"),
                                    ftCode(".DFF"), ftCode(".DSF"), ftCode(".DSS"), ftCode(".M4A"),
                                    ftCode(".M4B"), ftCode(".M4P"), ftCode(".MP3"), ftCode(".OGG"),
                                    ftCode(".WAV"), ftCode(".WMA"), ftCode("AIFF"), ftCode("FLAC")};
// A deliberate change to either list needs its new count here. A code that is misspelled or listed
// twice in place of another still passes.
static_assert(std::size(kImageCodes) == 37 && std::size(kAudioCodes) == 16);

bool oneOf(uint32_t code, const uint32_t* codes, size_t n) { return std::find(codes, codes + n, code) != codes + n; }

// ispReevaluate tests the same 13778 as a plain number, so the two have to change together.
constexpr uint32_t attrFolderItem = 132004, attrHasIptc = 13778;

// The inspector's column of the kind table: the kinds bit of a shown
// object in a selection summary (a folder item's is set apart).
struct selectionBitColumn {
  int16_t bit;
};
// tokenKindFoundItem is listed because ispNormal returns the found item itself when it has no
// normal form.
constexpr tokenKindColumns<selectionBitColumn> kSelectionBits{
    {{tokenKindCatFolder}, {tlvKindCatFolder}},
    {{tokenKindCatalog}, {tlvKindCatalog}},
    {{tokenKindItem, tokenKindFoundItem}, {tlvKindFileItem}},
    {{tokenKindAlbum}, {tlvKindAlbum}},
    {{tokenKindSmartFolder}, {tlvKindSmartFolder}},
    {{tokenKindAlbumGroup, tokenKindSmartGroup}, {tlvKindGroup}},
};

}  // namespace

void ispCurrentSelection(tlvSelection* out) {
  if (!out) return;
  const ispInspector& st = isp();
  if (st.multiSelection) {
    *out = st.selection;
    return;
  }
  *out = tlvSelection{};
  Token t = st.shown;
  if (!tokenIsValidKind(t)) return;
  const Token n = ispNormal(t);
  out->first = t;
  out->count = 1;
  const int64_t size = tokenValue64(n, 105);
  // A negative size becomes 0; cast directly, -1 would turn into 18446744073709551615.
  out->dataSize = size > 0 ? uint64_t(size) : 0;
  const bool item = n.kind == tokenKindItem || n.kind == tokenKindFoundItem;
  const bool folder = item && tokenHasAttribute(n, attrFolderItem);
  // A folder item has an item's token kind, so the attribute is asked first, or it would get the
  // file item bit.
  out->kinds = folder ? int16_t(tlvKindFolderItem) : kSelectionBits.of(n).bit;
  const uint32_t code = item ? tokenFileType(n, false) : 0;
  out->pictures = item && (oneOf(code, kImageCodes, std::size(kImageCodes)) || ftIsRaw(code)) ? 1 : 0;
  out->movies = item && ftIsVideo(code) ? 1 : 0;
  out->withPlayingTime = item && oneOf(code, kAudioCodes, std::size(kAudioCodes)) ? 1 : 0;
  out->folders = folder ? 1 : 0;
  out->withIptc = item && tokenTestFlag(n, attrHasIptc) ? 1 : 0;
  out->xmpCapable = item && ftCanHaveXmp(code) ? 1 : 0;
  const bool catalogOrItem = n.kind == tokenKindCatalog || n.kind == tokenKindItem;
  out->online = optGetBool(prfAllowEditIPTC) && catalogOrItem && dbCatOnline(n.id2, false) ? 1 : 0;
  const bool readOnly = tokenIsReadOnly(n) || tokenTestFlag(n, attrItemReadOnly);
  out->readOnly = readOnly ? 1 : 0;
  out->writable = readOnly ? 0 : 1;
  // Depends on online, so with the option off this is 0 even for a writable file that can hold
  // XMP.
  out->xmpEditable = out->online && !readOnly && out->xmpCapable ? 1 : 0;
}

// Gives an empty list while a single token is shown, because ispBuildContent resets the selection.
// The caller frees the list with memFreeDA.
DA ispSelectedTokens() {
  const std::vector<Token>& tokens = isp().selection.tokens;
  DA list{};
  memInitDA(&list, sizeof(Token), tokens.size() + 1, false);
  for (const Token& t : tokens) memAppendDA(&list, &t);
  return list;
}

void ispRelease() {
  ispInspector& st = isp();
  st.selection = tlvSelection{};
  st.multiSelection = false;
  // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
  // capacity.
  std::vector<ispSection>().swap(st.sections);
  st.controls.destroyAll();
  std::vector<uint32_t>().swap(st.visibleElements);
}

void ispClear() {
  ispInspector& st = isp();
  // visible is not asked, so a hidden inspector is cleared too.
  if (!st.windowExists || st.saving) return;
  if (!saveBeforeRebuild()) return;
  ispReleaseRows(true);
  st.controls.hidePooled();
  st.shown = Token{ispShownCleared, 0, 0, 0, 0};
  st.selection = tlvSelection{};
  st.multiSelection = false;
  st.editing = false;
  st.metadataWritable = false;
  st.iptcPresent = false;
  st.hasAnnotations = false;
  st.readOnly = 0;
}

void ispReevaluate(tlvSelection& record) {
  uiUp().waitCursor(true);
  const uint32_t started = ispWindowUp().now();
  const bool editIptc = optGetBool(prfAllowEditIPTC) != 0;
  // Three JPEG items, two of them online, plus one online catalog give items 3, capable 3,
  // writable 2 and online 3, since a catalog counts as online but not as an item.
  uint64_t items = 0, withIptc = 0, capable = 0, writable = 0, online = 0;
  for (const Token& t : record.tokens) {
    const Token n = ispNormal(t);
    const bool catalogOrItem = n.kind == tokenKindCatalog || n.kind == tokenKindItem;
    const bool isOnline = editIptc && catalogOrItem && dbCatOnline(n.id2, false);
    if (isOnline) ++online;
    if (tokenTestFlag(n, 13778)) ++withIptc;
    if (n.kind != tokenKindItem) continue;
    ++items;
    uint32_t type = 0;
    tokenKindId(n, &type);
    if (!type) type = tokenFileType(n, false);
    if (!ftCanHaveXmp(type)) continue;
    ++capable;
    if (isOnline) ++writable;
  }
  // Only these four counts are replaced; the tokens, count and size stay as the caller passed
  // them.
  record.withIptc = withIptc;
  record.xmpCapable = capable;
  record.xmpEditable = writable;
  record.online = online;
  logFmt(logDetail, LOGSRC, __LINE__,
         "isp mitsi: %lu items re-evaluated (in %lums), %lu catItems, %lu XMP / %lu XMPcapable / %lu XMPable "
         "[%lu online]",
         uint64_t(record.tokens.size()), uint64_t(ispWindowUp().now() - started), items, withIptc, capable, writable,
         online);
  uiUp().waitCursor(false);
}

void ispRefreshShown(bool save, const Token* t, bool recount) {
  ispInspector& st = isp();
  // Comes before the token is compared, so a refresh for a token that is not shown sets the note
  // too. The arguments are not kept.
  if (st.saving) {
    st.refreshAfterSave = true;
    return;
  }
  if (t && (st.multiSelection || !same(*t, st.shown))) return;
  if (save && saveEditedValues(nullptr, true) != stOk) return;
  // With save false the rows are released before ispBuildContent or ispShowSelection makes its own
  // save, so edits are given up and not written.
  ispReleaseRows(false);
  if (st.multiSelection) {
    // The recount changes the copy; the kept summary takes it over only through ispShowSelection,
    // so without a window the new counts are dropped.
    tlvSelection copy = st.selection;
    if (recount) ispReevaluate(copy);
    if (st.windowExists) ispShowSelection(copy, st.selectionSource);
    return;
  }
  ispShowItem(st.shown, ispShowIfShown);
}

void ispSetEditMode(bool save) {
  ispInspector& st = isp();
  // Not while a save reads the rows (a switch from a question's event loop).
  if (st.saving) return;
  uint8_t nameChanged = 0;
  // A failed save returns before editing is flipped, so the mode stays as it was.
  if (save && saveEditedValues(&nameChanged, true) != stOk) return;
  ispReleaseRows(nameChanged != 0);
  readToolTipSwitches();
  st.editing = !st.editing;
  // A changed name needs the sections built again; otherwise the same rows are laid out in the new
  // mode.
  if (nameChanged) {
    ispRefreshShown(false);
    return;
  }
  if (save) {
    // The modification date moved with the save.
    ispRow* row = nullptr;
    if (ispFindField(118, &row) == stOk && row) {
      rwTime when = 0;
      if (st.multiSelection) {
        DA list{};
        memInitDA(&list, sizeof(Token), st.selection.tokens.size() + 1, false);
        for (const Token& x : st.selection.tokens) memAppendDA(&list, &x);
        const int64_t v = tokenListCommonInt(&list, 118);
        memFreeDA(&list);
        when = v > 0 ? rwTime(v) : 0;
      } else {
        when = tokenGetInt(st.shown, 118);
      }
      strBlock text = strFromRwTime(when, 4, false);
      row->valueText = std::u16string(strView(text));
      // strView looks into text's memory, so the string has to be copied before memFreeDA.
      memFreeDA(&text);
    }
  }
  ispRelayout();
}
