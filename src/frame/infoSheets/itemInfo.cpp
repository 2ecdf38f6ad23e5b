// The item's sheet, for an item of a catalog (mode 1) or a found item
// (mode 2): General, Details and Comment, then, as the item's flags say,
// the audio page, Content and Preview (Artwork for audio files). A found
// item's changes reach the found item and the catalog item it stands for.
#include <QApplication>

#include <cstdlib>

#include "catalogfiles/storedPreview.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/itemEntries.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "frame/iconPictures.h"
#include "frame/infoSheets/infoPicturePage.h"
#include "frame/infoSheets/infoSheet.h"
#include "frame/infoSheets/infoSheets.h"
#include "frame/infoSheets/infoTextPage.h"
#include "frame/infoSheets/infoTexts.h"
#include "frame/infoSheets/itemAudioPage.h"
#include "frame/infoSheets/itemDetailsPage.h"
#include "frame/infoSheets/itemGeneralPage.h"
#include "frame/tokenPreview.h"
#include "readers/media/mp3tags.h"
#include "system/fileTypeEngine.h"
#include "uiservices/qtStrings.h"

namespace {
statusCode noRef(uint32_t, uint32_t, Token*) { return 22002; }
statusCode noInfo(uint32_t, uint32_t, itemSummary*) { return stNotFound; }
statusCode noData(uint32_t, uint32_t, uint32_t, uint8_t**, uint32_t*) { return 22002; }
constinit serviceTable<infoSheetHooks> g_hooks{{noRef, noInfo, noData}};

constexpr uint32_t kHasPreview = 1u << 16;
constexpr uint32_t kHasMediaInfo = 1u << 18;
constexpr uint32_t kHasContent = 1u << 20;

// The item's summary record, from its catalog or its find.
statusCode summaryOf(const dspItemInfoRec& rec, itemSummary* out) {
  return rec.mode == 2 ? infoSheetUp().hitInfo(rec.firstId, rec.secondId, out)
                       : dbItemRecord(rec.firstId, rec.secondId, out);
}

// Returns a copy of one data entry of the item, or an empty vector when it cannot be read. Callers
// therefore can't tell a failed read from an empty entry.
std::vector<uint8_t> entryOf(const dspItemInfoRec& rec, uint32_t type) {
  uint8_t* copy = nullptr;
  uint32_t length = 0;
  const statusCode st = rec.mode == 2 ? infoSheetUp().hitData(rec.firstId, rec.secondId, type, &copy, &length)
                                      : dbItemData(rec.firstId, rec.secondId, type, &copy, &length);
  std::vector<uint8_t> out;
  if (st == stOk && copy) out.assign(copy, copy + length);
  // The reader hands over a malloc block that is released here whatever the status; free accepts
  // null.
  std::free(copy);
  return out;
}

// The audio page's title by the audio type.
uint32_t audioTitle(uint16_t type) {
  // Types not listed share the general title 9124.
  switch (type) {
    case 1: return 8245;
    case 2: return 8828;
    case 5: return 8629;
    case 6: return 8354;
    case 7: return 8829;
    case 11: return 9217;
    default: return 9124;
  }
}
}  // namespace

const infoSheetHooks& infoSheetUp() { return g_hooks.get(); }
void setInfoSheetHooks(const infoSheetHooks* t) { g_hooks.set(t); }

// Builds the record that the pages share, then the sheet, and runs it. The page makers and their
// callbacks hold references to rec, icon and header, so these locals must outlive the sheet; they
// are declared before it and are destroyed after it.
int32_t dspInfoItem(uint32_t firstId, uint32_t secondId, uint16_t mode) {
  dspItemInfoRec rec;
  rec.firstId = firstId;
  rec.secondId = secondId;
  rec.mode = mode;
  itemSummary s{};
  // An unreadable summary does not stop the sheet: the token stands in for the catalog item below,
  // and in mode 2 the flags stay 0, so no optional page is added.
  const bool readable = summaryOf(rec, &s) == stOk;
  uint32_t flags = 0;
  if (mode == 2) {
    rec.token = Token{tokenKindFoundItem, tokenNoId, firstId, secondId, 0};
    if (readable) flags = s.flags;
  } else {
    uint32_t parent = 0;
    dbCatParentFolder(firstId, &parent);
    rec.token = Token{tokenKindItem, parent, firstId, secondId, 0};
    // In mode 1 the catalog is the caller's firstId, whatever the summary says.
    if (readable) s.catalogId = firstId;
    flags = dbItemFlags(firstId, secondId);
  }
  {
    uint32_t parent = 0;
    dbCatParentFolder(s.catalogId, &parent);
    // In an item token id1 is the parent folder, id2 the catalog and id3 the item. For a found
    // item this names the catalog's own item, which the change messages and the preview use.
    rec.catalogItem = readable ? Token{tokenKindItem, parent, s.catalogId, s.itemId, 0} : rec.token;
  }
  uint16_t access = 0;
  dbCatFormat(rec.catalogItem.id2, &access);
  // access stays 0 if the format can't be read, which makes the sheet read-only.
  rec.writable = access == 4 && !tokenIsReadOnly(rec.token);
  const QIcon icon = dspTokenIcon(rec.token, 32);
  // Prefers the name typed on the General page, so the other pages' headers show it before it is
  // stored.
  auto header = [&rec] { return rec.name.set ? rec.name.text : infoField(rec.token, 1); };

  // The title takes at most 66 characters of the name.
  infoSheet sheet(infoField(rec.token, 1).left(72 - 6), QApplication::activeWindow());
  sheet.setToken(rec.token);
  sheet.addPage(infoString(4), [&] { return new itemGeneralPage(icon, rec); });
  sheet.addPage(infoString(5), [&] { return new itemDetailsPage(icon, rec); });
  sheet.addPage(infoString(6), [&] {
    infoTextSource t;
    t.headerId = 998;
    t.editId = 1031;
    t.label = infoString(6);
    t.header = header;
    t.stored = [&rec] { return infoField(rec.token, 2); };
    t.writable = [&rec] { return rec.writable; };
    t.store = [&rec](const QString& text) {
      strBlock b = strFromQt(text);
      const statusCode st = tokenSetText(rec.token, 2, b);
      memFreeDA(&b);
      // Only a stored comment is announced, and under the catalog item, also when the token is a
      // found item.
      if (st == stOk) {
        Token c = rec.catalogItem;
        shellUp().postMessage(appEventObjectChanged, &c, 1);
      }
      return st;
    };
    // The pending comment lives in rec, where the page's leave and cancel reach it through these
    // pointers.
    t.pending = &rec.comment.text;
    t.pendingSet = &rec.comment.set;
    return new infoTextPage(icon, std::move(t));
  });
  if (flags & kHasMediaInfo) {
    const std::vector<uint8_t> info = entryOf(rec, ieMediaInfo);
    // The type is stored high byte first: 0x00 0x06 gives 6 and so title 8354. An entry under two
    // bytes leaves audioType as it was.
    if (info.size() >= 2) rec.audioType = uint16_t((info[0] << 8) | info[1]);
    // Read into rec before the page is made, since the page reads the tags from there on each
    // fill. Tags without a readable header are dropped and add no page.
    rec.audioTags = entryOf(rec, ieAudioTags);
    audioTagInfo tags{};
    if (!rec.audioTags.empty() &&
        audioTagHeader(std::span<const uint8_t>(rec.audioTags.data(), rec.audioTags.size()), &tags) == stOk)
      sheet.addPage(infoString(audioTitle(rec.audioType)), [&] { return new itemAudioPage(icon, rec); });
    else
      rec.audioTags.clear();
  }
  if (flags & kHasContent) {
    // With writable, store and pending left unset, the text page is read-only and its apply and
    // leave do nothing.
    sheet.addPage(infoString(8763), [&] {
      infoTextSource t;
      t.headerId = 998;
      t.editId = 1031;
      t.label = infoString(8763);
      t.header = header;
      t.stored = [&rec] { return infoField(rec.token, 9); };
      return new infoTextPage(icon, std::move(t));
    });
  }
  if (flags & kHasPreview) {
    // Field 5 is used just to tell audio files by extension, which picks the page title.
    strBlock name = tokenGetText(rec.token, 5);
    const bool audio = ftIsAudioExt(name);
    memFreeDA(&name);
    sheet.addPage(infoString(audio ? 8861 : 8443), [&] {
      infoPictureSource p;
      p.label = QStringLiteral("Stored preview");
      p.header = header;
      p.picture = [&rec](QString* line) {
        dspPreviewGeometry g{};
        QImage image = dspTokenPreview(rec.catalogItem, 256, &g);
        // The full picture's measures are preferred; where one is 0, the measure of the loaded
        // image takes its place. If either is still 0, no line is written.
        const uint32_t w = g.fullWidth ? g.fullWidth : uint32_t(image.width());
        const uint32_t h = g.fullHeight ? g.fullHeight : uint32_t(image.height());
        if (w && h) {
          *line = QString::asprintf("%u x %u px", w, h);
          const uint32_t bytes = storedPreviewSize(rec.catalogItem);
          // 0 and 0xFFFFFFFF are not shown as sizes; the line then ends after the pixels.
          if (bytes != 0 && bytes != 0xFFFFFFFFu) {
            strBlock size = strFromSize(bytes, 4);
            *line += ", " + qtText(size);
            memFreeDA(&size);
          }
        }
        return image;
      };
      p.doubleClicked = [&rec] {
        Token t = rec.catalogItem;
        // A normalized token of kind 0 means there is none to use, so the catalog item itself is
        // previewed.
        const Token n = tokenNormalize(t, true);
        dspQuickPreview(n.kind ? n : t);
      };
      return new infoPicturePage(icon, std::move(p));
    });
  }
  return sheet.run();
}

// Opens the sheet that fits the token's kind and returns its result, or -1 for a kind without a
// sheet here.
int32_t dspInfoSheetOf(const Token& t) {
  // Kind switch: each kind of catalog object has a sheet of its own, which
  // the table of kinds does not name.
  switch (t.kind) {
    case tokenKindCatFolder: return dspInfoCatalogFolder(t.id1);
    case tokenKindCatalog: return dspInfoCatalog(t.id2);
    case tokenKindItem: return dspInfoItem(t.id2, t.id3, 1);
    case tokenKindFoundItem: {
      Token ref{};
      // A hit may stand for a whole catalog, which then gets the catalog's sheet. If the reference
      // can't be read, the hit is shown as an item in mode 2.
      if (infoSheetUp().hitRef(t.id2, t.id3, &ref) == stOk && ref.kind == tokenKindCatalog)
        return dspInfoCatalog(ref.id2);
      return dspInfoItem(t.id2, t.id3, 2);
    }
    default: return -1;
  }
}
