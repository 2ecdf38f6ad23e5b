// Options labels: label names, text entries, serial numbers, tool letters.
#include "prefs/optionsLabels.h"

#include <mutex>
#include <string>

#include "core/stringSearch.h"
#include "core/stringStores.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"

namespace {

strBlock entryText(FDA* store, uint32_t id, uint32_t type) {
  strBlock s = store->data ? fdaGetString(store, id, type) : strBlock{};
  return s.data ? s : strFromView(std::u16string_view());
}

// The text entries are read and the serial counter taken on any thread
// (scans take their serial numbers on their own threads, several at once).
std::mutex g_textEntriesLock;
strBlock textEntry(uint32_t n) { return entryText(&optRecord()->textEntries, n, optTextEntryType); }

statusCode copyInto(strBlock text, char16_t* buf, uint32_t size) {
  if (buf && size && strLength(text)) strToWideBuffer(text, buf, size);
  memFreeDA(&text);
  return stOk;
}

}  // namespace

strBlock optGetLabelName(uint32_t n) {
  if (n == 0) return strFromView(std::u16string_view());
  return entryText(&optRecord()->labels, n - 1, optLabelType);
}

statusCode optCopyLabelName(uint32_t n, char16_t* buf, uint32_t size) { return copyInto(optGetLabelName(n), buf, size); }

strBlock optGetTextEntry(uint32_t n) {
  std::lock_guard lock(g_textEntriesLock);
  return textEntry(n);
}

statusCode optCopyTextEntry(uint32_t n, char16_t* buf, uint32_t size) {
  return copyInto(optGetTextEntry(n), buf, size);
}

statusCode optReplaceTextEntries(const FDA* from) {
  FDA fresh{};
  const statusCode st = memCopyFDA(from, &fresh, true);
  if (st != stOk) return st;
  std::lock_guard lock(g_textEntriesLock);
  memFreeFDA(&optRecord()->textEntries);
  optRecord()->textEntries = fresh;
  return stOk;
}

strBlock optNextTextNumber() {
  std::lock_guard lock(g_textEntriesLock);  // one number per caller
  FDA* table = &optRecord()->textEntries;
  strBlock result = textEntry(optTextSerialCounter);
  const uint32_t next = strToUInt(result, false) + 1;
  strBlock counter = strFromAnsi(std::to_string(next).c_str());
  fdaSetString(counter, table, optTextSerialCounter, optTextEntryType, -1, 0, true);
  strPrepend(&result, textEntry(optTextSerialPrefix), true);
  strAppend(&result, textEntry(optTextSerialSuffix), true);
  return result;
}

strBlock optHelperLetters(bool generatorMode) {
  char16_t letters[5];
  letters[0] = optGetBool(generatorMode ? rtGenReportsFFmpeg : rtFFmpegFound) ? u'F' : u'f';
  const bool raw = generatorMode ? optGetBool(rtGenReportsRaw) != 0 : prefsImaging().rawPreviewAvailable();
  letters[1] = raw ? (optGetBool(prfDisarmRAW) ? u'l' : u'L') : u':';
  letters[2] = optGetBool(rtXpdfFound) ? u'X' : u'x';
  // In this process no movie layer is recorded: only the generator has one.
  letters[3] = generatorMode && optGetBool(rtGenReportsMovies) ? (optGetBool(prfDisarmQT) ? u'q' : u'Q') : u':';
  letters[4] = optGetBool(prfScnUse7zip) ? u'7' : u'-';
  return strFromView(std::u16string_view(letters, 5), true);
}
