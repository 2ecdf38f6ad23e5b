// The info sheets: one modal sheet of tabbed pages per kind of object, the
// catalog folder (dspInfoCatalogFolder), the catalog (dspInfoCatalog) and the
// item or found item (dspInfoItem), each captioned "Info: " and the name,
// and a two-page text sheet (dspTextSheet). Pages are made when first shown;
// a page keeps the user's edits while another page is shown; OK stores, page
// by page in order, only what differs from the stored value, and a store the
// owner refuses shows the could-not-save message, shows that page again with
// the user's text and stores nothing after it. Cancel stores nothing.
//
// The found items' records belong to the search engine above this layer: its
// three look-ups come through infoSheetHooks (defaults: not found).
//
// UI thread only; each opener returns when the sheet has closed: 1 for OK,
// 0 for Cancel.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "core/token.h"

struct itemSummary;

struct infoSheetHooks {
  // The catalog or item a hit stands for: 0, or 22002.
  statusCode (*hitRef)(uint32_t findId, uint32_t hitId, Token* out);
  // The hit's summary record: 0, or stNotFound.
  statusCode (*hitInfo)(uint32_t findId, uint32_t hitId, itemSummary* out);
  // A copy (malloc) of the hit's item data entry of the type: 0, or 22002.
  statusCode (*hitData)(uint32_t findId, uint32_t hitId, uint32_t type, uint8_t** copy, uint32_t* length);
  static constexpr auto members() {
    return std::tuple{&infoSheetHooks::hitRef, &infoSheetHooks::hitInfo, &infoSheetHooks::hitData};
  }
};
const infoSheetHooks& infoSheetUp();
void setInfoSheetHooks(const infoSheetHooks* t);  // null members keep the defaults; nullptr restores them

// The text sheet: "General" and the second page, each a read-only text.
int32_t dspTextSheet();
// The sheet of the catalog folder (0 the root).
int32_t dspInfoCatalogFolder(uint32_t folderId);
// The sheet of the catalog.
int32_t dspInfoCatalog(uint32_t catId);
// The sheet of an item (mode 1: catalog id, item id) or a found item (mode 2:
// find id, hit index).
int32_t dspInfoItem(uint32_t firstId, uint32_t secondId, uint16_t mode);
// The sheet for the token by its kind: a catalog folder, a catalog, an item;
// a found item whose hit stands for a catalog opens that catalog's sheet,
// any other the item sheet of the found item. Other kinds open nothing (-1).
int32_t dspInfoSheetOf(const Token& t);
