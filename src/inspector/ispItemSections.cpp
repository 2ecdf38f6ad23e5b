/*
 * Builds the inspector's sections about a file, its catalog, an album, a smart folder, a group and
 * a duplicate search. Each builder fills a new section with rows in display order, from texts of
 * the database or the token layer, and then moves it to the end of the shared isp().sections. Most
 * rows are static; a few, such as name and color label, can be edited. Numbers of the find engine
 * come through a hook table with neutral defaults. ispRegisterItemSections must run before the
 * inspector can reach the builders through its hooks.
 */
#include "inspector/ispItemSections.h"

#include "core/conversion.h"
#include "core/serviceTable.h"
#include "core/stringEdit.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatChecks.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "inspector/ispInspector.h"
#include "inspector/ispRowAppend.h"
#include "inspector/ispShowing.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "search/findEngine.h"

namespace {

// The defaults apply until ispSetFindHooks supplies a table: level 0, and a summary reset to its
// initial values so that the caller never reads an unset one.
int32_t noHitKind(const Token&) { return 0; }
void noSummary(ispDuplicatesSummary* out, bool) { *out = ispDuplicatesSummary{}; }
constinit serviceTable<ispFindHooks> g_find{{noHitKind, noSummary}};

// Token attributes the builders test.
enum : uint32_t {
  attrImageSequence = 13789,
  attrArchiveFile = 13773,
  attrInsideArchive = 13772,
  attrItemReadOnly = 13787,
  attrFolderItem = 132004,
  // This bit and the next are asked of a catalog by its id, not of a token.
  catOptMarkedForRepair = 13765,
  catOptMarkedXcf = 13766,
  // A text field for tokenGetText, not an attribute.
  tokenTextDebugId = 6223,
};

strBlock dbText(const Token& t, uint32_t field) { return dbTokenText(t, field, 0, -1); }
strBlock tkText(const Token& t, uint32_t field) { return tokenGetText(t, field); }
// Changes the block in place and hands the same one back, so the ownership passes through to the
// row.
strBlock normalized(strBlock s) {
  strNormalizeNewlines(&s);
  return s;
}
strBlock resText(uint32_t id) { return strFromView(resStringText(id)); }
strBlock count(uint64_t n, int mode) { return strFromSize(n, mode); }
bool debug() { return optGetBool(prfShowDebugMenu) != 0; }

// A plain row: label and static value (view kind 1487), appended also when empty.
void text(std::vector<ispRow>& rows, uint16_t label, strBlock value, uint16_t spacing = 0, uint32_t field = 0) {
  ispAddTextRow(&rows, label, value, true, spacing, false, field, 0);
}

// A found item carries its flags with the token; for other kinds id2 and id3 name the catalog and
// the item in the database.
uint32_t itemFlagsOf(const Token& t) {
  if (t.kind == tokenKindFoundItem) return tokenItemFlags(&t);
  return dbItemFlags(t.id2, t.id3);
}

}  // namespace

const ispFindHooks& ispFindUp() { return g_find.get(); }
void ispSetFindHooks(const ispFindHooks* t) { g_find.set(t); }

// A hidden section returns before any text is fetched.
void ispAddFileSection(const Token& t) {
  if (!ispElementVisible(ispSecInformation)) return;
  ispSection s = ispNewSection(ispSecInformation);
  auto& r = s.rows;
  const uint32_t flags = itemFlagsOf(t);
  // The name of an image sequence is a static row, left out when empty. Other items get an edit
  // row, which is there even without a name.
  if (tokenTestFlag(t, attrImageSequence)) {
    strBlock name = dbText(t, 101);
    // A row takes over its block; one that gets no row has to be freed here.
    if (strLength(name) > 0)
      text(r, 8193, name);
    else
      memFreeDA(&name);
    strBlock n = dbText(t, 163);
    // An empty text is replaced by a single blank. The old block is freed first because n is
    // overwritten.
    if (strLength(n) == 0) {
      memFreeDA(&n);
      n = strFromView(u" ");
    }
    text(r, 9259, n);
  } else {
    ispAddEditRow(&r, ispKindEdit, 8193, normalized(dbText(t, 101)), ispFieldName, 0, true, 0, false);
  }
  text(r, 8497, dbText(t, 4));
  text(r, 8192, dbText(t, 1052), 0, 105);  // its field: Copy Size in Bytes reads it
  if (tokenHasAttribute(t, attrFolderItem)) {
    // Zeroed first, so both counts read 0 if the check does not fill them.
    dbFolderSizes sizes{};
    dbCheckFolderSizes(&t, &sizes);
    text(r, 8346, count(sizes.files, 1));
    text(r, 8347, count(sizes.subFolders, 1), 2);
  }
  ispAddEditRow(&r, ispKindTallEdit, 6, normalized(dbText(t, 2)), ispFieldComment, 0, true, 0, false);
  text(r, 8197, dbText(t, 51));
  text(r, 8460, dbText(t, 116), 0, 116);
  text(r, 8461, dbText(t, 118), 0, 118);
  // Needs both forms of the label: the text to show and the number for the list.
  ispAddEditRow(&r, ispKindList, 8299, normalized(dbText(t, 14)), ispFieldColorLabel, tokenGetLabel(t), true, 0, false);
  text(r, 8351, dbText(t, 8));
  ispAddEditRow(&r, ispKindTallEdit, 8765, normalized(dbText(t, 142)), ispFieldTags, 0, true, 0, false);
  text(r, 8213, dbText(t, 6));
  text(r, 8532, dbText(t, 18));
  text(r, 8703, dbText(t, 141), 0, 141);
  text(r, 8459, dbText(t, 171));
  // The low byte of the flags is the media type. The archive itself is tested first, so an item
  // with both attributes gets only this row.
  const bool archive = tokenTestFlag(t, attrArchiveFile);
  if (archive)
    text(r, 89, strFromMediaType(flags & 0xFF));
  else if (tokenTestFlag(t, attrInsideArchive))
    text(r, 93, strFromMediaType(flags & 0xFF));
  // Either the token or the item's own attribute is enough.
  if (tokenIsReadOnly(t) || tokenTestFlag(t, attrItemReadOnly)) text(r, 8701, dbText(t, 140));
  text(r, 8443, resText((flags & itemFlagPreview) ? 8526 : 8527));
  if (debug()) {
    text(r, 8254, tkText(t, tokenTextDebugId), 1);
    // A found item has a second token behind it, whose debug text is shown too.
    if (t.kind == tokenKindFoundItem) {
      text(r, 8254, tkText(ispNormal(t), tokenTextDebugId));
    }
    text(r, 16418, count(dbTokenSubInt20(&t), 0));
    const int64_t level = t.kind == tokenKindFoundItem ? ispFindUp().hitItemKind(t) : dbItemDepth(t.id2, t.id3);
    // count() takes an unsigned number: a level of -1 would show as 18446744073709551615, so
    // negative values become 0.
    text(r, 16417, count(uint64_t(level < 0 ? 0 : level), 0));
    const int32_t depth = dbTokenDepth(&t);
    text(r, 9068, count(uint64_t(depth < 0 ? 0 : depth), 0));
  }
  isp().sections.push_back(std::move(s));
}

void ispAddItemCatalogSection(const Token& shown) {
  if (!ispElementVisible(ispSecCatalog)) return;
  // The normal token is needed because its id2 names the catalog for a found item as well.
  const Token n = ispNormal(shown);
  // Keeps "no id" if the lookup sets nothing; the two tokens below are then made with that.
  uint32_t folder = tokenNoId;
  dbCatParentFolder(n.id2, &folder);
  const Token cat{tokenKindCatalog, folder, n.id2, tokenNoId, 0};
  const Token catFolder = tokenCatFolder(folder);
  ispSection s = ispNewSection(ispSecCatalog);
  auto& r = s.rows;
  text(r, 8193, dbText(cat, 1));
  text(r, 8496, dbText(cat, 25));
  // "Catalog Folder" (string 71 holds a Linux file system's name here).
  text(r, 9, dbText(catFolder, 1));
  text(r, 8502, dbText(cat, 24));
  text(r, 8299, dbText(cat, 14));
  // The repair mark decides about the row. The xcf mark only adds to its text and shows nothing by
  // itself.
  if (dbCatOptionBit(n.id2, catOptMarkedForRepair)) {
    std::u16string status(resStringText(9000));
    if (dbCatOptionBit(n.id2, catOptMarkedXcf)) status += u" (xcf)";
    text(r, 8999, strFromView(status));
  }
  text(r, 92, dbText(cat, 122), 1);
  text(r, 8250, dbText(cat, 123));
  text(r, 8287, dbText(cat, 171));
  text(r, 8286, dbText(cat, 18));
  text(r, 8702, dbText(cat, 19), 2);
  text(r, 8351, dbText(cat, 8), 1);
  text(r, 8344, dbText(cat, 103));
  text(r, 7, dbText(cat, 139));
  text(r, 8461, dbText(cat, 118));
  text(r, 8462, dbText(cat, 1192));
  text(r, 8525, dbText(cat, 136), 1);
  text(r, 8532, dbText(cat, 137), 2);
  if (tokenIsReadOnly(cat)) text(r, 8701, dbText(cat, 140));
  // Spacing for labels 8487 to 8491 with fields 26 to 30: the first row gets 1 and the last 2,
  // which sets the five apart as a block.
  const uint16_t spacing[] = {1, 0, 0, 0, 2};
  for (uint32_t i = 0; i < 5; ++i) text(r, uint16_t(8487 + i), dbText(cat, 26 + i), spacing[i]);
  if (debug()) text(r, 8254, tkText(cat, tokenTextDebugId), 1);
  isp().sections.push_back(std::move(s));
}

// Unlike the file section this one does not ask whether it is visible. The texts come from the
// token layer, except for the color label's.
void ispAddAlbumSection(const Token& t) {
  ispSection s = ispNewSection(ispSecInformation);
  auto& r = s.rows;
  ispAddEditRow(&r, ispKindEdit, 8193, normalized(tkText(t, 101)), ispFieldName, 0, true, 0, false);
  text(r, 8207, tkText(t, 109), 1);
  text(r, 8409, tkText(t, 5));
  text(r, 8604, tkText(t, 114), 2);
  ispAddEditRow(&r, ispKindList, 8299, normalized(dbText(t, 14)), ispFieldColorLabel, tokenGetLabel(t), true, 0, false);
  text(r, 8460, tkText(t, 116), 1);
  text(r, 8461, tkText(t, 118));
  if (tokenIsReadOnly(t)) text(r, 8701, tkText(t, 140));
  isp().sections.push_back(std::move(s));
}

// The name is a static row here, not an edit row as for an album.
void ispAddSmartFolderSection(const Token& t) {
  ispSection s = ispNewSection(ispSecInformation);
  auto& r = s.rows;
  text(r, 8193, tkText(t, 101));
  text(r, 8460, tkText(t, 116), 1);
  text(r, 8461, tkText(t, 118));
  if (tokenIsReadOnly(t)) text(r, 8701, tkText(t, 140));
  // The two counts under the find context's lock, released before the rows.
  uint64_t hits = 0, catalogs = 0;
  findContext* ctx = nullptr;
  // Without a context there is nothing to release and both counts stay 0.
  if (fndeGetFindCtx(t.id3, &ctx) == stOk && ctx) {
    hits = ctx->hitsStored;
    catalogs = ctx->catalogsWithHits;
    fndeReleaseFindCtx(ctx);
  }
  // Both rows or none: 0 hits are shown as soon as the other count is not 0.
  if (hits || catalogs) {
    text(r, 8207, count(hits, 1), 1);
    text(r, 8463, count(catalogs, 1));
  }
  isp().sections.push_back(std::move(s));
}

void ispAddGroupSection(const Token& t) {
  ispSection s = ispNewSection(ispSecInformation);
  text(s.rows, 8193, tkText(t, 101));
  text(s.rows, 8207, tkText(t, 109), 1);
  isp().sections.push_back(std::move(s));
}

// The token is not used, since the summary describes the find engine's current result.
void ispAddDuplicatesSection(const Token&) {
  ispSection s = ispNewSection(ispSecInformation);
  ispDuplicatesSummary sum;
  // The same flag requests the report and later lets its row appear.
  const bool withReport = debug() || optGetBool(prfScnShowPerformanceStats);
  ispFindUp().duplicatesSummary(&sum, withReport);
  // Without a result the section is still added, but with no rows.
  if (sum.hasResult) {
    auto& r = s.rows;
    // The rows below repeat the labels 8346 and 8192, so only these headings tell the groups
    // apart.
    auto heading = [&](uint16_t id, uint16_t spacing) {
      ispAddKindRow(&r, ispKindPlainText, 0, resText(id), spacing, 0, 0);
    };
    text(r, 72, count(sum.catalogs, 1));
    heading(8900, 1);
    text(r, 8346, count(sum.withDuplicates, 1));
    text(r, 8192, count(sum.withDuplicatesBytes, 4));
    heading(8901, 0);
    text(r, 8346, count(sum.duplicates, 1));
    text(r, 8192, count(sum.duplicatesBytes, 4));
    heading(8902, 1);
    text(r, 8346, count(sum.uniques, 1));
    text(r, 8192, count(sum.uniquesBytes, 4), 2);
    heading(8604, 1);
    // The duplicates are not added: 3 files with duplicates and 5 unique ones give 8, whatever the
    // number of duplicates.
    text(r, 8346, count(sum.withDuplicates + sum.uniques, 1));
    text(r, 8192, count(sum.withDuplicatesBytes + sum.uniquesBytes, 4));
    if (withReport && !sum.report.empty()) text(r, 16409, strFromView(sum.report), 1);
  }
  isp().sections.push_back(std::move(s));
}

// Fills in these six builders only and merges them, so that builders registered elsewhere can
// share the table.
void ispRegisterItemSections() {
  ispBuilderHooks h{};
  h.file = ispAddFileSection;
  h.itemCatalog = ispAddItemCatalogSection;
  h.album = ispAddAlbumSection;
  h.smartFolder = ispAddSmartFolderSection;
  h.group = ispAddGroupSection;
  h.duplicates = ispAddDuplicatesSection;
  ispMergeBuilderHooks(h);
}
