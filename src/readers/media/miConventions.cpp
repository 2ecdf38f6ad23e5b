// miConventions: the frame the in-process media readers share.
#include "readers/media/miConventions.h"

#include "core/log.h"
#include "core/itemEntries.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/media/imagingHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"

statusCode miOpenFile(const strBlock& path, pf::fileHandle* out) { return feOpen(path, out, false, 0, false); }

// Opens the file and hands its handle to the buffered reader. Whichever step fails, r ends up
// zeroed, so the caller never sees a half-built reader.
statusCode miOpenReader(const strBlock& path, rbReader* r) {
  *r = rbReader{};
  pf::fileHandle h = pf::noFile;
  statusCode st = miOpenFile(path, &h);
  if (st != stOk) return st;
  st = rbOpen(r, h, miReadWindow);
  if (st != stOk) {
    // The reader owns the handle only once its window was filled.
    if (r->handle == h) rbClose(r);
    else feClose(h);
    *r = rbReader{};
  }
  return st;
}

// Makes at most two load attempts. The picture that comes back belongs to the caller, normally to
// be passed to miPictureFinish, which deletes it.
gdiPicture* miPictureLoad(const strBlock& path, int16_t edge, imgSizeReport* report) {
  const miImagingHooks& gdi = miImaging();
  *report = imgSizeReport{};
  gdiPicture* picture = gdi.loadImageFile(path, scaleIfLarger, edge, report);
  // The second case looks at the reported width and not at the pointer, so a picture may exist
  // here although the attempt counts as failed.
  if ((report->status == stNoMemory && !picture) || (edge >= 1024 && report->width == 0)) {
    logMsg(logNormal, "adapting requested thumbnailsize, attempting jpegThumbnail again!", edge, stNoMemory, LOGSRC,
           __LINE__);
    // With an edge of 1,024 or more the first attempt may have left a picture, which has to go
    // before the pointer is overwritten.
    gdi.deletePicture(picture);
    *report = imgSizeReport{};
    picture = gdi.loadImageFile(path, scaleIfLarger, static_cast<int16_t>(miCoverDefaultEdge), report);
  }
  return picture;
}

// Takes over the picture and deletes it whether or not the encoding gave any bytes. *out must be a
// valid block, because its old contents are freed when a new preview replaces them.
void miPictureFinish(gdiPicture* picture, uint16_t orientation, bool noTurn, DA* out, imgSizeReport* report) {
  if (!picture) return;
  const miImagingHooks& gdi = miImaging();
  // Orientations 0 and 1 need no turn. The turn comes before the encoding so that the JPEG holds
  // the turned picture.
  if (orientation > 1 && !noTurn) gdi.rotateByOrientation(picture, orientation, report);
  // Encoding goes into a local block, so that an empty result leaves the preview already in *out
  // alone.
  DA made{};
  gdi.encodePreview(&made, picture);
  gdi.deletePicture(picture);
  if (made.capacity && made.count) {
    memFreeDA(out);
    *out = made;
  } else {
    memFreeDA(&made);
  }
}

void miPicturePreview(const strBlock& path, int16_t edge, uint16_t orientation, bool noTurn, DA* out,
                      imgSizeReport* report) {
  miPictureFinish(miPictureLoad(path, edge, report), orientation, noTurn, out, report);
}

bool miFileBelow(const strBlock& path, uint64_t minimum) {
  pf::fileHandle h = pf::noFile;
  if (miOpenFile(path, &h) != stOk) return false;
  int64_t size = 0;
  const bool known = feHandleSize(h, &size) == stOk;
  feClose(h);
  // The comparison is strict: with a minimum of 100, a file of 99 bytes is below it and one of 100
  // is not.
  return known && uint64_t(size) < minimum;
}

void miTraceOpen(const strBlock& path, const char* prefix) {
  if (optGetBool(rtLogAudioFiles)) logMsgStr(logNormal, path, prefix, 0, -1, -1, LOGSRC, __LINE__);
}

// Reads the clock groups from left to right, and each colon turns what was read so far into the
// next smaller unit. "0:01:23.5" gives 0 at the first colon, (0 + 1) * 60 = 60 at the second, and
// 60 + 23.5 = 83.5 at the end.
double miExiftoolSeconds(std::u16string_view t) {
  const size_t blank = t.find(u' ');
  if (blank != std::u16string_view::npos) t = t.substr(0, blank);
  double total = 0, part = 0, scale = 0;
  bool digits = false;
  for (char16_t c : t) {
    if (c >= u'0' && c <= u'9') {
      digits = true;
      // A scale of 0 means no decimal point was seen yet in this group. After one, each digit
      // counts a tenth of the digit before it.
      if (scale) part += (c - u'0') * scale, scale /= 10;
      else part = part * 10 + (c - u'0');
      // Checked at each digit, so a long run of digits is given up early.
      if (part > 1e9) return -1;
    } else if (c == u':') {
      total = (total + part) * 60, part = 0, scale = 0;
    } else if (c == u'.' && !scale) {
      scale = 0.1;
    } else {
      // Other characters, a second point in the same group among them, end the reading but keep
      // what was read: "1.2.3" gives 1.2.
      break;
    }
  }
  return digits ? total + part : -1;
}

void miRecordSeconds(mediaInfoRecord* r, uint32_t seconds) {
  r->setWord2(static_cast<uint16_t>(seconds > miRecordMaxSeconds ? miRecordMaxSeconds : seconds));
}

// Exactly 65,535 s still fits the record and adds no entry; 65,536 s is the first time that does.
statusCode miStoreLongDuration(uint32_t seconds, FDA* itemData, miReadOptions* request) {
  if (seconds <= miRecordMaxSeconds) return stOk;
  statusCode st = memSetFDATLV(itemData, 0, fdaTaggedValues, tvDuration, sizeof seconds, &seconds);
  if (st == stOk) request->gotTaggedValues = 1;
  return st;
}

statusCode miStoreDuration(const mediaInfoRecord& r, uint32_t seconds, FDA* itemData, miReadOptions* request) {
  uint32_t kept = 0;
  // Asks the record's own reader whether it can give the seconds back; only the status counts, not
  // the value. Zero also takes this way, and miStoreLongDuration then stores nothing for it.
  if (seconds == 0 || seconds > miRecordMaxSeconds || miAudioValue(miEntry(r), maSeconds, &kept) == stOk)
    return miStoreLongDuration(seconds, itemData, request);
  statusCode st = memSetFDATLV(itemData, 0, fdaTaggedValues, tvDuration, sizeof seconds, &seconds);
  if (st == stOk) request->gotTaggedValues = 1;
  return st;
}

uint8_t miCoverRule(uint32_t edge) { return edge <= miCoverDefaultEdge ? scaleAlways : scaleIfLarger; }

void miCoverPreview(const void* bytes, uint64_t length, DA* preview, miReadOptions* request) {
  if (!preview || !bytes || !length) return;
  const uint32_t edge = request->imgPreviewSize ? request->imgPreviewSize : miCoverDefaultEdge;
  imgSizeReport report{};
  DA made{};
  miImaging().thumbBlobFromBytes(&made, bytes, length, static_cast<uint16_t>(edge), miCoverRule(edge), &report);
  miTakePreview(&made, report, preview, request);
}

// Moves the block instead of copying it: made is emptied afterwards, so that the bytes have one
// owner and cannot be freed twice.
bool miTakePreview(DA* made, const imgSizeReport& report, DA* preview, miReadOptions* request) {
  // A block with room reserved but no elements also counts as no preview.
  if (!made->capacity || !made->count) {
    memFreeDA(made);
    return false;
  }
  memFreeDA(preview);
  *preview = *made;
  *made = DA{};
  request->gotPreview = 1;
  request->pictureWidth = report.sourceWidth;
  request->pictureHeight = report.sourceHeight;
  request->previewWidth = report.width;
  request->previewHeight = report.height;
  return true;
}

uint8_t miReadAudioFile(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request,
                        const miAudioFormat& format, void* context) {
  if (!request || !itemData || !request->scnMp3Tags || !format.parse) return 0;
  audioTagHolder holder{};
  mediaInfoRecord record = miNewRecord(format.mediaType);
  if (!format.parse(path, &holder, &record, context)) {
    // A parse that fails midway may already have put texts or a picture into the holder.
    audioTagHolderFree(&holder);
    return 0;
  }
  // Has to precede both the append, which stores the record's bytes as they are now, and
  // miStoreDuration, which asks the record for its seconds.
  miRecordSeconds(&record, holder.duration);
  if (!format.durationAfterRecord) miStoreDuration(record, holder.duration, itemData, request);
  const bool stored = memAFDae(itemData, 0, fdaMediaInfo, miRecordSize, record.bytes) == stOk;
  // Only a record that is in the store is reported (a failed append used to
  // count as one).
  if (stored) request->gotMediaInfo = 1;
  if (format.durationAfterRecord) miStoreDuration(record, holder.duration, itemData, request);

  // A format without previewNeedsRecord still gets its completion and cover preview when the
  // append failed.
  if (stored || !format.previewNeedsRecord) {
    if (format.complete) format.complete(&holder, record, context);
    miCoverPreview(holder.picture, holder.pictureLength, preview, request);
  }
  uint32_t textBytes = 0;
  // Taken after complete, which may have filled in the bit rate, and before the holder is handed
  // to audioTagRecordWrite, which can change it.
  const uint32_t bitRate = holder.bitrate, duration = holder.duration, channels = holder.channels;
  audioTagRecordWrite(&holder, 0, itemData, &textBytes, false);
  request->gotTags = 1;
  if (textBytes > 0) request->hasTagTexts = 1;
  request->mediaType = format.mediaType;
  if (format.reportValues) {
    request->bitRate = bitRate;
    request->duration = duration;
    request->channels = channels;
  }
  audioTagHolderFree(&holder);
  return 1;
}
