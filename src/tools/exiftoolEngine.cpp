// exiftoolEngine: locating and running exiftool, the XML read and its value
// lookup, and the orientation read and write.
#include "tools/exiftoolEngine.h"

#include <atomic>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "core/stringEdit.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "platform/process.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/systemInfo.h"
#include "system/utilityPrc.h"

namespace {

using view = std::u16string_view;

// The time-out of a reading command that is not the XML read.
constexpr uint32_t xftShortTimeoutMs = 3000;
// A write rewrites the whole file: 10 s (an exiftool start on a busy
// machine takes seconds) and 1 ms for every 25,000 bytes (a 4 GB movie gets
// about three minutes). Ending it leaves the original whole: every write
// goes into a new file that replaces the old one.
constexpr uint32_t xftWriteTimeoutMs = 10000;
constexpr uint32_t xftWriteBytesPerMs = 25000;

// ---- the process-wide state: looked for once -----------------------------------------------

struct state {
  // A thread that asks while the lookup is running waits on this flag until it has finished, so no
  // caller sees a half-filled state.
  std::once_flag once;
  // Set inside the once-only lookup and not changed afterwards, not even by xftRelease, which is
  // why xftAvailable reads it without the lock.
  bool present = false;
  std::mutex lock;  // guards path (xftRelease clears it)
  std::u16string path;
};
state& xft() {
  static state s;
  return s;
}

// Runs inside the call_once of xftAvailable, so it must not call xftAvailable or xftPath itself:
// entering the same flag again from here would hang. When nothing is found, present stays false
// and later calls do not look again.
void lookForExiftool(state& s) {
  strBlock folder{};
  uProgramPathW(&folder);
  std::string programFolder = strToFileName(folder);
  memFreeDA(&folder);
  std::vector<std::string> beside;
  if (!programFolder.empty()) beside.push_back(programFolder);
  std::string found = pf::findProgram("exiftool", beside);
  if (found.empty()) {
    logMsg(logNormal, "exiftool not found. geoTagging etc. unavailable.", 1, 1, LOGSRC, __LINE__);
    return;
  }
  strBlock p = strFromFileName(found);
  s.path.assign(strView(p));
  s.present = true;
  // True when the found path is the program folder plus a bare name. With the folder "/opt/app/",
  // "/opt/app/exiftool" passes and "/opt/app/lib/exiftool" does not, because of the further slash.
  // The folder text has to end in its slash for this. The result only picks the wording of the log
  // line.
  const bool inProgramFolder = found.compare(0, programFolder.size(), programFolder) == 0 &&
                               found.find('/', programFolder.size()) == std::string::npos;
  logMsgStr(logNormal, p,
            inProgramFolder ? "exiftool found in program directory. geoTagging available. "
                            : "exiftool found on PATH. geoTagging available. ",
            0, 1, 1, LOGSRC, __LINE__);
  memFreeDA(&p);
}

// The argument line as the log shows it (the arguments joined by blanks).
std::u16string argLine(const std::vector<std::u16string>& args) {
  // No quoting is added, so an argument that holds blanks looks like several in the log; the run
  // itself gets the separate arguments.
  std::u16string line;
  for (const std::u16string& a : args) {
    if (!line.empty()) line += u' ';
    line += a;
  }
  return line;
}

std::vector<strBlock> argBlocks(const std::vector<std::u16string>& args) {
  std::vector<strBlock> v;
  v.reserve(args.size());
  for (const std::u16string& a : args) v.push_back(strFromView(a, true));
  return v;
}

// The lookup's result is not checked: a code it leaves at 0 goes into both tests as it is.
bool isVideoOrRaw(const strBlock& path) {
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  return ftIsVideo(code, &path) || ftIsRaw(code, &path);
}

// The XML reads: one run of exiftool with the options and the file, logged
// with its time-out, captured through a temporary file or a pipe. Whatever
// came before a time-out or a failure is the result.
// The arguments of such a read: the options, the large-file switch of the
// plan and the file.
void readArguments(std::vector<std::u16string>* args, const strBlock& path, const xftReadPlan& plan) {
  if (plan.largeFileSupport) args->insert(args->end(), {u"-api", u"LargeFileSupport=1"});
  args->push_back(xftFileArgument(path));
}

// Shared by xftReadXml and xftReadXmlAhead, since an answer read ahead is only handed over to a
// request with the same arguments.
constexpr const char16_t* kXmlOptions[] = {u"-a", u"-u", u"-g", u"-xmlFormat"};

// Tries this thread's kept exiftool first and falls back to a process of its own. Neither path
// passes a status on, so the caller cannot tell a complete text from one cut short by the
// time-out.
strBlock readWith(std::vector<std::u16string> args, const strBlock& path, bool toFile) {
  strBlock out{};
  if (!xftAvailable()) return out;
  xftReadPlan plan = xftPlanRead(path);
  readArguments(&args, path, plan);
  logStr(logDetail, strFromView(argLine(args), true), plan.timeoutMs, 1, LOGSRC, __LINE__);
  const uint8_t mode = toFile ? uPrcTempFile : uPrcPipe;
  // The last argument asks for the answer through a file whatever toFile says; toFile only sets
  // the mode for the text conversion and for the fallback run. xftReadXmlAhead passes the same
  // true.
  if (xftKeptResult kept; xftKeptRun(args, plan.timeoutMs, &kept, true)) {
    // Standard output and standard error together, as a run of its own gives them.
    kept.out += kept.err;
    return uPrcOutputText(kept.out, mode, 0);
  }
  strBlock program = xftPath();
  uPrc(program, argBlocks(args), strBlock{}, &out, plan.timeoutMs, mode, 0, uPrcReadBack, 0);
  memFreeDA(&program);
  return out;
}

// A reading command through the kept exiftool, else as xftRun.
statusCode readCommand(const std::vector<std::u16string>& options, const strBlock& file, strBlock* output,
                       uint32_t timeoutMs) {
  std::vector<std::u16string> args = options;
  args.push_back(xftFileArgument(file));
  // With exiftool absent the kept run is skipped and xftRun below gives the failure status.
  if (xftKeptResult kept; xftAvailable() && xftKeptRun(args, timeoutMs, &kept)) {
    // Logged only once the kept run has answered: xftRun writes this line itself, so logging
    // earlier would show a fallback read twice.
    logStr(logDetail, strFromView(argLine(args), true), timeoutMs, 0, LOGSRC, __LINE__);
    kept.out += kept.err;
    strBlock text = uPrcOutputText(kept.out, uPrcPipe, 0);
    // The caller's old text is released before the new one takes its place, so *output must be a
    // valid block or an empty one on entry.
    memFreeDA(output);
    *output = text;
    return kept.status;
  }
  return xftRun(options, file, {}, output, timeoutMs);
}

// The length is compared first because the subtraction would wrap around for a text shorter than
// the suffix.
bool endsWithNoCase(view t, view suffix) {
  return t.size() >= suffix.size() && strEqualView(t.substr(t.size() - suffix.size()), suffix, true);
}

// Turns 90, 180 and 270 degrees into EXIF orientations and passes other numbers through. An
// orientation of 1 to 8 therefore comes out unchanged, which lets xftGetOrientation use this for
// both kinds of value.
uint32_t orientationOfRotation(uint32_t degrees) {
  switch (degrees) {
    case 90: return 6;
    case 180: return 3;
    case 270: return 8;
    default: return degrees;
  }
}

// Every occurrence of the text replaced by the other (nothing when empty).
void replaceAll(strBlock* s, const char16_t* find, const char16_t* by) {
  strReplace(s, strFromView(find, true), strFromView(by, true), 0, false, false, false);
}

}  // namespace

// ---- locating and running ------------------------------------------------------------

bool xftAvailable() {
  state& s = xft();
  // call_once hands its arguments on by reference, so the lookup fills the static state itself and
  // not a copy.
  std::call_once(s.once, lookForExiftool, s);
  return s.present;
}

// Hands out a copy made under the lock, because xftRelease may clear the stored path at any time.
// After a release this is empty although xftAvailable still says true.
strBlock xftPath() {
  if (!xftAvailable()) return strBlock{};
  state& s = xft();
  std::lock_guard<std::mutex> g(s.lock);
  return s.path.empty() ? strBlock{} : strFromView(s.path);
}

statusCode xftRelease() {
  state& s = xft();
  std::lock_guard<std::mutex> g(s.lock);
  s.path.clear();
  // Clearing alone keeps the string's capacity; this asks for the memory back.
  s.path.shrink_to_fit();
  return stOk;
}

statusCode xftCheckResponse(const strBlock& reply, int32_t) {
  constexpr view phrase = u" image files updated";
  view r = strView(reply);
  size_t at = r.find(phrase);
  // A count has to stand before the phrase; the minimum position also keeps the subtraction below
  // from wrapping around.
  if (at == view::npos || at < 3) {
    logMsgStr(logNormal, reply, "unclear exiftool response:", 0, 0, 0, LOGSRC, __LINE__);
    return stFail;
  }
  // Reads the two characters before the phrase: in "    1 image files updated" the phrase starts
  // at 5, so " 1" is read and gives 1.
  uint32_t count = strViewToUInt(r.substr(at - 2, 2));
  if (count == 1) return stOk;
  strBlock shown = strDuplicate(reply);
  strSetTempMark(&shown);
  logStr(logDetail, shown, count, 1, LOGSRC, __LINE__);
  return stToolNoResult;
}

bool xftReplyUnchanged(const strBlock& reply) {
  const view r = strView(reply);
  // The four blanks before each digit are part of the match, so a padded count of 10 ("   10") is
  // not taken for 0. An error line rules the reply out even when both counts fit.
  return r.find(u"    0 image files updated\n") != view::npos && r.find(u"    1 image files unchanged\n") != view::npos &&
         r.find(u"weren't updated due to errors") == view::npos;
}

std::u16string xftFileArgument(const strBlock& path) {
  std::u16string p(strView(path));
  // In the current folder "/home/u", "-if.jpg" becomes "/home/u/-if.jpg". An empty path stays
  // empty and does not turn into the folder.
  if (!p.empty() && p.front() != u'/') {
    strBlock cwd = feCurrentFolder();
    feAddBackslash(&cwd);
    p.insert(0, strView(cwd));
    memFreeDA(&cwd);
  }
  return p;
}

namespace {
std::atomic<uint32_t> g_writeTimeoutForTests{0};
}  // namespace

void xftSetWriteTimeoutForTests(uint32_t ms) { g_writeTimeoutForTests = ms; }

uint32_t xftWriteTimeout(const strBlock& path) {
  // The value is loaded once, so the number tested is the number returned even if another thread
  // changes it meanwhile.
  if (const uint32_t ms = g_writeTimeoutForTests; ms) return ms;
  const int64_t size = feGetSize(0, path);
  // A 50,000,000-byte file gets 10,000 + 2,000 = 12,000 ms. A negative size counts as 0 and gives
  // the bare 10 seconds. The growth stops at 3,600,000 ms, reached at 90 GB, which keeps the cast
  // within 32 bits.
  return xftWriteTimeoutMs + static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(size, 0) / xftWriteBytesPerMs,
                                                                       int64_t(3600000)));
}

statusCode xftRun(const std::vector<std::u16string>& options, const strBlock& file,
                  const std::vector<std::u16string>& after, strBlock* output, uint32_t timeoutMs) {
  // Returns before *output is touched, so the caller's block keeps what it held.
  if (!xftAvailable()) return stFail;
  std::vector<std::u16string> args = options;
  args.push_back(xftFileArgument(file));
  args.insert(args.end(), after.begin(), after.end());
  logStr(logDetail, strFromView(argLine(args), true), timeoutMs, 0, LOGSRC, __LINE__);
  strBlock program = xftPath();
  statusCode st = uRunProgram(program, argBlocks(args), strBlock{}, output, timeoutMs);
  memFreeDA(&program);
  return st;
}

// ---- XML read and value lookup ---------------------------------------------------------------

xftReadPlan xftPlanRead(const strBlock& path) {
  xftReadPlan plan{xftReadTimeoutSmall, false};
  if (!isVideoOrRaw(path)) return plan;
  int64_t size = feGetSize(0, path);
  // A negative size means unknown and is treated as the largest. For a video or RAW file, 5 MB
  // gets 5 seconds, 500 MB gets 6 and 2 GB gets 12; other files keep 5 seconds at every size.
  if (size < 0 || size > 1000000000) plan.timeoutMs = xftReadTimeoutHuge;
  else if (size > 10000000) plan.timeoutMs = xftReadTimeoutLarge;
  plan.largeFileSupport = !optGetBool(prfScnXFTdisarmLargeFileSupport) && (size < 0 || size > 4000000000LL);
  return plan;
}

strBlock xftReadXml(const strBlock& path, bool toFile) {
  return readWith(std::vector<std::u16string>(std::begin(kXmlOptions), std::end(kXmlOptions)), path, toFile);
}

void xftReadXmlAhead(const strBlock& path) {
  if (!xftAvailable()) return;
  const xftReadPlan plan = xftPlanRead(path);
  std::vector<std::u16string> args(std::begin(kXmlOptions), std::end(kXmlOptions));
  readArguments(&args, path, plan);
  // The arguments must match those readWith builds, in content and order, or the later read drops
  // this answer and asks again. That includes the large-file switch, which is planned anew there
  // from the file's size at that time.
  xftKeptSendAhead(args, plan.timeoutMs, true);
}

strBlock xftReadMxfXml(strBlock path, int32_t selector) {
  strBlock out = readWith(
      {u"-a", u"-u", u"-g", u"-b", selector == 1 ? u"-MXF:MXF_0x8104" : u"-MXF:XMLDocumentText", u"-xmlFormat"}, path,
      true);
  // Freed only after the read, which still needs the path to build the file argument.
  strFreeIfTemp(&path);
  return out;
}

strBlock xftValue(const strBlock& xml, const char16_t* name, bool decode) {
  bool found = false;
  // exiftool writes plain XML: a backslash is only a backslash.
  strBlock v = xmlElementText(xml, strFromView(name, true), decode, 0, nullptr, true, &found, entityDecoding::plain);
  // An element that is there but empty ends up like a missing one, with no memory held. Callers
  // rely on this when they overwrite or drop an empty result without freeing it.
  if (strLength(v) == 0) memFreeDA(&v);
  return v;
}

strBlock xftFirstValue(const strBlock& xml, std::initializer_list<const char16_t*> names, bool decode) {
  for (const char16_t* n : names) {
    strBlock v = xftValue(xml, n, decode);
    if (strLength(v)) return v;
  }
  return strBlock{};
}

double xftDurationFromXml(const strBlock& xml) {
  strBlock v = xftValue(xml, u"Composite:Duration", false);
  if (!strLength(v))
    v = xftFirstValue(xml,
                      {u"QuickTime:Duration", u"Matroska:Duration", u"M2TS:Duration", u"MXF:Duration",
                       u"Flash:Duration", u"Track1:MediaDuration"},
                      true);
  // This view looks into v, so v is freed only after the number has been read.
  view t = strView(v);
  // exiftool marks an estimate: "1.43 s (approx)".
  if (endsWithNoCase(t, u" (approx)")) t.remove_suffix(9);
  double seconds = 0;
  // "1.43 s (approx)" has lost its nine-character ending by now, so "1.43 s" is cut to "1.43" and
  // gives 1.43. A text without the unit is read as a clock time.
  if (endsWithNoCase(t, u" s")) seconds = strViewToDouble(t.substr(0, t.size() - 2));
  else if (!t.empty()) seconds = cnvTextToSeconds(strFromView(t, true), false);
  memFreeDA(&v);
  return seconds;
}

uint16_t xftVideoKind(const strBlock& xml, uint32_t fileTypeCode) {
  if (fileTypeCode == 0x42524157 /* BRAW */ || fileTypeCode == 0x2E4E4556 /* .NEV */) return 0;
  struct kind {
    const char16_t* fileType;
    const char16_t* mime;
    uint16_t code;
  };
  // MP4 is 2001, the code the by-extension table gives it (2006 is Matroska).
  static constexpr kind kinds[] = {
      {u"MKV", u"video/x-matroska", 2006}, {u"MP4", u"video/mp4", 2001},       {u"AVI", u"video/x-msvideo", 2002},
      {u"FLV", u"video/x-flv", 2003},      {u"WEBM", u"video/webm", 2012},     {u"VOB", nullptr, 2004},
      {u"MPEG", u"video/mpeg", 2004},      {u"ASF", u"video/x-ms-asf", 2005},  {u"WMV", u"video/x-ms-wmv", 2005},
      {u"DV", u"video/x-dv", 2007},        {u"MXF", u"application/mxf", 2011}, {u"3GP", u"video/3gpp", 2009},
      {u"R3D", u"video/x-red-r3d", 2010},  {u"CRM", u"video/x-canon-crm", 2014},
  };
  uint16_t code = 0;
  // The file type is compared with the whole table before the MIME type is looked up, so a known
  // type wins over a differing MIME type. A type the table lacks still gives 2001 when its MIME
  // type is "video/mp4".
  strBlock type = xftValue(xml, u"File:FileType", false);
  for (const kind& k : kinds)
    if (strLength(type) && strEqualView(strView(type), k.fileType, true)) {
      code = k.code;
      break;
    }
  memFreeDA(&type);
  if (code) return code;
  strBlock mime = xftValue(xml, u"File:MIMEType", false);
  // The VOB row has no MIME type; the null test comes first because no view can be made from a
  // null pointer.
  for (const kind& k : kinds)
    if (k.mime && strLength(mime) && strEqualView(strView(mime), k.mime, true)) {
      code = k.code;
      break;
    }
  memFreeDA(&mime);
  return code;
}

void xftXmlValueToLines(strBlock* value) {
  if (!value || !strLength(*value)) return;
  // Tags go first, which leaves the indentation between them as runs of blanks; the replacements
  // below remove those runs while single blanks between words stay.
  strStripTags(value, -1);
  replaceAll(value, u"   ", u"");
  replaceAll(value, u"  ", u"");
  // Has to come before the replacements that follow, as they look for LF only.
  strNewlinesToLF(value);
  replaceAll(value, u" \n", u"");
  // Threes go before twos, so a run of four line feeds shrinks to two here and to one in the next
  // step.
  replaceAll(value, u"\n\n\n", u"\n");
  replaceAll(value, u"\n\n", u"\n");
  view t = strView(*value);
  size_t b = 0, e = t.size();
  while (b < e && t[b] == u'\n') ++b;
  while (e > b && t[e - 1] == u'\n') --e;
  if (b || e != t.size()) {
    // The copy is made before the old block is freed, because t still looks into that block.
    strBlock trimmed = strFromView(t.substr(b, e - b));
    memFreeDA(value);
    *value = trimmed;
  }
}

// ---- orientation ---------------------------------------------------------------------

int16_t xftOrientationFromText(strBlock text) {
  view t = strView(text);
  int16_t o = 0;
  if (t.size() == 1) {
    o = static_cast<int16_t>(strViewToUInt(t));
  } else if (t.size() == 2 || t.size() == 3) {
    o = static_cast<int16_t>(orientationOfRotation(strViewToUInt(t)));
  } else {
    static constexpr const char16_t* names[] = {
        u"Horizontal (normal)", u"Mirror horizontal", u"Rotate 180", u"Mirror vertical",
        u"Mirror horizontal and rotate 270 CW", u"Rotate 90 CW", u"Mirror horizontal and rotate 90 CW",
        u"Rotate 270 CW"};
    // exiftool's names are English: case is folded unit by unit, not through
    // the locale's collator (whose first use alone costs more than a read).
    const std::u16string given(t);
    // The table is in EXIF order, so the index plus one is the orientation: "Rotate 90 CW" at
    // index 5 gives 6. Equal length together with a hit at position 0 means the whole text
    // matches; otherwise "Mirror horizontal and rotate 90 CW" would already match "Mirror
    // horizontal". An empty text skips the loop and gives 0.
    for (int16_t i = 0; i < 8 && !t.empty(); ++i)
      if (t.size() == std::u16string_view(names[i]).size() && strWideFindNoCase(given.c_str(), names[i]) == 0) {
        o = i + 1;
        break;
      }
  }
  memFreeDA(&text);
  return o;
}

int16_t xftGetOrientation(const strBlock& path, statusCode* status) {
  if (status) *status = stFail;
  if (!xftAvailable()) return -1;
  strBlock reply{};
  // "-n" makes exiftool print numbers instead of names, which the conversion below depends on.
  const statusCode ran = readCommand({u"-m", u"-Orientation", u"-Rotation", u"-n", u"-xmlFormat"}, path, &reply, xftShortTimeoutMs);
  strBlock v = xftFirstValue(reply, {u"IFD0:Orientation", u"XMP-tiff:Orientation", u"Composite:Rotation"}, false);
  // An IFD0 value of 6 stays 6 and a movie rotation of 90 also becomes 6; a rotation of 0 gives 0,
  // not -1. A value that arrived before a time-out is still used, so *status can report the
  // time-out beside a valid orientation.
  int16_t o = strLength(v) ? static_cast<int16_t>(orientationOfRotation(strViewToUInt(strView(v)))) : -1;
  memFreeDA(&v);
  memFreeDA(&reply);
  if (status) *status = ran;
  return o;
}
