/*
 * Turns the selected movies into picture files, each a grid of frames, and saves them in the
 * chosen folder. dspMovieContactSheet gathers the tokens and the layout, lets the dialog hook
 * change them, then hands the parameters to a progress window's record. The worker takes them from
 * that record and sends the items one by one through oneItem, which resolves the path, draws with
 * drawSheet and stores with saveSheet. One runState carries the generator instance, the remembered
 * answers and the counts from item to item. The parameters live as long as the record owns them,
 * so the worker copies what it still needs before it ends the window.
 */
#include "uiservices/contactSheets.h"

#include <QString>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "core/log.h"
#include "core/serviceTable.h"
#include "database/dbFieldIds.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "generatorlink/scanMetadata.h"
#include "imaging/graphicsEngine.h"
#include "imaging/graphicsFiles.h"
#include "imaging/movieContactSheet.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/media/movieInfo.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileExistsChoice.h"
#include "system/fileTypeEngine.h"
#include "uiservices/display.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/photoConvert.h"
#include "uiservices/progress.h"
#include "uiservices/qtStrings.h"

// The layout travels between the options, this module and the image engine as a bare byte array,
// so the three sizes must agree or a copy would run past an end.
static_assert(mcsLayoutSize == optContactSheetSize && mcsLayoutSize == gdiContactSheetLayoutSize);

namespace {

// The token fields the run reads.
constexpr uint32_t kFieldCaption = 171;   // the sheet's caption text
constexpr uint32_t kFieldVideoWidth = 1701, kFieldVideoHeight = 1702;
constexpr int32_t kNoAnswer = -1;  // no "File Exists" answer remembered yet
constexpr uint32_t kSheetBlock = 10485760;  // the run's generator block
constexpr uint32_t kJpegQuality = 95;
constexpr int64_t kCancelMark = 223;

// With no dialog registered the answer is Cancel, so dspMovieContactSheet returns stFail before it
// stores a layout or opens a window.
bool noDialog(mcsParams*) { return false; }
statusCode shellOpen(const strBlock& path, bool reveal) { return drveShellOpenPath(path, reveal); }
constinit serviceTable<contactSheetHooks> g_hooks{{noDialog, shellOpen}};

// The fields are copied out with memcpy because a byte array promises no alignment for wider
// types; the value takes the byte order of the machine.
uint16_t word16(const mcsLayout& l, size_t at) {
  uint16_t v;
  std::memcpy(&v, l.bytes + at, 2);
  return v;
}
void setWord16(mcsLayout* l, size_t at, uint16_t v) { std::memcpy(l->bytes + at, &v, 2); }

bool cancelled(uint32_t id) { return dspPrgEvent(id, dspEventTest) != 0; }

// The task set of a run: the settings' with the movie infos and the frames
// of the layout, cover pictures off.
smdTasks runTasks(const mcsLayout& l) {
  smdTasks t = smdOptionsFromPrefs();
  t.scnMovieInfos = 1;
  t.scnPreferMP4coverArt = 0;
  t.scnMovieContacts = 1;
  t.contactFrameSize = int16_t(mcsFrameSize(l));
  // The same product as runState::cells, so the generator is asked for as many frames as the grid
  // has places: 3 columns and 12 rows ask for 36.
  t.contactFrameCount = int16_t(mcsColumns(l) * mcsRows(l));
  return t;
}

// The file's type code for the generator: the name's, or the sniffed one
// when the name gives none of a picture kind.
uint32_t typeCodeFor(const strBlock& path) {
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  // A picture code from the name stands without reading the file. Otherwise the sniffed code wins;
  // when sniffing finds nothing (-1), a nonzero code from the name stays, and with neither the
  // result is 0.
  if (code == 0 || !ftIsImage(code, &path, true)) {
    const uint32_t sniffed = ftSniffFile(path);
    if (sniffed != uint32_t(-1) || code == 0) code = sniffed == uint32_t(-1) ? 0 : sniffed;
  }
  return code;
}

// Whether a movie layer or ffmpeg could have made the frames.
bool framesPossible() { return optGetInt(rtGenReportsMovies) == 1 || optGetBool(rtFFmpegFound); }

uint64_t msFrom(std::chrono::steady_clock::time_point t) {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}

// The summary of a run with failures.
void showSummary(uint32_t made, uint32_t movies, uint32_t items, uint32_t failures, bool ffmpegHint) {
  QString text = qtResource(mcsSummaryId);
  // Each pass fills the first "%lu" still left, so the order of this list must match the order of
  // the placeholders in the text. One movie that failed gives 0, 1, 1, 1: 0 made of 1 movie, 1
  // item, 1 failure.
  for (const uint32_t n : {made, movies, items, failures}) {
    const qsizetype at = text.indexOf(QStringLiteral("%lu"));
    if (at >= 0) text.replace(at, 3, QString::number(n));
  }
  // The marker is replaced in both cases, by nothing when there is no hint, so it does not show in
  // the box.
  text.replace(QStringLiteral("@@"), ffmpegHint ? QStringLiteral(" ") + qtResource(mcsFfmpegHintId) : QString());
  strBlock s = strFromQt(text);
  strSetTempMark(&s);
  dspMsgBox(s, 0, 0, strBlock{});
}

// What one movie's step ended with.
enum class sheetEnd { none, made, failed };

// Lives on the worker's stack for one run. The media and "File Exists" answers are kept here so
// that a choice made for one movie still holds for the next.
struct runState {
  mcsParams* p = nullptr;
  uint32_t id = 0;
  uint32_t instance = smdNoInstance;
  smdTasks tasks{};
  uint32_t cells = 0;
  bool askMedia = true;
  int32_t remembered = kNoAnswer;
  uint32_t movies = 0, made = 0, failures = 0;
  bool ffmpegHint = false;
  strBlock lastOutput{};  // the last sheet written
};

// Draws the sheet of the movie: with the generator's frames when it runs,
// else with frames grabbed here. Null when there is none; *status says why.
gdiPicture* drawSheet(runState& s, const Token& t, const strBlock& path, contactSheetParams* params,
                      statusCode* status, uint64_t* generatorMs) {
  const auto start = std::chrono::steady_clock::now();
  // Without an instance the image engine gets no frames and no movie record, only the number of
  // cells. An empty grid yields no sheet.
  if (s.instance == smdNoInstance) return s.cells ? gdiMovieContactSheet(path, params, nullptr, nullptr, nullptr, s.cells)
                                                  : nullptr;
  dspPrgSetTextId(s.id, mcsGeneratingId, dspFieldLabel);
  smdResult r{};
  // The catalog's dimensions are filled in before the call, which receives the result record and
  // may change it.
  r.facts.width = uint32_t(dbTokenValue(t, kFieldVideoWidth));
  r.facts.height = uint32_t(dbTokenValue(t, kFieldVideoHeight));
  const statusCode st = smdGetMetadata(s.instance, path, typeCodeFor(path), dbTokenValue(t, fieldSize), &r, &s.tasks,
                                       dspPrgCancelEvent(s.id));
  *generatorMs = msFrom(start);
  gdiPicture* sheet = nullptr;
  const mediaFacts& f = r.facts;
  // Equal counts alone prove nothing, as 0 asked and 0 made are equal too; content and a nonempty
  // data block are therefore required as well.
  const bool complete = f.contactFramesAsked == f.contactFramesMade && f.gotContent && r.second.data &&
                        r.second.used > 0;
  if (st == stOk && complete) {
    // The current movie is already in s.movies, so with 36 cells the first movie puts the bar at
    // 36 and the second at 72.
    dspPrgSetPos(s.id, uint64_t(s.cells) * s.movies);
    dspPrgSetTextId(s.id, mcsCreatingId, dspFieldLabel);
    movieInfoRecord info{};
    info.duration = f.duration;
    info.frameRate = f.frameRate;
    info.width = f.width;
    info.height = f.height;
    // Negative sizes become 0 here; a direct conversion would turn -1 into 65535.
    info.previewWidth = uint16_t(f.previewWidth > 0 ? f.previewWidth : 0);
    info.previewHeight = uint16_t(f.previewHeight > 0 ? f.previewHeight : 0);
    strBlock caption = dbTokenText(t, kFieldCaption, 0, -1);
    sheet = gdiMovieContactSheet(path, params, &r.second, &info, strLength(caption) ? &caption : nullptr, s.cells);
    memFreeDA(&caption);
  } else if (st == stOk) {
    *status = framesPossible() ? mcsIncomplete : mcsNoMovieLayer;
    if (*status == mcsNoMovieLayer) s.ffmpegHint = true;
    char line[96];
    std::snprintf(line, sizeof line, "mcs results: [%lu|%lu|%lu|%lu]!", static_cast<unsigned long>(f.contactFramesAsked),
                  static_cast<unsigned long>(f.contactFramesMade), static_cast<unsigned long>(f.gotContent),
                  static_cast<unsigned long>(r.second.data ? r.second.used : 0));
    logMsg(logDetail, line, 0, 0, LOGSRC, __LINE__);
    logMsg(logNormal, "movie contact sheet incomplete - preview generation failed.", *status, s.instance, LOGSRC,
           __LINE__);
  } else {
    *status = st;
  }
  // Freed only after drawing, because the sheet is drawn from the frames in r.second.
  smdFreeResult(&r);
  return sheet;
}

// Saves the sheet under the movie's name in the destination: made when the
// file was written or the user chose to keep the old one, failed when the
// old one could not go or the file could not be written.
sheetEnd saveSheet(runState& s, gdiPicture* sheet, const strBlock& path, std::chrono::steady_clock::time_point start,
                   uint64_t generatorMs, uint64_t drawnMs) {
  strBlock output = piCnvOutputPath(path, s.p->destination, s.p->format, nullptr);
  if (!strLength(output)) {
    memFreeDA(&output);
    return sheetEnd::failed;
  }
  if (feExists(output)) {
    strBlock none{};
    // The call takes the address of output and can change the name: with Rename and clip.PNG
    // taken, the sheet goes to clip1.PNG. The answer lands in s.remembered, which the checks here
    // and in oneItem read.
    const bool keep = dspFileExistsAsk(none, &output, !s.p->single, false, &s.remembered, true, true);
    if (keep) {
      // Replace answers "keep" only when the trash refused the old file.
      const bool refused = s.remembered == fileExistsReplace || s.remembered == fileExistsReplaceAll;
      memFreeDA(&output);
      return refused ? sheetEnd::failed : sheetEnd::made;
    }
  }
  // The window gets a duplicate because output is still needed for the save and later becomes
  // lastOutput.
  dspPrgSetText(s.id, strDuplicate(output), dspFieldItem, true);
  dspPrgSetTextId(s.id, mcsSavingId, dspFieldLabel);
  imgBlob encoded{};
  gdiEncodeBlob(&encoded, sheet, piCnvFormatRow(s.p->format).encoder, kJpegQuality);
  // An encoder that delivers no data counts as a failed save, and no file is written.
  statusCode st = imgBlobHasData(encoded) ? gdiSaveBlobFile(encoded, output) : stFail;
  memFreeDA(&encoded);
  if (st != stOk) {
    logMsgStr(logNormal, strDuplicateTemp(output), "movie contact sheet could not be saved as ", st, 0, 0, LOGSRC,
              __LINE__);
    memFreeDA(&output);
    return sheetEnd::failed;
  }
  logMsgStr(logNormal, strDuplicateTemp(output), "saved movie contact sheet as ", int64_t(generatorMs),
            int64_t(drawnMs), int64_t(msFrom(start)), LOGSRC, __LINE__);
  // Ownership of output moves to the run state here, so this path does not free it; the previous
  // sheet's name is released first.
  memFreeDA(&s.lastOutput);
  s.lastOutput = output;
  return sheetEnd::made;
}

// One item of the run: false ends the run.
bool oneItem(runState& s, uint32_t i, uint32_t count, bool* lastMade) {
  *lastMade = false;
  mcsParams& p = *s.p;
  Token t = p.single ? p.token : (i < memCountDA(&p.tokens) ? *static_cast<const Token*>(memAtDA(&p.tokens, i)) : Token{});
  (void)tokenNormalize(t, true);
  statusCode st = stOk;
  strBlock path = drveGtlfp(&t, s.askMedia, false, p.single ? 0 : drvDialogSkipAll, &st, nullptr, false, true);
  // Once the user skips all, later items no longer ask for missing media.
  if (st == stSkipAll) s.askMedia = false;
  dspPrgSetText(s.id, strDuplicate(path), dspFieldItem, true);
  // Items without a reachable path or with another extension leave before the movie count goes up.
  // They are neither movies nor failures in the summary, but still count as items.
  if (!strLength(path) || !ftIsVideoExt(path)) {
    if (p.single) dspBeep(dspSoundFailure);
    memFreeDA(&path);
    return !cancelled(s.id) && s.remembered != fileExistsCancel;
  }
  ++s.movies;
  logMsgStr(logDetail, strDuplicateTemp(path), "generating movie contact sheet previews for ", i, count, 0, LOGSRC,
            __LINE__);
  const auto start = std::chrono::steady_clock::now();
  // The run's own copy of the layout, with this movie's size for its caption.
  mcsLayout layout = p.layout;
  mcsSetFileSize(&layout, dbTokenValue(t, fieldSize));
  contactSheetParams params = gdiContactSheetParams(layout.bytes);
  uint64_t generatorMs = 0;
  st = stOk;
  gdiPicture* sheet = drawSheet(s, t, path, &params, &st, &generatorMs);
  const uint64_t drawnMs = msFrom(start);
  sheetEnd end = sheetEnd::none;
  // A cancel without a sheet leaves the end at none, so it is not counted as a failure. A sheet
  // that was already drawn is still saved below.
  if (cancelled(s.id)) {
    logMsgStr(logNormal, strDuplicateTemp(path), "preview generation canceled.", st, kCancelMark, 0, LOGSRC, __LINE__);
    if (!sheet && p.single) dspBeep(dspSoundFailure);
  } else if (!sheet) {
    logMsgStr(logNormal, strDuplicateTemp(path), "movie contact sheet generation failed.", st, kCancelMark, 0,
              LOGSRC, __LINE__);
    end = sheetEnd::failed;
  }
  if (sheet) end = saveSheet(s, sheet, path, start, generatorMs, drawnMs);
  delete sheet;
  if (end == sheetEnd::made) {
    // Keeping the old file by Skip counts as made, but lastMade stays false then, so the opener is
    // not called for a sheet that was not written.
    ++s.made;
    *lastMade = s.remembered != fileExistsSkip && s.remembered != fileExistsSkipAll && strLength(s.lastOutput);
    if (p.single) dspBeep(dspSoundDone);
  } else if (end == sheetEnd::failed) {
    ++s.failures;
    if (p.single) dspBeep(dspSoundFailure);
  }
  memFreeDA(&path);
  // Two things stop the run: a cancel in the progress window and Cancel in the "File Exists"
  // question.
  return !cancelled(s.id) && s.remembered != fileExistsCancel;
}

}  // namespace

const contactSheetHooks& contactSheetUp() { return g_hooks.get(); }
void setContactSheetHooks(const contactSheetHooks* t) { g_hooks.set(t); }
void mergeContactSheetHooks(const contactSheetHooks& t) { g_hooks.merge(t); }

uint16_t mcsFrameSize(const mcsLayout& l) { return word16(l, 0); }
uint16_t mcsColumns(const mcsLayout& l) { return word16(l, 2); }
uint16_t mcsRows(const mcsLayout& l) { return word16(l, 4); }
void mcsSetFrameSize(mcsLayout* l, uint16_t pixels) { setWord16(l, 0, pixels); }
void mcsSetColumns(mcsLayout* l, uint16_t n) { setWord16(l, 2, n); }
void mcsSetRows(mcsLayout* l, uint16_t n) { setWord16(l, 4, n); }
// The size fills bytes 10 to 17 and the window's record id bytes 18 to 21, which leaves byte 22
// for mcsReserved and gives 23 in all. Moving one field means moving its neighbours.
void mcsSetFileSize(mcsLayout* l, uint64_t bytes) { std::memcpy(l->bytes + 10, &bytes, 8); }
void mcsSetProgressWindow(mcsLayout* l, uint32_t recordId) { std::memcpy(l->bytes + 18, &recordId, 4); }

// Frees what the parameters own but not the struct itself, which the deleter in
// dspMovieContactSheet deletes afterwards.
void mcsFreeParams(mcsParams* p) {
  if (!p) return;
  memFreeDA(&p->tokens);
  memFreeDA(&p->destination);
}

statusCode dspMovieContactSheet(const Token& current, const DA* selected, bool open) {
  // The deleter releases the contents with the struct, so the early returns below need no cleanup
  // of their own.
  auto p = std::shared_ptr<mcsParams>(new mcsParams{}, [](mcsParams* q) {
    mcsFreeParams(q);
    delete q;
  });
  // A selection of exactly one token takes the single case, with its own sounds and its own
  // message when the movie cannot be found.
  const bool list = selected && memCountDA(selected) > 1;
  if (list) {
    memInitDA(&p->tokens, sizeof(Token), uint32_t(memCountDA(selected)), false);
    // The tokens are copied because the worker runs on after this call has returned, when the
    // caller may have freed its list.
    for (uint64_t i = 0; i < memCountDA(selected); ++i) memAppendDA(&p->tokens, memAtDA(selected, i));
    dbSortTokens(&p->tokens, sortById2, true);
  } else {
    // The current token goes first; the selection is used only when the current one is empty. With
    // both empty, the empty token goes on to the path lookup.
    Token t = current.kind || !selected || !memCountDA(selected) ? current
                                                                  : *static_cast<const Token*>(memAtDA(selected, 0));
    statusCode st = stOk;
    // The path is looked up only to learn whether the movie can be reached before the dialog
    // appears; the worker resolves it again. If the user cancelled or skipped, no error message
    // follows.
    strBlock path = drveGtlfp(&t, true, false, 0, &st, nullptr, false, true);
    const bool found = strLength(path) > 0;
    memFreeDA(&path);
    if (!found) {
      if (st != stCancelled && st != stSkipAll) dspErrCouldNotSaveMsg(stFileNotFound, false, int16_t(st), &t);
      return stOk;
    }
    p->token = current.kind ? current : t;
    p->single = 1;
  }
  optGetContactSheet(p->layout.bytes);
  p->layout.bytes[mcsReserved] = 0;
  p->open = open ? 1 : 0;
  p->format = piFmtJpeg;
  // Without a desktop folder the destination stays empty and the dialog starts with none.
  if (feSpecialFolder(feFolderDesktop, &p->destination, false) != stOk) memFreeDA(&p->destination);
  if (strLength(p->destination)) feAddBackslash(&p->destination);
  if (!contactSheetUp().dialog(p.get())) {
    logMsg(logNormal, "movie contact sheet: the dialog was cancelled.", -1, 0, LOGSRC, __LINE__);
    return stFail;
  }
  // The layout reaches the registry with the options' next save.
  optSetContactSheet(p->layout.bytes);
  auto r = std::make_shared<dspWndRec>();
  // The record shares ownership, which keeps the parameters alive once the local pointer is gone.
  r->ownerData = p;
  r->cleanup = [](uint32_t id) { dspMovieContactSheetEnd(id); };
  return dspRunWithProgress(r, [](uint32_t id) { dspMovieContactSheetWorker(id); }, mcsTitleId, mcsCreatingId,
                            mcsCountLabelId);
}

int32_t dspMovieContactSheetWorker(uint32_t recordId) {
  const dspWndRecPtr rec = dspWndRecFind(recordId);
  auto* p = rec ? static_cast<mcsParams*>(rec->ownerData.get()) : nullptr;
  if (!p) {
    dspMovieContactSheetEnd(recordId);
    return 0;
  }
  runState s;
  s.p = p;
  s.id = recordId;
  p->recordId = recordId;
  // Written after the layout went to the options, so the id of this window is not stored with
  // them.
  mcsSetProgressWindow(&p->layout, recordId);
  dspPrgSetBusy(recordId, true);
  const uint32_t count = p->single ? 1 : uint32_t(memCountDA(&p->tokens));
  // One factor is widened before multiplying: 65535 × 65535 fits 32 unsigned bits but would
  // overflow int.
  s.cells = uint32_t(mcsColumns(p->layout)) * mcsRows(p->layout);
  dspPrgSetRange(recordId, uint64_t(s.cells) * count);
  dspPrgSetPos(recordId, 0);
  s.tasks = runTasks(p->layout);
  // One instance serves all movies of the run and is stopped after the loop. If none starts,
  // drawSheet grabs the frames itself.
  s.instance = smdStartInstance(s.tasks, kSheetBlock);
  uint32_t i = 0;
  bool lastMade = false;
  for (; i < count; ++i)
    if (!oneItem(s, i, count, &lastMade)) break;
  // The item at which the run broke off is counted: a stop at index 2 of 5 reports 3 items, a full
  // run 5.
  const uint32_t itemsDone = i < count ? i + 1 : count;
  if (s.instance != smdNoInstance) smdStopGenerator(s.instance, true);
  dspPrgSetBusy(recordId, false);
  if (!p->single) dspBeep(dspSoundDone);
  // These values are copied before dspPrgEnd, since ending the window can run the cleanup that
  // frees p. From there on only the locals and the run state may be used.
  const bool open = p->open && lastMade;
  const bool single = p->single;
  strBlock last = s.lastOutput;
  dspPrgEnd(recordId);
  if (s.failures) showSummary(s.made, s.movies, itemsDone, s.failures, s.ffmpegHint);
  // A single sheet is opened itself; for a list the last one is shown in its folder.
  if (open) contactSheetUp().open(last, !single);
  memFreeDA(&last);
  return 0;
}

statusCode dspMovieContactSheetEnd(uint32_t recordId) {
  const dspWndRecPtr rec = dspWndRecFind(recordId);
  if (!rec) return stNotFound;
  // Drops the record's reference, and the parameters go with the last one. A repeated call finds
  // an empty pointer and does nothing more.
  rec->ownerData.reset();
  return stOk;
}
