// The metadata preset store: the preset folders, the preset files, the
// preset tokens' texts and changes, new, saved, deleted and copied presets,
// the presets menu and the kinds that can carry XMP.
#include "vocabularies/xmpPresets.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringEdit.h"
#include "database/tokenEngine.h"
#include "platform/folders.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/fileEngine.h"
#include "system/fileExistsChoice.h"
#include "system/fileTypeEngine.h"
#include "system/stringFiles.h"
#include "system/uiServices.h"
#include "vocabularies/vocabularyLists.h"

namespace {

constexpr uint64_t kFdaRoom = 22222;
constexpr char16_t kFolderName[] = u"XMPMetaDataPresets";
constexpr char kProgramId[] = "Orvisto 7.8.7.714 (64bit)";
constexpr uint32_t kStringNewPreset = 9079;
constexpr uint32_t kStringEditPresets = 9076;
constexpr uint32_t kStringUseAsNew = 9077;

// A null label marks a field as hidden, which is what xppHasHiddenFields looks for. The vector is
// constant, so the pointers that xppFieldById returns stay valid.
const std::vector<xppFieldDef> kFields = {
    {2127, u"xmpRating", u"Rating"},
    {2139, u"xmpKeywords", u"Keyword"},
    {2000, u"xmpCaption", u"Caption"},
    {2001, u"xmpObjectName", u"Object Name"},
    {2002, u"xmpCaptionWriter", u"Caption Writer"},
    {2003, u"xmpHeadline", u"Headline"},
    {2004, u"xmpInstructions", u"Instructions"},
    {2005, u"xmpByline", u"Author"},
    {2006, u"xmpBylineTitle", u"Author Title"},
    {2007, u"xmpCredit", u"Credit"},
    {2008, u"xmpSource", u"Source"},
    {2124, u"xmpLocation", u"Location"},
    {2009, u"xmpCity", u"City"},
    {2010, u"xmpState", u"State"},
    {2011, u"xmpCountry", u"Country"},
    {2117, u"xmpDateCreated", u"Recording Date"},
    {2015, u"xmpCopyright", u"Copyright"},
    {2125, u"xmpUsageTerms", u"Usage Terms"},
    {2012, u"xmpTransmission", nullptr},
    {2116, u"xmpUrgency", nullptr},
    {2135, u"xmpPeople", nullptr},
    {2170, u"xmpContactAddress", nullptr},
    {2171, u"xmpContactCity", nullptr},
    {2172, u"xmpContactState", nullptr},
    {2173, u"xmpContactZIPCode", nullptr},
    {2174, u"xmpContactCountry", nullptr},
    {2175, u"xmpContactPhone", nullptr},
    {2176, u"xmpContactEmail", nullptr},
    {2177, u"xmpContactWebsite", nullptr},
};

// The state shared by all functions below. Each preset is a set of UTF-8 entries (name, file,
// text) under one id, which its token carries in id3. Folder reading and xppNew fill it, xppSp
// writes a preset back to its file, and the local flag decides which folder the paths point to.
// The id counter is not reset by a reload, so a token from before it cannot come to mean a
// different preset.
xppStoreRecord g_store{};

void noAdded(const Token&) {}
void noClose() {}
// The empty defaults let added and close be called before any window has set its hooks.
constinit serviceTable<xppWindowHooks> g_window{{noAdded, noClose}};

// Only A to Z are folded; other letters, such as umlauts, must match exactly.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

size_t findIgnoringCase(std::u16string_view t, std::u16string_view what, size_t from = 0) {
  if (what.empty() || t.size() < what.size()) return std::u16string_view::npos;
  // Adding to i instead of subtracting from the size keeps the unsigned arithmetic from wrapping.
  // A start behind the last possible place just gives npos.
  for (size_t i = from; i + what.size() <= t.size(); ++i)
    if (sameIgnoringCase(t.substr(i, what.size()), what)) return i;
  return std::u16string_view::npos;
}

bool endsWithExtension(std::u16string_view name) {
  const std::u16string_view ext(xppExtension);
  return name.size() >= ext.size() && sameIgnoringCase(name.substr(name.size() - ext.size()), ext);
}

std::u16string withExtension(std::u16string name) {
  if (!endsWithExtension(name)) name += xppExtension;
  return name;
}

std::u16string fileNameOf(std::u16string_view text) {
  strBlock b = strFromView(text);
  strSanitizeFileName(&b);
  return strTakeText(b);
}

// Gives an empty text for a token of another kind, a store not yet created, and a missing or empty
// entry alike. A maxLength of 0 means no limit; otherwise it counts UTF-16 units.
std::u16string entry(const Token& t, uint32_t type, uint32_t maxLength = 0) {
  if (t.kind != tokenKindPreset || !g_store.presets.data) return {};
  uint32_t len = 0;
  uint8_t* data = nullptr;
  if (memGetFDA(&g_store.presets, t.id3, type, &len, &data) != stOk || len == 0) return {};
  std::u16string v = strTakeText(strFromUtf8(data, len));
  if (maxLength && v.size() > maxLength) v.resize(maxLength);
  return v;
}

statusCode setEntry(const Token& t, uint32_t type, std::u16string_view text) {
  // The store is created at the first write, so presets can be added without a folder having been
  // read, and again after a reload or xppFreePresets has emptied it.
  if (!g_store.presets.data) memInitFDA(&g_store.presets, kFdaRoom, true);
  const std::string u = strViewToUtf8(text);
  return memChFDA(&g_store.presets, t.id3, type, static_cast<uint32_t>(u.size()), u.data());
}

bool exists(const std::u16string& path) {
  strBlock b = strFromView(path);
  const bool e = feExists(b);
  memFreeDA(&b);
  return e;
}

void note(int level, const std::string& text, int64_t v1 = 0, int64_t v2 = 0) {
  logMsg(level, text.c_str(), v1, v2, LOGSRC, __LINE__);
}

// An element's start and end tag at pos: the position behind its end tag
// (and the line feed that follows), npos when it is not there.
size_t behindElement(std::u16string_view t, size_t pos, std::u16string_view tag) {
  // Only a tag without attributes that starts exactly at pos matches, and pos must not lie behind
  // the end of t. For "<presetsDate>5</presetsDate>" and a line feed at pos 0, the end tag is
  // found at 14, its end is 28, and the line feed makes it 29.
  const std::u16string open = u"<" + std::u16string(tag) + u">";
  if (t.substr(pos, open.size()) != open) return std::u16string_view::npos;
  const std::u16string close = u"</" + std::u16string(tag) + u">";
  const size_t end = t.find(close, pos + open.size());
  if (end == std::u16string_view::npos) return end;
  size_t behind = end + close.size();
  if (behind < t.size() && t[behind] == u'\n') ++behind;
  return behind;
}

size_t skipBlanks(std::u16string_view t, size_t pos) {
  while (pos < t.size() && (t[pos] == u'\r' || t[pos] == u'\n' || t[pos] == u' ' || t[pos] == u'\t')) ++pos;
  return pos;
}

}  // namespace

xppStoreRecord& xppStore() { return g_store; }
const xppWindowHooks& xppWindowUp() { return g_window.get(); }
void xppSetWindowHooks(const xppWindowHooks* t) { g_window.set(t); }

const std::vector<xppFieldDef>& xppFields() { return kFields; }

const xppFieldDef* xppFieldById(uint32_t fieldId) {
  for (const xppFieldDef& f : kFields)
    if (f.fieldId == fieldId) return &f;
  return nullptr;
}

// ---- storage ------------------------------------------------------------------------------

strBlock xppGlbDbInfo(bool local, bool create) {
  // The result ends with a slash and is owned by the caller, who frees it. An empty block means
  // that there is no such folder; with create false a missing one is not made.
  strBlock p{};
  if (local) {
    if (feSpecialFolder(feFolderAppData, &p, create) != stOk) memFreeDA(&p);
  } else {
    p = lsGlbDbInfo(create);
  }
  std::u16string path = strTakeText(p);
  if (path.empty()) {
    note(logNormal, "xppGlbDbInfo: could not find nor create presetPath in SharedDbInfo folder! RCF readOnly? ", 0,
            create);
    return strFromView(u"");
  }
  if (path.back() != u'/') path += u'/';
  path += kFolderName;
  path += u'/';
  strBlock folder = strFromView(path);
  statusCode st = stOk;
  // When a plain file already has the folder's name, nothing is created and the call ends in the
  // failure below.
  if (!feIsFolder(folder) && create && !feExists(folder)) {
    uint32_t err = 0;
    st = feCreateFolder(folder, false, &err);
  }
  // Success is judged by the folder being there, not by the status of its creation.
  if (feIsFolder(folder)) return folder;
  memFreeDA(&folder);
  note(logNormal,
          "xppGlbDbInfo: could not find nor create presetPath in SharedDbInfo folder! RCF readOnly? " +
              strViewToUtf8(path),
          st, create);
  return strFromView(u"");
}

statusCode xppEnsureStorage(bool local) {
  strBlock folder = xppGlbDbInfo(local, true);
  const bool ok = strLength(folder) > 0;
  memFreeDA(&folder);
  if (ok) return stOk;
  if (logLine::loggingLevel() < 2)
    note(logNormal, std::string("xpp: could not ensure ") + (local ? "local" : "global") + " preset storage!");
  else
    note(logDetail, "xpp: could not ensure preset storage!");
  return stFileNotFound;
}

namespace {

// The storage mode from option 465, falling back to local: true when a
// folder could be ensured.
bool chooseStorage(bool* fellBack) {
  // The option is read anew at each init and reload. A fallback to local changes only the store's
  // flag, not the option, so the next reload tries the configured folder again.
  g_store.local = optGetBool(prfStorePresetsLocally) ? 1 : 0;
  if (fellBack) *fellBack = false;
  statusCode st = xppEnsureStorage(g_store.local);
  // Only the global folder has a fallback; when the local one fails too, the callers report
  // failure.
  if (st != stOk && !g_store.local) {
    note(logNormal, "xppInitPresets: global preset folder could not be used as configured. switching to local folder!",
            st);
    g_store.local = 1;
    if (fellBack) *fellBack = true;
    st = xppEnsureStorage(true);
  }
  return st == stOk;
}

statusCode readCurrentFolder() {
  strBlock folder = xppGlbDbInfo(g_store.local, true);
  statusCode st = strLength(folder) ? xppReadFolder(folder) : stOk;
  memFreeDA(&folder);
  return st;
}

}  // namespace

statusCode xppInitPresets() {
  if (!chooseStorage(nullptr)) return stFail;
  const statusCode st = readCurrentFolder();
  // xppCount answers 0 until this flag is set.
  if (st != stFail) g_store.loaded = 1;
  return st;
}

statusCode xppReloadPresets(bool* fellBack) {
  // The old presets go before the storage is chosen, so when no folder can be used the store stays
  // empty. Clearing the record afterwards lets setEntry create a new one.
  if (g_store.presets.data) memFreeFDA(&g_store.presets);
  g_store.presets = FDA{};
  if (!chooseStorage(fellBack)) return stFail;
  return readCurrentFolder();
}

std::u16string xppPresetTextOfFile(std::u16string_view t, std::u16string* name) {
  if (name) {
    name->clear();
    std::u16string_view v;
    if (vocHeaderElement(t, u"presetsName", &v)) {
      std::u16string d = vocDecoded(v);
      // Undoes the line feed that xppFileBytes puts before a name beginning with "<". A line feed
      // followed by anything else belongs to the name and stays.
      if (d.size() > 1 && d[0] == u'\n' && d[1] == u'<') d.erase(0, 1);
      *name = d;
    }
  }
  size_t pos = skipBlanks(t, 0);
  if (t.substr(pos, 5) == u"<?xml") {
    const size_t end = t.find(u"?>", pos);
    // A declaration without its end leaves no preset text at all.
    pos = end == std::u16string_view::npos ? t.size() : end + 2;
  }
  // Skips the header elements in whatever order they come. Blanks are passed over only to look for
  // the next element; pos stays right behind the last one, so blanks that begin the preset text
  // itself are kept.
  for (;;) {
    const size_t at = skipBlanks(t, pos);
    size_t behind = std::u16string_view::npos;
    for (std::u16string_view tag : {u"presetsName", u"presetsDate", u"program-id"}) {
      behind = behindElement(t, at, tag);
      if (behind != std::u16string_view::npos) break;
    }
    if (behind == std::u16string_view::npos) break;
    pos = behind;
  }
  std::u16string text(t.substr(pos));
  // Files may hold the element as xmpCation. Start and end tags are both changed, since the bare
  // name is searched without regard to case. The replacement is 10 characters long, hence the next
  // search starts at i + 10.
  for (size_t i = findIgnoringCase(text, u"xmpCation"); i != std::u16string::npos;
       i = findIgnoringCase(text, u"xmpCation", i + 10))
    text.replace(i, 9, u"xmpCaption");
  return text;
}

// The counterpart of xppPresetTextOfFile: the single line feed after each element is the one
// behindElement swallows, so the preset text comes back unchanged. The name is escaped, while the
// preset text goes in as the markup it already is.
std::string xppFileBytes(std::u16string_view name, std::u16string_view presetText, uint32_t date) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<presetsName>";
  const std::string n = strViewToUtf8(name);
  if (!n.empty() && n[0] == '<') out += '\n';
  vocAppendEscaped(&out, n, false);
  out += "</presetsName>\n<presetsDate>" + std::to_string(date) + "</presetsDate>\n<program-id>";
  out += kProgramId;
  out += "</program-id>\n";
  out += strViewToUtf8(presetText);
  return out;
}

statusCode xppReadFolder(const strBlock& folder) {
  if (!strLength(folder)) return stFail;
  std::u16string dir(strView(folder));
  if (dir.back() != u'/') dir += u'/';
  std::vector<pf::folderEntry> entries;
  const std::string pattern = "*" + strViewToUtf8(xppExtension);
  pf::listFolder(strToFileName(dir).c_str(), &entries, false, pattern.c_str());
  // Ids are given in this order and xppListTokens sorts by id, so the file names decide the order
  // of the presets in lists and in the menu.
  std::sort(entries.begin(), entries.end(),
            [](const pf::folderEntry& a, const pf::folderEntry& b) { return a.name < b.name; });
  for (const pf::folderEntry& e : entries) {
    // Names beginning with "._" are the companion files macOS writes on foreign volumes; they hold
    // no preset.
    if (e.isFolder || e.name.rfind("._", 0) == 0) continue;
    const std::u16string fileName = strTakeText(strFromFileName(e.name));
    strBlock path = strFromView(dir + fileName);
    std::string bytes;
    const bool read = vocReadWhole(path, &bytes);
    memFreeDA(&path);
    // One unreadable or empty file is passed over and does not stop the reading of the others.
    if (!read || bytes.empty()) continue;
    // The UTF-8 byte order mark is removed so that the text begins with "<?xml", which
    // xppPresetTextOfFile compares at the first non-blank position.
    if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xEF && uint8_t(bytes[1]) == 0xBB && uint8_t(bytes[2]) == 0xBF)
      bytes.erase(0, 3);
    const std::u16string file = vocDecodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::u16string name;
    const std::u16string text = xppPresetTextOfFile(file, &name);
    // A file without a name element is named after itself, without the extension that the listing
    // pattern has ensured.
    if (name.empty()) name = fileName.substr(0, fileName.size() - std::u16string_view(xppExtension).size());
    const Token t{tokenKindPreset, 0, 0, ++g_store.idCounter, 0};
    setEntry(t, xppFile, fileName);
    // The name entry must exist for every preset, as xppListTokens recognises presets by it.
    setEntry(t, xppName, name);
    if (!text.empty()) setEntry(t, xppText, text);
  }
  return stOk;
}

// ---- presets ------------------------------------------------------------------------------

strBlock xppTokenText(const Token& t, uint32_t fieldId, uint32_t maxLength) {
  if (t.kind != tokenKindPreset) return strFromView(u"");
  switch (fieldId) {
    case xppFile: {
      std::u16string f = entry(t, xppFile, maxLength);
      // The entry may be held with the extension, as from a folder, or without it, as after a
      // rename; readers add it where it is missing.
      return strFromView(f.empty() ? f : withExtension(f));
    }
    case xppFieldXmpRecord: {
      const std::u16string text = entry(t, xppText, maxLength);
      std::u16string_view inner;
      // Turns the preset's outer element into an IPTC one. In "<XMPPreset><a/></XMPPreset>" the
      // start tag takes 11 characters and the end tag is at 15, so the 4 characters from 11 are
      // taken. Without both tags the IPTC element is empty.
      const size_t open = text.find(u"<XMPPreset>");
      const size_t close = open == std::u16string::npos ? open : text.find(u"</XMPPreset>", open);
      if (close != std::u16string::npos) inner = std::u16string_view(text).substr(open + 11, close - open - 11);
      return strFromView(u"<IPTC>" + std::u16string(inner) + u"</IPTC>\n");
    }
    case xppFieldName:
      return strFromView(entry(t, xppName, maxLength));
    case xppFieldFileSize:
    case xppFieldFileDate: {
      // Asking for the size or date can give the preset its file name, since xppPresetPath chooses
      // and stores one when none is set.
      strBlock path = xppPresetPath(t, g_store.local);
      fileFacts facts{};
      const bool known = strLength(path) && feFileFacts(path, &facts) == stOk && !facts.isFolder;
      memFreeDA(&path);
      if (!known) return strFromView(u"");
      if (fieldId == xppFieldFileSize) return strFromSize(facts.size, 4);
      const rwTime rw = feFileTimeToRwTime(facts.modified);
      return rw ? strFromRwTime(rw, 4, true) : strFromView(u"");
    }
    default:
      return strFromView(entry(t, fieldId, maxLength));
  }
}

// An empty block is returned when the folder is missing or the preset has neither file nor name.
// It never creates the folder.
strBlock xppPresetPath(const Token& t, bool local) {
  std::u16string folder = strTakeText(xppGlbDbInfo(local, false));
  if (folder.empty()) return strFromView(u"");
  std::u16string file = entry(t, xppFile);
  if (file.empty()) {
    const std::u16string name = entry(t, xppName);
    if (name.empty()) return strFromView(u"");
    strBlock f = strFromView(fileNameOf(name) + xppExtension);
    strBlock dir = strFromView(folder);
    feUniqueChildPath(dir, &f);
    memFreeDA(&dir);
    file = strTakeText(f);
    // The chosen name is kept at once. Otherwise, after the file has been saved, the next call
    // would find that name taken and answer with a different path.
    setEntry(t, xppFile, file);
  }
  return strFromView(folder + withExtension(file));
}

// The name goes in as the wanted one and comes out as the one really chosen, without extension,
// for xppSetText to store.
statusCode xppRenameFile(const Token& t, strBlock* name) {
  if (!name || !strLength(*name)) return stInvalid;
  const std::u16string oldPath = strTakeText(xppPresetPath(t, g_store.local));
  const std::u16string folder = strTakeText(xppGlbDbInfo(g_store.local, false));
  std::u16string file = fileNameOf(withExtension(std::u16string(strView(*name))));
  // Must come before the search for a free name, which would find the preset's own file in the way
  // and rename it needlessly. The name is left as it was passed in.
  if (folder.empty() || folder + file == oldPath) return stOk;
  strBlock f = strFromView(file);
  strBlock dir = strFromView(folder);
  feUniqueChildPath(dir, &f);
  memFreeDA(&dir);
  file = strTakeText(f);
  const std::u16string bare = file.substr(0, file.size() - std::u16string_view(xppExtension).size());
  memFreeDA(name);
  *name = strFromView(bare);
  // A preset that has not been saved has no file to move. The new name is already handed back, and
  // xppSetText accepts this status like a success.
  if (oldPath.empty() || !exists(oldPath)) return stFileNotFound;
  strBlock from = strFromView(oldPath), to = strFromView(folder + file);
  uint32_t err = 0;
  const statusCode st = feMove(from, to, false, &err);
  memFreeDA(&from);
  memFreeDA(&to);
  return st;
}

statusCode xppSetText(const Token& t, uint32_t fieldId, const strBlock& text) {
  if (t.kind != tokenKindPreset) return t.kind == 0 || t.kind > 200 ? stFail : stInvalid;
  // The name field is treated as the name entry, so that changing it renames the file as well.
  if (fieldId == xppFieldName) fieldId = xppName;
  switch (fieldId) {
    case xppName:
    case xppFile: {
      // The shown name keeps the text as given, while the file gets a cleaned and unique form: if
      // the wanted file name is taken, only the file entry differs.
      if (fieldId == xppName && strLength(text)) setEntry(t, xppName, strView(text));
      strBlock name = strFromView(fileNameOf(strView(text)));
      const statusCode st = xppRenameFile(t, &name);
      // After a failed move the file entry keeps the old name, which is still the one on disk.
      if (st == stOk || st == stFileNotFound) {
        if (strLength(name)) setEntry(t, xppFile, strView(name));
      }
      memFreeDA(&name);
      return stOk;
    }
    // These two change the entry alone and leave the disk untouched.
    case xppFieldNameOnly:
      return setEntry(t, xppName, strView(text));
    case xppFieldFileOnly:
      return setEntry(t, xppFile, withExtension(std::u16string(strView(text))));
    default:
      // An empty text is refused here, so the stored entry stays.
      if (!strLength(text)) return stFail;
      return setEntry(t, fieldId, strView(text));
  }
}

// Makes the preset in memory only. Its file name is chosen when its path is first asked for, and
// xppSp writes the file.
Token xppNew(const strBlock& name, const strBlock& presetText) {
  if (!g_store.presets.data) memInitFDA(&g_store.presets, kFdaRoom, true);
  const Token t{tokenKindPreset, 0, 0, ++g_store.idCounter, 0};
  setEntry(t, xppName, strView(name));
  if (strLength(presetText)) setEntry(t, xppText, strView(presetText));
  return t;
}

statusCode xppSp(const Token& t) {
  strBlock path = xppPresetPath(t, g_store.local);
  if (!strLength(path)) {
    memFreeDA(&path);
    note(logNormal, "xppSp: could not save preset file!", t.id3);
    uiUp().beep(0);
    return stFail;
  }
  // Only the name and the text go into the file, with the present time as the date; the file entry
  // is known from the folder when it is read again.
  const std::string bytes = xppFileBytes(entry(t, xppName), entry(t, xppText), cnvNowRwTime(true));
  strBlock text = strFromUtf8(bytes);
  const statusCode st = strSaveFile(text, path, true, false);
  memFreeDA(&text);
  if (st != stOk) {
    note(logNormal, "xppSp: could not save preset file! " + strViewToUtf8(strView(path)), t.id3, st);
    uiUp().beep(0);
  }
  memFreeDA(&path);
  return st;
}

statusCode xppAdd(const strBlock& presetText) {
  const auto start = std::chrono::steady_clock::now();
  strBlock name = strFromResource(kStringNewPreset);
  const Token t = xppNew(name, presetText);
  memFreeDA(&name);
  // A failed save has been logged and signalled by xppSp; the preset stays in the list and the
  // window is told of it either way. Saving first means that the window can already ask for the
  // file's facts.
  xppSp(t);
  xppWindowUp().added(t);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  logFmt(logNormal, LOGSRC, __LINE__, "xppAdd: added %lu (of %lu) presets to the global list (in %lu ms).", 1u, 1u,
         static_cast<uint32_t>(ms.count()));
  return stOk;
}

statusCode xppDelete(const Token& t) {
  if (t.kind != tokenKindPreset) return stFail;
  strBlock path = xppPresetPath(t, g_store.local);
  // The file goes before the entries: if it cannot be moved to the trash, the preset must stay
  // listed. A preset that was never saved has no file and only loses its entries.
  if (strLength(path) && feExists(path)) {
    const statusCode st = feDelete(strDuplicateTemp(path), true);
    if (st != stOk) {
      note(logNormal, "xpp: could not move the preset file to the trash, the preset stays. " +
                             strViewToUtf8(strView(path)),
              t.id3, st);
      memFreeDA(&path);
      return st;
    }
  }
  memFreeDA(&path);
  if (!g_store.presets.data) return stOk;
  return memDeleteFDAId(&g_store.presets, t.id3);
}

std::vector<Token> xppListTokens() {
  std::vector<Token> out;
  if (!g_store.presets.data) return out;
  memWalkFDA(&g_store.presets, &out, [](uint32_t id, uint32_t type, uint32_t, const uint8_t*, void* p) {
    // The walk passes every entry of every id. Taking only the name entries yields each preset
    // once; returning true continues the walk.
    if (type == xppName) static_cast<std::vector<Token>*>(p)->push_back(Token{tokenKindPreset, 0, 0, id, 0});
    return true;
  });
  std::sort(out.begin(), out.end(), [](const Token& a, const Token& b) { return a.id3 < b.id3; });
  return out;
}

uint32_t xppCopyPresets(bool backup) {
  const std::vector<Token> presets = xppListTokens();
  // With backup the presets go from the global folder to the local one, without it from local to
  // global, whichever of the two is in use. Both folders must already exist.
  const std::u16string targetFolder = strTakeText(xppGlbDbInfo(backup, false));
  const std::u16string sourceFolder = strTakeText(xppGlbDbInfo(!backup, false));
  if (targetFolder.empty() || sourceFolder.empty()) return 0;
  // Handed by address to each question, so that an answer can hold for the files that follow; -1
  // stands for no answer yet.
  int32_t remembered = -1;
  uint32_t copied = 0;
  for (const Token& t : presets) {
    const std::u16string source = strTakeText(xppPresetPath(t, !backup));
    if (source.empty() || !exists(source)) continue;
    strBlock src = strFromView(source);
    // The file entry is filled by now, because xppPresetPath above sets it when it was missing.
    strBlock target = strFromView(targetFolder + withExtension(entry(t, xppFile)));
    bool skip = false;
    if (feExists(target)) {
      skip = dspFileExistsAsk(src, &target, presets.size() > 1, false, &remembered, true, true);
      if (remembered == fileExistsCancel) {
        memFreeDA(&src);
        memFreeDA(&target);
        // Cancelling ends the whole run; the files copied so far remain and are counted.
        break;
      }
    }
    if (!skip && strLength(target)) {
      uint32_t err = 0;
      if (feCopy(src, target, false, &err) == stOk) ++copied;
    }
    memFreeDA(&src);
    memFreeDA(&target);
  }
  return copied;
}

uint32_t xppCount() {
  if (!g_store.loaded || !g_store.presets.data) return 0;
  return static_cast<uint32_t>(memCountIDs(&g_store.presets));
}

bool xppHasHiddenFields(std::u16string_view text) {
  // Looks for the bare element name anywhere in the text, ignoring case: a text with
  // "<xmpurgency>" has a hidden field, one with only "<xmpCity>" has not, because City has a
  // label.
  for (const xppFieldDef& f : kFields)
    if (!f.label && findIgnoringCase(text, f.element) != std::u16string_view::npos) return true;
  return false;
}

bool xppKindHasXmp(uint32_t kind) {
  // Raw and video kinds are accepted before the list is consulted. The list is compared exactly,
  // so each spelling of a type, such as ".JPG" and "JPEG", needs its own code.
  if (ftIsRaw(kind) || ftIsVideo(kind)) return true;
  if (kind == 0 || kind == ftNoCode) return false;
  static constexpr uint32_t kKinds[] = {
      ftCode(".BMP"), ftCode(".COF"), ftCode(".DCM"), ftCode(".EPS"), ftCode(".EXR"), ftCode(".GIF"),
      ftCode(".GPR"), ftCode(".HIF"), ftCode(".ICO"), ftCode(".J2K"), ftCode(".JP2"), ftCode(".JPF"),
      ftCode(".JPG"), ftCode(".JPM"), ftCode(".JPS"), ftCode(".JPX"), ftCode(".JXL"), ftCode(".MPO"),
      ftCode(".PCT"), ftCode(".PNG"), ftCode(".PPM"), 0x2E505300u,    ftCode(".PSB"), ftCode(".PSD"),
      ftCode(".TGA"), ftCode(".TIF"), ftCode("AFDE"), ftCode("AFPH"), ftCode("AFPU"), ftCode("AVIF"),
      ftCode("HEIC"), ftCode("HEIF"), ftCode("INSP"), ftCode("JPEG"), ftCode("PICT"), ftCode("TIFF"),
      ftCode("WEBP"), ftCode(".PDF"), ftCode(".DNG"), ftCode(".WAV"), ftCode(".BWF")};
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

void xppFreePresets() {
  // The window is closed first, while the presets it shows still exist.
  xppWindowUp().close();
  if (g_store.presets.data) memFreeFDA(&g_store.presets);
  g_store.presets = FDA{};
}

std::vector<xppMenuItem> xppPresetsMenu(bool withPresets) {
  std::vector<xppMenuItem> menu;
  if (withPresets) {
    const std::vector<Token> presets = xppListTokens();
    // The command carries the preset's id: the preset with id 3 gets xppCmdPresetBase + 3. The
    // separator follows only when there are presets, so the menu never begins with one.
    for (const Token& t : presets) menu.push_back({menuEntryKind::item, xppCmdPresetBase + t.id3, entry(t, xppName)});
    if (!presets.empty()) menu.push_back({menuEntryKind::separator, 0, {}});
  }
  menu.push_back({menuEntryKind::item, xppCmdEditPresets, strTakeText(strFromResource(kStringEditPresets))});
  menu.push_back({menuEntryKind::separator, 0, {}});
  menu.push_back({menuEntryKind::item, xppCmdUseAsNew, strTakeText(strFromResource(kStringUseAsNew))});
  return menu;
}

void xppInstall() {
  // Only the two preset hooks are filled in before the merge. Both accept a null token, giving an
  // empty block or stFail.
  tokenVocabularyHooks h{};
  h.presetText = [](const Token* t, uint32_t fieldId) { return t ? xppTokenText(*t, fieldId) : strBlock{}; };
  h.setPresetText = [](const Token* t, uint32_t fieldId, const strBlock& text) {
    return t ? xppSetText(*t, fieldId, text) : stFail;
  };
  tokenMergeVocabularyHooks(h);
}
