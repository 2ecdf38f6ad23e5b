// exiftoolEngine: embedded previews taken out with exiftool.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/stringSearch.h"
#include "platform/files.h"
#include "platform/tempFolder.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/utilityPrc.h"
#include "tools/exiftoolEngine.h"

namespace {

using view = std::u16string_view;

constexpr uint32_t extractTimeoutMs = 7500;

// The embedded pictures of the automatic mode, in the order they are taken.
constexpr const char16_t* kPictureTags[] = {
    u"File:PreviewImage",     u"QuickTime:PreviewImage",  u"FLAC:Picture",          u"ASF:Picture",
    u"IFD0:OtherImage",       u"SubIFD2:JpgFromRaw",      u"Track1:JpgFromRaw",     u"IFD0:PreviewImage",
    u"SubIFD1:PreviewImage",  u"Canon:ThumbnailImage",    u"Nikon:PreviewImage",    u"Nikon:ThumbnailImage",
    u"SigmaRaw:JpgFromRaw",   u"Sigma:PreviewImage",      u"IFD1:PreviewTIFF",      u"IFD0:PreviewTIFF",
    u"IFD1:ThumbnailTIFF",    u"IFD0:ThumbnailTIFF",      u"Photoshop:PhotoshopThumbnail",
    u"PreviewIFD:PreviewImage", u"SubIFD:ThumbnailImage", u"Olympus:PreviewImage",  u"Olympus:ThumbnailImage",
    u"IFD1:ThumbnailImage",   u"RIFF:Unknown_DISP",
};
static_assert(sizeof kPictureTags / sizeof *kPictureTags == 25, "the 25 names of the tag list");
constexpr const char16_t* kId3Pictures[] = {u"ID3v2_2:Picture", u"ID3v2_3:Picture", u"ID3v2_4:Picture"};
constexpr const char16_t* kCoverTags[] = {u"QuickTime:CoverArt", u"ItemList:CoverArt", u"CoverArt"};

// Pictures that exiftool gives out only when their bytes begin as a JPEG's
// do (every definition of the name in exiftool takes its bytes through its
// JPEG check, which answers a refused one with nothing), and the fewest
// bytes of a JPEG that any decoder takes: the start, one quantisation table,
// a frame of one component and a scan (2 + 69 + 13 + 10).
constexpr const char16_t* kJpegOnlyTags[] = {u"Minolta:PreviewImage"};
constexpr uint64_t smallestJpeg = 94;

// The byte count of a binary value as the XML lists it, or -1.
int64_t listedBytes(view value) {
  constexpr view head = u"(Binary data ", tail = u" bytes, use -b option to extract)";
  if (!value.starts_with(head) || !value.ends_with(tail) || value.size() <= head.size() + tail.size()) return -1;
  const view digits = value.substr(head.size(), value.size() - head.size() - tail.size());
  if (digits.size() > 9 || digits.find_first_not_of(u"0123456789") != view::npos) return -1;
  return int64_t(strViewToUInt(digits));
}

// True when the extraction can give nothing that decodes, so that it need
// not be asked: every element it could take ("<group>:PreviewImage" of any
// group for the preview mode, else the tag's own) is one exiftool gives out
// only as a JPEG, listed at fewer bytes than any JPEG has.
bool nothingToTake(view xml, const std::u16string& tag, bool preview) {
  const std::u16string name = preview ? std::u16string(u":PreviewImage>") : tag + u">";
  bool any = false;
  for (size_t at = xml.find(name); at != view::npos; at = xml.find(name, at + name.size())) {
    const size_t open = xml.rfind(u'<', at);
    if (open == view::npos) return false;
    const view element = xml.substr(open + 1, at + name.size() - 1 - (open + 1));
    if (element.starts_with(u"/")) continue;  // the closing one
    if (!preview && element != tag) continue;
    bool jpegOnly = false;
    for (const char16_t* t : kJpegOnlyTags) jpegOnly = jpegOnly || element == t;
    const size_t valueAt = at + name.size(), end = xml.find(u"</", valueAt);
    if (!jpegOnly || end == view::npos) return false;
    const int64_t n = listedBytes(xml.substr(valueAt, end - valueAt));
    if (n < 0 || uint64_t(n) >= smallestJpeg) return false;
    any = true;
  }
  return any;
}

bool isAudioKind(uint32_t code) {
  static constexpr uint32_t kinds[] = {0x2E414143, 0x2E414946, 0x41494646, 0x2E425746, 0x2E434441, 0x2E444646,
                                       0x2E445346, 0x2E445353, 0x464C4143, 0x2E4D3441, 0x2E4D3442, 0x2E4D3450,
                                       0x2E4D5033, 0x2E4F4747, 0x2E574156, 0x2E574D41};
  for (uint32_t k : kinds)
    if (k == code) return true;
  return false;
}

bool contains(view t, const char16_t* name) { return t.find(name) != view::npos; }

// True when the XML's only elements named "<group>:PreviewImage" are the
// tag's.
bool onlyPreviewImage(view xml, const std::u16string& tag) {
  constexpr view name = u":PreviewImage>";
  if (tag.size() <= name.size() - 1 || view(tag).substr(tag.size() - (name.size() - 1)) != name.substr(0, name.size() - 1))
    return false;
  bool any = false;
  for (size_t at = xml.find(name); at != view::npos; at = xml.find(name, at + name.size())) {
    const size_t open = xml.rfind(u'<', at);
    if (open == view::npos) return false;
    view element = xml.substr(open + 1, at + name.size() - 1 - (open + 1));
    if (!element.empty() && element.front() == u'/') element.remove_prefix(1);
    if (element != tag) return false;
    any = true;
  }
  return any;
}

std::u16string argLine(const std::vector<std::u16string>& args) {
  std::u16string line;
  for (const auto& a : args) line += (line.empty() ? u"" : u" ") + a;
  return line;
}

// The extraction through the kept exiftool: the picture goes into a new
// file of ours ("-w+" with a name that holds no file code but the empty
// "%0f"), never through the answer; what exiftool says on standard error
// goes to the log. The file is made empty here and exiftool appends to it:
// an output file that it made and left empty (no such picture, or none that
// it takes for one) it would remove again, and the code it loads for that
// costs more than the request itself. False when it has to be a run of its
// own.
bool keptExtraction(const std::vector<std::u16string>& args, strBlock* capture, statusCode* st) {
  static thread_local uint32_t serial = 0;
  const std::string folder = pf::privateTempFolder();
  if (folder.empty()) return false;
  const std::string suffix = "-" + std::to_string(++serial);
  const std::string file = folder + feStampName("hlvTempPrcOut", suffix.c_str());
  // A '%' would be read as a file code.
  if (file.find('%') != std::string::npos) return false;
  pf::fileHandle made = pf::noFile;
  if (pf::openFile(file.c_str(), pf::openReadWrite | pf::openCreateNew, &made) != 0) return false;
  pf::closeFile(made);
  std::vector<std::u16string> withOutput(args.begin(), args.end() - 1);
  strBlock format = strFromFileName(file + "%0f");
  withOutput.insert(withOutput.end(), {u"-w+", std::u16string(strView(format)), args.back()});
  memFreeDA(&format);
  xftKeptResult kept;
  if (!xftKeptRun(withOutput, extractTimeoutMs, &kept)) {
    pf::deleteFile(file.c_str());
    return false;
  }
  if (!kept.err.empty()) {
    strBlock err = uPrcOutputText(kept.err, uPrcPipe, 0);
    strSetTempMark(&err);
    logMsgStr(logDetail, err, "uPrc: standard error: ", 0, 0, static_cast<int64_t>(kept.err.size()), LOGSRC,
              __LINE__);
  }
  *capture = strFromFileName(file);
  *st = kept.status;
  return true;
}

struct attempt {
  const strBlock& path;
  uint16_t edge;
  imgSizeReport* size;
  bool verbose;
  strBlock* xmlHolder;
  bool noRotation;
  double* duration;
};

imgBlob extract(const attempt& a, int32_t mode) {
  imgBlob result{};
  if (!xftAvailable() || !feExists(a.path)) return result;
  uint32_t type = 0;
  ftTypeCodeOfPath(a.path, &type);
  logMsgStr(logDetail, a.path, "XFT: reading embedded thumbnail via exiftool: ", type, 0, 0, LOGSRC, __LINE__);
  auto t0 = std::chrono::steady_clock::now();
  imgSizeReport work{};
  if (a.size) work = *a.size;
  const bool coverMovie = ftIsVideo(type, &a.path) && ftIsAvMedia(type);
  const bool audio = isAudioKind(type);
  // Cover first means nothing more for a file without cover art.
  if (mode == xftPreviewCoverFirst && !coverMovie) mode = xftPreviewAuto;

  std::u16string tag;
  int16_t orientation = 0;
  if (a.size || mode == xftPreviewAuto || mode == xftPreviewCoverFirst) {
    const bool fromHolder = a.xmlHolder && strLength(*a.xmlHolder);
    strBlock xml = fromHolder ? *a.xmlHolder : xftReadXml(a.path, true);
    view x = strView(xml);
    bool found = true;
    if (!x.empty()) {
      if (work.sourceWidth == 0 || work.sourceHeight == 0) {
        strBlock dims = xftValue(xml, u"Composite:ImageSize", false);
        view d = strView(dims);
        size_t cross = d.find(u'x');
        if (cross != view::npos) {
          work.sourceWidth = strViewToUInt(d.substr(0, cross));
          work.sourceHeight = strViewToUInt(d.substr(cross + 1));
          logFmt(logDetail, LOGSRC, __LINE__, "XFT: found image dimensions (%lux%lu).", work.sourceWidth,
                 work.sourceHeight);
        }
        memFreeDA(&dims);
      }
      if (a.duration && *a.duration == 0.0) *a.duration = xftDurationFromXml(xml);

      found = false;
      if (mode == xftPreviewCoverFirst) {
        for (const char16_t* c : kCoverTags)
          if (contains(x, c)) {
            mode = xftPreviewCover;
            found = true;
            break;
          }
        if (!found) mode = xftPreviewAuto;
      }
      if (!found && mode == xftPreviewAuto) {
        for (const char16_t* t : kPictureTags)
          if (contains(x, t)) {
            tag = t;
            break;
          }
        if (tag.empty() && audio)
          for (const char16_t* t : kId3Pictures)
            if (contains(x, t)) {
              tag = t;
              break;
            }
        found = !tag.empty();
      }
      if (!found && mode != xftPreviewCover) {
        if (!contains(x, u"ThumbnailImage") && !coverMovie && (mode == xftPreviewAuto || mode == xftPreviewThumbnail))
          mode = xftPreviewPreview;
        found = contains(x, u"PreviewImage");
      }
      strBlock o = xftFirstValue(xml, {u"IFD0:Orientation", u"XMP-tiff:Orientation", u"Composite:Rotation"}, false);
      if (strLength(o)) orientation = xftOrientationFromText(o);
      else memFreeDA(&o);
    }
    if (!fromHolder) {
      if (a.xmlHolder) *a.xmlHolder = xml;
      else memFreeDA(&xml);
    }
    if (!x.empty() && !found && (mode == xftPreviewAuto || mode == xftPreviewPreview)) {
      logMsg(logDetail, "XFT: checked for preview, but nothing suitable found.", mode, msSince(t0), LOGSRC, __LINE__);
      if (a.size && work.sourceWidth) *a.size = work;
      return result;
    }
  }

  std::vector<std::u16string> args = {u"-q", u"-q", u"-b"};
  if (mode == xftPreviewAuto && !tag.empty()) args.push_back(u"-" + tag);
  else if (coverMovie && (mode == xftPreviewAuto || mode == xftPreviewCover)) args.push_back(u"-QuickTime:CoverArt");
  else if (mode == xftPreviewAuto || mode == xftPreviewThumbnail) args.push_back(u"-ThumbnailImage");
  else args.push_back(u"-Preview:PreviewImage");
  args.push_back(xftFileArgument(a.path));

  // The picture comes on standard output alone; what exiftool says on
  // standard error goes to the log, not into the picture. A picture that
  // could only be refused is answered as exiftool answers a refused one:
  // nothing, and no error.
  strBlock capture{};
  statusCode st = stFail;
  const view listed = a.xmlHolder ? strView(*a.xmlHolder) : view{};
  const bool refused = (mode == xftPreviewAuto && !tag.empty() && nothingToTake(listed, tag, false)) ||
                       (mode == xftPreviewPreview && nothingToTake(listed, {}, true));
  if (refused) {
    st = stOk;
    logMsg(logDetail, "XFT: the listed picture is smaller than any JPEG; exiftool would give nothing.", mode, 0,
           LOGSRC, __LINE__);
  } else if (!keptExtraction(args, &capture, &st)) {
    std::vector<strBlock> argv;
    for (const auto& w : args) argv.push_back(strFromView(w, true));
    strBlock program = xftPath();
    st = uPrc(program, argv, strBlock{}, &capture, extractTimeoutMs, uPrcTempFile, 0, 0, 0, true);
    memFreeDA(&program);
  }
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  if (a.verbose && !refused) {
    strBlock line = xftPath();
    strAppendWChar(&line, u' ');
    strAppendView(&line, argLine(args));
    strSetTempMark(&line);
    logStr(logNormal, line, msSince(t0), st, LOGSRC, __LINE__);
  }

  // The capture file gets its ".jpg" beside it in the private temp folder
  // (none without a capture file).
  strBlock jpg = strDuplicate(capture);
  if (strLength(capture)) strAppendWide(&jpg, u".jpg");
  bool moved = strLength(capture) && feMove(capture, jpg, false, nullptr) == stOk;
  if (strLength(capture) && !moved) feDelete(capture, false);
  memFreeDA(&capture);

  bool ok = false;
  // A run that ran out of time left a partial picture: it is not used.
  if (st == stOk && moved && feGetSize(0, jpg) > 0) {
    imgSizeReport made{};
    gdiPreviewBlob(&result, jpg, scaleIfLarger, static_cast<int16_t>(a.edge), &made, prvByType);
    uint8_t turn = gdiOrientationToRotateFlip(static_cast<uint16_t>(orientation));
    if (orientation > 0 && !a.noRotation && mode != xftPreviewCover && imgBlobHasData(result) && turn) {
      if (work.sourceWidth && work.sourceHeight) {
        made.sourceWidth = work.sourceWidth;
        made.sourceHeight = work.sourceHeight;
      }
      imgBlob turned{};
      gdiRotateBlob(&turned, &result, turn, &made);
      memFreeDA(&result);
      result = turned;
    }
    if (imgBlobHasData(result)) {
      work.width = made.width;
      work.height = made.height;
      work.rotated = made.rotated;
      if (made.rotated || !work.sourceWidth || !work.sourceHeight) {
        work.sourceWidth = made.sourceWidth;
        work.sourceHeight = made.sourceHeight;
      }
      ok = true;
    }
  } else {
    logMsgStr(logNormal, jpg, "exiftool: preview generation failed, thumbnail not found. ", 0x2E4A5047 /* .JPG */, st,
              msSince(t0), LOGSRC, __LINE__);
    if (!a.verbose)
      logMsgStr(logNormal, strFromView(argLine(args), true), "exiftool command used: ", 0, st, msSince(t0), LOGSRC,
                __LINE__);
  }
  if (strLength(jpg)) feDelete(jpg, false);
  memFreeDA(&jpg);
  if (a.size) *a.size = work;

  if (!ok && mode == xftPreviewAuto) {
    memFreeDA(&result);
    attempt again = a;
    again.noRotation = false;
    again.duration = nullptr;
    if (coverMovie) {
      imgBlob thumb = extract(again, xftPreviewThumbnail);
      if (imgBlobHasData(thumb)) return thumb;
      memFreeDA(&thumb);
    }
    // The preview can only be the picture just tried when that is the
    // file's one PreviewImage: the same bytes would fail the same way.
    if (st == stOk && onlyPreviewImage(a.xmlHolder ? strView(*a.xmlHolder) : view{}, tag)) {
      logMsg(logDetail, "XFT: the file's one preview image was tried already.", mode, msSince(t0), LOGSRC, __LINE__);
      return result;
    }
    return extract(again, xftPreviewPreview);
  }
  return result;
}

}  // namespace

imgBlob xftThumbnail(const strBlock& path, uint16_t edge, imgSizeReport* size, bool verbose, int32_t mode,
                     strBlock* xmlHolder, bool noRotation, double* duration) {
  // The retries read the same XML text again: keep the first one for them.
  strBlock own{};
  attempt a{path, edge, size, verbose, xmlHolder ? xmlHolder : &own, noRotation, duration};
  imgBlob b = extract(a, mode);
  memFreeDA(&own);
  return b;
}
