// The working copy of the options for the Preferences sheet.
#include "prefs/optionsEditing.h"

#include <new>
#include <type_traits>

#include "system/debug.h"

namespace {

void (*g_watch)(uint32_t) = nullptr;

// The owned members as a visitor sees them: a list (DA or FDA) or a string.
template <typename F>
void eachOwned(optionsRecord* r, F&& f) {
  f(prfLabels, r->labels);
  f(prfCstFlds, r->textEntries);
  f(prfRecentRCFs, r->prfRecentRCFs);
  f(prfLvColsCF, r->prfLvColsCF);
  f(prfLvColsCat, r->prfLvColsCat);
  f(prfLvColsAudio, r->prfLvColsAudio);
  f(prfLvColsFind, r->prfLvColsFind);
  f(prfFreedbSites, r->prfFreedbSites);
  f(RootCatFolder, r->RootCatFolder);
  f(prfLogFilePath, r->prfLogFilePath);
  f(prfScnXpdfPath, r->prfScnXpdfPath);
  f(prfScnFFmpegPath, r->prfScnFFmpegPath);
  f(prfSevenZipPath, r->prfSevenZipPath);
}

statusCode ownCopy(FDA& member) {
  if (!member.data) return stOk;
  FDA own{};
  const statusCode st = memCopyFDA(&member, &own, true);
  member = st == stOk ? own : FDA{};
  return st;
}
statusCode ownCopy(DA& member) {
  if (!member.data) return stOk;
  DA own{};
  const statusCode st = memCopyDA(&member, &own);
  member = st == stOk ? own : DA{};
  return st;
}

statusCode ownCopy(strBlock& member) {
  if (!member.data) return stOk;
  member = strDuplicate(member);
  return member.data ? stOk : stNoMemory;
}

void release(FDA& member) { memFreeFDA(&member); }
void release(DA& member) { memFreeDA(&member); }

void releaseOwned(optionsRecord* r, void (*watch)(uint32_t)) {
  eachOwned(r, [watch](uint32_t id, auto& member) {
    release(member);
    if (watch) watch(id);
  });
}

}  // namespace

optionsRecord* optCopyForEditing() {
  auto* copy = new (std::nothrow) optionsRecord{};
  if (!copy) return nullptr;
  optGetAll(copy);
  statusCode failed = stOk;
  eachOwned(copy, [&](uint32_t, auto& member) {
    // After a failure the rest must not keep the live record's buffers,
    // which optFreeCopy would then free.
    if (failed != stOk) member = std::remove_reference_t<decltype(member)>{};
    else failed = ownCopy(member);
  });
  if (failed != stOk) {
    logErr(failed, LOGSRC, __LINE__);
    releaseOwned(copy, nullptr);
    delete copy;
    return nullptr;
  }
  return copy;
}

void optFreeCopy(optionsRecord* copy) {
  if (!copy) return;
  releaseOwned(copy, g_watch);
  delete copy;
}

void optSetCopyReleaseWatch(void (*watch)(uint32_t)) { g_watch = watch; }
