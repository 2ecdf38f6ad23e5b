// The picture files of an export.
#include "exchange/exportPictures.h"

#include <cstdlib>

#include "core/log.h"
#include "core/stringEdit.h"
#include "core/stringMarkup.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "imaging/barcodeEngine.h"
#include "imaging/graphicsEngine.h"
#include "system/fileEngine.h"

namespace {

// The joined path of a name in the picture folder, the name numbered first
// when it exists there.
strBlock placedIn(const strBlock& outputPath, strBlock* name) {
  // Numbers the caller's name in place, so that what the document mentions is the file really
  // written. The path continues the folder's block, so the folder is not freed separately; the
  // caller frees the path.
  strBlock folder = expPictureFolder(outputPath);
  feUniqueChildPath(folder, name);
  strBlock path = folder;
  strAppendWChar(&path, u'/');
  strAppend(&path, *name);
  return path;
}

}  // namespace

strBlock expPictureFolder(const strBlock& outputPath) {
  std::u16string p(strView(outputPath));
  const size_t slash = p.rfind(u'/');
  // A path without a slash gives plain "thumbs", relative like the path itself; "/a/list.xml"
  // gives "/a/thumbs".
  p = slash == std::u16string::npos ? std::u16string() : p.substr(0, slash + 1);
  p += u"thumbs";
  return strFromView(p);
}

strBlock expPictureFileName(const strBlock& tokenName, bool barcode) {
  strBlock name = strDuplicate(tokenName);
  // An empty token name has no block yet; one is set up so that the extension can be appended.
  if (!name.data) strInit(&name, 8);
  feCutExtension(&name);
  strAppendAnsi(&name, barcode ? ".png" : ".jpg");
  strSanitizeFileName(&name);
  // The pointer is taken after the last call that can change the text. The loop swaps unit for
  // unit, so the length stays valid: "R&B.tif" ends as "R-B.jpg".
  char16_t* c = strChars(name);
  for (uint64_t i = 0, n = strLength(name); i < n; ++i) {
    if (c[i] == u'&' || (barcode && c[i] == u'#')) c[i] = u'-';
    else if (c[i] >= 0xDC80 && c[i] <= 0xDCFF) c[i] = u'_';
  }
  return name;
}

statusCode expBarcodePicture(const Token& catalog, const strBlock& outputPath, strBlock* fileName) {
  // Returns before *fileName is touched, so the caller's old value stays.
  if (!barcodeAvailable(false)) return stFail;
  strBlock text = dbTokenText(catalog, fieldName, 0, -1);
  strBlock file = dbTokenText(catalog, fieldFileName, 0, -1);
  // The catalog's file name is preferred for the picture's name, but the barcode itself holds the
  // catalog's name.
  strBlock name = expPictureFileName(strLength(file) ? file : text, true);
  memFreeDA(&file);
  strBlock path = placedIn(outputPath, &name);
  const statusCode st = barcodeToFile(text, path);
  // The old block is freed and the new one handed to the caller, who must free it. This happens
  // even when making the picture failed, so the status decides whether the name is of use.
  if (fileName) {
    memFreeDA(fileName);
    *fileName = name;
  } else {
    memFreeDA(&name);
  }
  memFreeDA(&path);
  memFreeDA(&text);
  return st;
}

statusCode expItemPreviewPicture(strBlock* itemText, const Token& item, const exportSettings& settings,
                                 const strBlock& outputPath) {
  if (!settings.thumbnails) return stFail;
  // The item is const, so normalizing works on a copy.
  Token copy = item;
  const Token t = tokenNormalize(copy, false);
  if (t.kind != tokenKindItem) return stOk;
  DA bytes{};
  // No stored preview is an ordinary case and not an error: the item just gets no picture.
  if (dbMediaReaders().photoPreview(t.id2, t.id3, &bytes) != stOk || !bytes.data || !bytes.count) {
    memFreeDA(&bytes);
    return stOk;
  }
  gdiPicture* picture =
      dbMediaReaders().previewPicture(bytes.data, uint32_t(bytes.count), 0, false, 0, false, nullptr);
  memFreeDA(&bytes);
  if (!picture) return stOk;

  strBlock text = dbTokenText(t, fieldFileName, 0, -1);
  strBlock name = expPictureFileName(text, false);
  memFreeDA(&text);
  strBlock path = placedIn(outputPath, &name);
  uint8_t* jpeg = nullptr;
  uint64_t length = 0;
  statusCode st = gdiEncodeToMemory(picture, &jpeg, &length, picJpeg, jpegFileQuality);
  dbMediaReaders().deletePicture(picture);
  if (st == stOk) st = feWriteWholeFile(path, jpeg, length);
  std::free(jpeg);
  // The element is added only after the file was written, so the document never names a missing
  // picture. A failure is logged and the result is still stOk, so one bad preview does not look
  // like a failed export.
  if (st == stOk && itemText) xmlWriteElementRaw(itemText, name, strFromAnsi("image", 0, true));
  else if (st != stOk) logErr(st, expLogSource, __LINE__);
  memFreeDA(&name);
  memFreeDA(&path);
  return stOk;
}
