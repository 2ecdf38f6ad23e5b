// Scan metadata: the generator protocol's copies between the host records and
// the shared block, and the check of the handshake answer.
#include "generatorlink/scanMetadata.h"

#include <cstring>

#include "core/log.h"

namespace {

unsigned long ul(uint64_t v) { return static_cast<unsigned long>(v); }

// Whether the task set travels: attached to the command, the new set of 02,
// or the write flag and selector of the XMP edits 06 to 0A.
bool carriesTasks(uint32_t code, uint8_t hasTasks) {
  return hasTasks || code == smdCmdSetTasks || (code >= smdCmdSetRating && code <= smdCmdEditAnnotations);
}

// The bytes a descriptor names, when they lie wholly inside the data area.
const uint8_t* areaBytes(const uint8_t* data, uint64_t area, uint32_t offset, uint64_t bytes) {
  if (offset > area || bytes > area - offset) return nullptr;
  return data + offset;
}

// True unless an entry repeats the id and type of the one before it. The
// store check repairs such a run entry by entry, which a reply of many
// repeated empty entries would make cost the square of its size; a store
// of a reply never holds one, so it is refused before the check.
bool noRepeatedEntries(const uint8_t* p, uint64_t used) {
  uint64_t off = 0;
  uint32_t lastId = 0, lastType = 0;
  bool first = true;
  while (used - off >= fdaHeaderSize) {
    fdaEntry e;
    std::memcpy(&e, p + off, sizeof e);
    if (!first && e.id == lastId && e.type == lastType) return false;
    first = false;
    lastId = e.id;
    lastType = e.type;
    if (e.length > used - off - fdaHeaderSize) break;  // the check reports it
    off += fdaHeaderSize + e.length;
  }
  return true;
}

// A byte array of a reply: element size 1, a count, inside the area. The
// buffer holds exactly the bytes that came.
bool readArray(const uint8_t* data, uint64_t area, const smeDADescriptor& d, bool withLock, DA* out,
               const char* what) {
  if (d.count == 0) return false;
  const uint8_t* src = d.elementSize == 1 ? areaBytes(data, area, d.offset, d.count) : nullptr;
  if (!src) {
    logFmt(logNormal, LOGSRC, __LINE__, "smd: %s dropped, it does not lie in the block. (%lu/%lu/%lu ; %lu)", what,
           ul(d.elementSize), ul(d.count), ul(d.offset), ul(area));
    return false;
  }
  if (memInitDA(out, 1, d.count, withLock) != stOk) {
    memFreeDA(out);
    logErr(stNoMemory, LOGSRC, __LINE__, d.count);
    return false;
  }
  std::memcpy(out->data, src, d.count);
  out->count = d.count;
  return true;
}

// A set of movie frames (the contact sheet's): entries of the frame type
// by their times in whole seconds, so that frames of one second share an
// id, none of them empty, chained exactly over the used bytes in the order
// of their times. It is no store and is not checked as one.
bool isFrameSet(const uint8_t* p, uint64_t used) {
  uint64_t off = 0;
  uint32_t lastId = 0;
  while (off < used) {
    if (used - off < fdaHeaderSize) return false;
    fdaEntry e;
    std::memcpy(&e, p + off, sizeof e);
    if (e.type != smdBlobKate || e.length == 0 || e.id < lastId || e.length > used - off - fdaHeaderSize)
      return false;
    lastId = e.id;
    off += fdaHeaderSize + e.length;
  }
  return off == used;
}

// A flexible data array of a reply: only its used bytes, inside the area,
// and entries that pass the check (a frame set as such).
bool readFlexArray(const uint8_t* data, uint64_t area, const smeFDADescriptor& d, FDA* out, const char* what) {
  if (d.used == 0) return false;
  const uint8_t* src = areaBytes(data, area, d.offset, d.used);
  if (!src) {
    logFmt(logNormal, LOGSRC, __LINE__, "smd: %s dropped, it does not lie in the block. (%lu/%lu ; %lu)", what,
           ul(d.used), ul(d.offset), ul(area));
    return false;
  }
  if (memInitFDA(out, d.used, true) != stOk) {
    memFreeFDA(out);
    logErr(stNoMemory, LOGSRC, __LINE__, d.used);
    return false;
  }
  std::memcpy(out->data, src, d.used);
  out->used = d.used;
  uint32_t low = 0, high = 0;
  if (isFrameSet(out->data, out->used)) return true;
  statusCode st = noRepeatedEntries(out->data, out->used) ? memCheckFDA(out, &low, &high, false) : statusCode{stFdaDoubleType};
  if (st != stOk) {
    logFmt(logNormal, LOGSRC, __LINE__, "smd: %s dropped, its entries are damaged. (%lu ; %lu)", what, ul(st),
           ul(d.used));
    memFreeFDA(out);
    return false;
  }
  return true;
}

bool hasBuffer(const FDA& f) { return f.data && f.capacity; }
bool hasBuffer(const DA& a) { return a.data && a.capacity; }

}  // namespace

smdCommandRecord smdCommandStart(uint32_t code, uint32_t generatorId) {
  smdCommandRecord r;
  std::memset(&r, 0, sizeof r);
  r.size = sizeof r;
  r.code = code;
  r.generatorId = generatorId;
  r.guard1 = smdGuard;
  r.guard2 = smdGuard;
  return r;
}

void smdFreeResult(smdResult* r) {
  if (!r) return;
  memFreeDA(&r->path);
  memFreeFDA(&r->metadata);
  memFreeDA(&r->preview);
  memFreeFDA(&r->second);
}

statusCode smdPutCommandData(uint32_t blockId, const smdCommandRecord& r) {
  strBlock path = r.result.path;
  const uint32_t blockSize = smeSize(blockId);
  if (blockSize == smeUnknownSize) {
    strFreeIfTemp(&path);
    return stFail;
  }
  if (blockSize < smeInfoSize + smdCommandSize) {
    // Written nowhere: the caller learns it now, not when its wait runs out.
    logMsg(logNormal, "smd: block too small for a command.", blockSize, smdCommandSize, LOGSRC, __LINE__);
    strFreeIfTemp(&path);
    return stNoMemory;
  }

  smeCommandData c;
  std::memset(&c, 0, sizeof c);
  c.size = smdCommandSize;
  c.code = r.code;
  c.generatorId = r.generatorId;
  c.guard1 = smdGuard;
  c.guard2 = smdGuard;

  // Each area is copied only above what the earlier copies of this message filled.
  uint64_t filled = smdCommandSize;
  auto afterDA = [&](const smeDADescriptor& d) {
    if (d.status == stOk && d.count) filled = uint64_t{d.offset} + uint64_t{d.elementSize} * d.count;
  };
  auto afterFDA = [&](const smeFDADescriptor& d) {
    if (d.status == stOk && d.used) filled = uint64_t{d.offset} + d.used;
  };

  c.path = smeCopyDA(blockId, &path, smdAreaPath, filled);
  afterDA(c.path);
  strFreeIfTemp(&path);
  c.fileType = r.result.fileType;
  c.item = r.result.item;
  c.facts = r.result.facts;
  c.callerValue = r.result.callerValue;
  c.waitLimit = r.result.waitLimit;

  if (r.result.facts.gotMediaInfo == 1 || hasBuffer(r.result.metadata)) {
    c.metadata = smeCopyFDA(blockId, &r.result.metadata, smdAreaMetadata, filled);
    afterFDA(c.metadata);
  }
  if (r.result.facts.gotPreview == 1 || (hasBuffer(r.result.preview) && r.result.preview.count)) {
    c.preview = smeCopyDA(blockId, &r.result.preview, smdAreaPreview, filled);
    afterDA(c.preview);
  }
  if (r.result.facts.gotContent == 1 || hasBuffer(r.result.second)) {
    c.second = smeCopyFDA(blockId, &r.result.second, smdAreaSecond, filled);
    afterFDA(c.second);
  }

  c.hasTasks = r.hasTasks;
  if (carriesTasks(r.code, r.hasTasks)) c.tasks = r.tasks;
  c.done = r.done;
  c.errorCode = r.errorCode;
  if (r.code == smdCmdCapabilities) std::memcpy(c.answer01, r.answer01, sizeof c.answer01);

  uint8_t* data = smeLock(blockId);
  statusCode st = stNotFound;
  if (data) {
    std::memcpy(data, &c, sizeof c);
    st = stOk;
  }
  smeUnlock(blockId);
  return st;
}

namespace {
// What a refused block gives: a record of size 0.
smdCommandRecord refused() {
  smdCommandRecord r = smdCommandStart(0, 0);
  r.size = 0;
  return r;
}
}  // namespace

smdCommandRecord smdGetCommandData(uint32_t blockId) {
  const uint32_t blockSize = smeSize(blockId);
  if (blockSize == smeUnknownSize || blockSize < smeInfoSize + smdCommandSize) return refused();
  const uint64_t area = blockSize - smeInfoSize;

  uint8_t* data = smeLock(blockId);
  if (!data) {
    smeUnlock(blockId);
    return refused();
  }
  // One copy of the image: what the peer changes afterwards is not seen.
  smeCommandData c;
  std::memcpy(&c, data, sizeof c);
  if (c.size != smdCommandSize || c.guard1 != smdGuard || c.guard2 != smdGuard) {
    smeUnlock(blockId);
    logFmt(logNormal, LOGSRC, __LINE__, "smd: smeCommandData corruption! (%lu/%lu ; %lu/%lu/%lu/%lu)", ul(c.size),
           ul(smdCommandSize), 268ul, 116ul, 74ul, 22ul);
    return refused();
  }

  smdCommandRecord r = smdCommandStart(c.code, c.generatorId);
  readFlexArray(data, area, c.metadata, &r.result.metadata, "metadata");
  readArray(data, area, c.preview, true, &r.result.preview, "preview");
  readFlexArray(data, area, c.second, &r.result.second, "second fda");
  r.result.facts = c.facts;
  r.result.item = c.item;
  readArray(data, area, c.path, false, &r.result.path, "path");
  r.result.fileType = c.fileType;
  r.result.callerValue = c.callerValue;
  r.result.waitLimit = c.waitLimit;
  smeUnlock(blockId);

  r.hasTasks = c.hasTasks;
  if (carriesTasks(c.code, c.hasTasks)) r.tasks = c.tasks;
  r.done = c.done;
  r.errorCode = c.errorCode;
  uint32_t readCount;
  std::memcpy(&readCount, c.answer01 + 4, sizeof readCount);
  if (c.code == smdCmdCapabilities || readCount != 0) std::memcpy(r.answer01, c.answer01, sizeof r.answer01);
  return r;
}

smdInitData smdHostInit(uint32_t hostThread, const smdTasks& tasks) {
  smdInitData init{};
  init.size = smdInitSize;
  init.version = smdVersion;
  init.threadId = hostThread;
  init.host64 = 1;
  init.guard1 = init.guard2 = init.guard3 = smdGuard;
  init.inputEvent = smdInputEventFd;
  init.outputEvent = smdOutputEventFd;
  init.commandSize = smdCommandSize;
  init.tasks = tasks;
  return init;
}

bool smdCheckInitData(const smdInitData& init) {
  const bool g1 = init.guard1 == smdGuard, g2 = init.guard2 == smdGuard, g3 = init.guard3 == smdGuard;
  if (init.size == smdInitSize && g1 && g2 && g3 && init.commandSize == smdCommandSize) return true;
  logFmt(logNormal, LOGSRC, __LINE__, "smdInitData invalid! ( %lu/%lu ; %lu/%lu/%lu ; %lu/%lu )", ul(init.size),
         ul(smdInitSize), ul(g1), ul(g2), ul(g3), ul(init.commandSize), ul(smdCommandSize));
  return false;
}
