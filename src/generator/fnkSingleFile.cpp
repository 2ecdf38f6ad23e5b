// Fennick: the command line, the usage text and the report of one file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringStores.h"
#include "generator/fennick.h"
#include "generator/fnkOptions.h"
#include "imaging/movieContactSheet.h"
#include "platform/childStart.h"
#include "prefs/optionIds.h"
#include "readers/image/exifReader.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "tools/exiftoolEngine.h"

namespace {

// The formats here use %lu. On 64-bit Linux unsigned long is as wide as uint64_t, so the cast
// loses nothing.
unsigned long ul(uint64_t v) { return static_cast<unsigned long>(v); }

// Writes by length and without a format, so a percent sign in a file name is printed as it stands.
void print(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

std::string format(const char* fmt, auto... v) {
  // snprintf cuts at 255 characters plus the closing zero, so this is for short lines of numbers;
  // paths and names are joined as std::string instead.
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, v...);
  return buf;
}

// The four characters of a code, the first from its highest byte.
std::string fourChars(uint32_t code) {
  std::string s;
  // 0x4A504547 gives "JPEG". Bytes outside printable ASCII become spaces, so the text is four
  // characters long whatever the code.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((code >> shift) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : ' ';
  }
  return s;
}

std::string utf8(const strBlock& s) { return strToFileName(s); }

// A printed value line, also logged under its label.
void valueLine(const char* fmt, const char* label, uint64_t v) {
  // fmt must take exactly one %lu, as the value is its one argument.
  print(format(fmt, ul(v)));
  logMsg(logNormal, label, static_cast<int64_t>(v), 0, LOGSRC, __LINE__);
}

std::u16string_view withoutQuotes(std::u16string_view v) {
  while (!v.empty() && v.front() == u'"') v.remove_prefix(1);
  while (!v.empty() && v.back() == u'"') v.remove_suffix(1);
  // The view still points into the caller's text, which has to outlive it. A text made of quotes
  // alone gives an empty view.
  return v;
}

// An unknown code gives an empty text and not null, because the report appends the answer to a
// std::string, which must not be given a null pointer.
const char* id3VersionText(uint32_t code) {
  switch (code) {
    case 1: return "ID3v1";
    case 2: return "ID3v2.2.0";
    case 3: return "ID3v2.3.0";
    case 4: return "ID3v2.4.0";
    default: return "";
  }
}

// Saves the bytes on the desktop under a fresh name made from the wanted one;
// the name used, or empty when the desktop cannot be found or written.
std::string saveOnDesktop(const char16_t* wanted, const void* bytes, uint64_t n) {
  strBlock desktop{};
  if (feSpecialFolder(feFolderDesktop, &desktop, false) != stOk || !strLength(desktop)) {
    memFreeDA(&desktop);
    return {};
  }
  // Folder and name are joined by plain concatenation below, so the folder has to end in its
  // separator.
  feAddBackslash(&desktop);
  strBlock name = strFromView(wanted);
  // Can change name in place to one that is still free in the folder, so from here on name, not
  // wanted, is what gets written and reported.
  feUniqueChildPath(desktop, &name);
  strBlock full = strFromView(std::u16string(strView(desktop)) + std::u16string(strView(name)));
  // Stays empty when the write fails, which the callers take as the sign to print no "saved" line.
  std::string used;
  if (feWriteWholeFile(full, bytes, n) == stOk) used = utf8(name);
  memFreeDA(&full);
  memFreeDA(&name);
  memFreeDA(&desktop);
  return used;
}

// The contact sheet of a movie, saved as JPEG on the desktop like the
// preview. The progress window field carries the marker 223 (no window
// here), the reserved byte 1.
void contactSheetOnDesktop(const strBlock& path, std::chrono::steady_clock::time_point start) {
  print("\ngenerating movie contact sheet...\n");
  uint8_t layout[fnkContactSheetSize] = {};
  fnkOptGetContactSheet(layout);
  // The two words fill bytes 18 to 21 and the line after the copy fills the last byte, 22, over
  // whatever the stored configuration holds there. This has to come before the layout is turned
  // into params.
  const uint16_t window[2] = {223, 0};
  std::memcpy(layout + 18, window, sizeof window);
  layout[22] = 1;
  contactSheetParams params = gdiContactSheetParams(layout);
  // The last argument is columns times rows, so 4 by 5 gives 20. A negative count is taken as 0,
  // since -1 cast to uint32_t would become 4294967295.
  gdiPicture* sheet = gdiMovieContactSheet(path, &params, nullptr, nullptr, nullptr,
                                           uint32_t(params.columns > 0 ? params.columns : 0) *
                                               uint32_t(params.rows > 0 ? params.rows : 0));
  uint8_t* jpeg = nullptr;
  uint64_t n = 0;
  // Without a sheet the encoder is not called and jpeg stays null. The free and delete below
  // accept null, so success and failure leave by the same path, and the "completed" line is
  // printed for both.
  if (sheet && gdiEncodeToMemory(sheet, &jpeg, &n, picJpeg, 95) == stOk) {
    // Never over a file of the user's: a fresh name beside it.
    const std::string used = saveOnDesktop(u"movieContactSheet.jpg", jpeg, n);
    if (!used.empty()) {
      print("\ngenerated contactSheet saved as ..Desktop/'" + used + "'.\n");
      const std::string logLine = "fennick: generated contactSheet saved as ..Desktop/'" + used + "'.";
      logMsg(logNormal, logLine.c_str(), 0, 0, LOGSRC, __LINE__);
    }
  }
  std::free(jpeg);
  delete sheet;
  print("\ncontact sheet generation completed.\n");
  // The caller took start before the metadata read, so this time covers the read, the report and
  // the sheet, in whole seconds.
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  const std::string elapsed = format("elapsed time...: %lu secs", ul(uint64_t(secs.count())));
  print(elapsed);
  logMsg(logNormal, elapsed.c_str(), 0, 0, LOGSRC, __LINE__);
  print("\n");
}

}  // namespace

namespace {

// The mode switch of the command line and its value.
struct commandLine {
  // 0 means that no switch was found.
  uint32_t mode = 0;
  bool savePreview = false, contactSheet = false;
  std::string value;
};

// The first of the four switches met decides; arguments before it are passed over and the scan
// stops there. "x", "/FSC", "/Movies/A.mov" gives the single-file mode, both flags and the value
// "/Movies/A.mov".
commandLine readCommandLine(const std::vector<std::string>& args) {
  commandLine c;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // tolower is undefined for negative values other than EOF, and bytes above 0x7F are negative
    // where char is signed, hence the cast. Only the copy is lowered; the value below comes from
    // args and keeps its case.
    for (char& ch : a) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (a != "/i" && a != "/f" && a != "/fs" && a != "/fsc") continue;
    if (a == "/i") {
      c.mode = fnkModeIpc;
    } else {
      c.mode = fnkModeSingleFile;
      c.savePreview = a != "/f";
      c.contactSheet = a == "/fsc";
    }
    // A switch standing last leaves the value empty, with the mode set all the same.
    if (i + 1 < args.size()) c.value = args[i + 1];
    break;
  }
  return c;
}

// The file of the report as the report names it.
strBlock reportPath(const strBlock& given) { return strFromView(withoutQuotes(strView(given))); }

}  // namespace

strBlock fnkParseCommandLine(const std::vector<std::string>& args) {
  fnkState& p = fnkProcess();
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
  logMsg(logDetail, line.c_str(), 0, 0, LOGSRC, __LINE__);
  const commandLine c = readCommandLine(args);
  // Without a switch the process state keeps the mode and flags it had.
  if (!c.mode) return strFromView(u"");
  p.mode = c.mode;
  if (c.mode == fnkModeSingleFile) {
    p.savePreview = c.savePreview;
    // Set but not cleared here: unlike savePreview, which is assigned each time, a true from
    // before survives /f and /fs.
    if (c.contactSheet) p.contactSheet = true;
  }
  strBlock v = strFromFileName(c.value);
  return v.data ? v : strFromView(u"");
}

void fnkSendReadAhead(const std::vector<std::string>& args) {
  // Reads the arguments anew and leaves fnkProcess alone, so it does not depend on
  // fnkParseCommandLine having run.
  const commandLine c = readCommandLine(args);
  if (c.mode == fnkModeSingleFile && !c.value.empty()) {
    strBlock given = strFromFileName(c.value);
    strBlock path = reportPath(given);
    memFreeDA(&given);
    // As the report's read decides (rawReadPreview): the XML read of a camera
    // RAW file when RAW files and their facts are read, with exiftool. The
    // exiftool that the starter started for it takes the request.
    const miReadOptions o = smdReaderOptions(fnkSingleFileTasks());
    // The tests stop at the first that fails: with RAW reading switched off the file is not looked
    // up at all, and exiftool is asked about only for an existing RAW file.
    if (strLength(path) && o.scnImgRaws && o.scnImgInfos && !o.prfDisarmXFT && o.scnReadRAWwithXFT &&
        feExists(path) && ftIsRaw(ftTypeCodeOfFile(path), &path) && xftAvailable())
      xftReadXmlAhead(path);
    memFreeDA(&path);
  }
  // Anything else (another mode, another kind of file, exiftool not to be
  // used) has no use for the starter's exiftool: it ends before it reads.
  pf::endHandedChild();
}

statusCode fnkPrintUsage() {
  print("\nFennick, the metadata generator of Orvisto\n");
  print("   Fennick usage:   Fennick [/f filePath]\n\n");
  print("-----------------   \n");
  print("            [/f]:   filePath: \"/directory/file.extension\"\n");
  print("                    fully qualified path to a single file for processing;\n");
  print("                    use UNC if necessary.\n");
  print("           [/fs]:   like /f, but including saving any found or generated\n");
  print("                    preview as 'preview.jpg' on the desktop.\n");
  print("          [/fsc]:   like /fs, but including creating and saving a movie\n");
  print("                    contact sheet for movie files on the desktop.\n");
  return stOk;
}

// Codes 1 to 13, 1001 to 1024 and 2001 to 2015 index the tables, counted from the first code of
// their block, so 1007 is image[6], RAW. The bounds are written out below, so a name added to a
// table needs its bound raised too. Codes without a name, such as 14, give an empty string.
strBlock fnkTypeName(uint32_t t) {
  static const char* const audio[] = {"MP3", "AIFF", "MacSnd", "WAV", "AudioCD", "AAC", "FLAC",
                                      "ALS", "SD2",  "CAF",    "DSF", "AMR",     "OGG"};
  static const char* const image[] = {"JPEG", "PICT", "TIFF", "BMP",  "EPS",   "PSD",  "RAW",  "PNG",
                                      "GIF",  "TGA",  "IFF",  "PPM",  "ICO",   "DPX",  "AFP",  "AFD",
                                      "AFPub", "HEIC", "FITS", "WEBP", "AVIF", "JPEG2000", "EXR", "GPR"};
  static const char* const video[] = {"MOV", "AVI", "FLV", "MPG",  "WMV", "MKV", "DV", "EyeTV",
                                      "3GP", "RED", "MXF", "WEBM", "BRAW", "CRM", "NEV"};
  const char* name = "";
  if (t >= 1 && t <= 13) name = audio[t - 1];
  else if (t == 15) name = "WMA";
  else if (t >= 1001 && t <= 1024) name = image[t - 1001];
  else if (t >= 2001 && t <= 2015) name = video[t - 2001];
  else if (t == 3001) name = "PDF";
  else if (t == 3002) name = "DOC";
  else if (t == 3003) name = "InDD";
  else if (t == 3004) name = "AI";
  else if (t == 3010) name = "PPTx";
  else if (t == 3011) name = "WMF";
  return strFromAnsi(name);
}

void fnkPrintStr(strBlock s, bool newline) {
  std::u16string_view v = strView(s);
  if (v.size() > 2048) v = v.substr(0, 2048);
  print(strToFileName(v));
  // v points into s, so the text is printed before this. A string with the temp mark is used up by
  // the call; one without it stays the caller's to free.
  if (strHasTempMark(s)) memFreeDA(&s);
  if (newline) print("\n");
}

strBlock fnkMp3InfoText(std::span<const uint8_t> record) {
  std::u16string out;
  if (record.empty()) return strFromView(u"");
  // The parts come out in this order of codes. Empty ones are skipped along with their comma: "A"
  // for code 3 and "B" for code 2 alone give "A, B".
  for (uint32_t code : {3u, 1u, 2u, 5u, 6u}) {
    strBlock t = audioTagText(record, code);
    if (strLength(t)) {
      if (!out.empty()) out += u", ";
      out += strView(t);
    }
    memFreeDA(&t);
  }
  return strFromView(out);
}

void fnkLogFileIdentified(uint64_t metadataSize, uint64_t a, uint64_t previewSize, uint64_t b) {
  (void)a;
  (void)b;
  logMsg(logNormal, "fennick: file identified, metadata found ; filetype: ", static_cast<int64_t>(metadataSize),
         static_cast<int64_t>(previewSize), LOGSRC, __LINE__);
}

smdTasks fnkSingleFileTasks() {
  smdTasks t = smdDefaultTasks();
  const ScanSettings s = fnkOptGetScanSettings();
  // These reads are on for a single file whatever the settings say; RAW files, icons and the
  // outside programs below still follow the options.
  t.scnMp3Tags = t.scnImgInfos = t.scnImgPreviews = t.scnMovieInfos = t.scnMoviePreviews = t.scnTxtPreviews = 1;
  t.scnImgRaws = !fnkOptGetBool(prfDisarmRAW);
  t.scnImgIcons = !s.prfScnIgnoreIcons;
  // The largest 64-bit value, so the stored size limit does not apply here.
  t.scnMaxFileSize = ~uint64_t{0};
  // One answer covers both PDF switches: with content reading stored on but the tools not found at
  // the load, it stays off.
  const bool xpdf = fnkOptGetBool(rtXpdfFound);
  t.scnXpdfReadContent = xpdf && fnkOptGetBool(prfScnXpdfReadContent);
  t.scnXpdfReadThumbnail = xpdf && fnkOptGetBool(prfScnXpdfReadThumbnail);
  t.scnFFmpegReadThumbnail = fnkOptGetBool(rtFFmpegFound) && fnkOptGetBool(prfScnFFmpegReadThumbnail);
  t.noEarlyFrameRetry = fnkOptGetBool(prfScnFFmpegFFFF);
  return t;
}

statusCode fnkSingleFile(const strBlock& given) {
  fnkState& p = fnkProcess();
  p.identified = false;
  statusCode st = strLength(given) ? stOk : stNotFound;
  strBlock path = reportPath(given);

  if (!strLength(path) || !feExists(path)) {
    print("file could not be found!\n");
    logMsg(logNormal, "fennick: file could not be found!", 0, 0, LOGSRC, __LINE__);
    memFreeDA(&path);
    // Past this return st is stOk. Of what follows only the audio part changes it, and that does
    // not cut the report short.
    return stFileNotFound;
  }
  // The size is for the report alone; a file that cannot be opened here still goes on to the
  // reader.
  int64_t size = -1;
  fileHandle h = pf::noFile;
  if (feOpen(path, &h, false, 0, false) == stOk) {
    if (feHandleSize(h, &size) != stOk) size = -1;
    feClose(h);
  }

  // The file's kind and the name of its kind first: for a RAW file they are
  // looked up while exiftool reads the file (sent ahead at the start).
  const uint32_t code = ftTypeCodeOfFile(path);
  strBlock kind = ftKindString(code);
  // Also handed to the contact sheet at the end, whose elapsed time counts from here.
  const auto start = std::chrono::steady_clock::now();
  smdResult r = smdReadInProcess(path, p.tasks, code);
  const uint32_t readMs = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  logMsgStr(logNormal, path, "fnk file scanned:", 0, 0, 0, LOGSRC, __LINE__);
  // A reference into r, so r may be freed only after the last use of f.
  const mediaFacts& f = r.facts;

  // One of the three is enough to go on. A file with none still returns stOk; what marks it is
  // p.identified, left false above.
  if (!f.gotMediaInfo && !f.gotMetadata && !f.gotPreview) {
    print("file could not be identified. no metadata found\n");
    logMsg(logNormal, "fennick: file could not be identified. no metadata found", 0, 0, LOGSRC, __LINE__);
    memFreeDA(&kind);
    smdFreeResult(&r);
    memFreeDA(&path);
    return st;
  }
  p.identified = true;
  print("file scanned and identified.\n");
  fnkLogFileIdentified(r.metadata.data ? r.metadata.used : 0, 0, r.preview.data ? r.preview.count : 0, 0);
  smdLogResults(f, 0, 0, 0, readMs, 0);

  print(utf8(path) + "\n");
  strBlock typeName = fnkTypeName(f.mediaType);
  print("         filetype : " + fourChars(r.fileType) + format(" (%lu ; ", ul(f.mediaType)) + utf8(typeName) + ")\n");
  memFreeDA(&typeName);
  print("windows file type : " + utf8(kind) + "\n");
  memFreeDA(&kind);
  char sizeText[cnvSizeBufferSize] = {};
  cnvBytesToText(static_cast<uint64_t>(size), sizeText, 3, sizeof sizeText);
  print(std::string("         fileSize : ") + sizeText + "\n");
  logMsg(logNormal, "fileSize", size, 0, LOGSRC, __LINE__);

  const bool anamorphic = f.readerFlags[1] != 0;
  if (f.width) {
    print(format("\n            width : %lu px %s", ul(f.width), anamorphic ? "(anamorphic)" : ""));
    logMsg(logNormal, "width", f.width, 0, LOGSRC, __LINE__);
  }
  if (f.height) valueLine("\n           height : %lu px", "height", f.height);
  // For example 0x31637661 is turned into 0x61766331, which prints as "avc1".
  if (f.furtherValue) {
    // The readers hand the codec over with its four bytes reversed.
    const uint32_t c = __builtin_bswap32(f.furtherValue);
    print("\n            codec : " + fourChars(c));
    logMsg(logNormal, "codec", c, 0, LOGSRC, __LINE__, -1, true);
  }
  if (f.bitRate) valueLine("\n          bitrate : %lu kbps", "bitrate", f.bitRate);
  // The log takes whole numbers: 23.976 is printed as 23.976000 and logged as 23.
  if (f.frameRate != 0) {
    print(format("\n        framerate : %f fps", static_cast<double>(f.frameRate)));
    logMsg(logNormal, "framerate", static_cast<int64_t>(f.frameRate), 0, LOGSRC, __LINE__);
  }
  if (f.duration) valueLine("\n         duration : %lu sec.", "duration", f.duration);
  const uint32_t type = f.mediaType;
  // Keeps the low 16 bits, so 0x00010048 gives 72: the dpi of a document, the subtitles of audio
  // and video.
  const uint16_t word56 = static_cast<uint16_t>(f.subtitles);
  // The same fields change meaning with the type. For 3001 to 4000 channels is the page count, and
  // pageWidth and pageHeight are millimetres; for audio and video pageWidth is the audio codec and
  // pageHeight the chapters. Images, 1001 to 2000, print neither set.
  if (type >= 3001 && type <= 4000) {
    if (f.channels) valueLine("\n            pages : %lu", "pages", f.channels);
    if (word56) valueLine("\n              dpi : %lu", "dpi", word56);
    if (f.pageWidth) valueLine("\n          mmWidth : %lu mm", "mmWidth", f.pageWidth);
    if (f.pageHeight) valueLine("\n         mmHeight : %lu mm", "mmHeight", f.pageHeight);
  } else if ((type >= 1 && type <= 1000) || (type >= 2001 && type <= 3000)) {
    if (f.channels) valueLine("\n   audio channels : %lu", "channels", f.channels);
    if (f.pageWidth) {
      // In the other byte order than the codec: in reading order.
      print("\n      audio codec : " + fourChars(f.pageWidth));
      logMsg(logNormal, "audio codec", f.pageWidth, 0, LOGSRC, __LINE__, -1, true);
    }
    if (word56) valueLine("\n        subtitles : %lu", "subtitles", word56);
    if (f.pageHeight) valueLine("\n        chapters  : %lu", "chapters", f.pageHeight);
  }

  const struct {
    uint8_t on;
    const char* text;
  } flags[] = {
      {f.gotExif, "\nfound EXIF data."},          {f.gotIptc, "\nfound IPTC data."},
      {f.gotXmp, "\nfound XMP data."},            {f.gotContent, "\nfound Content."},
      {f.gotTaggedValues, "\nfound CMC data."},   {f.readerFlags[0], "\nimage/preview was rotated."},
      {f.readerFlags[1], "\nvideo is anamorphic."}, {f.readerFlags[2], "\npreview is embeddedCoverArt."},
  };
  for (const auto& flag : flags) {
    if (!flag.on) continue;
    print(flag.text);
    // The + 1 skips the line break that each text opens with, so a new entry in the table must
    // start with one too.
    logMsg(logNormal, flag.text + 1, 0, 0, LOGSRC, __LINE__);
  }

  double lat = 0, lon = 0;
  // Latitude and longitude are two doubles in the first 16 bytes of geoView; memcpy reads them
  // without any demand on alignment. A 0 in either counts as no position.
  std::memcpy(&lat, f.geoView, sizeof lat);
  std::memcpy(&lon, f.geoView + 8, sizeof lon);
  if (lat != 0 && lon != 0) {
    strBlock pos{};
    exifLatLongText(&pos, lat, lon, false);
    print("\n        found GPS : " + utf8(pos));
    logMsgStr(logNormal, pos, "found GPS: ", 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&pos);
  }

  if (type >= 1 && type <= 1000) {
    if (r.metadata.data && r.metadata.used) {
      int64_t at = 0;
      const statusCode found = memFindFDA(&r.metadata, 0, fdaAudioTagRecord, &at);
      // A missing tag record becomes the return value, while the report goes on with the ISRC and
      // the preview.
      if (found != stOk) {
        st = found;
      } else {
        fdaEntry e;
        // The entry's header is copied out to learn its length; the record starts fdaHeaderSize
        // bytes after the entry's offset. The span points into r.metadata, so it is good only
        // until r is freed.
        std::memcpy(&e, r.metadata.data + at, sizeof e);
        const std::span<const uint8_t> record(r.metadata.data + at + fdaHeaderSize, e.length);
        if (f.gotMp3Tags) {
          print("\nfound MP3 data.");
          logMsg(logNormal, "found MP3 data.", 0, 0, LOGSRC, __LINE__);
        }
        // For audio this field carries the ID3 version code: 3 prints ID3v2.3.0, and 0 prints no
        // line.
        if (f.bitsPerPixel) {
          print(std::string("\n          ID3tags : ") + id3VersionText(f.bitsPerPixel));
          logMsg(logNormal, "ID3 tag version", f.bitsPerPixel, 0, LOGSRC, __LINE__);
        }
        strBlock info = fnkMp3InfoText(record);
        if (strLength(info)) {
          print("\n              mp3 : " + utf8(info));
          logMsgStr(logNormal, info, "mp3Info: ", 0, 0, 0, LOGSRC, __LINE__);
        }
        memFreeDA(&info);
      }
    } else {
      // An audio file that was identified but brought no metadata block also ends with stNotFound.
      st = stNotFound;
    }
    strBlock isrc = fdaGetString(&r.metadata, 0, 11);
    if (strLength(isrc)) {
      print("\n             ISRC : " + utf8(isrc));
      logMsgStr(logNormal, isrc, "ISRC: ", 0, 0, 0, LOGSRC, __LINE__);
    }
    memFreeDA(&isrc);
  }

  if (f.gotPreview) {
    const std::string line = format("\nthumbnail generated. (%lux%lu px)", ul(uint16_t(f.previewWidth)),
                                    ul(uint16_t(f.previewHeight)));
    print(line);
    logMsg(logNormal, line.c_str() + 1, 0, 0, LOGSRC, __LINE__);
    // The preview is reported in any case, but saved only when /fs or /fsc asked for it and the
    // result holds its bytes.
    if (p.savePreview && r.preview.data && r.preview.count) {
      // Never over a file of the user's: a fresh name beside it.
      const std::string used = saveOnDesktop(u"preview.jpg", r.preview.data, r.preview.count);
      if (!used.empty()) {
        print("\ngenerated preview saved as ..Desktop/'" + used + "'.\n");
        const std::string logLine = "fennick: generated preview saved as ..Desktop/'" + used + "'.";
        logMsg(logNormal, logLine.c_str(), 0, 0, LOGSRC, __LINE__);
      }
    }
  } else {
    print("\nno thumbnail found.");
    logMsg(logNormal, "no thumbnail found.", f.previewWidth, f.previewHeight, LOGSRC, __LINE__);
  }

  print("\nmetadata generation completed.\n");
  // Whole seconds of the read alone, so 1999 ms prints as 1.
  const std::string elapsed = format("elapsed time...: %lu secs\n", ul(readMs / 1000));
  print(elapsed);
  logMsg(logNormal, elapsed.c_str(), 0, 0, LOGSRC, __LINE__);
  // Has to run before the frees below, as it needs the type in r and the path.
  if (p.contactSheet && ftIsVideo(r.fileType, &path)) contactSheetOnDesktop(path, start);
  std::fflush(stdout);
  smdFreeResult(&r);
  memFreeDA(&path);
  return st;
}
