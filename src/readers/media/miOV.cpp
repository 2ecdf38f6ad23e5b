// Module miOV: the reader of the other video kinds.
#include "readers/media/miOV.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/stringMarkup.h"
#include "core/itemEntries.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miConventions.h"
#include "readers/media/miMOV.h"
#include "readers/media/miMovieFrame.h"
#include "readers/media/toolsHooks.h"
#include "readers/media/xmpHooks.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

// Picks a media type and two tool switches from a table of file kinds, then builds one movie
// record out of what several tools report. The preview stage or the plain information call comes
// first and is handed the movie record and the tagged values; exiftool follows. For size, running
// time, codec and frame rate an earlier answer wins, while the media type may be replaced by the
// one exiftool's text names. The record and the merged tagged values are then stored in the item,
// and the XMP step runs last, on top of what is stored.
const miOVKindRow miOVKinds[17] = {
    {ftCode(".WMV"), 2005, true, true},  {ftCode(".MKV"), 2006, true, true},  {ftCode(".VOB"), 2004, false, false},
    {ftCode(".DV"), 2007, false, false}, {ftCode("DIVX"), 2002, false, false}, {ftCode(".3GP"), 2009, false, false},
    {ftCode(".MXF"), 2011, false, true}, {ftCode("WEBM"), 2012, false, false}, {ftCode(".R3D"), 2010, true, true},
    {ftCode("INSV"), 2001, true, true},  {ftCode("BRAW"), 2013, true, true},  {ftCode(".CRM"), 2014, true, true},
    {ftCode("GIFV"), 2001, false, true}, {ftCode(".NEV"), 2015, false, true}, {ftCode(".TS"), 2004, true, true},
    {ftCode(".MTS"), 2004, true, true},  {ftCode("M2TS"), 2004, true, true},
};

// The outputs are set before the ignore test, so an ignored or unknown kind returns 0 with both
// switches false and *ffmpeg true. Each output pointer may be null. Kinds can share a media type
// and still differ in their switches: .VOB and .TS both give 2004, but .VOB has both switches off.
uint16_t miOVKind(uint32_t typeCode, const strBlock& path, const miReadOptions& request, bool* shell,
                  bool* exiftool, bool* ffmpeg) {
  if (typeCode == 0) ftTypeCodeOfPath(path, &typeCode);
  if (shell) *shell = false;
  if (exiftool) *exiftool = false;
  if (ffmpeg) *ffmpeg = true;
  const bool ignored = (typeCode == ftCode(".VOB") && request.scnIgnoreVOB) ||
                       (typeCode == ftCode(".TS") && request.scnIgnoreTS) ||
                       ((typeCode == ftCode(".MTS") || typeCode == ftCode("M2TS")) && request.scnIgnoreMTS);
  if (ignored) return 0;
  for (const miOVKindRow& k : miOVKinds) {
    if (k.typeCode != typeCode) continue;
    if (shell) *shell = k.shell;
    if (exiftool) *exiftool = k.exiftool;
    return k.mediaType;
  }
  return 0;
}

namespace {

bool noCodec(uint32_t c) { return c == 0 || c == 0x6E6F6E65; }  // "none"

// The frame rate exiftool gives a Matroska video track from its default
// duration (the first two tracks are looked at), for a file whose frames
// ffmpeg could not count; 0 when none is given.
float trackFrameRate(const strBlock& xml) {
  for (const char16_t* tag : {u"Track1:VideoFrameRate", u"Track2:VideoFrameRate"}) {
    strBlock v = xmlElementText(xml, strFromView(tag, true), false, 0, nullptr, true, nullptr, entityDecoding::plain);
    const std::string text = strViewToAnsi(strView(v));
    memFreeDA(&v);
    // strtof gives 0 for text without a number, so an absent or empty element falls through to the
    // next track. The range test below also turns away negative, infinite and NaN results.
    const float rate = std::strtof(text.c_str(), nullptr);
    if (rate > 0 && rate < 10000) return rate;
  }
  return 0;
}

}  // namespace

// Returns 0 just for a null request or item and for a kind that is unknown or ignored, before any
// tool has run. After that it returns 1 even when the tools found nothing, because the record of
// the type is still stored. A null preview turns the preview work off but not the reading of
// facts.
uint8_t miOV(const strBlock& path, uint32_t typeCode, FDA* itemData, DA* preview, miReadOptions* request) {
  if (!request || !itemData) return 0;
  if (typeCode == 0) ftTypeCodeOfPath(path, &typeCode);
  bool shell = false, exiftoolKind = false;
  uint16_t type = miOVKind(typeCode, path, *request, &shell, &exiftoolKind);
  if (!type) return 0;
  const miMovieTools& tools = miMovieToolTable();
  movieInfoRecord m{};
  m.coverArtStream = -1;
  TLVBuffer values{};
  uint8_t made = 0;
  const bool wantPreview = request->scnMoviePreviews && request->moviePreviewSize && preview;
  // exiftool reads the file's text while the frame is taken, where it is
  // read below in every case.
  if (exiftoolKind && !(request->gotExif && request->gotIptc) && request->scnMovieInfos && !request->prfDisarmXFT)
    miTools().exiftoolReadXmlAhead(path);
  // Both branches can fill m and values. When neither runs, m stays empty and the facts come from
  // exiftool alone.
  if (wantPreview) {
    made = miMoviePreviewStage(path, preview, request, &m, &values, "miOV", typeCode, shell);
  } else if (request->scnFFmpegReadThumbnail) {
    m = tools.movieInfo(path, nullptr, &values);
  }
  if (exiftoolKind) {
    // One missing record is enough: with EXIF there and IPTC not, exiftool is still run, but asked
    // for IPTC alone.
    const bool needed = !(request->gotExif && request->gotIptc);
    const bool usable = request->scnMovieInfos && !request->prfDisarmXFT;
    const bool embeddedWanted = !made && request->scnMoviePreviews;
    strBlock xml{};
    if (request->scnMovieInfos || (needed && usable) || embeddedWanted) {
      if (needed && usable) {
        miTools().exiftoolReadMetadata(path, !request->gotExif, !request->gotIptc, itemData, &request->gotExif,
                                       &request->gotIptc, &request->gotTaggedValues, &xml, &values);
        logMsg(logDetail, "read movie metadata, EXIF and IPTC (miOV/XFT)", request->gotExif, int64_t(itemData->used),
               LOGSRC, __LINE__);
      }
      // The embedded thumbnail is a last resort, taken when the preview stage made nothing and the
      // buffer is still empty. The wanted edge is capped to 16 bits, so 70000 becomes 65535 where
      // a bare cast would give 4464.
      if (!request->prfDisarmXFT && embeddedWanted && preview && !miHasBytes(*preview)) {
        imgSizeReport picture{};
        double seconds = 0;
        DA thumb{};
        tools.embeddedPicture(&thumb, path, uint16_t(std::min<uint32_t>(request->moviePreviewSize, 0xFFFF)),
                              &picture, false, 0, &xml, false, &seconds);
        if (miHasBytes(thumb)) {
          // The block changes owner here: the old contents are released, then thumb's descriptor
          // is copied over, so thumb must not be freed in this branch.
          memFreeDA(preview);
          *preview = thumb;
          made = 1;
          request->gotPreview = 1;
          logMsg(logDetail, "found an embedded thumbnail (miOV/XFT)", 1, int64_t(preview->count), LOGSRC, __LINE__);
          m.previewWidth = request->previewWidth = picture.width;
          m.previewHeight = request->previewHeight = picture.height;
          request->previewRotated = picture.rotated;
        } else {
          memFreeDA(&thumb);
        }
        // The source size is useful even if no thumbnail came back, so this stands outside the
        // branch above. It fills gaps and does not replace what ffmpeg reported.
        if (picture.sourceWidth && picture.sourceHeight) {
          if (!m.width) m.width = picture.sourceWidth;
          if (!m.height) m.height = picture.sourceHeight;
          if (!request->pictureWidth) request->pictureWidth = picture.sourceWidth;
          if (!request->pictureHeight) request->pictureHeight = picture.sourceHeight;
        }
        if (m.duration == 0) m.duration = seconds;
      }
      if (noCodec(m.videoCodec) && strLength(xml)) {
        strBlock id = xmlElementText(xml, strFromView(u"Track1:CompressorID", true), true, 0, nullptr, true, nullptr);
        DA bytes = strToUtf8(id);
        if (bytes.count) {
          // Packs the first four bytes with the first one highest, padding a short id with spaces:
          // "avc1" gives 0x61766331 and "DV" would give 0x44562020.
          uint8_t c[4] = {' ', ' ', ' ', ' '};
          const uint64_t count = bytes.count;  // a copy: the record is packed
          std::memcpy(c, bytes.data, std::min<uint64_t>(4, count));
          m.videoCodec = uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
        }
        memFreeDA(&bytes);
        memFreeDA(&id);
      }
      if (m.frameRate <= 0 && strLength(xml)) m.frameRate = trackFrameRate(xml);
      if (noCodec(m.videoCodec) && typeCode == ftCode(".CRM")) m.videoCodec = 0x43524157;  // "CRAW"
      // Comes after the codec sources above, so the request gets the settled code; a code it
      // already holds is kept.
      if (request->codecCode == 0) request->codecCode = m.videoCodec;
      // A kind of 0 keeps the table's type. An .MKV starts as 2006 and becomes 2012 if the text
      // shows it to be WebM.
      if (strLength(xml))
        if (const uint16_t kind = tools.videoKind(xml, typeCode)) type = kind;
    }
    memFreeDA(&xml);
  }
  // A running time alone earns the full record, and so does a complete size. With 720 by 0 and no
  // duration the type alone is stored; with 720 by 0 and 70000.4 seconds the full record follows.
  if ((m.width == 0 || m.height == 0) && miWholeSeconds(m.duration) == 0) {
    // Nothing to tell but the kind; the values collected so far still go in.
    mediaInfoRecord r = miNewRecord(type);
    if (memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, r.bytes) == stOk) request->gotMediaInfo = 1;
    request->mediaType = type;
    if (values.used && memMergeFDATLV(itemData, 0, fdaTaggedValues, &values) == stOk) request->gotTaggedValues = 1;
    std::free(values.data);
    miReadMediaXmp(path, itemData, preview, &made, request, request->scnIgnoreXMPinMOV ? 0 : 1);
    return 1;
  }
  mediaInfoRecord r = miMovieRecord(m, type);
  memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, r.bytes);
  // Saved because miReportMovie may write m's preview size into the request. Where m has none, the
  // size set earlier in the request is put back, each side on its own.
  const uint16_t previewW = request->previewWidth, previewH = request->previewHeight;
  miReportMovie(m, request, type);
  request->gotTags = 1;
  if (!m.previewWidth) request->previewWidth = previewW;
  if (!m.previewHeight) request->previewHeight = previewH;
  // Adds the movie's facts to the values the tools collected, so it has to come before the merge
  // that writes them to the item.
  miSetMovieValues(&values, m, true);
  if (values.used && memMergeFDATLV(itemData, 0, fdaTaggedValues, &values) == stOk) request->gotTaggedValues = 1;
  std::free(values.data);
  miReadMediaXmp(path, itemData, preview, &made, request, request->scnIgnoreXMPinMOV ? 0 : 1);
  return 1;
}

uint8_t miOVReader(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  return miOV(path, 0, itemData, preview, request);
}
