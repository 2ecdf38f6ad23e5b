/*
 * Builds and extends the three parallel picture lists behind a view's icons, and works out which
 * index a token shows. dspLoadImageList has to run first: it lays down the fixed icons, and
 * dspAddTokenImage refuses a set that lacks them. dspTokenIconIndex settles on a fixed image or
 * hands the token to dspAddTokenImage, which picks by kind between a stored preview and a shared
 * type icon and stores the result through append(). A failed attempt falls back towards a fixed
 * image. The info bar and toolbar lists are filled separately and use no cache.
 */
#include "frame/imageListSet.h"

#include <QImage>

#include "catalogmedia/itemPreviews.h"
#include "core/log.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "frame/iconPictures.h"
#include "frame/tokenIcons.h"
#include "imaging/graphicsEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miPhotoPreview.h"
#include "system/fileTypeEngine.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr int32_t kDefaultThumb = 256;
constexpr int32_t kMaxThumb = 512;
constexpr uint32_t kExtensionMax = 30;

QPixmap stretched(const QPixmap& p, int side) {
  return p.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The size of an added picture: the argument, else option 39; 0 or less 256,
// 512 and above 512.
int32_t addSize(int32_t size) {
  if (size <= 0) size = dspThumbnailSize();
  if (size <= 0) return kDefaultThumb;
  return size > kMaxThumb ? kMaxThumb : size;
}

// The stored preview of an item at the edge, square on the background.
QPixmap storedPreview(const Token& t, int32_t edge, uint32_t background, bool shadow) {
  // The picture and the heap image are both released here: the picture once it has been copied or
  // the copy has failed, the image once the pixmap is made. The edge fits int16_t because addSize
  // holds it to 512.
  photoPreviewInfo info{};
  gdiPicture* pic = miPhotoPreviewBitmap(t, int16_t(edge), true, background, shadow, &info, nullptr, false, false);
  if (!pic) return QPixmap();
  QImage* copy = gdiToHBitmap(pic);
  miImaging().deletePicture(pic);
  if (!copy) return QPixmap();
  QPixmap p = QPixmap::fromImage(*copy);
  delete copy;
  return p;
}

// A file name standing for the type code, for the desktop's icon of its type.
QString nameOfCode(uint32_t code) {
  const std::u16string ext = ftTypeCodeExtension(code);
  return QStringLiteral("x") + qtText(std::u16string_view(ext).substr(0, kExtensionMax)).toLower();
}

Token typeKey(uint32_t code) { return Token{tokenKindFindResult, tokenNoId, tokenNoId, tokenNoId, code}; }

}  // namespace

QPixmap dspImageListSet::picture(int32_t index, int32_t size) const {
  if (index < 0 || index >= count()) return QPixmap();
  if (size <= 16) return small[size_t(index)];
  if (size <= 32) return large[size_t(index)];
  // A fixed icon's big picture is made on first request and kept; the list is mutable so that this
  // const method can fill it. Index 5, for example, loads icon 805.
  QPixmap& p = big[size_t(index)];
  if (p.isNull() && index < iconFixedImages) p = dspResourcePixmap(uint16_t(iconFirstFixed + index), bigSize);
  return p;
}

int32_t dspImageListSet::find(const Token& t) const {
  for (const cacheEntry& e : cache)
    if (iconCacheMatch(e.token, t)) return e.index;
  return -1;
}

int32_t dspImageListSet::append(const QPixmap& small16, const QPixmap& large32, const QPixmap& bigPicture,
                                const Token& key) {
  small.push_back(small16);
  large.push_back(large32);
  big.push_back(bigPicture);
  // Taken after the pushes, since count() goes by the big list: behind 32 fixed icons the first
  // appended picture gets index 32.
  last = count() - 1;
  cache.push_back(cacheEntry{last, key});
  return last;
}

bool iconCacheMatch(const Token& e, const Token& w) {
  // Tokens of the volumes' kinds and type keys (kind 4) match by the ids their kind compares.
  const bool cached = tokenKindAllows(e, tokenCapHasFiles) || e.kind == tokenKindFindResult;
  return cached && e.kind == w.kind && tokenComparedKey(e) == tokenComparedKey(w);
}

int32_t dspThumbnailSize() {
  // An option out of range is replaced, not clamped: a stored 600 becomes 256, while an argument
  // of 600 to addSize becomes 512.
  const int32_t s = int32_t(optGetInt(prfDspImgThumbnailSize));
  if (s > 0 && s <= kMaxThumb) return s;
  optSetInt(prfDspImgThumbnailSize, kDefaultThumb);
  return kDefaultThumb;
}

statusCode dspLoadImageList(dspImageListSet* set, int32_t bigSize) {
  if (!set) return stFail;
  *set = dspImageListSet{};
  set->bigSize = bigSize > 0 ? bigSize : dspThumbnailSize();
  set->small.reserve(14), set->large.reserve(14), set->big.reserve(100);
  for (int32_t i = 0; i < iconFixedImages; ++i) {
    const uint16_t id = uint16_t(iconFirstFixed + i);
    const QPixmap p16 = dspResourcePixmap(id, 16), p32 = dspResourcePixmap(id, 32);
    // A missing icon leaves the set part filled, with count() below iconFixedImages, so
    // dspAddTokenImage returns -1 for it.
    if (p16.isNull() || p32.isNull()) {
      logErr(stFail, LOGSRC, __LINE__, id);
      return stFail;
    }
    set->small.push_back(p16);
    set->large.push_back(p32);
    set->big.emplace_back();  // made at its first use
  }
  set->last = iconFixedImages - 1;
  return stOk;
}

namespace {

// An item's stored preview, stretched to the three sizes.
int32_t addPreview(dspImageListSet* set, const Token& t, int32_t s, uint32_t background, bool shadow) {
  // Type icons share the cache and count towards the cap, but it stops previews alone: addTypeIcon
  // goes on appending.
  if (set->cache.size() >= dspImageListSet::cacheCap) return -1;
  if (set->cache.capacity() == 0) set->cache.reserve(100);
  const QPixmap p = storedPreview(t, s, background, shadow);
  if (p.isNull()) {
    logErr(stFail, LOGSRC, __LINE__, t.id2, t.id3);
    return -1;
  }
  return set->append(stretched(p, 16), stretched(p, 32), p, t);
}

// A file type's desktop icon, once a type.
int32_t addTypeIcon(dspImageListSet* set, const Token& t, int32_t s, uint32_t, bool) {
  // The size takes no part in the match, so the first request for a type fixes its big picture; a
  // later call with another size gets the same index.
  const int32_t cached = set->find(t);
  if (cached >= 0) return cached;
  if (set->cache.capacity() == 0) set->cache.reserve(30);
  const QString name = nameOfCode(t.id4);
  const QPixmap p16 = dspShellIcon(name, 16), p32 = dspShellIcon(name, 32), pBig = dspShellIcon(name, s);
  // Nothing is appended unless all three sizes exist, which keeps the lists in step. A type that
  // failed has no entry and is tried again at the next call.
  if (p16.isNull() || p32.isNull() || pBig.isNull()) {
    logErr(stFail, LOGSRC, __LINE__, t.id4);
    return -1;
  }
  return set->append(p16, p32, pBig, t);
}

// The frame's image column of the kind table: the kinds that add an image
// of their own to a list's images; the others have none (-1).
struct imageColumn {
  int32_t (*add)(dspImageListSet* set, const Token& t, int32_t size, uint32_t background, bool shadow);
};
constexpr tokenKindColumns<imageColumn> kImages{
    {{tokenKindItem, tokenKindFoundItem}, {addPreview}},
    {{tokenKindFindResult}, {addTypeIcon}},
};

}  // namespace

int32_t dspAddTokenImage(dspImageListSet* set, const Token& t, int32_t size, uint32_t background, bool shadow) {
  if (!set || set->count() < iconFixedImages) return -1;
  const auto add = kImages.of(t).add;
  return add ? add(set, t, addSize(size), background, shadow) : -1;
}

// A null set is allowed: both attempts to add then give -1 and the result is a fixed image.
// dspFillInfoBar asks this way.
int32_t dspTokenIconIndex(const Token& t, dspImageListSet* set, bool preview, bool selected, int32_t size,
                          uint32_t background, bool shadow) {
  const iconFacts f = iconFactsOf(t);
  const iconIndexRule r = iconIndexFor(f, preview, selected);
  if (r.next == iconIndexRule::fixed) return r.image;
  if (r.next == iconIndexRule::preview) {
    const int32_t i = dspAddTokenImage(set, t, size, background, shadow);
    if (i >= 0) return i;
    if (set) logMsg(logNormal, "expected icon could not be found rsp. loaded!", t.id2, t.id3, LOGSRC, __LINE__);
    // A track keeps its image; a file goes on to its type icon.
    if (iconIsTrack(f.typeCode)) return iconImageOf(iconTrack);
  }
  uint32_t code = 0;
  strBlock name = tokenGetText(t, 5, 0, -1);
  ftTypeCodeOfPath(name, &code);
  memFreeDA(&name);
  const int32_t i = dspAddTokenImage(set, typeKey(code), size, background, shadow);
  return i >= 0 ? i : r.image;
}

statusCode dspInfoBarImageLists(dspImageListSet* set) {
  if (!set) return stFail;
  // Gathered in local lists and moved in after all four icons load, so a failure leaves the set as
  // it was. The big list isn't touched, so count() and picture() don't cover these images;
  // makeToolbar reads the small list directly.
  std::vector<QPixmap> s, l;
  for (uint16_t id = 900; id <= 903; ++id) {
    const QPixmap p16 = dspResourcePixmap(id, 16), p32 = dspResourcePixmap(id, 32);
    if (p16.isNull() || p32.isNull()) return stFail;
    s.push_back(p16);
    l.push_back(p32);
  }
  set->small = std::move(s);
  set->large = std::move(l);
  return stOk;
}

bool dspToolbarImageLists(const std::vector<QPixmap>** small16, const std::vector<QPixmap>** large32) {
  // Kept for the program's life (never destroyed after the application).
  static auto* s = new std::vector<QPixmap>;
  static auto* l = new std::vector<QPixmap>;
  if (s->empty()) {
    for (uint16_t id = 880; id <= 897; ++id) {
      const QPixmap p16 = dspResourcePixmap(id, 16), p32 = dspResourcePixmap(id, 32);
      if (p16.isNull() || p32.isNull()) {
        // Both lists are emptied so that the next call starts again at 880; a half-made list would
        // pass the test for empty above and be handed out as complete.
        s->clear(), l->clear();
        return false;
      }
      s->push_back(p16);
      l->push_back(p32);
    }
  }
  if (small16) *small16 = s;
  if (large32) *large32 = l;
  return true;
}
