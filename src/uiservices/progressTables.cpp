// The engine's two progress tables (system/uiServices.h) on the progress
// windows: uiProgress of the scan, the walks and the catalog checks, and the
// progress members of uiServices of the folder export, the catalog update
// and the scan start.
#include <QImage>

#include "resources/stringTable.h"
#include "system/uiServices.h"
#include "uiservices/progress.h"
#include "uiservices/qtStrings.h"

namespace {

// The status is dropped here, so a caller learns of a cancel from the functions that return one,
// such as barPosition.
void countText(uint32_t id, uint64_t count) { dspPrgSetCount(id, count); }

// The duplicate is handed on, not the caller's own block.
statusCode folderText(uint32_t id, const strBlock& text) {
  return dspPrgSetText(id, strDuplicate(text), dspFieldItem, true);
}

statusCode barPosition(uint32_t id, uint64_t position) { return dspPrgSetPos(id, position); }

void statsText(uint32_t id, const strBlock& text) { dspPrgSetText(id, strDuplicate(text), dspFieldStatus, true); }

int32_t statsWidth(uint32_t id) {
  if (!dspPrgHasWideStatus(id)) return 0;
  // The record may have gone since the check above, so the lookup is tested again. A result of 0
  // stands for both a missing record and a window without the wide status line.
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return 0;
  std::lock_guard lock(r->lock);
  return r->currentWidth;
}

uint32_t create(uint32_t titleId, void (*ended)(uint32_t), uint32_t value) {
  auto r = std::make_shared<dspWndRec>();
  // The callback and its argument are set before the record is handed to dspPrgCreate, so no
  // window exists without them. An id of 0 skips the title and is returned as it is.
  r->cleanup = ended;
  r->callbackArgument = value;
  const uint32_t id = dspPrgCreate(r, true, true, true);
  // A title id without a text (the scan's 126) keeps the dialog's own caption.
  if (id && !resStringText(uint16_t(titleId)).empty()) dspPrgSetTitle(id, qtResource(titleId));
  return id;
}

uint64_t cancelEvent(uint32_t id) { return dspPrgCancelEvent(id); }
void end(uint32_t id) { dspPrgEnd(id); }
void destroy(uint32_t id) { dspPrgDestroy(id); }
void cancel(uint32_t id) { dspPrgCancel(id); }

// From here on the functions that take an id treat 0 as no window and do nothing, so a caller can
// run without one. Those above pass their id on unchecked.
void range(uint32_t id, uint64_t total) {
  if (id) dspPrgSetRange(id, total);
}
// Only a cancel gets through. Other results, such as stNotFound for a window already destroyed,
// become 0, so the worker carries on.
int32_t position(uint32_t id, uint64_t pos) { return id ? dspPrgSetPos(id, pos) == stCancelled ? stCancelled : 0 : 0; }
int32_t count(uint32_t id, uint64_t n) { return id ? dspPrgSetCount(id, n) == stCancelled ? stCancelled : 0 : 0; }
void textId(uint32_t id, uint32_t stringId, uint32_t control) {
  if (id) dspPrgSetTextId(id, stringId, control);
}
void enable(uint32_t id, uint32_t control, bool on) {
  if (id) dspPrgEnableCtl(id, control, on);
}
void title(uint32_t id, const strBlock& text) {
  if (id) dspPrgSetTitle(id, qtText(text));
}
void text(uint32_t id, const strBlock& s, uint32_t control) {
  if (id) dspPrgSetText(id, strDuplicate(s), control, true);
}
void preview(uint32_t id, const void* bytes, uint64_t length) {
  // The limit of 2^30 bytes keeps the cast to int below from overflowing.
  if (!id || !bytes || !length || length > (uint64_t(1) << 30)) return;
  QImage picture;
  // Bytes that do not decode leave the present preview, and the window's layout, as they were.
  if (!picture.loadFromData(static_cast<const uchar*>(bytes), int(length))) return;
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return;
  bool areaMissing;
  {
    std::lock_guard lock(r->lock);
    // The lock covers just this read, because refresh takes the same one. Two callers may both
    // find the area missing, yet the window widens once.
    areaMissing = r->layoutState != dspLayoutPreview;
  }
  if (areaMissing) dspPrgAddPreviewArea(id, dspLayoutPreview);
  dspPrgSetPreview(id, picture);
}
void runEnd(uint32_t id) {
  if (id) dspPrgEnd(id);
}
// A worker of a layer below with its own window record.
statusCode runWithProgress(uiProgressWorker worker, void* arg, uint32_t titleId, uint32_t labelId,
                           uint32_t countLabelId) {
  if (!worker) return stFail;
  auto r = std::make_shared<dspWndRec>();
  // The worker can still be running after this call returns, and arg is captured as a bare
  // pointer, so what it points to must outlive the worker.
  return dspRunWithProgress(r, [worker, arg](uint32_t id) { worker(id, arg); }, titleId, labelId, countLabelId);
}

// The same with Pause and the wide status line.
statusCode runWithPauseProgress(uiProgressWorker worker, void* arg, uint32_t titleId, uint32_t labelId,
                                uint32_t countLabelId) {
  if (!worker) return stFail;
  auto r = std::make_shared<dspWndRec>();
  // The window is made beforehand because dspRunWithProgress has no parameters for Pause and the
  // wide status line; it then gets the record that already has its window.
  if (!dspPrgCreate(r, true, true, true)) return stFail;
  return dspRunWithProgress(r, [worker, arg](uint32_t id) { worker(id, arg); }, titleId, labelId, countLabelId);
}

}  // namespace

void dspRegisterProgressTables() {
  uiProgress p{};
  p.countText = countText;
  p.folderText = folderText;
  p.barPosition = barPosition;
  p.statsText = statsText;
  p.statsWidth = statsWidth;
  p.create = create;
  p.cancelEvent = cancelEvent;
  p.end = end;
  p.destroy = destroy;
  p.cancel = cancel;
  setUiProgress(&p);
}

// Sets the progress members only and leaves the rest of u alone. Position and count are the
// variants that report nothing but a cancel, and runEnd the one that accepts an id of 0.
void dspFillProgressServices(uiServices& u) {
  u.progressRange = range;
  u.progressPos = position;
  u.progressCount = count;
  u.progressTextId = textId;
  u.progressEnable = enable;
  u.progressTitle = title;
  u.progressText = text;
  u.progressEnd = runEnd;
  u.progressPreview = preview;
  u.runWithProgress = runWithProgress;
  u.runWithPauseProgress = runWithPauseProgress;
}
