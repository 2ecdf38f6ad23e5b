// String files: whole text files loaded and saved.
#include "system/stringFiles.h"

#include "system/fileEngine.h"

strBlock strLoadFile(const strBlock& path, uint64_t offset, uint64_t count, uint32_t encoding) {
  fileHandle h;
  if (feOpen(path, &h, false, 0, false) != stOk) return strBlock{};
  strBlock text = feRsFile(h, offset, count, encoding);
  feClose(h);
  return text;
}

statusCode strSaveFile(strBlock text, const strBlock& path, bool truncate, bool append) {
  (void)truncate;  // a whole-file write always ends with the text; appends keep what is there
  if (!append) {
    statusCode st;
    if (strLength(text) == 0) {
      // Nothing to write: a missing file is still made, an existing one stays.
      fileHandle h;
      if (feCreate(path, &h, false, false) == stOk) feClose(h);
      st = stFail;
    } else {
      DA utf8 = strToUtf8(text);
      st = utf8.data ? feWriteWholeFile(path, utf8.data, utf8.count) : statusCode{stFail};
      memFreeDA(&utf8);
    }
    strFreeIfTemp(&text);
    return st;
  }
  fileHandle h;
  statusCode st = feCreate(path, &h, false, false);
  if (st == stFileExists) st = feOpen(path, &h, true, 0, false);
  if (st != stOk) {
    strFreeIfTemp(&text);
    return st;
  }
  st = feWriteText(h, text, encUtf8, true, false);  // frees a marked text
  feClose(h);
  return st;
}
