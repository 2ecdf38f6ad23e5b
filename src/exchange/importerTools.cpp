#include "exchange/importerTools.h"

#include <cstring>

#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "core/log.h"
#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "exchange/importXMLCatalogs.h"
#include "system/uiServices.h"

namespace {

thread_local const std::atomic<bool>* t_stop = nullptr;

}  // namespace

statusCode impNewCatalogRecord(CatHeader* header) {
  if (!header) return stFail;
  std::memset(static_cast<void*>(header), 0, sizeof(CatHeader));
  header->format = impFormatKind;
  header->headerSize = impHeaderSize;
  header->itemInfoSize = impItemRecordSize;
  header->flags = catFlagUtf8Texts;
  header->changedFlags = impChangedFlags;
  header->fileAccess = impProtection;
  header->formatRevision = impStructureVersion;
  header->createdBy = header->modifiedBy = cnvOwnVersionStamp;
  header->created = cnvNowRwTime(false);
  statusCode st = memInitDA(&header->itemTable, sizeof(itemInfo), impItemTableRecords, true);
  if (st != stOk) {
    logErr(st, kImpLogSource, __LINE__);
    return st;
  }
  st = memInitFDA(&header->itemData, impItemDataBytes, true);
  if (st != stOk) {
    logErr(st, kImpLogSource, __LINE__);
    memFreeDA(&header->itemTable);
    return st;
  }
  return stOk;
}

statusCode impStartCatalog(impCatalog* c, uint32_t targetFolderId) {
  statusCode st = memInitFDA(&c->texts, impTextsBytes, true);
  if (st != stOk) {
    logErr(st, kImpLogSource, __LINE__);
    return st;
  }
  if ((st = impNewCatalogRecord(&c->header)) != stOk) {
    memFreeFDA(&c->texts);
    return st;
  }
  c->header.parentFolderId = targetFolderId;
  return stOk;
}

statusCode impUsePathCache(impCatalog* c) {
  const statusCode st = fcInit(&c->paths, 0, '\\');
  c->pathsInUse = st == stOk;
  return st;
}

void impFreeCatalog(impCatalog* c) {
  if (!c) return;
  if (!c->handedOver) {
    memFreeDA(&c->header.itemTable);
    memFreeFDA(&c->header.itemData);
  }
  memFreeFDA(&c->texts);
  if (c->pathsInUse) fcFree(&c->paths);
  c->pathsInUse = false;
}

statusCode impSetText(impCatalog* c, uint32_t type, std::string_view utf8) {
  return memAFDae(&c->texts, impTextsId, type, uint32_t(utf8.size()), utf8.data());
}

statusCode impAppendItem(impCatalog* c, const itemInfo& record, std::string_view name, std::string_view comment) {
  CatHeader& h = c->header;
  statusCode st = memAppendDA(&h.itemTable, &record);
  if (st != stOk) return st;
  st = memAFDae(&h.itemData, record.itemId, ieName, uint32_t(name.size()), name.data());
  if (!comment.empty()) {
    const statusCode sc = memAFDae(&h.itemData, record.itemId, ieComment, uint32_t(comment.size()), comment.data());
    if (st == stOk) st = sc;
  }
  if (record.parentId != 0 && record.parentId != impNoParent) {
    int64_t index = -1;
    if (memFindDA(&h.itemTable, record.parentId, &index) == stOk && index >= 0)
      ++reinterpret_cast<itemInfo*>(h.itemTable.data)[index].typeCode;
  }
  if (record.flags & itemFlagFolder) ++h.folderCount;
  else ++h.fileCount;
  return st;
}

std::string impFolderPath(std::string_view pathText, std::string_view name) {
  std::string full;
  if (pathText.size() < 2) {
    full.reserve(name.size() + 1);
    full.push_back('\\');
  } else {
    full.reserve(pathText.size() + name.size() + 1);
    full.append(pathText);
    if (full.back() != '\\') full.push_back('\\');
  }
  full.append(name);
  return full;
}

statusCode impRegisterFolder(impCatalog* c, std::string_view pathText, std::string_view name, uint32_t folderId) {
  if (!c->pathsInUse) return stFail;
  return fcRemember(&c->paths, impFolderPath(pathText, name), folderId);
}

uint32_t impParentForPath(const impCatalog& c, std::string_view pathText) {
  if (!c.pathsInUse) return 0;
  uint32_t id = 0;
  fcFolderIdForPath(c.paths, pathText, &id);
  return id;
}

statusCode impHandOver(impCatalog* c, bool save, uint32_t* newId) {
  CatHeader& h = c->header;
  h.itemCount = h.fileCount + h.folderCount;
  CatHeader copy = h;
  const strBlock noPath = strFromView(u"");
  uint32_t id = 0;
  FDA texts = c->texts;
  c->texts = FDA{};  // used up by the hand-over whatever its result
  const statusCode st =
      lsAddCatHeader(&copy, &texts, h.parentFolderId, &noPath, save, nullptr, true, 1, false, true, &id);
  strBlock p = noPath;
  memFreeDA(&p);
  if (st != stOk) return st;
  c->handedOver = true;  // the item table and data store are the catalog list's now
  if (newId) *newId = id;
  return stOk;
}

void impProgressRange(uint32_t window, uint64_t total) {
  if (window) uiUp().progressRange(window, total);
}

void impProgressAt(uint32_t window, uint64_t done) {
  if (!window) return;
  const int32_t a = uiUp().progressPos(window, done);
  const int32_t b = uiUp().progressCount(window, done);
  if ((a == stCancelled || b == stCancelled) && !impStopRequested()) xmlImpEnd(window);
}

bool impStopRequested() { return t_stop && t_stop->load(std::memory_order_relaxed); }

void impSetThreadStop(const std::atomic<bool>* stop) { t_stop = stop; }
