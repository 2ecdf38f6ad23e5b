// Scan metadata: the reader table and the in-process reading of one file.
#include <cstring>

#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringStores.h"
#include "generatorlink/scanMetadata.h"
#include "readers/image/exifReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miAVI.h"
#include "readers/media/miBMP.h"
#include "readers/media/miContentText.h"
#include "readers/media/miFLV.h"
#include "readers/media/miMPEG.h"
#include "readers/media/miOV.h"
#include "readers/media/miAAC.h"
#include "readers/media/miAIFF.h"
#include "readers/media/miDSF.h"
#include "readers/media/miFLAC.h"
#include "readers/media/miOGG.h"
#include "readers/media/miJPEG.h"
#include "readers/media/miTIFF.h"
#include "readers/media/miMOV.h"
#include "readers/media/miWAVE.h"
#include "readers/media/miWMA.h"
#include "readers/media/mp3tags.h"
#include "readers/media/miOtherPreview.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

uint8_t readsNothing(const strBlock&, FDA*, DA*, miReadOptions*) { return 0; }
statusCode noContent(const strBlock&, uint32_t, FDA*, miReadOptions*) { return stNotFound; }
bool noTextKind(uint32_t, const strBlock&) { return false; }
uint16_t noCheck(const void*) { return 0; }

constinit serviceTable<smdReaders> g_readers{{readsNothing, readsNothing, readsNothing, readsNothing, readsNothing, readsNothing,
                                              readsNothing, readsNothing, readsNothing, readsNothing, readsNothing,
                                              readsNothing, readsNothing, readsNothing, readsNothing, readsNothing,
                                              readsNothing, readsNothing, noContent, noTextKind, noCheck}};

// Calls the reader of the code's group; true when it recognised the file.
void dispatch(const smdReaders& rd, uint32_t code, const strBlock& path, smdResult* r, miReadOptions* o) {
  FDA* data = &r->metadata;
  DA* preview = &r->preview;
  if (ftIsRaw(code, &path) && rd.raw(path, data, preview, o)) return;
  if (ftCodeIn(code, {ftCode(".AAC"), ftCode(".M4A"), ftCode(".M4B"), ftCode(".M4P")})) {
    if (o->scnMp3Tags) rd.aac(path, data, preview, o);
  } else if (ftCodeIn(code, {ftCode(".AIF"), ftCode("AIFF")})) {
    rd.aiff(path, data, preview, o);
  } else if (code == ftCode(".AVI")) {
    rd.avi(path, data, preview, o);
  } else if (code == ftCode(".BMP")) {
    rd.bmp(path, data, preview, o);
  } else if (ftCodeIn(code, {ftCode(".BWF"), ftCode(".WAV")})) {
    rd.wav(path, data, preview, o);
  } else if (code == ftCode(".DSF")) {
    rd.dsf(path, data, preview, o);
  } else if (ftCodeIn(code, {ftCode(".F4V"), ftCode(".FLV")})) {
    // An FLV name over MP4 data: the FLV reader says so by the type it set.
    if (!rd.flv(path, data, preview, o) && o->mediaType == mtMP4) rd.mov(path, data, preview, o);
  } else if (ftCodeIn(code, {ftCode(".M4V"), ftCode(".MOV"), ftCode(".MP4"), ftCode(".QT")})) {
    rd.mov(path, data, preview, o);
  } else if (ftCodeIn(code, {ftCode(".JPG"), ftCode("INSP"), ftCode("JPEG")})) {
    rd.jpeg(path, data, preview, o);
  } else if (ftCodeIn(code, {ftCode(".M2V"), ftCode(".MPG"), ftCode(".MPV"), ftCode(".TS"), ftCode("MPEG")})) {
    rd.mpeg(path, data, preview, o);
  } else if (code == ftCode(".MP3")) {
    if (o->scnMp3Tags) rd.mp3(path, data, preview, o);
  } else if (ftCodeIn(code, {ftCode(".OGG"), ftCode(".OGA"), ftCode("OPUS"), ftCode(".SPX")})) {
    rd.ogg(path, data, preview, o);
  } else if (ftCodeIn(code, {ftCode(".TIF"), ftCode("TIFF")})) {
    rd.tiff(path, data, preview, o);
  } else if (code == ftCode(".WMA")) {
    rd.wma(path, data, preview, o);
  } else if (code == ftCode("FLAC")) {
    rd.flac(path, data, preview, o);
  } else if (!rd.otherPreview(path, data, preview, o)) {
    rd.otherVideo(path, data, preview, o);
  }
}

void factsOf(const miReadOptions& o, mediaFacts* f) {
  f->mediaType = static_cast<uint32_t>(o.mediaType);
  f->gotMediaInfo = o.gotMediaInfo;
  f->gotMetadata = o.gotTags;
  f->gotPreview = o.gotPreview;
  f->gotIptc = o.gotIptc;
  f->gotExif = o.gotExif;
  f->gotTaggedValues = o.gotTaggedValues;
  f->gotXmp = o.gotXmp;
  f->gotMp3Tags = o.hasTagTexts;
  f->gotComment = o.gotComment;
  f->gotContent = o.gotContent;
  f->width = o.pictureWidth;
  f->height = o.pictureHeight;
  f->previewWidth = static_cast<int16_t>(o.previewWidth);
  f->previewHeight = static_cast<int16_t>(o.previewHeight);
  f->frameRate = o.frameRate;
  f->furtherValue = o.codecCode;
  f->bitsPerPixel = o.bitsPerPixel;
  f->bitRate = o.bitRate;
  f->duration = o.duration;
  f->channels = o.channels;
  f->subtitles = static_cast<int16_t>(o.subtitleStreams);
  f->pageWidth = o.pageWidthMm;
  f->pageHeight = o.pageHeightMm;
  f->readerFlags[0] = o.previewRotated;
  f->readerFlags[1] = o.nonSquarePixels;
  f->readerFlags[2] = o.gotCoverArt;
  f->mediaClass = static_cast<uint16_t>(smdMediaClass(f->mediaType));
}

}  // namespace

const smdReaders& smdReaderTable() { return g_readers.get(); }
void setSmdReaders(const smdReaders* t) { g_readers.set(t); }

smdReaders smdMediaReaders() {
  smdReaders t{};
  t.jpeg = miGetJPEGInfo;
  t.tiff = miGetTIFFInfo;
  t.mov = miMOV;
  t.mp3 = miGetMP3Info;
  t.wav = miGetWAVInfo;
  t.wma = miGetWMAInfo;
  t.aac = miAacReadFile;
  t.aiff = miGetAIFFInfo;
  t.dsf = miGetDSFInfo;
  t.flac = flacScan;
  t.ogg = miGetOGGInfo;
  t.otherPreview = miOtherPreviewReader;
  t.avi = miGetAVIInfo;
  t.bmp = miGetBMPInfo;
  t.flv = miGetFLVInfo;
  t.mpeg = miGetMPEGInfo;
  t.otherVideo = miOVReader;
  t.contentText = miContentText;
  t.textPreviewKind = miTextPreviewKind;
  return t;
}

// The readers keep a position in the item's EXIF record; the result's
// position field carries it to the report lines and to the host.
static void takeExifPosition(smdResult* r) {
  double lat = 0, lon = 0;
  std::memcpy(&lat, r->facts.geoView, sizeof lat);
  std::memcpy(&lon, r->facts.geoView + 8, sizeof lon);
  if ((lat != 0 && lon != 0) || !r->metadata.data || !r->metadata.used) return;
  int64_t at = 0;
  if (memFindFDA(&r->metadata, 0, exifEntryType, &at) != stOk) return;
  fdaEntry e;
  std::memcpy(&e, r->metadata.data + at, sizeof e);
  if (e.length < exiHeaderSize) return;
  const uint8_t* block = r->metadata.data + at + fdaHeaderSize;
  uint32_t gpsVersion = 0;
  std::memcpy(&gpsVersion, block + exiGpsVersion, sizeof gpsVersion);
  if (!gpsVersion) return;
  lat = exifGpsDegrees(block + exiLatitude);
  lon = exifGpsDegrees(block + exiLongitude);
  std::memcpy(r->facts.geoView, &lat, sizeof lat);
  std::memcpy(r->facts.geoView + 8, &lon, sizeof lon);
}

smdResult smdReadInProcess(const strBlock& path, const smdTasks& t, uint32_t typeCode) {
  smdResult r;
  std::memset(&r, 0, sizeof r);
  if (typeCode == 0) typeCode = ftTypeCodeOfFile(path);
  r.fileType = typeCode;
  miReadOptions o = smdReaderOptions(t);
  dispatch(smdReaderTable(), typeCode, path, &r, &o);
  if (!o.gotTaggedValues && r.metadata.data && r.metadata.used) {
    int64_t at = 0;
    o.gotTaggedValues = memFindFDA(&r.metadata, 0, fdaTaggedValues, &at) == stOk;
  }
  factsOf(o, &r.facts);
  takeExifPosition(&r);
  return r;
}

statusCode smdTextPreviewInProcess(const strBlock& path, uint32_t typeCode, smdResult* r, const smdTasks& t,
                                   void** window) {
  (void)window;  // the content readers here make no window
  if (!r) return stFail;
  miReadOptions o = smdReaderOptions(t);
  FDA* data = &r->metadata;
  strBlock kept = fdaGetString(data, 0, fdaRunningText);
  if (kept.data) memDeleteFDA(data, 0, fdaRunningText);

  const smdReaders& rd = smdReaderTable();
  statusCode st = stOk;
  if (rd.textPreviewKind(typeCode, path)) {
    st = rd.contentText(path, typeCode, data, &o);
    if (st != stOk) logErr(st, LOGSRC, __LINE__, typeCode);
    r->facts.gotContent = o.gotContent;
  }
  if (strLength(kept)) {
    // The earlier text goes behind the new content.
    strBlock content = fdaGetString(data, 0, fdaRunningText);
    fdaSetString(kept, data, 0, fdaRunningText);
    if (strLength(content)) fdaExtendText(content, data, 0);
    memFreeDA(&content);
    r->facts.gotContent = 1;
  }
  memFreeDA(&kept);
  return st;
}
