// The output path of an export.
#include "exchange/exportPaths.h"

#include <cstring>
#include <string>

#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringEdit.h"
#include "database/dbFieldIds.h"
#include "database/dbMove.h"
#include "database/dbTokenValues.h"
#include "platform/thisProcess.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

uint16_t cancelFileExists(const expFileExistsRequest&) { return fileExistsCancel; }
int32_t cancelExportDialog(int32_t) { return -1; }
constinit serviceTable<exportUiHooks> g_exportUi{{cancelFileExists, cancelExportDialog}};

// Widens each char to one UTF-16 unit, which is right for ASCII only; the callers pass nothing but
// the digits of numbers.
std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Folds only A to Z, so the result does not depend on the locale. With the tail ".csv", "list.CSV"
// matches and "list" does not; a tail longer than the text never matches, which also keeps the
// index below from wrapping.
bool endsWithNoCase(std::u16string_view text, std::u16string_view tail) {
  if (tail.size() > text.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char16_t a = text[text.size() - tail.size() + i], b = tail[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
    if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
    if (a != b) return false;
  }
  return true;
}

// The generated name on the desktop; empty when there is no desktop folder.
std::u16string desktopName() {
  strBlock desk{};
  if (feSpecialFolder(feFolderDesktop, &desk, true) != stOk) {
    memFreeDA(&desk);
    return {};
  }
  std::u16string p(strView(desk));
  memFreeDA(&desk);
  // The folder may come with or without its closing slash; exactly one must stand before the name.
  if (p.empty() || p.back() != u'/') p += u'/';
  uint32_t rw = 0;
  int64_t ms = 0;
  feTempNameStamp(&rw, &ms);
  // Time stamp, process id and thread id together keep exports that run at the same time from
  // sharing a name. The extension is left to the caller.
  p += u"Orvisto-export-" + ascii(std::to_string(rw)) + u"." + ascii(std::to_string(ms)) + u"-" +
       ascii(std::to_string(pf::processId())) + u"." + ascii(std::to_string(pf::threadId()));
  return p;
}

// The name the chooser proposes: a single catalog's name, safe for a file name.
strBlock proposedName(const DA& tokens) {
  // The element size must be checked before the copy below, which reads a whole Token from the
  // array. An empty block as the result means the chooser proposes no name.
  if (tokens.count != 1 || !tokens.data || tokens.elementSize != sizeof(Token)) return strBlock{};
  Token t;
  std::memcpy(&t, tokens.data, sizeof(Token));
  if (t.kind != tokenKindCatalog) return strBlock{};
  strBlock name = dbTokenText(t, fieldName, 0, -1);
  strSanitizeFileName(&name);
  return name;
}

// Moves the old target to the trash. False (logged; shown when interactive)
// when it stays: it is never deleted in the trash's place.
bool trashed(const std::u16string& path, bool silent) {
  strBlock p = strFromView(path);
  // A temporary duplicate goes to the delete call because p is still needed for the log line, the
  // error message and the final free.
  const statusCode st = feDelete(strDuplicateTemp(p), true);
  if (st != stOk) {
    logFmt(logNormal, expLogSource, __LINE__, "the old export %s could not be moved to the trash (%d); nothing written",
           p, static_cast<int32_t>(st));
    if (!silent) uiUp().showSysError(uint32_t(st), verbMoving, p);
  }
  memFreeDA(&p);
  return st == stOk;
}

// The choice of the "File Exists" question, its Apply-to-All forms taken as
// the plain ones (never offered here).
uint16_t askExists(const std::u16string& path, uint32_t buttons) {
  strBlock p = strFromView(path);
  // The request only points to p, so p may be freed only after the hook has returned.
  uint16_t c = exportUi().fileExists(expFileExistsRequest{&p, buttons});
  memFreeDA(&p);
  if (c == fileExistsReplaceAll) c = fileExistsReplace;
  if (c == fileExistsRenameAll) c = fileExistsRename;
  if (c == fileExistsSkipAll) c = fileExistsSkip;
  // An answer that was not offered must not get through: for XML the caller would otherwise set
  // *append and keep the old file as the start of the new one.
  if (c == fileExistsAppend && !(buttons & expExistsAppend)) c = fileExistsCancel;
  return c;
}

// The path numbered until it names nothing that exists.
std::u16string numbered(const std::u16string& path) {
  // Works on files and on folders with a closing slash: "list.csv" becomes "list1.csv", "photos/"
  // becomes "photos1/".
  strBlock p = strFromView(path);
  feUniquePath(&p);
  std::u16string out(strView(p));
  memFreeDA(&p);
  return out;
}

bool exists(const std::u16string& path) {
  strBlock p = strFromView(path);
  const bool e = feExists(p);
  memFreeDA(&p);
  return e;
}

}  // namespace

const exportUiHooks& exportUi() { return g_exportUi.get(); }
void setExportUiHooks(const exportUiHooks* t) { g_exportUi.set(t); }
void mergeExportUiHooks(const exportUiHooks& t) { g_exportUi.merge(t); }

bool expUsesOwnFolder(const exportSettings& s) {
  // Pictures alone do not decide: text and CSV reach the default case and stay single files even
  // with thumbnails set.
  const bool pictures = s.thumbnails || s.linkedImages;
  switch (s.format) {
    case expFormatHtmlStructured: return true;
    case expFormatXml:
    case expFormatHtmlSheet: return pictures;
    case expFormatHtmlReport: return pictures || s.levels > 1;
    default: return false;
  }
}

// Runs in three steps: find the name, give it a folder if the format needs one, else settle a file
// already there. It changes the disk on the way (trashing the old target, creating the folder) but
// does not create the output file. The caller frees the returned block.
strBlock expOutputPath(const DA& tokens, const exportSettings& settings, bool silent, const strBlock* givenPath,
                       bool* append) {
  // Cleared before anything can return, so a value left from an earlier call cannot be taken for
  // an answer.
  if (append) *append = false;
  const expFormatInfo* format = expFormat(settings.format);
  std::u16string path;

  // 1. The name.
  if (silent) {
    path = givenPath && strLength(*givenPath) ? std::u16string(strView(*givenPath)) : desktopName();
    if (path.empty()) {
      logMsg(logNormal, "export: no desktop folder for the generated name", 0, 0, expLogSource, __LINE__);
      return strBlock{};
    }
    // Only silent names are completed; a path from the chooser is used as it was answered.
    if (format && !endsWithNoCase(path, format->extension)) path += format->extension;
  } else {
    strBlock proposed = proposedName(tokens);
    strBlock chosen{};
    const bool ok = uiUp().chooseFile(&chosen, proposed, true, uint32_t(settings.chooserKind));
    memFreeDA(&proposed);
    if (ok) path = strView(chosen);
    memFreeDA(&chosen);
    if (path.empty()) return strBlock{};
  }

  // 2. The folder of its own.
  if (expUsesOwnFolder(settings)) {
    // Splits the path with the slash kept in the folder part: "/a/photos.xml" gives "/a/",
    // "photos.xml" and the base "photos". Without a slash the folder is empty.
    const size_t slash = path.rfind(u'/');
    const std::u16string folder = slash == std::u16string::npos ? u"" : path.substr(0, slash + 1);
    const std::u16string name = path.substr(folder.size());
    const size_t dot = name.rfind(u'.');
    // Only the last dot counts, so "a.b.xml" has the base "a.b". A name whose only dot comes
    // first, such as ".xml", is kept whole, since cutting it would leave no folder name.
    const std::u16string base = dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
    // The chosen folder is the export's own when its last part is the base
    // name itself ("photos/photos.xml"); "myphotos/" is the user's folder.
    std::u16string parent = folder;
    // The closing slash has to go first, or the search for the last part would find that slash and
    // yield an empty string. "/b/photos/" gives "photos".
    if (!parent.empty() && parent.back() == u'/') parent.pop_back();
    const size_t cut = parent.rfind(u'/');
    const std::u16string last = cut == std::u16string::npos ? parent : parent.substr(cut + 1);
    if (last != base || base.empty()) {
      std::u16string own = folder + base + u"/";
      if (exists(own)) {
        if (silent) {
          // Stopping here keeps files of the old export from mixing with those of the new one.
          if (!trashed(own, true)) return strBlock{};
        } else {
          switch (askExists(own, expExistsReplace | expExistsSkip | expExistsRename)) {
            case fileExistsReplace:
              if (!trashed(own, false)) return strBlock{};
              break;
            case fileExistsRename: own = numbered(own); break;
            // Skip and cancel end alike: an empty path, with the old folder untouched.
            default: return strBlock{};
          }
        }
      }
      strBlock o = strFromView(own);
      uint32_t sysError = 0;
      const statusCode st = feCreateFolder(o, !silent, &sysError);
      memFreeDA(&o);
      // A folder that already exists is as good as a created one, so that status passes.
      if (st != stOk && st != stFileExists) {
        logErr(st, expLogSource, __LINE__, int64_t(sysError));
        return strBlock{};
      }
      // Only the folder takes a number, never the file in it: after Rename the result is
      // "photos1/photos.xml".
      return strFromView(own + name);
    }
    return strFromView(path);
  }

  // 3. A file already there.
  if (exists(path)) {
    if (silent) {
      if (!trashed(path, true)) return strBlock{};
    } else {
      const bool appendable = settings.format == expFormatText || settings.format == expFormatCsv;
      // Append takes the place of Skip for the two plain text formats; the others cannot be
      // continued at their end.
      const uint32_t buttons = expExistsReplace | expExistsRename | (appendable ? expExistsAppend : expExistsSkip);
      switch (askExists(path, buttons)) {
        case fileExistsReplace:
          if (!trashed(path, false)) return strBlock{};
          break;
        case fileExistsRename: path = numbered(path); break;
        case fileExistsAppend:
          // The path stays as it is and the old file stays in place; this flag is what tells the
          // caller to continue it.
          if (append) *append = true;
          break;
        default: return strBlock{};
      }
    }
  }
  return strFromView(path);
}
