/*
 * Composes what the message boxes say, without showing anything: each dspCompose function returns
 * a dspMessage with text, caption, style, sound and whether to show it. A code selects a table row
 * or a builder, which loads a resource string, fills or removes its markers and adds numbers in
 * parentheses. The helper box then cuts the text to the row's limit. dspComposeCouldNotSave logs a
 * code it does not know and returns a general text, while dspComposeErrMsgW and dspComposeAsk
 * return a message marked as not shown.
 */
#include "uiservices/messageTexts.h"

#include <initializer_list>

#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/database.h"
#include "database/dbFieldIds.h"
#include "database/dbTokenPath.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "platform/sysError.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"
#include "system/utilityRegistry.h"
#include "tools/exiftoolEngine.h"

namespace {

using u16 = std::u16string;

// The program's support address where the setting holds none.
constexpr std::u16string_view kDefaultSupport = u"support@orvisto.example";

// Fills @@ with the support address for two strings; in any other string the marker stays for the
// caller to fill or remove. The id is narrowed to 16 bits, so one from outside must be checked
// before.
u16 res(uint32_t id) {
  u16 s(resStringText(uint16_t(id)));
  if (id == strIdSupportCorrupt || id == strIdUnexplained) {
    if (size_t at = s.find(u"@@"); at != u16::npos) s.replace(at, 2, dspSupportAddress());
  }
  return s;
}

// Copies the text and frees the block. The block comes by value, so the caller's own copy must not
// be used or freed afterwards.
u16 take(strBlock s) {
  u16 out(strView(s));
  memFreeDA(&s);
  return out;
}

// One number by the formatter's MSVC rules ("%hd", "%lu", "%#08x").
template <class T>
u16 num(const char16_t* format, T v) {
  // The type of v has to fit the format, which is why hd and lu convert their value first.
  return take(strFormat(format, v));
}

// Prints 16 bits with sign, so numbers up to 32767 appear unchanged and 40000 would read -25536.
u16 hd(int64_t v) { return num(u"%hd", int16_t(v)); }
// Prints 32 bits without sign: -1 reads 4294967295.
u16 lu(int64_t v) { return num(u"%lu", uint32_t(v)); }

// The string of the id with its one "%lu" filled.
u16 resFormat(uint32_t id, uint32_t v) { return take(strFromResourceFormat(id, v)); }

void replaceFirst(u16& text, std::u16string_view marker, std::u16string_view with) {
  // A text without the marker stays as it is, so callers need not know whether a string has one.
  if (size_t at = text.find(marker); at != u16::npos) text.replace(at, marker.size(), with);
}
void removeAll(u16& text, std::u16string_view marker) {
  // The marker must not be empty: an empty one is found at once every time, and the loop would not
  // end.
  for (size_t at; (at = text.find(marker)) != u16::npos;) text.erase(at, marker.size());
}

u16 tokenText(const Token& t, uint32_t field) { return take(dbTokenText(t, field, 0, 0)); }

// The catalog a token belongs to (catalogs and items carry it as their
// second id); tokenNoId for other kinds.
uint32_t catalogOf(const Token* t) {
  if (!t) return tokenNoId;
  return t->kind == tokenKindCatalog || t->kind == tokenKindItem ? t->id2 : tokenNoId;
}

// Takes the caller's line number, so that the log entry points at the builder and not at this
// helper. With msg the entry also carries that prefix and the tag.
void logText(int level, const u16& text, const char* msg, int64_t v1, int64_t v2, int line) {
  strBlock s = strFromView(text);
  if (msg) logMsgStr(level, s, msg, 0x4F525637 /* ORV7 */, v1, v2, LOGSRC, line);
  else logStr(level, s, v1, v2, LOGSRC, line);
  memFreeDA(&s);
}

// Cuts the text but not the caption, so a caption that needs a limit is cut by the caller. The
// limit counts UTF-16 units without a terminator: a row size of 255 becomes 254 through units.
dspMessage box(u16 text, uint32_t style, size_t limit, u16 caption = {}) {
  dspMessage m;
  m.text = dspCutText(text, limit);
  m.caption = std::move(caption);
  m.style = style;
  return m;
}

// The row numbers are the sizes of the design's buffers, terminator included.
size_t units(size_t bytes) { return bytes - 1; }

// ---- the details of the composed rows -------------------------------------

u16 saveCaption() {
  const uint32_t v = cnvOwnVersionStamp;
  u16 caption = res(strIdProgramName) + u" " + num(u"%u", (v >> 16) & 0xFF) + u"." + num(u"%u", (v >> 8) & 0xFF) +
                u"." + num(u"%u", v & 0xFF) + u"." + num(u"%u", cnvOwnBuild) + u" - ";
  caption += take(strFromRwTime(cnvNowRwTime(true), cnvDateShortTime, false));
  return dspCutText(caption, dspCaptionLimit);
}

dspMessage saveBox(uint32_t code, int16_t subCode, const Token* t) {
  u16 text = res(8228);
  const uint32_t catId = catalogOf(t);
  // A token without a catalog, or with a second id below 22, gets no name; the marker is then
  // removed below.
  if (t && t->id2 >= 22 && catId != tokenNoId) {
    const Token cat = dbCatToken(catId);
    u16 name = tokenText(cat, fieldName);
    // A catalog without a name yet is called by the string for a new one.
    if (name.empty()) name = res(strIdNewCatalog);
    replaceFirst(text, u"@@", u" (" + name + u", " + tokenText(cat, 138) + u")");
  }
  removeAll(text, u"@@");
  uint32_t remembered = 0;
  if (t && t->id4 != 0) {
    remembered = t->id4;
    // Forces the parenthesis below to appear for the token's fourth id even without a sub-code:
    // id4 of 5 and sub-code 0 give " (5|0x000001)".
    if (!subCode) subCode = 1;
  }
  if (subCode) {
    text += u" (";
    if (remembered) text += num(u"%lu|", remembered);
    if (code == dspMsgSecondSavePath && subCode == -108) text += res(9235) + u"; ";
    // Widened with its sign before printing, so -108 reads 0xffffff94. On the second save path the
    // whole then becomes " (", string 9235, "; 0xffffff94.b)".
    text += num(u"%#08x", uint32_t(int32_t(subCode)));
    if (code == dspMsgSecondSavePath) text += u".b";
    text += u")";
  } else if (code == dspMsgSecondSavePath) {
    text += u" (b)";
  }
  dspMessage m = box(text, uiBoxInformation, units(555), saveCaption());
  // Logged after box has cut the text, so the log holds what the user sees.
  logText(logDetail, m.caption + u" : " + m.text, "dspErrCouldNotSaveMsg: ", subCode, remembered, __LINE__);
  return m;
}

u16 scanDetails(int16_t subCode) {
  switch (subCode) {
    case 0: return {};
    case stTempDriveFilling:
    case stTempDriveFull:
    // The sub-code goes into the string's own placeholder, so no parenthesis is added.
    case stDiskFull: return resFormat(8917, uint32_t(int32_t(subCode)));
    case stTempReadOnly:
    case stCatalogFolderReadOnly: return resFormat(8997, uint32_t(int32_t(subCode)));
    // -1 keeps its sign here; the default branch prints without one, so 5 gives " (5)" but -5
    // gives " (4294967291)".
    case -1: return u" (-1)";
    default: return u" (" + lu(subCode) + u")";
  }
}

dspMessage updateBox(uint32_t code, int16_t subCode, const Token* t) {
  u16 text = res(9211);
  const uint32_t catId = catalogOf(t);
  // The name is set between spaces, and without a catalog a single space takes its place, because
  // the reason is appended directly.
  if (catId != tokenNoId) text += u" '" + tokenText(dbCatToken(catId), 101) + u"' ";
  else text += u" ";
  auto withSub = [&] {
    if (subCode) text += u" (" + hd(subCode) + u")";
  };
  switch (code) {
    case stCancelled: text += res(8898); break;
    case stTempDriveFilling:
    case stTempDriveFull:
    // Here the code itself is the number in the string; the sub-code is not shown.
    case stDiskFull: text += resFormat(8917, code); break;
    case stMediumUnavailable:
      text += res(8776);
      withSub();
      break;
    case stCatalogReadOnly:
      text += res(8777);
      // Adds the mark when writing extended catalogs is switched off and the catalog is in the 64
      // format.
      if (catId != tokenNoId && !optGetBool(prfWriteExtendedCatalogs) && dbCatFormat(catId) == catFormat64)
        text += u" (xcf)";
      break;
    case stCatalogBusy:
    case stCatalogBusyEdited: {
      u16 busy = res(8918);
      // The placeholder takes an extra phrase for an edited catalog and vanishes for one that is
      // merely busy.
      replaceFirst(busy, u"%@", code == stCatalogBusyEdited ? res(9210) : u16());
      text += busy;
      withSub();
      break;
    }
    default: break;  // dspMsgItemCountMismatch: the text alone
  }
  // Logged before box cuts the text, so the log has all of it.
  logText(logDetail, text, nullptr, code, subCode, __LINE__);
  return box(text, uiBoxInformation, units(2048));
}

// The sub-code is a set of bits, one per tool: 6 is 2 and 4 and gives " (ffmpeg, Xpdf)".
dspMessage toolsBox(int16_t subCode) {
  u16 text = res(8976);
  u16 list;
  const struct {
    uint16_t bit;
    std::u16string_view name;
  } tools[] = {{1, u"Fennick, "}, {2, u"ffmpeg, "}, {4, u"Xpdf, "}, {8, u"7zip, "}};
  for (const auto& tool : tools)
    if (uint16_t(subCode) & tool.bit) list += tool.name;
  // Drops the comma and space after the last name. With no known bit the list stays empty and the
  // marker is removed.
  if (list.size() >= 2) list.resize(list.size() - 2);
  if (!list.empty()) replaceFirst(text, u"@@", u" (" + list + u")");
  removeAll(text, u"@@");
  return box(text, uiBoxWarning, units(555));
}

dspMessage albumBox(uint32_t code, int16_t subCode, const Token* t) {
  u16 text = res(code == dspMsgAlbumPartlyLoaded ? 9024 : 9023);
  if (subCode) {
    // Each set bit adds its sentence, in this order: 3 adds strings 9025 and 9026. Spaces at the
    // end are then trimmed, since the number that follows brings its own.
    for (const auto& [bit, id] : {std::pair{1, 9025}, std::pair{2, 9026}, std::pair{4, 9027}})
      if (uint16_t(subCode) & bit) text += res(id);
    while (!text.empty() && text.back() == u' ') text.pop_back();
  }
  if (t) replaceFirst(text, u"@@", tokenText(*t, fieldName));
  removeAll(text, u"@@");
  text += u" (" + lu(code) + u")";
  return box(text, uiBoxWarning, units(2048));
}

dspMessage writeBackBox(uint32_t code, int16_t subCode, const Token* t) {
  u16 text = res(9016);
  if (t) {
    // A valid token gives its file name, an invalid one the phrase 9116, and no token at all the
    // phrase 9115 without the second marker's text.
    replaceFirst(text, u"@@", tokenIsValidKind(*t) ? tokenText(*t, fieldFileName) : res(9116));
    replaceFirst(text, u"@*@", res(9117));
  } else {
    replaceFirst(text, u"@@", res(9115));
    removeAll(text, u"@*@");
  }
  text += u" (" + hd(code);
  // A sub-code follows the code after a bar, so 5 ends the text with "|5)".
  if (subCode) text += u"|" + hd(subCode);
  text += u")";
  if (code == dspMsgRecordWriteFailed) text += u"\n\n" + res(9118);
  return box(text, uiBoxWarning, units(1024));
}

dspMessage loadBox(int16_t subCode) {
  u16 text = res(9234);
  if (!subCode) {
    text += u".";
  } else {
    // Four statuses have a reason in words; any other leaves the number alone, such as ". (7)" for
    // a sub-code of 7 that is none of them.
    const uint32_t reason = subCode == stNoMemory ? 9235 : subCode == stFileNotFound ? 9236 : subCode == stAccessDenied ? 9237
                            : subCode == stSharingViolation ? 9238 : 0;
    if (reason) text += u", " + res(reason);
    text += u". (" + hd(subCode) + u")";
  }
  return box(text, uiBoxWarning, units(255));
}

// The root of the token's volume: the stored source path (catalog text 512,
// else 513) with a separator, else the volume as the drive layer finds it.
u16 volumeRoot(uint32_t catId) {
  // The first stored path that is not empty wins. Either kind of slash counts as a separator, so
  // none is doubled: "/media/u/HOLIDAY" becomes "/media/u/HOLIDAY/".
  for (uint32_t type : {uint32_t(ceUncRoot), uint32_t(cePreferredPath)}) {
    u16 root = take(dbCatText(catId, type));
    if (!root.empty()) {
      if (root.back() != u'/' && root.back() != u'\\') root += u'/';
      return root;
    }
  }
  strBlock found{};
  // Only a result of 1 counts as found. Otherwise the block is freed and the root stays empty, so
  // the path appears without one.
  if (drveCatalogPath(catId, &found, nullptr, nullptr) == 1) return take(found);
  memFreeDA(&found);
  return {};
}

dspMessage pathBox(uint32_t code, int16_t subCode, const Token* t) {
  u16 text = res(8356);
  if (!subCode && !t) return box(text, uiBoxWarning, units(555));
  // The sub-code merely decides whether a number appears; the number printed is the code.
  if (subCode) text += u" (" + hd(code) + u")";
  if (t) {
    const uint32_t catId = catalogOf(t);
    u16 path = take(dbTokenPath(*t, false));
    // The path goes in front, so when box cuts to 999 units it is the end of the message that is
    // lost.
    text = (catId != tokenNoId ? volumeRoot(catId) : u16()) + path + u"\n\n" + text;
  }
  return box(text, uiBoxWarning, units(1000));
}

dspMessage fallbackBox() { return box(res(strIdUnexplained), uiBoxWarning, units(555)); }

// The rows that show their string as it is: code, string, icon, size.
struct plainRow {
  uint32_t code;
  uint16_t stringId;
  uint32_t icon;
  uint16_t bytes;
};
// dspComposeCouldNotSave searches these rows before its switch, so a code listed here never
// reaches a case there. 22021 is a plain notice with OK here, while dspComposeAsk puts the same
// string as a question with OK and Cancel.
constexpr plainRow kPlainRows[] = {
    {18, 8224, uiBoxInformation, 255},    {19, 8225, uiBoxInformation, 255},
    {22010, 8226, uiBoxInformation, 255}, {22014, 14, uiBoxInformation, 255},
    {22020, 8239, uiBoxError, 255},       {22021, 8272, uiBoxInformation, 255},
    {22022, 8279, uiBoxInformation, 255}, {22024, 8281, uiBoxWarning, 555},
    {22034, 8697, uiBoxWarning, 555},     {22035, 8698, uiBoxWarning, 555},
    {22040, 8826, uiBoxWarning, 555},     {22045, 8970, uiBoxInformation, 400},
    {22057, 9092, uiBoxInformation, 555}, {22423, 8839, uiBoxWarning, 555},
    {22424, 8840, uiBoxWarning, 555},     {23101, 8710, uiBoxWarning, 555},
};

}  // namespace

std::u16string dspCutText(std::u16string_view text, size_t limit) {
  if (text.size() <= limit) return u16(text);
  size_t n = limit;
  // Keeps a surrogate pair whole: two letters and an emoji are four units, and a limit of 3 would
  // split the emoji, so two units remain. Reading text[n] is within bounds because the text is
  // longer than the limit.
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF && text[n] >= 0xDC00 && text[n] <= 0xDFFF) --n;
  return u16(text.substr(0, n));
}

std::u16string dspSupportAddress() {
  char16_t buf[256];
  // Counted in bytes both ways: 512 go in as the room available, and the length read comes back.
  uint32_t size = sizeof buf;
  strBlock name = strFromView(u"SupportAddress");
  const statusCode st = uRegRead(0, name, regWide, buf, &size);
  memFreeDA(&name);
  if (st == stOk) {
    // The stored value may include its terminator: 8 bytes for "a@b" make four units, and the zero
    // is stripped to leave three. A failed read or an empty value falls through to the default
    // address.
    u16 address(buf, size / 2);
    while (!address.empty() && address.back() == 0) address.pop_back();
    if (!address.empty()) return address;
  }
  return u16(kDefaultSupport);
}

dspMessage dspComposeSysErr(uint32_t sysError, uint32_t verbId, std::u16string_view path, bool askRetry) {
  u16 format = res(strIdRetryQuestion);
  if (askRetry) format += res(strIdRetryAsk);
  strBlock f = strFromView(format);
  strBlock verb = strFromView(res(verbId));
  // Cut on its own before formatting, so that a very long path does not crowd the error text out
  // of the message.
  strBlock p = strFromView(dspCutText(path, dspSysErrPathLimit));
  // The system's texts end their sentence, as the message reads on.
  std::string system = pf::systemErrorText(sysError);
  if (!system.empty() && system.back() != '.') system += '.';
  strBlock error = strFromUtf8(system);
  // The order of the arguments is that of the placeholders: verb, path, error. take frees the
  // formatted block, while the four inputs are freed one by one below.
  u16 text = take(strFormatStr(f, verb, p, error));
  memFreeDA(&f);
  memFreeDA(&verb);
  memFreeDA(&p);
  memFreeDA(&error);
  // Both forms share the text up to the question. uiBoxDefault3 makes Continue the preselected
  // button of the retry form.
  return box(text, askRetry ? uiBoxCancelTryContinue | uiBoxWarning | uiBoxDefault3 : uiBoxOk | uiBoxError,
             dspSysErrLimit);
}

dspMessage dspComposeCouldNotSave(uint32_t code, bool plain, int16_t subCode, const Token* t) {
  if (plain) {
    // The range is tested first because the conversion wraps: 65544 would otherwise pass as string
    // 8.
    if (code > 0xFFFF || resStringText(uint16_t(code)).empty()) {
      logErr(code, LOGSRC, __LINE__);
      return fallbackBox();
    }
    return box(res(code), uiBoxInformation, units(255));
  }
  for (const plainRow& r : kPlainRows)
    if (r.code == code) return box(res(r.stringId), r.icon, units(r.bytes));
  auto withSubHd = [&](u16 text) {
    if (subCode) text += u" (" + hd(subCode) + u")";
    return text;
  };
  switch (code) {
    case dspMsgCouldNotSave:
    case dspMsgSecondSavePath: return saveBox(code, subCode, t);
    // The only case in this switch that sets a caption itself, cut to 29 units; saveBox also makes
    // one, and an empty caption later becomes the program's name.
    case stNoCatalogFolder: return box(res(strIdNeedCatalogFolder), uiBoxError, units(255), dspCutText(res(strIdWillQuit), 29));
    case dspMsgScanAborted: return box(res(8205) + scanDetails(subCode), uiBoxInformation, units(255));
    case dspMsgNoCddbMail: return box(res(8280), uiBoxWarning | uiBoxTaskModal, units(255));
    case stCatDamaged: return box(withSubHd(res(strIdSupportCorrupt)), uiBoxWarning, units(255));
    case stCancelled:
    case stTempDriveFilling:
    case stTempDriveFull:
    case dspMsgItemCountMismatch:
    case stDiskFull:
    case stMediumUnavailable:
    case stCatalogReadOnly:
    case stCatalogBusy:
    case stCatalogBusyEdited: return updateBox(code, subCode, t);
    case stToolNoResult: return box(res(8716) + u" (" + hd(code) + u")", uiBoxWarning, units(555));
    case stUnchanged: return box(res(8726), uiBoxInformation, units(555));
    case dspMsgGeneratorFallback: {
      u16 text = res(8731);
      // Shows the sub-code if there is one, else the code itself.
      replaceFirst(text, u"@@", subCode ? hd(subCode) : num(u"%u", code));
      return box(text, uiBoxWarning, units(555));
    }
    case dspMsgHelpersMissing: return toolsBox(subCode);
    case stTempReadOnly: {
      u16 text = res(8996);
      strBlock temp = feGtp(false);
      // replaceFirst copies the path into the text, so the block may be freed straight after.
      replaceFirst(text, u"@@", strView(temp));
      memFreeDA(&temp);
      return box(withSubHd(text), uiBoxInformation, units(2048));
    }
    case stCatalogFolderReadOnly: return box(withSubHd(res(8995)), uiBoxInformation, units(1000));
    case dspMsgAlbumPartlyLoaded:
    case dspMsgAlbumNotLoaded: return albumBox(code, subCode, t);
    case stNoMapPosition:
    case stNoEarthView: {
      u16 text = res(9028);
      replaceFirst(text, u"@@", code == stNoEarthView ? res(9029) : u16());
      return box(text + u" (" + hd(code) + u")", uiBoxWarning, units(555));
    }
    case stNotAllWritten:
    case dspMsgRecordWriteFailed: return writeBackBox(code, subCode, t);
    case dspMsgCatalogNotLoaded: return loadBox(subCode);
    case dspMsgPathNotFound: return pathBox(code, subCode, t);
    default:
      // An unknown code is logged and still shows a box, so the failure does not pass unnoticed.
      logErr(code, LOGSRC, __LINE__);
      return fallbackBox();
  }
}

dspMessage dspComposeErrMsgW(uint32_t code, int16_t subCode, const strBlock* catalogName) {
  u16 caption;
  // Without a name the caption stays empty, and uiShowMessageBox puts the program's name there.
  if (catalogName && strLength(*catalogName)) {
    u16 name(strView(*catalogName));
    if (name.front() != u'"') name.insert(name.begin(), u'"');
    // Adds just the quotes that are missing: both for Holiday, none for a name already quoted. The
    // size test covers a name that is a single quote, which would otherwise count as its own
    // closing one.
    if (name.size() < 2 || name.back() != u'"') name += u'"';
    caption = dspCutText(res(strIdCatalog) + u": " + name, dspCaptionLimit);
  }
  dspMessage m;
  switch (code) {
    case dspMsgCouldNotSave:
    case dspMsgScanAborted: {
      u16 text = res(code == dspMsgCouldNotSave ? 8228 : 8205);
      // The marker for the catalog's name is dropped here, as the caption already names the
      // catalog.
      removeAll(text, u"@@");
      switch (subCode) {
        case 0: break;
        case stTempDriveFilling:
        case stTempDriveFull:
        case stDiskFull: text += u" " + res(9241) + u" (" + lu(subCode) + u")"; break;
        case stTempReadOnly:
        case stCatalogFolderReadOnly: text += u" " + res(9242) + u" (" + lu(subCode) + u")"; break;
        case -1: text += u" (-1)"; break;
        default: text += u" (" + lu(subCode) + u")"; break;
      }
      m = box(text, uiBoxInformation, dspErrMsgWLimit);
      break;
    }
    case dspMsgEjectManually: m = box(res(8272), uiBoxInformation, dspErrMsgWLimit); break;
    case dspAskKeepPartial: m = box(res(8733), uiBoxYesNo | uiBoxQuestion | uiBoxDefault2, dspErrMsgWLimit); break;
    default: m.shown = false; return m;
  }
  // Set after the switch, because each case assigns a whole new message and would wipe a caption
  // set earlier.
  m.caption = caption;
  return m;
}

dspMessage dspComposeAsk(uint32_t code) {
  struct row {
    uint32_t code;
    uint16_t stringId;
    uint32_t style;
    uint16_t bytes;
    bool sound;  // the question sound, when sounds are on
  };
  constexpr uint32_t d2 = uiBoxDefault2;
  // uiBoxDefault2 on a row with OK alone changes nothing, since uiShowMessageBox falls back to the
  // first button. The fourth number is a buffer size, so 255 allows 254 units.
  static constexpr row kRows[] = {
      {22021, 8272, uiBoxOkCancel | uiBoxInformation, 255, false},
      {22027, 8349, uiBoxOk | uiBoxWarning | d2, 255, false},
      {22028, 8533, uiBoxOk | uiBoxInformation | d2, 255, false},
      {22029, 8534, uiBoxOk | uiBoxWarning | d2, 255, false},
      {22030, 8535, uiBoxOk | uiBoxWarning | d2, 255, true},
      {22031, 8639, uiBoxOk | uiBoxInformation | d2, 255, false},
      {22033, 8686, uiBoxYesNo | uiBoxWarning | d2, 255, false},
      {22043, 8913, uiBoxOk | uiBoxWarning | d2, 255, true},
      {22044, 8907, uiBoxOkCancel | uiBoxInformation | d2, 1000, false},
      {22063, 9289, uiBoxYesNo | uiBoxQuestion, 1000, false},
      {24002, 8235, uiBoxYesNo | uiBoxQuestion | d2, 255, false},
      {24003, 8238, uiBoxOkCancel | uiBoxQuestion | d2, 255, false},
      {24005, 8733, uiBoxYesNo | uiBoxQuestion | d2, 255, false},
      {24006, 8853, uiBoxYesNoCancel | uiBoxQuestion | d2, 255, false},
      {24007, 8855, uiBoxYesNoCancel | uiBoxWarning | d2, 320, false},
      {24009, 8947, uiBoxOkCancel | uiBoxQuestion | d2, 255, false},
      {24012, 9228, uiBoxYesNo | uiBoxQuestion | d2, 255, false},
  };
  for (const row& r : kRows) {
    if (r.code != code) continue;
    dspMessage m = box(res(r.stringId), r.style, units(r.bytes));
    // Needs both the row's flag and the user's option.
    m.sound = r.sound && optGetBool(prfPlaySound);
    return m;
  }
  dspMessage none;
  none.shown = false;
  return none;
}

dspMessage dspComposeMsgBox(std::u16string_view text, int32_t buttons, int32_t icon, std::u16string_view caption) {
  dspMessage m;
  if (text.empty()) {
    m.shown = false;
    return m;
  }
  // Text and caption are copied, so the caller may free its blocks once this returns.
  m.text = dspCutText(text, dspMsgBoxLimit);
  m.caption = dspCutText(caption, dspMsgBoxLimit);
  // Minus one for the buttons adds no bits, which leaves OK. Both values go in whole, so default
  // button bits within buttons take effect too.
  m.style = (icon == -1 ? uiBoxInformation : uint32_t(icon)) | (buttons == -1 ? 0u : uint32_t(buttons));
  m.sound = optGetBool(prfPlaySound) != 0;
  return m;
}
