// Scan metadata: task sets from the settings and from a scan's form, the
// readers' request, the task log line, the QuickUpdate table and the media
// classes.
#include <cstring>
#include <string>

#include "core/conversion.h"
#include "core/log.h"
#include "generatorlink/scanMetadata.h"

#include "prefs/options.h"
#include "prefs/scanSwitches.h"
#include "readers/image/mediaInfo.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"
#include "system/systemInfo.h"

namespace {

// The switches that are the preferences' own, read when a task set is made.
void readOptionSwitches(smdTasks* t) {
// The shared switch list expands here to one assignment for a row that SW_IN lets through by its
// travel column. The macro is undefined straight after the include because the other functions
// give the same name a different body.
#define SCAN_SWITCH(setting, name, travel, log, text) SW_IN(PREFS_TASK, travel, t->name = optGetBool(setting);)
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH
  // The target field has 16 bits, so a threshold above 32767 would not survive the cast.
  t->hqThreshold = static_cast<int16_t>(optGetInt(prfThumbnailsHqThreshold));
}

// Widening through unsigned char keeps a byte above 0x7F from sign-extending: 0xE9 becomes U+00E9,
// not U+FFE9. Bytes are taken one by one, so UTF-8 sequences are not decoded.
void appendAscii(std::u16string& out, const char* s) {
  while (*s) out += static_cast<char16_t>(static_cast<unsigned char>(*s++));
}
// The parameter is unsigned, so a negative number shows as a large positive one; callers cast
// signed fields to 32 bits first.
void appendNumber(std::u16string& out, uint64_t v) { appendAscii(out, std::to_string(v).c_str()); }

}  // namespace

// A null pointer gives an all-zero set, and the preferences are not consulted either. Fields
// without an assignment here or a row in the switch list, such as the contact sheet ones, stay
// zero.
smdTasks smdTasksFromSettings(const ScanSettings* s) {
  smdTasks t{};
  if (!s) return t;
  t.scnMp3Tags = s->prfScnMp3;
  t.scnImgInfos = s->prfScnImgInfos;
  // RAW files have no setting of their own on this route and follow the picture switch; a scan
  // form can set the two apart.
  t.scnImgRaws = s->prfScnImgInfos;
  // The setting says what to ignore and the task says what to scan, hence the negation.
  t.scnImgIcons = !s->prfScnIgnoreIcons;
  t.scnImgPreviews = s->prfScnImgPreviews;
  t.imgPreviewSize = s->prfScnImgPrvSize;
  t.scnMovieInfos = s->prfScnMovieInfos;
  t.scnMoviePreviews = s->prfScnMoviePreviews;
  t.moviePreviewSize = s->prfScnMoviePrvSize;
  t.moviePreviewPosition = s->prfScnMoviePrvPrcnt;
  t.scnTxtPreviews = s->prfScnTextPreviews;
  t.textPreviewSize = s->prfScnTextPrvSize;
  t.scnMaxFileSize = s->prfScnMaxFileSize;
// The first column is used here as a member name of ScanSettings, while readOptionSwitches passes
// it as an option id, so a row's setting must suit the expansion its travel selects.
#define SCAN_SWITCH(setting, name, travel, log, text) SW_IN(SETTINGS_TASK, travel, t.name = s->setting;)
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH
  // These values come from the preferences even when s was built from a scan form, so hqThreshold
  // follows the preference on both routes.
  readOptionSwitches(&t);
  return t;
}

// Without an options record the result is the same all-zero set that a null settings pointer
// gives.
smdTasks smdOptionsFromPrefs() {
  optionsRecord* r = optRecord();
  return r ? smdTasksFromSettings(&r->scan) : smdTasks{};
}

// Starting from zero also clears the fields a reader fills in, such as mediaType and the got
// flags, so a request does not begin with stale answers.
miReadOptions smdReaderOptions(const smdTasks& t) {
  miReadOptions o{};
  o.scnMp3Tags = t.scnMp3Tags;
  o.scnImgInfos = t.scnImgInfos;
  o.scnImgRaws = t.scnImgRaws;
  o.scnImgIcons = t.scnImgIcons;
  o.scnImgPreviews = t.scnImgPreviews;
  o.imgPreviewSize = t.imgPreviewSize;
  o.scnMovieInfos = t.scnMovieInfos;
  o.scnMoviePreviews = t.scnMoviePreviews;
  o.moviePreviewSize = t.moviePreviewSize;
  o.moviePreviewPosition = t.moviePreviewPosition;
  o.hqThreshold = t.hqThreshold;
  o.scnTxtPreviews = t.scnTxtPreviews;
  o.textPreviewSize = t.textPreviewSize;
  // The wish alone is not enough: with shellThumbs at 1 and a reported system level of 8 the
  // reader still gets 0.
  o.shellThumbsAllowed = t.shellThumbs && uOsVersion() >= 9;
// Source and target share the column's name, so a row that travels to the request needs that field
// in both structures.
#define SCAN_SWITCH(setting, name, travel, log, text) SW_IN(REQUEST, travel, o.name = t.name;)
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH
  return o;
}

// The order of the parts and the "; " after them are fixed; the tests compare the whole string.
std::u16string smdTasksText(const smdTasks& t) {
  std::u16string s = u"tasks: ";
  auto part = [&](bool on, const char* text) {
    if (on) appendAscii(s, text);
  };
  part(t.scnImgInfos, "scnImgInfos; ");
  if (t.scnImgPreviews) {
    appendAscii(s, "scnImgPreviews (");
    appendNumber(s, t.imgPreviewSize);
    appendAscii(s, "px); ");
  }
  part(t.scnImgRaws, "scnImgRaws; ");
  part(t.scnImgIcons, "scnImgIcons; ");
  // Cover art hangs on the picture preview switch: tags without previews give the plain wording.
  if (t.scnMp3Tags) appendAscii(s, t.scnImgPreviews ? "scnMp3Tags (w/ CoverArt); " : "scnMp3Tags; ");
  part(t.scnMovieInfos, "scnMovieInfos; ");
  if (t.scnMoviePreviews) {
    appendAscii(s, "scnMoviePreviews (");
    appendNumber(s, t.moviePreviewSize);
    appendAscii(s, "px @ ");
    appendNumber(s, t.moviePreviewPosition);
    appendAscii(s, "%); ");
  }
  if (t.scnMovieContacts) {
    appendAscii(s, "scnMovieContacts (");
    appendNumber(s, static_cast<uint32_t>(t.contactFrameSize));
    appendAscii(s, "px @ ");
    appendNumber(s, static_cast<uint32_t>(t.contactFrameCount));
    appendAscii(s, "%); ");
  }
  if (t.scnTxtPreviews) {
    appendAscii(s, "scnTxtPreviews (");
    appendNumber(s, t.textPreviewSize);
    appendAscii(s, "ch); ");
  }
// The separator is joined to the text by literal concatenation, so the text column must be a
// string literal. Rows marked FIRST come before the threshold, the SECOND ones after it.
#define SCAN_SWITCH(setting, name, travel, log, text) SW_LOG(FIRST, log, part(t.name, text "; ");)
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH
  appendAscii(s, "hqBcTh ");
  appendNumber(s, static_cast<uint32_t>(static_cast<int32_t>(t.hqThreshold)));
  appendAscii(s, "px / ");
  // The second number is the preference at the moment of logging, so "500px / 300px" shows a set
  // whose threshold differs from the current preference.
  appendNumber(s, static_cast<uint32_t>(optGetInt(prfThumbnailsHqThreshold)));
  appendAscii(s, "px; ");
// SECONDOFF rows report a switch that is off: shellThumbs at 0 adds "scnNoShellThumbs", at 1
// nothing.
#define SCAN_SWITCH(setting, name, travel, log, text) \
  SW_LOG(SECOND, log, part(t.name, text "; ");) SW_LOG(SECONDOFF, log, part(!t.name, text "; ");)
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH
  // All bits set stands for no limit and is left out. Zero is a real value here and prints as
  // "scnMaxFileSize 0 bytes".
  if (t.scnMaxFileSize != ~uint64_t{0}) {
    char size[cnvSizeBufferSize];
    cnvBytesToText(t.scnMaxFileSize, size, 4, sizeof size);
    appendAscii(s, "scnMaxFileSize ");
    appendAscii(s, size);
  }
  return s;
}

// The level is checked before the text is built, which saves the string work and the preference
// read when nothing would be written.
void smdLogTasks(const smdTasks& t) {
  if (!logLevelWritten(logNormal)) return;
  logStr(logNormal, strFromView(smdTasksText(t), true), 0, 0, LOGSRC, __LINE__);
}

// ---- the QuickUpdate table -----------------------------------------------------------------------

statusCode smdTaskTable(const strBlock& path, uint32_t typeCode, uint32_t* previewKind, uint32_t* secondKind,
                        uint32_t entryTypes[3], smdCheckFn* check) {
  // A code from the caller wins; the path is looked at only when the code is 0, so it may be empty
  // otherwise.
  if (typeCode == 0) ftTypeCodeOfPath(path, &typeCode);
  if (typeCode == 0 || typeCode == ftNoCode) return stFail;
  // The locals hold the defaults, and a zero in them later means that the caller's variable is not
  // written.
  uint32_t preview = smdBlobKate, second = 0, types[3] = {0x10006, 0x10005, 0};
  smdCheckFn routine = nullptr;
  const uint32_t code = typeCode;
  if (ftIsRaw(code)) {
    // the defaults
  } else if (ftCodeIn(code, {ftCode(".3DM"), ftCode(".FBX"), ftCode(".MAT"), ftCode(".MAX"), ftCode(".MTL"), ftCode(".OBJ"), ftCode(".PDF"), ftCode("EPUB"),
                          ftCode("LEND")})) {
    types[2] = 9;
  } else if (ftCodeIn(code, {ftCode(".3GP"), ftCode(".AVI"), ftCode(".BMP"), ftCode(".DV"),  ftCode(".FLV"), ftCode(".GIF"), ftCode(".ICO"),
                          ftCode(".M2V"), ftCode(".MKV"), ftCode(".MPG"), ftCode(".MPV"), ftCode(".MTS"), ftCode(".MXF"), ftCode(".PNG"),
                          ftCode(".TS"),  ftCode(".VOB"), ftCode(".WMV"), ftCode("AFDE"), ftCode("AFPH"), ftCode("AFPU"), ftCode("DIVX"),
                          ftCode("M2TS"), ftCode("MPEG"), ftCode("PPTX"), ftCode("WEBM")})) {
    // Clearing the second type leaves one entry: for ".MKV" the caller gets 0x10005 in
    // entryTypes[0] and keeps its other two values.
    types[0] = 0x10005;
    types[1] = 0;
  } else if (ftCodeIn(code, {ftCode(".AAC"), ftCode(".DSF"), ftCode(".M4A"), ftCode(".M4B"), ftCode(".M4P"), ftCode(".MP3"), ftCode(".OGG"), ftCode(".WAV"),
                          ftCode(".WMA"), ftCode("AIFF"), ftCode("FLAC")})) {
    second = smdBlobLudo;
    types[0] = 0x10001;
    types[1] = 11;
    types[2] = 0x10005;
    // If no audio check is installed the pointer is null, and the caller's check stays as it was.
    routine = smdReaderTable().audioCheck;
  } else if (ftCodeIn(code, {ftCode(".AI"),  ftCode(".AMB"), ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ"), ftCode(".COF"), ftCode(".CRM"),
                          ftCode(".DCM"), ftCode(".EPS"), ftCode(".EXR"), ftCode(".FPA"), ftCode(".GPR"), ftCode(".HIF"), ftCode(".J2K"),
                          ftCode(".JP2"), ftCode(".JPF"), ftCode(".JPG"), ftCode(".JPM"), ftCode(".JPS"), ftCode(".JPX"), ftCode(".JXL"),
                          ftCode(".MPO"), ftCode(".NEV"), ftCode(".PSB"), ftCode(".PSD"), ftCode(".R3D"), ftCode(".REB"), ftCode(".SVG"),
                          ftCode(".TIF"), ftCode(".WMF"), ftCode("AVIF"), ftCode("BRAW"), ftCode("GIFV"), ftCode("HEIC"), ftCode("HEIF"),
                          ftCode("INDD"), ftCode("INSP"), ftCode("INSV"), ftCode("JPEG"), ftCode("TIFF"), ftCode("WEBP")})) {
    // the defaults
  } else if (ftCodeIn(code, {ftCode(".BAT"), ftCode(".C"),   ftCode(".CPP"), ftCode(".CSS"), ftCode(".CSV"), ftCode(".DIZ"), ftCode(".DOC"), ftCode(".EIT"),
                          ftCode(".GPX"), ftCode(".H"),   ftCode(".HPP"), ftCode(".HTM"), ftCode(".ION"), ftCode(".LOG"), ftCode(".MD"),  ftCode(".ME"),
                          ftCode(".NFO"), ftCode(".RC"),  ftCode(".RMD"), ftCode(".RTF"), ftCode(".SHS"), ftCode(".SRT"), ftCode(".TXT"), ftCode(".URL"),
                          ftCode(".XML"), ftCode("ACBF"), ftCode("BLOC"), ftCode("DOCX"), ftCode("HTML"), ftCode("OLOC"), ftCode("TEXT")})) {
    preview = 0;  // untouched
    types[0] = 9;
    types[1] = 0;
  } else if (ftCodeIn(code, {ftCode(".M4V"), ftCode(".MOV"), ftCode(".MP4"), ftCode(".QT"), ftCode("MOOV")})) {
    types[2] = 0x10001;
  } else {
    // Success with no output written, so a caller must preset its variables to tell this case from
    // a kind with a row.
    return stOk;  // a kind without a row: nothing
  }
  if (preview && previewKind) *previewKind = preview;
  if (second && secondKind) *secondKind = second;
  for (int i = 0; i < 3; ++i)
    if (types[i] && entryTypes) entryTypes[i] = types[i];
  if (routine && check) *check = routine;
  return stOk;
}

// The exact types are tested before the ranges that contain them. TIFF (1003) and RAW (1007) lie
// between JPEG (1001) and MP4 (2001), so with the range first both would come out as 2. Zero and
// values above 4000 give -1.
int32_t smdMediaClass(uint32_t mediaType) {
  // audio below 1001, pictures to 2000, movies to 3000, documents to 4000
  if (mediaType == mtTIFF) return 0;
  if (mediaType == mtRAW) return 1;
  if (mediaType >= mtJPEG && mediaType < mtMP4) return 2;
  if (mediaType == mtMP4) return 3;
  if (mediaType > mtMP4 && mediaType < mtPDF) return 4;
  if (mediaType >= 1 && mediaType < mtJPEG) return 5;
  if (mediaType == mtPDF) return 6;
  if (mediaType == mtEPUB) return 7;
  if (mediaType >= mtComicRAR && mediaType <= mtComic7Z) return 8;
  // What the earlier tests leave of the document range: 3002 to 3004 between PDF and the comics,
  // and 3010 to 4000 after EPUB.
  if ((mediaType > mtPDF && mediaType < mtComicRAR) || (mediaType > mtEPUB && mediaType <= 4000)) return 9;
  return -1;
}
