/*
 * Chooses a token's icon resource and list image in two stages. iconFactsOf puts the questions to
 * the token engine and the catalog list and keeps the answers in iconFacts; iconIndexFor and
 * iconResourceFor then decide from those facts and constant tables alone, so they can be run on
 * facts filled in by hand. Both look the kind up in kDataLooks first and fall back to the table of
 * kinds when it has no row there.
 */
#include "frame/tokenIcons.h"

#include "database/database.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"

namespace {

constexpr uint32_t kSummedFlag = 0x8000;

bool isTrack(uint32_t code) { return iconIsTrack(code); }
// The flag alone is not enough: with a format outside 1 to 12 the item goes on to be judged as a
// folder or a plain file.
bool isArchive(uint32_t flags) {
  const uint32_t format = flags & itemFlagArchiveKindMask;
  return (flags & itemFlagArchive) && format >= 1 && format <= 12;
}
bool isItemKind(uint16_t kind) { return kind == tokenKindItem || kind == tokenKindFoundItem; }

// The fixed image and icon of the kinds that are neither folders, catalogs
// nor items, from the table of kinds.
int32_t fixedImage(uint16_t kind) {
  // The table holds the list image apart from the single icon, so the two may differ for one kind;
  // zero here means no image of its own.
  const uint16_t icon = tokenKindFactsOf(kind).imageIcon;
  return icon ? iconImageOf(icon) : iconNoImage;
}

uint16_t fixedIcon(uint16_t kind) { return tokenKindFactsOf(kind).icon; }

iconIndexRule fixedRule(int32_t image) { return iconIndexRule{iconIndexRule::fixed, image}; }

}  // namespace

bool iconIsTrack(uint32_t code) { return code == iconTypeM4a || code == itemTypeCdTrack; }

iconChoice iconForMedium(uint32_t kind, bool summed) {
  // Must stay ahead of the switch, since the summed icon replaces that of any medium kind.
  if (summed) return {iconSummedCatalog, 22};
  switch (kind) {
    case 0: return {810, 10};
    case 1: return {808, 8};
    case 2: return {814, 14};
    case 3: case 10: case 13: case 18: case 22: return {815, 15};
    case 4: return {807, 7};
    case 5: case 11: return {812, 12};
    case 6: case 7: case 14: case 16: case 17: case 21: return {820, 20};
    case 8: return {821, 21};
    case 9: return {811, 11};
    case 12: return {823, 23};
    case 15: return {828, 28};
    case 19: return {827, 27};
    case 20: return {816, 7};  // the default icon, the CD image in lists
    default: return {816, 16};
  }
}

iconFacts iconFactsOf(const Token& t) {
  iconFacts f;
  f.token = f.resolved = t;
  if (t.kind == tokenKindFoundItem) {
    Token copy = t;
    f.resolved = tokenNormalize(copy, false);
  }
  const Token& r = f.resolved;
  if (r.kind == tokenKindCatalog) {
    CatHeader* h = nullptr;
    // When any of these checks fails, catalogKnown stays false and the choice falls back to medium
    // kind 0, that is 810 and image 10.
    if (r.id2 != tokenNoId && dbGetCatPtr(r.id2, 0xFFFFFFFFu, &h) == 0 && h) {
      f.catalogKnown = true;
      f.mediumKind = h->mediumKind;
      f.summed = (h->flags & kSummedFlag) != 0;
    }
  } else if (isItemKind(t.kind) && t.id3 != tokenNoId) {
    // Flags and type are asked for the token as given, not the resolved one; a found item that
    // resolves to a catalog never gets here.
    f.itemFlags = tokenFlags(t);
    f.typeCode = tokenFtype(t);
    if (f.itemFlags & itemFlagFolder) f.audioCd = tokenIsAudioCD(t);
  }
  return f;
}

namespace {

// The looks of the kinds whose objects choose by their data (the table of
// kinds names no fixed icon for them): catalog folders, catalogs, items and
// found items. c is the token the image is chosen for (a found item that
// stands for a catalog: that catalog).
iconIndexRule catFolderImage(const iconFacts&, const Token& c, bool, bool selected) {
  if (c.id1 == 0) return fixedRule(iconImageOf(iconRootFolder));
  return fixedRule(iconImageOf(iconCatFolder) + (selected ? 1 : 0));
}
iconIndexRule catalogImage(const iconFacts& f, const Token& c, bool, bool) {
  if (c.id2 == tokenNoId) return fixedRule(iconNoImage);
  // This affects the list image only: medium kind 4 with a third id of 3 gives image 16, while
  // catalogIcon still answers 807.
  if (c.id3 != tokenNoId && c.id3 != 0) return fixedRule(16);
  // A catalog that is not in the list is one of kind 0 without flags.
  return fixedRule(iconForMedium(f.catalogKnown ? f.mediumKind : 0, f.catalogKnown && f.summed).image);
}
iconIndexRule itemImage(const iconFacts& f, const Token&, bool previews, bool selected) {
  if (f.token.id3 == tokenNoId) return fixedRule(iconNoImage);
  const bool preview = previews && (f.itemFlags & itemFlagPreview);
  // Tracks are tested before archives and folders, and itemIcon keeps the same order, so image and
  // single icon agree on what the item is.
  if (isTrack(f.typeCode)) return preview ? iconIndexRule{iconIndexRule::preview, iconNoImage} : fixedRule(19);
  if (isArchive(f.itemFlags)) return fixedRule((f.itemFlags & itemFlagFolder) ? 18 : 17);
  if (f.itemFlags & itemFlagFolder) {
    if (f.audioCd) return fixedRule(iconImageOf(iconAudioCd));
    return fixedRule(iconImageOf(iconFolder) + (selected ? 1 : 0));
  }
  if (preview) return iconIndexRule{iconIndexRule::preview, iconNoImage};
  return iconIndexRule{iconIndexRule::typeIcon, iconNoImage};
}

uint16_t catFolderIcon(const iconFacts& f) { return f.token.id1 != 0 ? iconCatFolder + 1 : iconProgram; }
uint16_t catalogIcon(const iconFacts& f) {
  return iconForMedium(f.catalogKnown ? f.mediumKind : 0, f.catalogKnown && f.summed).resource;
}
uint16_t itemIcon(const iconFacts& f) {
  const Token& t = f.token;
  // The found item is answered as the object it stands for, by calling iconResourceFor again with
  // the resolved token. One that still resolves to a found item gets a fixed icon instead, because
  // a second call would land here again without end.
  if (t.kind == tokenKindFoundItem && f.resolved.kind != tokenKindItem) {
    iconFacts other = f;
    other.token = f.resolved;
    return f.resolved.kind == tokenKindFoundItem ? uint16_t(iconFile) : iconResourceFor(other);
  }
  if (isTrack(f.typeCode)) return iconTrack;
  if (isArchive(f.itemFlags)) return (f.itemFlags & itemFlagFolder) ? iconArchiveFile + 1 : iconArchiveFile;
  if (f.itemFlags & itemFlagFolder) return f.audioCd ? iconAudioCd : iconFolder + 1;
  return 0;
}

struct dataLook {
  uint16_t kind;
  iconIndexRule (*image)(const iconFacts& f, const Token& c, bool previews, bool selected);
  uint16_t (*resource)(const iconFacts& f);
};
constexpr dataLook kDataLooks[] = {
    {tokenKindCatFolder, catFolderImage, catFolderIcon},
    {tokenKindCatalog, catalogImage, catalogIcon},
    {tokenKindItem, itemImage, itemIcon},
    {tokenKindFoundItem, itemImage, itemIcon},
};
const dataLook* dataLookOf(uint16_t kind) {
  for (const dataLook& l : kDataLooks)
    if (l.kind == kind) return &l;
  return nullptr;
}

}  // namespace

iconIndexRule iconIndexFor(const iconFacts& f, bool previews, bool selected) {
  const Token& t = f.token;
  // A found item that stands for a catalog is that catalog.
  const Token& c = t.kind == tokenKindFoundItem && f.resolved.kind == tokenKindCatalog ? f.resolved : t;
  // c supplies the ids and f the medium: iconFactsOf read the medium from the resolved token, so
  // both describe the same catalog.
  if (const dataLook* l = dataLookOf(c.kind)) return l->image(f, c, previews, selected);
  return fixedRule(fixedImage(c.kind));
}

uint16_t iconResourceFor(const iconFacts& f) {
  if (const dataLook* l = dataLookOf(f.token.kind)) return l->resource(f);
  return fixedIcon(f.token.kind);
}
