// Image-list sets: the pictures of a tree or list view (and of the info bar)
// in three lists, small 16 x 16, large 32 x 32 and big at the thumbnail size,
// where one index names the same picture in each. The first 32 images are
// the fixed icons 800 to 831; previews of items and the type icons of file
// names are appended behind them, remembered in a cache of (index, token)
// entries. Previews stop once the cache holds 1,224 entries.
//
// A type-icon entry carries a token of kind 4 whose first three ids are -1
// and whose fourth id is the type code; an entry matches a wanted token of
// its kind by the ids the kind names (iconCacheMatch). Previews are never
// looked up: each call adds one (the list view caches each row's index).
//
// UI thread only.
#pragma once
#include <QPixmap>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/status.h"
#include "core/token.h"

class dspImageListSet {
 public:
  struct cacheEntry {
    int32_t index;
    Token token;
  };
  static constexpr uint32_t cacheCap = 1224;

  // The three lists. The big pictures of the fixed icons are made when
  // first asked for (picture()): most views never show them, and making
  // them was a good part of the start.
  std::vector<QPixmap> small, large;
  mutable std::vector<QPixmap> big;
  int32_t bigSize = 0;
  std::vector<cacheEntry> cache;
  int32_t last = -1;  // the last index used; 31 once loaded

  int32_t count() const { return int32_t(big.size()); }
  // The picture of the index at 16, 32 or the big size (the nearest list).
  QPixmap picture(int32_t index, int32_t size) const;
  // The cached index of the token; -1 when no entry matches.
  int32_t find(const Token& t) const;
  // Appends one picture to the three lists with its cache entry: the new index.
  int32_t append(const QPixmap& small16, const QPixmap& large32, const QPixmap& bigPicture, const Token& key);
};

// Whether a cache entry's token stands for the wanted one: the same kind, and
// for kind 1 the first and fourth ids, kind 2 the first and second, kinds 3
// and 5 the second and third, kind 4 the fourth; other kinds never.
bool iconCacheMatch(const Token& entry, const Token& wanted);

// The thumbnail size: option 39, or 256 (written back) when it is 0 or
// less or above 512.
int32_t dspThumbnailSize();

// Makes the three lists with the fixed icons, empties the cache and sets the
// last index to 31; the big size is the argument when above 0, else the
// thumbnail size. 0, or -1 for no set or when a fixed icon is missing.
statusCode dspLoadImageList(dspImageListSet* set, int32_t bigSize = 0);
// Adds the preview of an item or found item, or the type icon of a kind-4
// key, at the size (0: option 39; 0 or less 256, 512 up 512): the index, or
// -1 (no set, a catalog, the cache full for previews, no preview).
int32_t dspAddTokenImage(dspImageListSet* set, const Token& t, int32_t size = 0, uint32_t background = 0xFFFFFF,
                         bool shadow = false);
// The image index of a token (see frame/tokenIcons.h): fixed images, and
// with a set the previews (preview switch) and the type icons.
int32_t dspTokenIconIndex(const Token& t, dspImageListSet* set, bool preview, bool selected, int32_t size = 0,
                          uint32_t background = 0xFFFFFF, bool shadow = false);
// The info bar's lists: icons 900 to 903 into the small and large lists.
// -1 when an icon is missing.
statusCode dspInfoBarImageLists(dspImageListSet* set);
// The main toolbar's 16 x 16 and 32 x 32 lists of icons 880 to 897 (18
// images), made once for the program's life: false when an icon is missing.
bool dspToolbarImageLists(const std::vector<QPixmap>** small16, const std::vector<QPixmap>** large32);
