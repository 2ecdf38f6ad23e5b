// Module scanMetadata: the generator client's and the readers' entries of the scan's hook tables.
#include <cstring>

#include "generatorlink/scanMetadata.h"
#include "readers/media/audioCd.h"
#include "scan/scanHooks.h"
#include "scan/scanInFlight.h"

namespace {

// The answer of the in-process readers in the scan's form: the marks, the
// reader kind, the time, and the store and preview taken over.
void answerOf(smdResult* r, scnAnswer* out) {
  // Both callers run smdFreeResult on r right after this, so whatever the answer is to keep has to
  // be moved out here.
  const mediaFacts& f = r->facts;
  out->metadataMark = f.gotMetadata;
  out->secondMark = f.gotMediaInfo;
  out->previewMark = f.gotPreview;
  out->taggedValuesMark = f.gotTaggedValues;
  out->commentMark = f.gotComment;
  int64_t at = 0;
  // The text mark has two sources: the reader's own flag, or a successful search of the metadata
  // block. The search runs only when the flag is clear and the block has data; the position it
  // finds is not used.
  out->textMark = f.gotContent || (r->metadata.data && memFindFDA(&r->metadata, 0, 9, &at) == stOk);
  std::memcpy(out->previewMarks, f.readerFlags, 3);
  out->readerKind = int16_t(f.mediaClass);
  out->durations[0] = f.timeSpent;
  out->durations[1] = 0;
  out->itemData = r->metadata;
  out->preview = r->preview;
  // The answer now holds these two blocks. Emptying the result's copies keeps the smdFreeResult
  // that follows from releasing memory the answer still points to.
  r->metadata = FDA{};
  r->preview = DA{};
}

// The status is stOk whatever the readers found; a caller learns the outcome from the marks in
// out.
statusCode readInProcess(const strBlock& path, const scanForm& form, uint32_t typeCode, scnAnswer* out) {
  smdResult r = smdReadInProcess(path, smdOptionsFromScan(form), typeCode);
  answerOf(&r, out);
  smdFreeResult(&r);
  return stOk;
}

statusCode quickUpdateParts(const strBlock& path, uint32_t typeCode, uint32_t* previewKind, uint32_t* secondKind,
                            uint32_t entryTypes[3], scnEntryCheck* check) {
  return smdTaskTable(path, typeCode, previewKind, secondKind, entryTypes, check);
}

bool textPreviewKind(uint32_t typeCode, const strBlock& path) { return smdReaderTable().textPreviewKind(typeCode, path); }

statusCode contentText(const strBlock& path, uint32_t typeCode, const scanForm& form, uint32_t itemId, FDA* itemData) {
  miReadOptions o = smdReaderOptionsFromScan(form);
  FDA text{};
  if (memInitFDA(&text, 4096, false) != stOk) return stNoMemory;
  statusCode st = smdReaderTable().contentText(path, typeCode, &text, &o);
  // An empty text is no error: the buffer is released, itemData stays as it was and stOk is
  // returned. A reader's failure takes the same branch and keeps its own status.
  if (st == stOk && text.used) {
    memSetFDAId(&text, itemId);
    st = memAppendFDA(&text, itemData, false);
  } else {
    memFreeFDA(&text);
  }
  return st;
}

statusCode getMetadata(uint32_t instanceId, const strBlock& path, uint32_t typeCode, uint64_t size,
                       const scanForm& form, uHandle cancel, scnAnswer* out) {
  const smdTasks t = smdOptionsFromScan(form);
  smdResult r{};
  const statusCode st = smdGetMetadata(instanceId, path, typeCode, size, &r, &t, cancel);
  // On a failure out is left untouched, so the caller must not read it. The result is freed either
  // way.
  if (st == stOk) answerOf(&r, out);
  smdFreeResult(&r);
  return st;
}

bool wanted(uint32_t typeCode, uint64_t size, const scanForm& form) {
  // The answer of smdTimeout serves as a yes or no: zero means not wanted.
  return smdTimeout(typeCode, smdOptionsFromScan(form), size, nullptr);
}

statusCode restartGenerator(uint32_t instanceId, const scanForm& form) {
  const smdTasks t = smdOptionsFromScan(form);
  return smdRestartGenerator(instanceId, &t);
}

// Only the low byte of the answer counts, so bits above it cannot turn a found generator into a
// missing one.
bool locate() { return (smdLocateGenerator() & 0xFF) == 1; }

statusCode startInstance(const scanForm& form, uint32_t* instanceId) {
  smdSetGeneratorsAtOnce(scnFilesInFlight());
  statusCode st = stOk;
  uint32_t kept = smdNoInstance;
  const uint32_t id = smdStartInstance(smdOptionsFromScan(form), 0, &st, &kept);
  if (id == smdNoInstance) {
    // A failed start can still leave an instance behind. Its id is handed out together with the
    // failing status, so the caller must look at *instanceId after a failure too; with nothing
    // kept, it is not written.
    if (kept != smdNoInstance) *instanceId = kept;
    // A start that gave no id but also no reason becomes stFail, so stOk is returned only with an
    // instance.
    return st != stOk ? st : stFail;
  }
  *instanceId = id;
  return stOk;
}

statusCode launchInstance(const scanForm& form, uint32_t* instanceId) {
  smdSetGeneratorsAtOnce(scnFilesInFlight());
  const uint32_t id = smdLaunchInstance(smdOptionsFromScan(form), 0);
  // Launching reports no status of its own, hence the plain stFail; the reason for a later failure
  // comes from awaitInstance.
  if (id == smdNoInstance) return stFail;
  *instanceId = id;
  return stOk;
}

statusCode awaitInstance(uint32_t instanceId, uint32_t* kept) {
  statusCode st = stOk;
  uint32_t left = smdNoInstance;
  if (smdAwaitInstance(instanceId, &st, &left) != smdNoInstance) return stOk;
  // Written only when the wait failed and an instance remains, so the caller has to preset *kept
  // to tell the cases apart.
  if (left != smdNoInstance) *kept = left;
  return st != stOk ? st : stFail;
}

statusCode startAgain(uint32_t instanceId, const scanForm& form) {
  const smdTasks t = smdOptionsFromScan(form);
  return smdStartGenerator(instanceId, &t, nullptr);
}

void stopInstance(uint32_t instanceId) { smdStopGenerator(instanceId, true); }

void logTasks(const scanForm& form) { smdLogTasks(smdOptionsFromScan(form)); }

// The table of contents for the volume preparation: the tracks' starts and
// kinds, the disc's lead-out and the freedb id of its audio session. A
// table in the position form (the device controls refused it) counts every
// track up to its lead-out.
statusCode readToc(uint32_t drive, scnDiscToc* out) {
  cdTocRecord r{};
  const statusCode st = drveReadToc(drive, &r, true);
  if (st != stOk) return st;
  *out = scnDiscToc{};
  if (r.firstTrack) {
    out->firstTrack = r.firstTrack;
    out->lastTrack = r.lastTrack;
    // In this form the entries are indexed by track number, while the output counts from 0: tracks
    // 1 to 3 go from entries[1] to entries[3] into start[0] to start[2].
    for (uint32_t i = r.firstTrack; i <= r.lastTrack; ++i) {
      out->start[i - r.firstTrack] = r.entries[i].offset;
      out->dataTrack[i - r.firstTrack] = !r.entries[i].isAudio;
    }
    // The last track's entry serves twice: its offset is the track's start, copied above, and its
    // minute, second and frame give the lead-out.
    const cdTocEntry& end = r.entries[r.lastTrack];
    out->leadOut = cdFrames(end.minute, end.second, end.frame);
    // On an extended CD the id covers the audio session alone. With audio at 150 and 15000 and
    // data at 41400, it is that of two tracks ending at 41400 - 11400 = 30000, although leadOut
    // stays the whole disc's.
    out->freedbId = drveFreedbNumber(r);
  } else {
    out->firstTrack = r.trackCount ? 1 : 0;
    out->lastTrack = r.trackCount;
    // Here the entries count from 0 and the one after the last track holds the lead-out: three
    // tracks use entries[0] to entries[2], and entries[3] is the end. An empty table gives track
    // numbers 0 and 0.
    for (uint32_t k = 0; k < r.trackCount; ++k) {
      out->start[k] = r.entries[k].offset;
      out->dataTrack[k] = !r.entries[k].isAudio;
    }
    out->leadOut = r.entries[r.trackCount].offset;
    out->freedbId = cdFreedbNumber(out->start, r.trackCount, out->leadOut);
  }
  return stOk;
}

// The generator's single-file mode reads with the generator's own settings.
statusCode testFile(const strBlock& path, const scanForm&, strBlock* report) {
  if (!locate()) return stNotFound;
  return smdRunSingleFile(path, report);
}

}  // namespace

void smdRegisterScanHooks() {
  // The functions above are local to this file and reach the scan only through these two tables,
  // so a new one needs its line here.
  scnGeneratorHooks g{};
  g.getMetadata = getMetadata;
  g.wanted = wanted;
  g.restartGenerator = restartGenerator;
  g.readInProcess = readInProcess;
  g.quickUpdateParts = quickUpdateParts;
  g.locate = locate;
  g.startInstance = startInstance;
  g.launchInstance = launchInstance;
  g.awaitInstance = awaitInstance;
  g.startAgain = startAgain;
  g.stopInstance = stopInstance;
  g.logTasks = logTasks;
  g.testFile = testFile;
  scnSetGeneratorHooks(&g);
  scnReaderHooks r{};
  r.textPreviewKind = textPreviewKind;
  r.contentText = contentText;
  r.readToc = readToc;
  scnSetReaderHooks(&r);
}
