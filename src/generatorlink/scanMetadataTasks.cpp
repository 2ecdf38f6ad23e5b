// Scan metadata: task sets from the settings and from a scan's form, the
// readers' request, the task log line, the QuickUpdate table and the media
// classes.
#include <cstring>
#include <string>

#include "core/conversion.h"
#include "core/log.h"
#include "generatorlink/scanMetadata.h"

#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"
#include "system/systemInfo.h"

namespace {

// The switches that are the preferences' own, read when a task set is made.
void readOptionSwitches(smdTasks* t) {
  t->optPreferXMP = optGetBool(prfPreferXMP);
  t->optDisarmXMP = optGetBool(prfDisarmXMP);
  t->optDisarmRAW = optGetBool(prfDisarmRAW);
  t->optDisarmFLAC = optGetBool(prfDisarmFLAC);
  t->optDisarmQT = optGetBool(prfDisarmQT);
  t->optDisarmDS = optGetBool(prfDisarmDS);
  t->optDisarmXFT = optGetBool(prfDisarmXFT);
  t->optDisarmIFW = optGetBool(prfDisarmIFW);
  t->hqThreshold = static_cast<int16_t>(optGetInt(prfThumbnailsHqThreshold));
}

void appendAscii(std::u16string& out, const char* s) {
  while (*s) out += static_cast<char16_t>(static_cast<unsigned char>(*s++));
}
void appendNumber(std::u16string& out, uint64_t v) { appendAscii(out, std::to_string(v).c_str()); }

}  // namespace

smdTasks smdTasksFromSettings(const ScanSettings* s) {
  smdTasks t{};
  if (!s) return t;
  t.scnMp3Tags = s->prfScnMp3;
  t.scnImgInfos = s->prfScnImgInfos;
  t.scnImgRaws = s->prfScnImgInfos;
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
  t.shellThumbs = s->prfScnAskShellThumbs;
  t.scnMD5 = s->prfScnMD5;
  t.scnIgnoreVOB = s->prfScnIgnoreVOB;
  t.scnIgnoreMTS = s->prfScnIgnoreMTS;
  t.scnIgnoreTS = s->prfScnIgnoreTS;
  t.scnIgnoreCode = s->prfScnIgnoreCode;
  t.scnIgnoreXML = s->prfScnIgnoreXML;
  t.scnIgnorePDFparser = s->prfScnIgnorePDFparser;
  t.scnIgnoreWord = s->prfScnIgnoreWord;
  t.scnIgnoreRTF = s->prfScnIgnoreRTF;
  t.scnIgnoreMOVmetadata = s->prfScnIgnoreMOVmetadata;
  t.ignoreXMPinMOV = s->prfScnIgnoreXMPinMOV;
  t.scnIgnoreEXIForientation = s->prfScnIgnoreEXIForientation;
  t.scnPreferMP4coverArt = s->prfScnPreferMP4coverArt;
  t.scnReadRAWwithXFT = s->prfScnReadRAWwithXFT;
  t.scnXpdfReadContent = s->prfScnXpdfReadContent;
  t.scnXpdfReadThumbnail = s->prfScnXpdfReadThumbnail;
  t.scnFFmpegReadThumbnail = s->prfScnFFmpegReadThumbnail;
  readOptionSwitches(&t);
  return t;
}

smdTasks smdOptionsFromPrefs() {
  optionsRecord* r = optRecord();
  return r ? smdTasksFromSettings(&r->scan) : smdTasks{};
}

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
  o.scnPreferMP4coverArt = t.scnPreferMP4coverArt;
  o.scnIgnoreMOVmetadata = t.scnIgnoreMOVmetadata;
  o.scnIgnoreXMPinMOV = t.ignoreXMPinMOV;
  o.scnIgnoreEXIForientation = t.scnIgnoreEXIForientation;
  o.hqThreshold = t.hqThreshold;
  o.scnTxtPreviews = t.scnTxtPreviews;
  o.textPreviewSize = t.textPreviewSize;
  o.scnIgnoreCode = t.scnIgnoreCode;
  o.scnIgnoreXML = t.scnIgnoreXML;
  o.scnIgnorePDFparser = t.scnIgnorePDFparser;
  o.scnIgnoreWord = t.scnIgnoreWord;
  o.scnIgnoreRTF = t.scnIgnoreRTF;
  o.scnXpdfReadContent = t.scnXpdfReadContent;
  o.scnXpdfReadThumbnail = t.scnXpdfReadThumbnail;
  o.scnFFmpegReadThumbnail = t.scnFFmpegReadThumbnail;
  o.noEarlyFrameRetry = t.ffmpegSpecialMode;
  o.scn7zEPUB = t.scn7zEPUB;
  o.scn7zComix = t.scn7zComix;
  o.shellThumbsAllowed = t.shellThumbs && uOsVersion() >= 9;
  o.scnIgnoreVOB = t.scnIgnoreVOB;
  o.scnIgnoreMTS = t.scnIgnoreMTS;
  o.scnIgnoreTS = t.scnIgnoreTS;
  o.prfPreferXMP = t.optPreferXMP;
  o.prfDisarmXMP = t.optDisarmXMP;
  o.prfDisarmRAW = t.optDisarmRAW;
  o.prfDisarmFLAC = t.optDisarmFLAC;
  o.prfDisarmQT = t.optDisarmQT;
  o.prfDisarmDS = t.optDisarmDS;
  o.prfDisarmXFT = t.optDisarmXFT;
  o.prfDisarmIFW = t.optDisarmIFW;
  o.scnReadRAWwithXFT = t.scnReadRAWwithXFT;
  return o;
}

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
  part(t.scnXpdfReadContent, "scnXpdfReadContent; ");
  part(t.scnXpdfReadThumbnail, "scnXpdfReadThumbnail; ");
  part(t.scnFFmpegReadThumbnail, "scnFFmpegReadThumbnail; ");
  part(t.scn7zEPUB, "scn7zEPUB; ");
  part(t.scn7zComix, "scn7zComix; ");
  appendAscii(s, "hqBcTh ");
  appendNumber(s, static_cast<uint32_t>(static_cast<int32_t>(t.hqThreshold)));
  appendAscii(s, "px / ");
  appendNumber(s, static_cast<uint32_t>(optGetInt(prfThumbnailsHqThreshold)));
  appendAscii(s, "px; ");
  part(t.scnIgnoreVOB, "scnIgnoreVOB; ");
  part(t.scnIgnoreMTS, "scnIgnoreMTS; ");
  part(t.scnIgnoreTS, "scnIgnoreTS; ");
  part(t.scnIgnoreCode, "scnIgnoreCode; ");
  part(t.scnIgnoreXML, "scnIgnoreXML; ");
  part(t.scnIgnoreWord, "scnIgnoreWord; ");
  part(t.scnIgnoreRTF, "scnIgnoreRTF; ");
  part(t.scnIgnorePDFparser, "scnIgnorePDFparser; ");
  part(t.scnIgnoreMOVmetadata, "scnIgnoreMOVmetadata; ");
  part(!t.ignoreXMPinMOV, "scnReadXMPinMOV; ");
  part(t.scnIgnoreEXIForientation, "scnIgnoreEXIForientation; ");
  part(t.optPreferXMP, "optPreferXMP; ");
  part(t.optDisarmXMP, "optDisarmXMP; ");
  part(t.optDisarmRAW, "optDisarmRAW; ");
  part(t.optDisarmFLAC, "optDisarmFLAC; ");
  part(t.optDisarmQT, "optDisarmQT; ");
  part(t.optDisarmDS, "optDisarmDS; ");
  part(t.optDisarmXFT, "optDisarmXFT; ");
  part(t.scnReadRAWwithXFT, "scnReadRAWwithXFT; ");
  part(t.optDisarmIFW, "optDisarmIFW; ");
  part(!t.shellThumbs, "scnNoShellThumbs; ");
  part(t.scnPreferMP4coverArt, "scnPreferMP4coverArt; ");
  part(t.scnMD5, "scnMD5; ");
  if (t.scnMaxFileSize != ~uint64_t{0}) {
    char size[cnvSizeBufferSize];
    cnvBytesToText(t.scnMaxFileSize, size, 4, sizeof size);
    appendAscii(s, "scnMaxFileSize ");
    appendAscii(s, size);
  }
  return s;
}

void smdLogTasks(const smdTasks& t) {
  if (!logLevelWritten(logNormal)) return;
  logStr(logNormal, strFromView(smdTasksText(t), true), 0, 0, LOGSRC, __LINE__);
}

// ---- the QuickUpdate table -----------------------------------------------------------------------

statusCode smdTaskTable(const strBlock& path, uint32_t typeCode, uint32_t* previewKind, uint32_t* secondKind,
                        uint32_t entryTypes[3], smdCheckFn* check) {
  if (typeCode == 0) ftTypeCodeOfPath(path, &typeCode);
  if (typeCode == 0 || typeCode == ftNoCode) return stFail;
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
    types[0] = 0x10005;
    types[1] = 0;
  } else if (ftCodeIn(code, {ftCode(".AAC"), ftCode(".DSF"), ftCode(".M4A"), ftCode(".M4B"), ftCode(".M4P"), ftCode(".MP3"), ftCode(".OGG"), ftCode(".WAV"),
                          ftCode(".WMA"), ftCode("AIFF"), ftCode("FLAC")})) {
    second = smdBlobLudo;
    types[0] = 0x10001;
    types[1] = 11;
    types[2] = 0x10005;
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
    return stOk;  // a kind without a row: nothing
  }
  if (preview && previewKind) *previewKind = preview;
  if (second && secondKind) *secondKind = second;
  for (int i = 0; i < 3; ++i)
    if (types[i] && entryTypes) entryTypes[i] = types[i];
  if (routine && check) *check = routine;
  return stOk;
}

int32_t smdMediaClass(uint32_t mediaType) {
  if (mediaType == 1003) return 0;
  if (mediaType == 1007) return 1;
  if (mediaType >= 1001 && mediaType <= 2000) return 2;
  if (mediaType == 2001) return 3;
  if (mediaType >= 2002 && mediaType <= 3000) return 4;
  if (mediaType >= 1 && mediaType <= 1000) return 5;
  if (mediaType == 3001) return 6;
  if (mediaType == 3009) return 7;
  if (mediaType >= 3005 && mediaType <= 3008) return 8;
  if ((mediaType >= 3002 && mediaType <= 3004) || (mediaType >= 3010 && mediaType <= 4000)) return 9;
  return -1;
}
