// dbScanSettings: the scan settings a catalog keeps in its entry 37.
#include "database/dbScanSettings.h"

#include "database/dbCatNames.h"
#include "database/database.h"

namespace {

// The keys of the stored pairs.
enum : uint16_t {
  keyImgInfos = 1,
  keyImgPreviews = 2,  // the preview size, 0 when off
  keyMovieInfos = 3,
  keyMoviePreviews = 4,
  keyAudio = 5,
  keyTextPreviews = 7,
  keyFolderDepth = 9,
  keyMd5 = 11,
  keyVersionInfo = 13,
  key7zip = 14,
  keyZip = 15,
  keyRar = 17,
  keyTar = 18,
  keyInvisible = 19,
  keyBundles = 21,
  keyCab = 23,
  keyCdText = 24,
  keyIsrc = 25,
  keyMusicBrainz = 26,
  keyXpdfContent = 27,
  keyXpdfThumbnail = 28,
  keyFfmpegThumbnail = 29,
  keySequences = 30,
  keyEpub = 32,
  keyComics = 33,
};

using flag = uint8_t ScanSettings::*;

struct switchKey {
  uint16_t key;
  flag field;
};
// The on/off fields by key.
constexpr switchKey kSwitches[] = {
    {keyImgInfos, &ScanSettings::prfScnImgInfos},
    {keyMovieInfos, &ScanSettings::prfScnMovieInfos},
    {keyAudio, &ScanSettings::prfScnMp3},
    {keyTextPreviews, &ScanSettings::prfScnTextPreviews},
    {keyXpdfContent, &ScanSettings::prfScnXpdfReadContent},
    {keyXpdfThumbnail, &ScanSettings::prfScnXpdfReadThumbnail},
    {keyFfmpegThumbnail, &ScanSettings::prfScnFFmpegReadThumbnail},
    {keyMd5, &ScanSettings::prfScnMD5},
    {keyVersionInfo, &ScanSettings::prfScanVersionInfo},
    {key7zip, &ScanSettings::prfScnUse7zip},
    {keyZip, &ScanSettings::prfScanArcZip},
    {keyRar, &ScanSettings::prfScanArcRar},
    {keyTar, &ScanSettings::prfScanArcTar},
    {keySequences, &ScanSettings::prfScnDiscoverSequences},
    {keyInvisible, &ScanSettings::prfScnIgnoreInvisible},
    {keyBundles, &ScanSettings::prfScnIgnoreMacBundles},
    {keyCab, &ScanSettings::prfScanArcCab},
    {keyCdText, &ScanSettings::prfScnReadCDTEXT},
    {keyIsrc, &ScanSettings::prfScnReadISRC},
    {keyMusicBrainz, &ScanSettings::prfQueryMusicBrainz},
    {keyEpub, &ScanSettings::prfScnReadBooksEPUB},
    {keyComics, &ScanSettings::prfScnReadBooksComix},
};

flag switchOf(uint16_t key) {
  for (const switchKey& s : kSwitches)
    if (s.key == key) return s.field;
  return nullptr;
}

// The pairs in a DA as read: the first value of each key.
struct pairView {
  const DA& pairs;
  bool find(uint16_t key, uint16_t* value) const {
    for (uint64_t i = 0; i < pairs.count; ++i) {
      const auto* p = static_cast<const uint16_t*>(memAtDA(&pairs, i));
      if (p && p[0] == key) {
        *value = p[1];
        return true;
      }
    }
    return false;
  }
  // Applies the keys that are present.
  void apply(ScanSettings& s, std::initializer_list<uint16_t> keys) const {
    for (uint16_t key : keys) {
      uint16_t v = 0;
      if (!find(key, &v)) continue;
      if (key == keyImgPreviews) {
        s.prfScnImgPreviews = v != 0;
        s.prfScnImgPrvSize = v;
      } else if (key == keyMoviePreviews) {
        s.prfScnMoviePreviews = v != 0;
        s.prfScnMoviePrvSize = v;
      } else if (flag f = switchOf(key)) {
        s.*f = v != 0;
      }
    }
  }
};

void appendPair(DA* pairs, uint16_t key, uint32_t value) {
  const uint16_t pair[2] = {key, static_cast<uint16_t>(value)};
  memAppendDA(pairs, pair);
}

}  // namespace

DA optScanSettingsToPairs(const ScanSettings& s) {
  DA pairs{};
  if (memInitDA(&pairs, 4, 22, true) != stOk) return pairs;
  static constexpr uint16_t kOrder[] = {keyImgInfos,  keyImgPreviews, keyMovieInfos,  keyMoviePreviews,
                                        keyAudio,     keyTextPreviews, keyXpdfContent, keyXpdfThumbnail,
                                        keyFfmpegThumbnail, keyFolderDepth, keyMd5,   keyVersionInfo,
                                        key7zip,      keyZip,         keyRar,         keyTar,
                                        keySequences, keyInvisible,   keyBundles,     keyCab,
                                        keyCdText,    keyIsrc,        keyMusicBrainz, keyEpub,
                                        keyComics};
  for (uint16_t key : kOrder) {
    if (key == keyImgPreviews)
      appendPair(&pairs, key, s.prfScnImgPreviews ? s.prfScnImgPrvSize : 0);
    else if (key == keyMoviePreviews)
      appendPair(&pairs, key, s.prfScnMoviePreviews ? s.prfScnMoviePrvSize : 0);
    else if (key == keyFolderDepth)
      appendPair(&pairs, key, s.folderDepth);
    else
      appendPair(&pairs, key, s.*switchOf(key) ? 1 : 0);
  }
  return pairs;
}

ScanSettings optScanSettingsFromPairs(const DA& pairs, bool strict) {
  const ScanSettings& global = optRecord()->scan;
  ScanSettings s = global;
  const pairView stored{pairs};
  if (strict) {
    s.prfScnReadCDTEXT = s.prfScnReadISRC = s.prfQueryMusicBrainz = 0;
    s.prfScnXpdfReadContent = s.prfScnXpdfReadThumbnail = s.prfScnFFmpegReadThumbnail = 0;
    s.prfScnReadBooksEPUB = s.prfScnReadBooksComix = 0;
    s.folderDepth = 0;
  }
  stored.apply(s, {keyImgInfos, keyImgPreviews, keyMovieInfos, keyMoviePreviews, keyAudio, keyTextPreviews,
                   keyXpdfContent, keyXpdfThumbnail});
  uint16_t v = 0;
  if (!strict) {
    // Keys a catalog lacks follow from what it holds and the global switches
    // (the global 7-Zip switch: key 14 comes later).
    const bool withPictures = s.prfScnImgPreviews || s.prfScnXpdfReadThumbnail;
    if (!stored.find(keyFfmpegThumbnail, &v))
      s.prfScnFFmpegReadThumbnail = s.prfScnMoviePreviews && global.prfScnFFmpegReadThumbnail;
    if (!stored.find(keyEpub, &v))
      s.prfScnReadBooksEPUB = withPictures && global.prfScnReadBooksEPUB && global.prfScnUse7zip;
    if (!stored.find(keyComics, &v))
      s.prfScnReadBooksComix = withPictures && global.prfScnReadBooksComix && global.prfScnUse7zip;
  }
  stored.apply(s, {keyFfmpegThumbnail, keyEpub, keyComics});
  s.folderDepth = stored.find(keyFolderDepth, &v) ? v : 0;
  stored.apply(s, {keyMd5, keyVersionInfo, key7zip, keyZip, keyRar, keyTar, keySequences, keyInvisible, keyBundles,
                   keyCab, keyCdText, keyIsrc, keyMusicBrainz});
  return s;
}

ScanSettings optCatalogScanSettings(uint32_t catId, bool fallBack, bool* found) {
  DA pairs{};
  const bool stored = dbCatStoredSettings(catId, &pairs) == stOk && pairs.count;
  if (found) *found = stored;
  ScanSettings s{};
  if (stored)
    s = optScanSettingsFromPairs(pairs, !fallBack);
  else if (fallBack)
    s = optRecord()->scan;
  memFreeDA(&pairs);
  return s;
}

statusCode optStoreCatalogScanSettings(uint32_t catId, const ScanSettings& s) {
  DA pairs = optScanSettingsToPairs(s);
  if (!pairs.data) return stNoMemory;
  // dbSetCatEntry marks the texts changed when the store succeeds.
  statusCode st = dbSetCatEntry(catId, ceScanSettings, pairs.data, static_cast<uint32_t>(pairs.count * 4));
  memFreeDA(&pairs);
  return st;
}
