// Options catalog folder: the check and the choice of the General page with its recent list.
#include "prefs/optionsCatFolder.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

constexpr uint64_t kListRoom = 2048;

// The live record when it exists (never made here).
const optionsRecord* liveRecord() { return optRecordExists() ? optRecord() : nullptr; }

bool sharesString(const strBlock& s, const optionsRecord* live) {
  return live && s.data && s.data == live->RootCatFolder.data;
}
bool sharesList(const FDA& f, const optionsRecord* live) {
  return live && f.data && f.data == live->prfRecentRCFs.data;
}

struct entryNumbers {
  std::string_view bytes;
  uint64_t n = 0;
  std::vector<uint64_t> equal;
};

bool collectEqual(uint32_t, uint32_t, uint32_t length, const uint8_t* data, void* ctx) {
  auto* e = static_cast<entryNumbers*>(ctx);
  if (std::string_view(reinterpret_cast<const char*>(data), length) == e->bytes) e->equal.push_back(e->n);
  ++e->n;
  return true;
}

struct entryAt {
  uint64_t wanted = 0;
  uint64_t n = 0;
  bool found = false;
  std::string bytes;
};

bool takeEntry(uint32_t, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
  auto* e = static_cast<entryAt*>(ctx);
  if (e->n++ != e->wanted) return true;
  if (type == optRecentCatFolderType) {
    e->found = true;
    e->bytes.assign(reinterpret_cast<const char*>(data), length);
  }
  return false;
}

// The new recent list in work: the old entries without the name, the name
// first, at most optRecentCatFoldersKept entries.
statusCode buildList(const FDA& old, const std::string& name, FDA* work) {
  statusCode st = old.data ? memCopyFDA(&old, work, true) : memInitFDA(work, kListRoom, false);
  if (st != stOk) return st;
  entryNumbers equal;
  equal.bytes = name;
  memWalkFDA(work, &equal, collectEqual);
  // From the last one down, so that the numbers before stay valid.
  for (auto n = equal.equal.rbegin(); n != equal.equal.rend(); ++n) memDeleteFDAAt(work, *n);
  if (work->used) {
    st = memChFDA(work, 0, optRecentCatFolderType, static_cast<uint32_t>(name.size()), name.data(), 0, 1);
  } else {
    st = memAFDae(work, 0, optRecentCatFolderType, static_cast<uint32_t>(name.size()), name.data());
  }
  if (st != stOk) return st;
  // Fewer entries than that leave nothing to cut.
  memTruncateFDA(work, optRecentCatFoldersKept - 1);
  return stOk;
}

}  // namespace

statusCode optCheckCatFolder(const strBlock& path) {
  if (strLength(path) == 0) return stOk;
  // A regular file would pass an existence test and then fail the reload
  // that follows the choice: only a folder (or a link to one) is taken.
  if (feIsFolder(path)) return stOk;
  logMsg(logDetail, "optCheckCatFolder: not a folder", 0, 0, LOGSRC, __LINE__);
  uiUp().showError(optCatFolderNotFoundMsg);
  return stFail;
}

statusCode optSetCatFolder(const optRecentComboFiller* filler, optionsRecord* page, const strBlock& path) {
  if (strLength(path) == 0 || !page) return stFail;
  const optionsRecord* live = liveRecord();
  if (page == live) return stFail;
  if (strView(path) == strView(page->RootCatFolder)) return stOk;

  const std::string name = strToFileName(path);
  if (name.size() > UINT32_MAX) return stFail;
  FDA work{};
  statusCode st = buildList(page->prfRecentRCFs, name, &work);
  strBlock folder = strDuplicate(path);
  if (st != stOk || !folder.data) {
    logErr(st != stOk ? st : statusCode(stNoMemory), LOGSRC, __LINE__);
    memFreeFDA(&work);
    memFreeDA(&folder);
    return stFail;
  }

  if (!sharesString(page->RootCatFolder, live)) memFreeDA(&page->RootCatFolder);
  page->RootCatFolder = folder;
  if (!sharesList(page->prfRecentRCFs, live)) memFreeFDA(&page->prfRecentRCFs);
  page->prfRecentRCFs = work;

  if (filler && filler->fill) {
    filler->fill(filler->combo, &page->prfRecentRCFs, optRecentCatFolderType, 0, optRecentCatFoldersShown);
  }
  return stOk;
}

strBlock optRecentCatFolderAt(FDA* list, uint64_t n) {
  entryAt e;
  e.wanted = n;
  if (list) memWalkFDA(list, &e, takeEntry);
  return e.found ? strFromFileName(e.bytes) : strBlock{};
}
