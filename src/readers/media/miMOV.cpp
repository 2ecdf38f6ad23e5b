// miMOV: the QuickTime and MP4 movie reader.
#include "readers/media/miMOV.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/serviceTable.h"
#include "system/debug.h"
#include "core/itemEntries.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miConventions.h"
#include "readers/media/miMovieFrame.h"
#include "readers/media/xmpHooks.h"
#include "system/fileTypeEngine.h"

namespace {

// The default tools report failure or leave their output empty. miMOV then treats each source as
// having nothing and moves on, so it still stores a bare movie record when no tools are installed.
void noThumbnail(DA* out, const strBlock&, int16_t, double, uint16_t, movieInfoRecord*, bool, bool,
                 movieCameraRecord*, bool, TLVBuffer*, uint32_t) {
  *out = DA{};
}
// The size stays 0, which makes miMOV write the bare type, and -1 marks both the missing cover
// stream and the error.
movieInfoRecord noMovieInfo(const strBlock&, movieCameraRecord*, TLVBuffer*) {
  movieInfoRecord r{};
  r.coverArtStream = -1;
  r.error = -1;
  return r;
}
bool noCameraData(const movieCameraRecord&) { return false; }
void noLayerFrame(DA* out, const strBlock&, int16_t, int16_t, movieInfoRecord*) { *out = DA{}; }
void noEmbeddedPicture(DA* out, const strBlock&, uint16_t, imgSizeReport*, bool, int32_t, strBlock*, bool,
                       double*) {
  *out = DA{};
}
statusCode noMovieTags(const strBlock&, audioTagHolder*, exifInfoRecord*, iptcStrings*, TLVBuffer*, strBlock*,
                       movieInfoRecord*) {
  return stFail;
}
statusCode noExif(const strBlock&, exifInfoRecord*, bool) { return stFail; }
uint16_t noVideoKind(const strBlock&, uint32_t) { return 0; }

// The functions are matched to the members of miMovieTools by position, so their order here must
// follow the struct. constinit has the table filled at compile time, before any code can ask for
// it.
constinit serviceTable<miMovieTools> g_tools{{noThumbnail, noMovieInfo, noCameraData, noLayerFrame,
                                              noEmbeddedPicture, noMovieTags, noExif, noVideoKind}};

bool hasData(const DA& b) { return miHasBytes(b); }

// A zero in any one of the three fields makes the record incomplete, and miMOV then writes it
// again.
bool recordLacksSizeOrTime(const mediaInfoRecord& r) { return r.word2() == 0 || r.width() == 0 || r.height() == 0; }

// The camera keys of ffprobe into the EXIF record: a position (not on the
// equator or the zero meridian), the orientation and the texts the record
// lacks.
void exifFromCamera(movieCameraRecord* cam, exifInfoRecord* exif, const strBlock& xml) {
  const miMovieTools& tools = miMovieToolTable();
  // A zero in either coordinate counts as no position. The XML is then the source, if there is
  // any.
  if (cam->latitude != 0 && cam->longitude != 0) {
    exifDegreesToDms(std::fabs(double(cam->latitude)), &exif->latitude);
    exif->latitude.ref = cam->latitude >= 0 ? 'N' : 'S';
    exifDegreesToDms(std::fabs(double(cam->longitude)), &exif->longitude);
    exif->longitude.ref = cam->longitude >= 0 ? 'E' : 'W';
    const double altitude = std::fabs(double(cam->altitude));
    const uint16_t d = rationalScale16(altitude);
    // The altitude is stored as a fraction of two 16-bit numbers: with a scale of 10, 12.5 becomes
    // 125 / 10. The numerator is capped at 65535 so that it cannot wrap, and the sign is kept
    // apart in altitudeBelowSea.
    const double scaled = std::trunc(altitude * d);
    exif->altitude = {uint16_t(scaled < 65535 ? scaled : 65535), d};
    exif->altitudeBelowSea = cam->altitude < 0;
    exif->gpsVersion = 1;
  } else if (strLength(xml)) {
    tools.exifFromXml(xml, exif, true);
  }
  // Set after both branches, so the camera's orientation also replaces one taken from the XML.
  exif->orientation = uint16_t(cam->orientation);
  exif->dateTime = 0;
  struct {
    uint32_t slot;
    strBlock* text;
  } const moves[] = {{exifMaker, &cam->make}, {exifModel, &cam->model}, {exifSoftware, &cam->software}};
  for (const auto& m : moves) {
    // A text the record already has stays, and the camera's copy is left for freeCamera.
    if (!strLength(exif->texts[m.slot]) && strLength(*m.text)) {
      memFreeDA(&exif->texts[m.slot]);
      // The block changes its owner here. Clearing the source afterwards keeps freeCamera from
      // freeing the same memory a second time.
      exif->texts[m.slot] = *m.text;
      *m.text = strBlock{};
    }
  }
  logMsg(logDetail, "found and used EXIF metadata via ffmpeg (MP4/M4V)", 0, 0, LOGSRC, __LINE__);
}

// Releases the texts exifFromCamera has not moved into the EXIF record; moved ones are empty by
// then.
void freeCamera(movieCameraRecord* cam) {
  memFreeDA(&cam->make);
  memFreeDA(&cam->model);
  memFreeDA(&cam->software);
}

}  // namespace

const miMovieTools& miMovieToolTable() { return g_tools.get(); }
void setMiMovieTools(const miMovieTools* t) { g_tools.set(t); }

// Gathers a movie's facts in stages. The frame readers come first and yield a first record, then
// cover art, exiftool, XMP and camera data fill gaps, and a second record is written if the first
// lacks something. m and values collect the results across all stages. With movie infos wanted the
// result is 1 whatever was found; without them it tells whether a preview was made.
uint8_t miMOV(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  const miMovieTools& tools = miMovieToolTable();
  const bool wantInfo = request->scnMovieInfos;
  const bool preferCover = request->scnPreferMP4coverArt;
  const bool xftOff = request->prfDisarmXFT;
  movieInfoRecord m{};
  m.coverArtStream = -1;
  movieCameraRecord cameraRecord{};
  // Without movie infos the tools get a null camera, and cameraRecord stays empty.
  movieCameraRecord* camera = wantInfo ? &cameraRecord : nullptr;
  TLVBuffer values{};
  uint8_t made = 0;
  bool byFFmpeg = false;

  // The frame: ffmpeg first, then the movie layer.
  const uint16_t size = uint16_t(std::min<uint32_t>(request->moviePreviewSize, 0xFFFF));
  const int16_t percent = int16_t(std::min<uint32_t>(request->moviePreviewPosition, 100));
  // A preview the caller already holds is left alone, and no frame is read then.
  if (request->scnMoviePreviews && size && preview && !hasData(*preview)) {
    if (request->scnFFmpegReadThumbnail) {
      DA frame{};
      tools.thumbnail(&frame, path, percent, -1.0, size, &m, !request->noEarlyFrameRetry, false, camera, preferCover,
                      &values, 6000);
      // The frame is read into a buffer of its own, so a failed attempt leaves the caller's
      // preview untouched. On success the preview takes over the memory, so frame must not be
      // freed.
      if (hasData(frame)) {
        memFreeDA(preview);
        *preview = frame;
        made = 1;
        byFFmpeg = true;
        logMsgStr(logDetail, path, "MOV: thumbnail read via ffmpeg. ", ftCode(".MOV"), int64_t(frame.count),
                  int64_t(m.previewIsCoverArt) * 1000000 + m.grabMs, LOGSRC, __LINE__);
      } else {
        memFreeDA(&frame);
      }
    }
    // Reached with ffmpeg switched off as well as after it gave no frame.
    if (!hasData(*preview)) {
      DA frame{};
      tools.layerFrame(&frame, path, int16_t(size), percent, &m);
      if (hasData(frame)) {
        memFreeDA(preview);
        *preview = frame;
        made = 1;
      } else {
        memFreeDA(&frame);
      }
    }
  } else if (request->scnFFmpegReadThumbnail && wantInfo) {
    // With no frame to read, ffmpeg is asked for the facts alone. After a failed frame attempt
    // this branch does not run.
    m = tools.movieInfo(path, camera, &values);
  }

  // The first record: the bare type until a size is known.
  bool complete = false;
  // One missing side is enough for the bare type. The sizes may still come from the cover art or
  // exiftool, and the completing write below then stores them.
  if (m.width == 0 || m.height == 0) {
    mediaInfoRecord r = miNewRecord(mtMovie);
    memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, r.bytes);
    request->gotMediaInfo = 1;
    request->mediaType = mtMovie;
  } else {
    mediaInfoRecord r = miMovieRecord(m, mtMovie);
    memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, r.bytes);
    miSetMovieValues(&values, m, true);
    miStoreMovieValues(itemData, values, request);
    miReportMovie(m, request, mtMovie);
    request->nonSquarePixels = m.nonSquarePixels;
    request->gotCoverArt = m.previewIsCoverArt;
    request->audioCodec = m.audioCodec;
    request->channels = m.audioStreams;
    request->subtitleStreams = uint16_t(std::min<uint32_t>(m.subtitleStreams, 0xFFFF));
    request->chapterCount = m.chapters;
    // Remembered until the end, where a full first record alone is enough to set gotTags.
    complete = true;
  }
  request->gotPreview = made;

  // Only the camera texts and the values can hold memory at this point, so they are all that is
  // released.
  if (!wantInfo) {
    freeCamera(&cameraRecord);
    std::free(values.data);
    return made;
  }

  logMsg(logDetail, "obtaining MOV mediaInfos...", 0, 0, LOGSRC, __LINE__);
  // exiftool only when cover art is preferred; not again for the cover when
  // ffmpeg's frame came from the cover-art stream.
  const bool readTags = preferCover && (!byFFmpeg || m.hasTags) && !xftOff;
  const bool coverByFFmpeg = byFFmpeg && m.previewIsCoverArt;
  // The cover is not fetched when the preview already is the cover. A plain frame does not prevent
  // it, and the cover then replaces that frame near the end.
  const bool fetchCover = preferCover && request->scnMoviePreviews && !(made && request->gotCoverArt) && !coverByFFmpeg;
  strBlock xml{};
  DA cover{};
  if (!xftOff && fetchCover) {
    imgSizeReport picture{};
    double seconds = 0;
    tools.embeddedPicture(&cover, path, size, &picture, false, miCoverArtFirst, &xml, false, &seconds);
    // Duration and movie size are only filled where ffmpeg left them at 0, while the preview size
    // is taken from the cover in any case.
    if (m.duration == 0) m.duration = seconds;
    if (!m.width) m.width = picture.sourceWidth;
    if (!m.height) m.height = picture.sourceHeight;
    m.previewWidth = picture.width;
    m.previewHeight = picture.height;
  }
  logFmt(logDetail, LOGSRC, __LINE__, "miMOV: readMovieInfos, via XFT and XMP, if necessary. [%d|%d]/[%d|%d|%d]",
         int(m.hasTags), int(readTags), int(made), int(request->gotCoverArt), int(fetchCover));

  exifInfoRecord exif{};
  iptcStrings iptc{};
  audioTagHolder holder{};
  if (readTags) tools.movieTags(path, &holder, &exif, &iptc, &values, &xml, &m);
  // A movie no frame could be read from (a file cut short in its media
  // atom) has its facts from exiftool whatever the cover-art choice, as
  // Fennick's report has them; its titles stay with that choice.
  if (!readTags && !xftOff && !made && m.duration == 0)
    tools.movieTags(path, nullptr, nullptr, nullptr, nullptr, nullptr, &m);
  if (!request->prfDisarmXMP) {
    // What exiftool found stays; the XMP fills the rest, and makes the
    // preview only when none was made.
    const bool needPreview = preview && !made && !hasData(cover) && !(preview->capacity && preview->count);
    FDA texts{};
    memInitFDA(&texts, 256, false);
    miXmp().movReadViaXmp(path, &iptc, &exif, needPreview ? preview : nullptr, &values, &texts, request);
    if (needPreview && preview->capacity && preview->count) made = request->gotPreview = 1;
    // The texts are collected apart and moved to item id 0 before the merge. gotXmp is set only if
    // both steps succeed.
    if (texts.used && memSetFDAId(&texts, 0) == stOk && memMergeFDA(itemData, &texts, true) == stOk)
      request->gotXmp = 1;
    memFreeFDA(&texts);
  }

  // Camera data from ffprobe goes before the XML, which is handed along for a movie without a
  // position. With no camera data the XML is used directly.
  if (tools.hasCameraData(cameraRecord)) {
    exifFromCamera(&cameraRecord, &exif, xml);
  } else if (strLength(xml)) {
    tools.exifFromXml(xml, &exif, false);
  }

  // Packed before exifFreeInfo below releases the texts, so the bytes can be stored after the
  // record is gone.
  DA packedExif = exifPackRecord(exif);
  if (strLength(exif.texts[exifLens])) {
    DA lens = strToUtf8(exif.texts[exifLens]);
    const uint64_t length = lens.count;  // a copy: the record is packed
    // An empty lens text adds no value, and a long one is cut to the largest length an entry can
    // hold.
    if (length && memSetTLV(&values, exifTagLens, uint32_t(std::min<uint64_t>(length, tlvMaxLength)), lens.data) ==
                      stOk)
      request->gotTaggedValues = 1;
    memFreeDA(&lens);
  }
  DA packedIptc = iptcBuildRecord(&iptc);
  exifFreeInfo(&exif);
  iptcFreeParsed(&iptc);
  for (strBlock& s : iptc.texts) memFreeDA(&s);

  // The completing write, from what exiftool added.
  mediaInfoRecord stored{};
  uint8_t* now = nullptr;
  uint32_t nowLength = 0;
  // The record is read back from the store and counts only at full length. It is copied out, so
  // the check does not depend on a pointer into data that is about to be rewritten.
  const bool haveStored = memGetFDA(itemData, 0, fdaMediaInfo, &nowLength, &now) == stOk && nowLength >= miRecordSize;
  if (haveStored) std::memcpy(stored.bytes, now, miRecordSize);
  if (!haveStored || recordLacksSizeOrTime(stored)) {
    uint16_t type = mtMovie;
    if (strLength(xml)) {
      uint32_t code = 0;
      ftTypeCodeOfPath(path, &code);
      // A kind of 0 means the XML names no special type, and the record stays a plain movie.
      if (const uint16_t kind = tools.videoKind(xml, code)) type = kind;
    }
    mediaInfoRecord r = miMovieRecord(m, type);
    memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, r.bytes);
    miReportMovie(m, request, mtMovie);
    request->gotTags = 1;
    miSetMovieValues(&values, m, false);
    // The separate values are needed for what the record cannot hold exactly: a fractional frame
    // rate or a duration above miRecordMaxSeconds.
    if (miFractionalRate(m.frameRate) || miWholeSeconds(m.duration) > miRecordMaxSeconds) miStoreMovieValues(itemData, values, request);
  }

  // An empty packed record is not stored, and the flag is set only after the write has succeeded.
  if (packedIptc.count && memChFDA(itemData, 0, iptcEntryType, uint32_t(packedIptc.count), packedIptc.data) == stOk)
    request->gotIptc = 1;
  if (packedExif.count && memChFDA(itemData, 0, exifEntryType, uint32_t(packedExif.count), packedExif.data) == stOk)
    request->gotExif = 1;
  memFreeDA(&packedIptc);
  memFreeDA(&packedExif);

  // A tag record is written only if a text or one of the four numbers was found. Duration and bit
  // rate are then taken from the request, so the record agrees with what is reported there.
  if (audioTagHolderTextBytes(&holder, true) || holder.duration || holder.bitrate || holder.genreNumber ||
      holder.year) {
    holder.duration = request->duration;
    holder.bitrate = request->bitRate;
    uint32_t bytes = 0;
    if (audioTagRecordWrite(&holder, 0, itemData, &bytes, true) == stOk) request->hasTagTexts = 1;
  }
  audioTagHolderFree(&holder);

  // Stored once more, because exiftool, the XMP reader and the lens may have added values since
  // the first time.
  miStoreMovieValues(itemData, values, request);
  std::free(values.data);

  // The cover takes the place of any frame made earlier. Once the memory has moved to preview,
  // cover is emptied so that the release below does not free it.
  if (hasData(cover) && preview) {
    memFreeDA(preview);
    *preview = cover;
    cover = DA{};
    request->gotPreview = 1;
    request->gotCoverArt = 1;
    logMsg(logDetail, "found an embedded cover art (MP4/M4V)", 1, int64_t(preview->count), LOGSRC, __LINE__);
    // Numbers already reported stay, and only those still at 0 are filled from m.
    if (!request->pictureWidth) request->pictureWidth = m.width;
    if (!request->pictureHeight) request->pictureHeight = m.height;
    if (!request->duration) request->duration = miWholeSeconds(m.duration);
    request->previewWidth = m.previewWidth;
    request->previewHeight = m.previewHeight;
  }
  memFreeDA(&cover);

  freeCamera(&cameraRecord);
  memFreeDA(&xml);
  // IPTC or EXIF data alone also counts as tags, even if no size was ever found.
  if (complete || request->gotIptc || request->gotExif) request->gotTags = 1;
  return 1;
}
