// RAW previews: LibRaw's presence, embedded thumbnails, the generator's preview dispatch and the RAW reader.
#include "generator/miRawPreview.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "generator/brnXMP.h"
#include "generator/fnkOptions.h"
#include "generator/qtPreview.h"
#include "platform/localTime.h"
#include "platform/rawLibrary.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/xmpHooks.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"
#include "tools/exiftoolEngine.h"

namespace {

// -1 undecided, 0 unusable, 1 usable.
std::atomic<int32_t> g_state{-1};

// Seconds from 1960-01-01 to 1970-01-01.
constexpr int64_t seconds1960To1970 = 315619200;

// The image engine's by-type preview (the main program's dispatch).
uint8_t* byType(const strBlock& path, uint8_t rule, int16_t edge, uint64_t* length, imgSizeReport* report) {
  return gdiHooks().thumbBlobByType(path, rule, edge, length, report);
}

// Owns one LibRaw image for a scope, so each early return in the readers closes it. Pass it by
// pointer: a copy would close the same image a second time.
struct rawHandle {
  pf::rawImage* image = nullptr;
  ~rawHandle() { pf::rawClose(image); }
};

// Stores the result in the handle even when opening fails, so the caller tests the return value
// and leaves closing to the handle. LibRaw's error code is dropped here.
bool openRaw(const strBlock& path, rawHandle* h) {
  int32_t error = 0;
  h->image = pf::rawOpen(strToFileName(path), rawMemoryLimit, &error);
  return h->image != nullptr;
}

// A rational of 32-bit numbers in 16 bits, both scaled down together.
exifRational16 rational16(uint32_t num, uint32_t den) {
  while (num > 0xFFFF || den > 0xFFFF) num >>= 1, den >>= 1;
  // Halving can bring the denominator to 0: 0x20000/1 becomes 0x8000/0, which is returned as 0/0,
  // no value. An ordinary oversized pair keeps its ratio: 100000/1000 becomes 50000/500.
  if (den == 0) return {0, 0};
  return {uint16_t(num), uint16_t(den)};
}

// One coordinate of LibRaw's GPS words (degrees, minutes, seconds as
// numerator and denominator).
void gpsCoordinate(const uint32_t* w, char ref, exifCoordinate* c) {
  const exifRational16 deg = rational16(w[0], w[1]);
  c->dms[0] = deg.num, c->dms[1] = deg.den;
  const uint32_t minNum = w[2], minDen = w[3], secNum = w[4], secDen = w[5];
  // A numerator of 0 counts as no seconds, so that fractional minutes are then split below instead
  // of being stored beside zero seconds.
  const bool secondsGiven = secNum != 0 && secDen != 0;
  // Minutes are kept as given when they divide evenly or when seconds come with them. The zero
  // test on minDen must stay in front of the remainder, which would otherwise divide by zero.
  if ((minNum < 65536 && minDen != 0 && minNum % minDen == 0) || secondsGiven) {
    const exifRational16 min = rational16(minNum, minDen);
    c->dms[2] = min.num, c->dms[3] = min.den;
    if (secDen != 0) {
      // Seconds are kept in hundredths: 1234/100 is 12.34 and is stored as 1234/100. The cap keeps
      // the numerator within 16 bits.
      c->dms[4] = uint16_t(std::min(std::lround(double(secNum) / secDen * 100.0), 65535L));
      c->dms[5] = 100;
    }
  } else {
    // The fraction of a minute becomes seconds in thousandths: 305/10 is 30.5 minutes, stored as
    // 30/1 minutes and 30000/1000 seconds. A zero denominator counts as 0 minutes.
    const double minutes = minDen ? double(minNum) / minDen : 0;
    const double whole = std::floor(minutes);
    c->dms[2] = uint16_t(std::min(whole, 65535.0)), c->dms[3] = 1;
    c->dms[4] = uint16_t(std::min(std::lround((minutes - whole) * 60000.0), 65535L));
    c->dms[5] = 1000;
  }
  c->ref = uint8_t(ref);
}

}  // namespace

// Returns whether a GPS position was stored, not whether the conversion worked: the other fields
// are filled in either case. Facts that are zero or not finite leave their exposure fields
// untouched, and exiftoolFacts later looks for such gaps.
bool rawExifFromFacts(const pf::rawFacts& f, exifInfoRecord* e) {
  if (f.shutter > 0 && f.shutter < 1) {
    const double n = std::floor(1.0 / f.shutter + 0.5);
    // Times below one second become 1/n with n rounded: 0.004 gives 1/250. Anything shorter than
    // 1/65535 is held at that value.
    e->exposureTime = {1, uint16_t(std::min(n, 65535.0))};
  } else if (f.shutter != 0 && std::isfinite(f.shutter)) {
    // From one second up the time is kept in tenths, cut rather than rounded: 2.5 gives 25/10.
    e->exposureTime = {uint16_t(std::min(double(f.shutter) * 10.0, 65535.0)), 10};
  }
  // The added 0.05 rounds to the nearest tenth. As a float, 2.8 lies slightly below 2.8 and would
  // be cut to 27/10 without it; with it the result is 28/10.
  if (f.aperture != 0 && std::isfinite(f.aperture))
    e->fNumber = {uint16_t(std::min((double(f.aperture) + 0.05) * 10.0, 65535.0)), 10};
  if (f.focalLength > 0 && std::isfinite(f.focalLength)) e->focalLength = uint32_t(f.focalLength);
  if (f.iso > 0 && std::isfinite(f.iso)) e->iso = uint16_t(std::min(double(f.iso), 65535.0));
  // The flash compensation stands for the flash until exiftool says more: a
  // non-zero compensation means the flash fired.
  e->flashFired = std::trunc(f.flashCompensation) != 0;
  e->orientation = rawOrientation(f.flip);
  e->version = 1;
  if (f.timestamp > 0) {
    // LibRaw made the timestamp from the camera's wall-clock time in the
    // local zone: back to that wall-clock time by the zone rule of the date.
    int32_t offset = 0;
    pf::zoneOffsetAtUtc(f.timestamp, &offset);
    // The offset turns UTC into wall-clock seconds, the constant moves the origin to 1960. A
    // timestamp of 60 in a zone one hour ahead gives 315622860, which is minute 5260381.
    const int64_t wall = f.timestamp + offset + seconds1960To1970;
    // The date is kept as 32-bit minutes, so a time outside that range is left out rather than
    // wrapped.
    if (wall > 0 && wall / 60 <= UINT32_MAX) {
      e->dateTimeOriginal = rwTime(wall / 60);
      e->captureDate = cnvRwTime2PackedDate(e->dateTimeOriginal, true);
      // The division to minutes lost the seconds; they are put back into the packed date here.
      e->captureDate.second = uint8_t(wall % 60);
    }
  }
  // Empty strings are skipped, so the slot stays empty and takeText can fill it from exiftool
  // later.
  auto text = [&](uint32_t slot, const char* s) {
    if (*s) e->texts[slot] = strFromAnsi(s);
  };
  text(exifMaker, f.make);
  text(exifModel, f.model);
  text(exifImageDescription, f.description);
  text(exifSoftware, f.software);
  text(exifArtist, f.artist);
  // Maker and lens name are joined by a blank, and a missing maker leaves no leading blank. The
  // test below looks at both parts because the joined string may hold no more than the separator
  // and one of them.
  std::string lens = f.lensMake;
  if (!lens.empty()) lens += ' ';
  lens += f.lens;
  if (f.lens[0] || f.lensMake[0]) e->texts[exifLens] = strFromAnsi(lens.c_str());

  // The denominator of the latitude's degrees serves as the sign that a position exists. Latitude
  // takes words 0 to 5, longitude 6 to 11, altitude 18 and 19, and the references and the
  // below-sea flag 29 to 31.
  if (f.gps[1] == 0) return false;
  gpsCoordinate(f.gps, char(f.gps[29]), &e->latitude);
  gpsCoordinate(f.gps + 6, char(f.gps[30]), &e->longitude);
  e->altitudeBelowSea = uint8_t(f.gps[31]);
  // Whole units only: 12345/100 is stored as 123/1. A zero denominator leaves the altitude unset.
  if (f.gps[19] != 0) e->altitude = {uint16_t(std::min<uint32_t>(f.gps[18] / f.gps[19], 65535)), 1};
  e->gpsVersion = 0x02020000;
  return true;
}

namespace {

bool textEmpty(const strBlock& s) { return strLength(s) == 0; }

// The value of the tag in the XML, decoded; empty when absent.
strBlock xmlText(const strBlock& xml, const char16_t* name) { return xftValue(xml, name, true); }

// Takes over value on every path: it is either moved into the slot or freed, so callers must not
// free or use it afterwards. An empty value never erases a text; with always false a text already
// in the slot wins, with always true the new one replaces it.
void takeText(strBlock* slot, strBlock value, bool always) {
  if (textEmpty(value)) {
    memFreeDA(&value);
    return;
  }
  if (!always && !textEmpty(*slot)) {
    memFreeDA(&value);
    return;
  }
  strMove(slot, &value, true);
}

// Reads both a plain number and a fraction: "1/3" gives about 0.33, "-0.7" is read directly. A
// zero denominator gives 0.
float biasOf(const strBlock& text) {
  std::u16string_view v = strView(text);
  const size_t slash = v.find(u'/');
  if (slash == std::u16string_view::npos) return float(strViewToDouble(v));
  const double num = strViewToDouble(v.substr(0, slash)), den = strViewToDouble(v.substr(slash + 1));
  return den != 0 ? float(num / den) : 0.0f;
}

// Step 7 of the reader: what exiftool adds to LibRaw's facts.
void exiftoolFacts(const strBlock& xml, exifInfoRecord* e) {
  // One missing basic exposure value is enough to ask exiftool's XML for the exposure facts.
  if (!e->exposureTime.den || !e->fNumber.den || !e->focalLength) xftExifFromXml(xml, e, false);
  strBlock version = xmlText(xml, u"ExifIFD:ExifVersion");
  std::u16string_view v = strView(version);
  if (!v.empty()) {
    uint32_t code = 0;
    // The first four characters are packed with the first in the highest byte: "0230" becomes
    // 0x30323330. A shorter text is padded with blanks, so "023" becomes 0x30323320.
    for (size_t i = 0; i < 4; ++i) code = code << 8 | (i < v.size() ? uint8_t(v[i]) : uint8_t(' '));
    e->version = code;
  }
  memFreeDA(&version);
  if (textEmpty(e->texts[exifLens])) {
    strBlock lens = xftFirstValue(xml, {u"ExifIFD:LensModel", u"Composite:LensID"}, true);
    takeText(&e->texts[exifLens], lens, false);
  }
  takeText(&e->texts[exifMaker], xmlText(xml, u"IFD0:Make"), false);
  takeText(&e->texts[exifModel], xmlText(xml, u"IFD0:Model"), false);
  // The count is in bytes and a UTF-16 unit takes two, hence the step of 2. A description made up
  // of blanks shrinks to nothing, and takeText then keeps LibRaw's.
  strBlock description = xmlText(xml, u"IFD0:ImageDescription");
  while (strLength(description) && strView(description).back() == u' ') description.count -= 2;
  takeText(&e->texts[exifImageDescription], description, true);
  // Description, software and artist from exiftool replace LibRaw's texts, while maker and model
  // merely fill gaps.
  takeText(&e->texts[exifSoftware], xmlText(xml, u"IFD0:Software"), true);
  takeText(&e->texts[exifArtist], xmlText(xml, u"IFD0:Artist"), true);
  takeText(&e->texts[exifCopyright], xmlText(xml, u"IFD0:Copyright"), false);
  takeText(&e->texts[exifUserComment], xmlText(xml, u"ExifIFD:UserComment"), false);
  if (textEmpty(e->texts[exifUniqueImageID]))
    takeText(&e->texts[exifUniqueImageID],
             xftFirstValue(xml, {u"ExifIFD:ImageUniqueID", u"SigmaRaw:ImageUniqueID"}, true), false);
  strBlock bias = xftFirstValue(
      xml, {u"ExifIFD:ExposureBias", u"ExifIFD:ExposureCompensation", u"Canon:ExposureCompensation"}, true);
  if (strLength(bias)) e->exposureBias = biasOf(bias);
  memFreeDA(&bias);
  strBlock flash = xmlText(xml, u"ExifIFD:Flash");
  const int32_t fired = rawFlashFromText(flash);
  // A negative answer means the text was missing or not understood; the guess from the flash
  // compensation then stands.
  if (fired >= 0) e->flashFired = uint8_t(fired);
  memFreeDA(&flash);
}

// Some sources return malloc'ed bytes that are turned into a blob after the switch; others write
// the blob themselves. Both meet in the code below, which completes the report and hands over or
// frees the blob.
void generatorPreviewBlob(DA* out, const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report,
                          uint32_t source) {
  uint64_t n = 0;
  uint8_t* bytes = nullptr;
  imgBlob blob{};
  switch (source) {
    case prvByTypeToo: {
      uint16_t w = 0, h = 0;
      bytes = qtImagePreview(path, edge > 0, edge, &n, &w, &h);
      if (report) report->sourceWidth = w, report->sourceHeight = h;
      break;
    }
    case prvRawLib: {
      uint32_t w = 0, h = 0;
      bytes = rawThumbnailBlob(&w, &h, path, edge, &n);
      if (report) report->sourceWidth = w, report->sourceHeight = h;
      break;
    }
    // These sources fill blob directly and leave bytes null, so the conversion after the switch is
    // skipped for them.
    case prvDecoded:
    case prvPpm:
    case prvViewer:
      gdiPreviewBlob(&blob, path, rule, edge, report, source);
      break;
    default:
      bytes = gdiThumbBlobWithRaw(path, rule, edge, &n, report);
      break;
  }
  if (bytes && n) gdiBlobFromBytes(&blob, bytes, n);
  std::free(bytes);
  // The size is read back from the finished image only when the chosen source did not report a
  // width.
  if (report && imgBlobHasData(blob) && !report->width) {
    gdiRect r{};
    gdiImageSizeFromBytes(&r, blob.data, blob.count);
    report->width = uint16_t(r.width), report->height = uint16_t(r.height);
  }
  if (out) *out = blob;
  else memFreeDA(&blob);
}

}  // namespace

// ---- LibRaw ----

bool rawLoadLibRaw(bool obeySwitch, uint32_t* version) {
  // The answer is decided once and then cached in g_state. obeySwitch therefore matters only in
  // the call that decides; later calls get the stored answer whatever they pass.
  int32_t state = g_state.load();
  if (state < 0) {
    std::string text;
    uint32_t number = 0;
    state = 0;
    // The switch is tested before loading, so a disarmed library is not even opened. That case
    // ends in the same "not found" message as a missing one.
    if (!(obeySwitch && fnkOptGetBool(prfDisarmRAW)) && pf::rawLibraryLoad(&text, &number)) {
      state = number >= rawOldestVersion;
      logFmt(logDetail, LOGSRC, __LINE__,
             state ? "startup: libraw found, RAW support available. (%s/%lu/%#010llx)"
                   : "startup: libraw found, but wrong version. RAW support not available. (%s/%lu/%#010llx)",
             text.c_str(), number, uint64_t(number));
      if (!state) pf::rawLibraryUnload();
    } else {
      logMsg(logNormal, "startup: libraw not found. RAW support not available", 0, 0, LOGSRC, __LINE__);
    }
    int32_t undecided = -1;
    // Two threads may decide at the same time. The first to store wins, and the other finds the
    // winner's value in undecided and adopts it, so both report the same state.
    if (!g_state.compare_exchange_strong(undecided, state)) state = undecided;
    setRawLibState(state);
  }
  // The version is asked for again because a cached answer does not carry it. The caller's
  // variable stays untouched when the library is unusable.
  if (state == 1 && version) pf::rawLibraryLoad(nullptr, version);
  return state == 1;
}

// Puts the state back to undecided after the name is set, so the next rawLoadLibRaw call decides
// anew with that library name.
void rawResetForTest(const char* soname) {
  pf::rawSetLibraryName(soname);
  g_state.store(-1);
}

// Translates LibRaw's rotation codes to EXIF orientations: 3 is a half turn, 5 a quarter turn
// counterclockwise, 6 a quarter turn clockwise. Any other code gives 0, unknown, which
// rawReadPreview leaves unrotated.
uint16_t rawOrientation(int32_t flip) {
  switch (flip) {
    case 0: return 1;
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 0;
  }
}

// The caller owns the returned picture and must delete it. The raw sizes are written before the
// thumbnail is unpacked, so they can be set even when the result is null.
gdiPicture* rawThumbnail(uint32_t* rawWidth, uint32_t* rawHeight, const strBlock& path, int16_t largest) {
  if (!rawLoadLibRaw(true)) return nullptr;
  rawHandle raw;
  if (!openRaw(path, &raw)) return nullptr;
  const pf::rawFacts& f = pf::rawFactsOf(raw.image);
  if (rawWidth) *rawWidth = f.rawWidth;
  if (rawHeight) *rawHeight = f.rawHeight;
  // The limit is compared with the raw image, not with the thumbnail: 256 against 6000 x 4000 asks
  // for scaling, against 200 x 100 it does not. A largest of 0 or less means no scaling.
  const bool scale = largest > 0 && !(uint32_t(largest) > f.rawWidth && uint32_t(largest) > f.rawHeight);
  pf::rawThumbnail t{};
  if (pf::rawUnpackThumbnail(raw.image, &t) != 0 || t.format != pf::rawThumbJpeg || t.length < 2) return nullptr;
  std::vector<uint8_t> jpeg(t.bytes, t.bytes + t.length);
  // The first two bytes are set to the JPEG start marker so that the decoder recognises the data
  // even if the camera stored something else there. This is done on a copy, and needs the length
  // test above.
  jpeg[0] = 0xFF, jpeg[1] = 0xD8;
  gdiPicture* picture = nullptr;
  if (gdiDecodeFromMemory(jpeg.data(), jpeg.size(), &picture) != stOk || !picture || !picture->width()) {
    delete picture;
    return nullptr;
  }
  if (scale) {
    gdiPicture* scaled = nullptr;
    // When scaling fails the thumbnail is returned at its own size rather than dropped.
    if (gdiScaleImage(picture, largest, &scaled, nullptr, false) == stOk && scaled) {
      delete picture;
      picture = scaled;
    }
  }
  return picture;
}

uint8_t* rawThumbnailBlob(uint32_t* rawWidth, uint32_t* rawHeight, const strBlock& path, int16_t largest,
                          uint64_t* length) {
  if (length) *length = 0;
  gdiPicture* picture = rawThumbnail(rawWidth, rawHeight, path, largest);
  if (!picture) return nullptr;
  uint8_t* bytes = nullptr;
  if (gdiEncodeToMemory(picture, &bytes, length, picJpeg, jpegPreviewQuality) != stOk) bytes = nullptr;
  delete picture;
  return bytes;
}

// Chooses the preview route by extension. TIFF tries LibRaw first and PSD the Qt preview first,
// both falling back to the by-type preview; everything else that is not RAW goes there directly.
uint8_t* gdiThumbBlobWithRaw(const strBlock& path, uint8_t rule, int16_t size, uint64_t* length,
                             imgSizeReport* report) {
  if (length) *length = 0;
  uint32_t w = 0, h = 0;
  auto fromLibRaw = [&]() -> uint8_t* {
    uint8_t* bytes = rawLoadLibRaw(true) ? rawThumbnailBlob(&w, &h, path, size, length) : nullptr;
    if (bytes && report) report->sourceWidth = w, report->sourceHeight = h;
    return bytes;
  };
  if (strEndsWithWide(path, u".tif") || strEndsWithWide(path, u".tiff")) {
    uint8_t* bytes = fromLibRaw();
    return bytes ? bytes : byType(path, rule, size, length, report);
  }
  // No fallback for RAW extensions: a null from LibRaw is the final answer.
  if (ftIsRawExt(path)) return fromLibRaw();
  if (strEndsWithWide(path, u".psd")) {
    uint16_t nw = 0, nh = 0;
    uint8_t* bytes = qtImagePreview(path, size > 0, size, length, &nw, &nh);
    if (bytes) {
      if (report) report->sourceWidth = nw, report->sourceHeight = nh;
      return bytes;
    }
  }
  return byType(path, rule, size, length, report);
}

// Three answers: 1 fired, 0 not fired, -1 undecided. A bare "Off" matches none of the parts and
// gives -1, while "Off, Did not fire" gives 0.
int32_t rawFlashFromText(const strBlock& text) {
  if (!strLength(text)) return -1;
  // exiftool's flash texts are English words: their case is folded unit by
  // unit rather than through the locale's collator, whose first use costs
  // more than the rest of a RAW file's reading.
  const std::u16string t(strView(text));
  // "No flash function", "On, Did not fire" and "Auto, Did not fire,
  // Red-eye reduction" hold "on" too: the negative forms are tested first.
  auto holds = [&](const char16_t* part) { return strWideFindNoCase(t.c_str(), part) >= 0; };
  if (holds(u"No Flash") || holds(u"not fire")) return 0;
  if (holds(u"Did fire") || holds(u"Fired") || holds(u"On")) return 1;
  return -1;
}

// False means the file was not taken and neither the options nor itemData were changed. Once the
// image is open the result is true, even when no preview or metadata was found.
bool rawReadPreview(miReadOptions* o, DA* preview, const strBlock& path, uint32_t typeCode, FDA* itemData) {
  if (!o || !o->scnImgRaws || !rawLoadLibRaw(true) || !strLength(path) || !ftIsRaw(typeCode, &path)) return false;
  rawHandle raw;
  if (!openRaw(path, &raw)) return false;
  // exiftool is always asked for the facts LibRaw lacks (below): it reads
  // while LibRaw's thumbnail is taken.
  const bool toolAllowed = xftAvailable() && !o->prfDisarmXFT && o->scnReadRAWwithXFT;
  if (o->scnImgInfos && toolAllowed) xftReadXmlAhead(path);
  const pf::rawFacts& f = pf::rawFactsOf(raw.image);

  mediaInfoRecord info = miNewRecord(mtRAW);
  uint32_t width = f.width, height = f.height;
  o->pictureWidth = width;
  o->pictureHeight = height;
  // The colour data's white level as the raw bit depth.
  uint16_t bits = 0;
  while (bits < 32 && (uint64_t(1) << bits) <= f.whiteLevel) ++bits;
  // Counts the bits needed to hold the white level: 16383 gives 14, 4095 gives 12, and 0 gives 0.
  info.setWord2(bits);

  exifInfoRecord exif{};
  bool libGps = false;
  // Must run before the preview is made, because the orientation that turns the thumbnail comes
  // from here.
  if (o->scnImgInfos) libGps = rawExifFromFacts(f, &exif);

  bool quarterTurn = false;
  imgBlob made{};
  if (o->scnImgPreviews && preview) {
    pf::rawThumbnail t{};
    const int32_t rc = pf::rawUnpackThumbnail(raw.image, &t);
    gdiPicture* picture = nullptr;
    imgSizeReport report{};
    const bool fff = typeCode == ftCode(".FFF");
    if (rc != 0) {
      logMsgStr(logDetail, path, "raw: unpack.thumb failed... ", typeCode, rc, 0, LOGSRC, __LINE__);
    } else if (t.format == pf::rawThumbJpeg && t.length >= 2) {
      std::vector<uint8_t> jpeg(t.bytes, t.bytes + t.length);
      jpeg[0] = 0xFF, jpeg[1] = 0xD8;
      // Fitted to the preview size; a thumbnail smaller than that is not
      // blown up.
      picture = gdiMiniPreview(jpeg.data(), jpeg.size(), int16_t(std::min<uint32_t>(o->imgPreviewSize, INT16_MAX)),
                               false, 0, 0xFFFFFF, false, &report, false, true);
    } else if (t.format == pf::rawThumbBitmap && !fff && t.width && t.height && t.length) {
      // Bits per pixel from the length, in 64 bits; the pixels only when the
      // buffer holds them all.
      const uint64_t pixels = uint64_t(t.width) * t.height;
      // Whole bytes per pixel times 8: 160 x 120 pixels in 57600 bytes give 24. A buffer with less
      // than one byte per pixel gives 0 and is rejected.
      const uint64_t bpp = uint64_t(t.length) / pixels * 8;
      if (bpp && pixels * bpp / 8 <= t.length)
        picture = gdiBitmapFromRgb(t.width, t.height, uint32_t(bpp), t.bytes, pixels * bpp / 8,
                                   int16_t(std::clamp(fnkOptGetInt(prfScnImgPrvSize), 0, int32_t(INT16_MAX))),
                                   &report);
      if (!picture) logMsg(logDetail, "raw: bitmap thumbnail not used", t.format, t.length, LOGSRC, __LINE__);
    } else {
      logMsg(logDetail, "raw: thumbnail format not used", t.format, t.length, LOGSRC, __LINE__);
    }
    if (picture) {
      // Orientation 1 is upright and 0 unknown, so turning starts at 2. Only a turn that exchanges
      // the sides sets quarterTurn; a half turn keeps the reported size.
      if (exif.orientation >= 2 && !o->scnIgnoreEXIForientation) {
        imgSizeReport turned{};
        if (gdiRotateFlip(picture, gdiOrientationToRotateFlip(exif.orientation), &turned) == stOk)
          quarterTurn = turned.rotated;
      }
      gdiEncodeBlob(&made, picture, picJpeg, jpegPreviewQuality);
      if (imgBlobHasData(made)) {
        o->gotPreview = 1;
        o->previewWidth = uint16_t(picture->width());
        o->previewHeight = uint16_t(picture->height());
      } else {
        logMsg(logDetail, "raw: encoding the thumbnail failed", t.length, 0, LOGSRC, __LINE__);
      }
      delete picture;
    }
  }
  // The facts in f and the thumbnail bytes belong to LibRaw and must not be read after this point.
  // The handle still closes the image on return.
  pf::rawRecycle(raw.image);
  if (quarterTurn) {
    std::swap(width, height);
    o->pictureWidth = width;
    o->pictureHeight = height;
    o->previewRotated = 1;
    logMsgStr(logDetail, path, "image rotated based on EXIF orientation. ", typeCode, width, height, LOGSRC,
              __LINE__);
  }
  // Comes after the swap so that the stored size matches the turned picture. The record holds
  // 16-bit sides, while the options keep the full values.
  info.setSize(uint16_t(std::min<uint32_t>(width, 0xFFFF)), uint16_t(std::min<uint32_t>(height, 0xFFFF)));

  // exiftool's facts and preview.
  strBlock xml{};
  if (o->scnImgInfos && toolAllowed) {
    // LibRaw never gives an exposure bias, so exiftool is always asked.
    xml = xftReadXml(path, true);
    if (strLength(xml)) exiftoolFacts(xml, &exif);
  }
  bool previewByTool = false;
  // The fallback when LibRaw gave no usable thumbnail. An .FFF file gets it even when the options
  // keep exiftool away from RAW files, since its bitmap thumbnails are refused above.
  if (!o->gotPreview && o->scnImgPreviews && preview && xftAvailable() &&
      (typeCode == ftCode(".FFF") || toolAllowed)) {
    imgSizeReport size{};
    imgBlob b = xftThumbnail(path, uint16_t(std::min<uint32_t>(o->imgPreviewSize, 0xFFFF)), &size, false,
                             xftPreviewAuto, &xml, o->scnIgnoreEXIForientation, nullptr);
    // Records the attempt, not its success; it is used for the log line at the end.
    previewByTool = true;
    if (imgBlobHasData(b)) {
      memFreeDA(&made);
      made = b;
      o->gotPreview = 1;
      o->previewWidth = size.width;
      o->previewHeight = size.height;
    }
  }

  // Nothing was gained and no facts were asked for, so no record is stored, yet the file still
  // counts as read.
  if (!o->gotPreview && !o->scnImgInfos && !exif.dateTimeOriginal) {
    memFreeDA(&xml);
    exifFreeInfo(&exif);
    return true;
  }

  // Storing.
  memAFDae(itemData, 0, 0x10002, miRecordSize, info.bytes);
  o->gotMediaInfo = 1;
  o->mediaType = mtRAW;

  iptcStrings iptc{};
  TLVBuffer tags{};
  uint8_t xmpPreview = 0;
  // The XMP reader gets the blob to fill only while a wanted preview is still missing; otherwise
  // it gets null and cannot replace the one already made.
  miReadXmp(path, o, &iptc, &exif, !o->gotPreview && o->scnImgPreviews && preview ? &made : nullptr, &xmpPreview,
            &tags, itemData, o->imgPreviewSize, 1);
  if (xmpPreview && imgBlobHasData(made)) o->gotPreview = 1;

  uint8_t iptcFound = 0, extra = libGps, exifFound = 0;
  // exiftool's metadata is used only when the XMP step yielded no IPTC content. The XML fetched
  // earlier is handed over for it.
  if (!iptcHasContent(iptc) && strLength(xml)) {
    uint8_t exifStored = 0, iptcStored = 0, taggedStored = 0;
    xftReadMetadata(path, false, true, itemData, &exifStored, &iptcStored, &taggedStored, &xml, &tags);
    iptcFound |= iptcStored;
    extra |= taggedStored;
  }
  if (exif.dateTimeOriginal) {
    memSetTLV(&tags, exifTagCaptureDate, sizeof exif.captureDate, &exif.captureDate);
    logMsg(logDetail, "dateCaptured: ", exif.dateTimeOriginal, (int64_t(exif.captureDate.year) << 16) |
                                                                   (exif.captureDate.month << 8) | exif.captureDate.day,
           LOGSRC, __LINE__);
  }
  uint8_t tagged = 0;
  exifStoreItem(&exif, 0, itemData, exifStoreAppend, &exifFound, &tagged, &tags);
  uint8_t iptcStored = 0;
  iptcStoreRecord(&iptc, 0, itemData, &iptcStored, false, &tagged, &tags);
  iptcFound |= iptcStored;
  iptcFreeParsed(&iptc);
  // The tagged values are written in one go, after the XMP, exiftool, EXIF and IPTC steps had
  // their chance to append. Moving this up would lose the later ones.
  if (tags.used) {
    memChFDA(itemData, 0, fdaTaggedValues, uint32_t(tags.used), tags.data);
    extra = 1;
  }
  std::free(tags.data);
  memFreeDA(&xml);

  // Ownership of the blob passes to the caller, whose old preview is freed first. Without a new
  // image the caller's preview stays as it was.
  if (preview && imgBlobHasData(made)) {
    memFreeDA(preview);
    *preview = made;
  } else {
    memFreeDA(&made);
  }
  o->gotExif = exifFound;
  o->gotIptc = iptcFound;
  o->gotTaggedValues = extra;
  o->gotTags = exifFound || iptcFound || extra;
  logFmt(logDetail, LOGSRC, __LINE__, "raw: read image via libraw%s (%s|%s|%s|%s|%s)[%lux%lu|%lux%lu];",
         previewByTool ? "/XFT" : ".", quarterTurn ? "rotated" : "x", exifFound ? "EXIF" : "x", libGps ? "GPS" : "x",
         iptcFound ? "IPTC" : "x", extra ? "CMC" : "x", width, height, uint32_t(o->previewWidth),
         uint32_t(o->previewHeight));
  return true;
}

uint8_t rawReadEntry(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  return rawReadPreview(request, preview, path, code, itemData);
}

// Starts from a copy of the current table so that the other hooks survive when the preview entry
// is exchanged.
void rawRegisterHooks() {
  // The image engine's table with the generator's preview in its place.
  miImagingHooks previews = miImaging();
  previews.previewBlob = generatorPreviewBlob;
  setMiImagingHooks(&previews);
  // Settles the library's state at registration. The state is set here again because rawLoadLibRaw
  // reports it only in the call that decides, not when it answers from the cache.
  setRawLibState(rawLoadLibRaw(true) ? 1 : 0);
}
