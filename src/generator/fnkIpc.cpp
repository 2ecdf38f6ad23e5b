// Fennick: the generator's side of the handshake, its task defaults and the
// result line of a read file.
#include <cinttypes>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "generator/fennick.h"
#include "generator/fnkOptions.h"
#include "platform/sharedBlock.h"
#include "platform/thisProcess.h"
#include "readers/image/exifReader.h"
#include "system/debug.h"

namespace {

// Connects this process to the host's shared block and keeps what that needs in an instance table.
// smdIpcAttach checks the argument, the parent process, the block, its init data and the two
// events in that order, and any failure closes what was taken so far. On success the table entry
// owns the block and the handles until smdIpcDetach removes it and closes them. smdIpcWriteInit
// finds the block again through the instance id. Apart from that, the code supplies the default
// task set and logs one line of results for a file.
unsigned long ul(uint64_t v) { return static_cast<unsigned long>(v); }

// The instance table (one instance in this program).
std::mutex g_lock;
// Guarded by g_lock, as is the id counter.
std::vector<smdGeneratorInstance> g_instances;
// Counts up and is not set back when an instance is detached, so an old id does not come to name a
// newer instance.
uint32_t g_nextId = smdFirstGeneratorInstanceId;

// The caller must hold g_lock, and the pointer is good just until the table changes. Callers
// therefore copy what they need before they release the lock.
smdGeneratorInstance* findInstance(uint32_t id) {
  for (smdGeneratorInstance& r : g_instances)
    if (r.id == id) return &r;
  return nullptr;
}

// The parts of "<pid>:<n>:<name>": false unless the process id is a number
// and both colons are there.
bool splitArgument(std::u16string_view text, int64_t* pid, std::string* name) {
  // For "1234:7:block rest" this gives the process id 1234 and the name "block". The part between
  // the colons is not examined, and a further colon would belong to the name.
  const size_t first = text.find(u':');
  if (first == 0 || first == std::u16string_view::npos) return false;
  const size_t second = text.find(u':', first + 1);
  if (second == std::u16string_view::npos) return false;
  int64_t v = 0;
  for (size_t i = 0; i < first; ++i) {
    // The limit is tested before the multiplication, which keeps v far below the 64-bit range
    // however many digits come.
    if (text[i] < u'0' || text[i] > u'9' || v > 0x7FFFFFFF) return false;
    v = v * 10 + (text[i] - u'0');
  }
  std::u16string_view rest = text.substr(second + 1);
  // The name ends at the first space or, without one, at the end of the text; the loop then takes
  // at most smeNameMax characters of it.
  rest = rest.substr(0, rest.find(u' '));
  name->clear();
  for (char16_t c : rest.substr(0, smeNameMax)) {
    if (c < 0x20 || c > 0x7E) return false;  // block names are plain ASCII
    name->push_back(static_cast<char>(c));
  }
  *pid = v;
  // An empty name is refused. The outputs may already be written when this returns false, so they
  // count just after true.
  return !name->empty();
}

// An event descriptor the host handed over: only an eventfd, kept from any
// program this one might start.
uHandle takeEvent(uint32_t fd, const char* what) {
  const int n = static_cast<int>(fd);
  // The range test comes first, so the cast above has kept the value by the time n is used. The
  // descriptor must prove to be an event before its flags are changed; 0 tells the caller that it
  // was refused.
  if (fd > 0xFFFF || !pf::fdIsEvent(n) || !pf::fdSetCloseOnExec(n)) {
    logFmt(logNormal, LOGSRC, __LINE__, "Fennick: %s is no event. (%lu)", what, ul(fd));
    return 0;
  }
  uHandle h = pf::eventFromFd(n);
  logMsg(logDetail, what, fd, static_cast<int64_t>(h & 0xFFFFFFFF), LOGSRC, __LINE__);
  return h;
}

// Kept apart from smdCheckInitData so that a sound block of another layout can be told from a
// damaged one: the first gets an answer, the second does not.
bool guardsHold(const smdInitData& d) { return d.guard1 == smdGuard && d.guard2 == smdGuard; }

}  // namespace

smdGeneratorInstance smdAddGeneratorInstance(smdGeneratorInstance r) {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_instances.empty()) g_instances.reserve(10);
  // Any id the caller has put in is replaced, so the caller has to go on with the returned copy.
  r.id = g_nextId++;
  g_instances.push_back(r);
  return r;
}

uint32_t smdIpcAttach(const strBlock& argument, uHandle* hostProcess, uint32_t* blockId, smdInitData* init) {
  uHandle host = 0;
  uint32_t block = smeAttachFailed;
  uHandle in = 0, out = 0;
  // Each variable starts at a value that means "not taken", so this can run at any step and closes
  // just what is open. It must not run once the instance is in the table, because the entry owns
  // the handles from then on.
  auto fail = [&]() -> uint32_t {
    if (in) pf::eventClose(in);
    if (out) pf::eventClose(out);
    if (block != smeAttachFailed) smeClose(block);
    if (host) pf::processClose(host);
    logMsg(logNormal, "Fennick: communications initialization failed!", 0, 0, LOGSRC, __LINE__);
    return smdIncompatible;
  };

  int64_t pid = 0;
  std::string name;
  if (!splitArgument(strView(argument), &pid, &name)) return fail();
  logMsg(logDetail, "Fennick: processing IPC parameters, initiating sync communication", pid, 0, LOGSRC, __LINE__);

  // The host is our parent; a handle taken while that still holds names it,
  // whatever becomes of its process id later.
  host = pid > 0 ? pf::processOpen(static_cast<int>(pid)) : 0;
  // The parent is compared after the handle was opened; the other way round, the host could end in
  // between and its id pass to another process. The comparison uses the full 64-bit number, so an
  // id that the cast to int has cut does not match.
  if (!host || pf::parentProcessId() != pid) {
    logFmt(logNormal, LOGSRC, __LINE__, "Fennick: the calling process is not our parent. (%lu|%lu)", ul(pid),
           ul(pf::parentProcessId()));
    return fail();
  }

  block = smeAttach(name.c_str(), host);
  if (block == smeAttachFailed) return fail();
  logMsg(logDetail, "Fennick: shared memory acquired", block, 0, LOGSRC, __LINE__);
  // Must come before the copy below, which reads a whole smdInitData from the block.
  if (smeSize(block) < smeInfoSize + smdInitSize) {
    logErr(stNoMemory, LOGSRC, __LINE__, smeSize(block));
    return fail();
  }
  smdInitData d;
  uint8_t* data = smeLock(block);
  if (!data) {
    smeUnlock(block);
    logErr(stInvalid, LOGSRC, __LINE__, block);
    return fail();
  }
  logMsg(logDetail, "Fennick: shared memory accessed", block, 0, LOGSRC, __LINE__);
  // The checks and all later uses work on this copy, so a write by the host cannot change a value
  // after it was checked.
  std::memcpy(&d, data, sizeof d);
  smeUnlock(block);

  // Without sound guards the event numbers mean nothing, so there is nobody to signal and the
  // attach fails without an answer.
  if (!smdCheckInitData(d) && !guardsHold(d)) {
    logFmt(logNormal, LOGSRC, __LINE__, "initData is invalid - versions incompatible? (%lu|%#010lx|%#010lx)",
           ul(d.size), ul(d.version), ul(d.threadId));
    return fail();
  }
  logMsg(logDetail, "Fennick: initData received.", 0, 0, LOGSRC, __LINE__);
  const uint32_t ownThread = static_cast<uint32_t>(pf::threadId());

  in = takeEvent(d.inputEvent, "Fennick: inputEvent.");
  out = takeEvent(d.outputEvent, "Fennick: outputEvent.");
  if (!in || !out) return fail();

  // Tested again because sound guards alone were enough to get here. The events had to be taken
  // first, since the answer is announced through one of them.
  if (!smdCheckInitData(d)) {
    // Sound guards, but a layout this generator does not speak.
    smdInitData answer = d;
    answer.size = smdInitSize;
    answer.version = smdVersion;
    answer.threadId = ownThread;
    answer.incompatible = smdIncompatible;
    answer.commandSize = smdIncompatibleCommandSize;
    // The answer has to be in the block before the output event is set, or the host could wake and
    // read its own data.
    smeWrite(block, &answer, sizeof answer);
    pf::eventReset(in);
    pf::eventSet(out);
    logMsg(logNormal, "initData is not usable - versions incompatible?", d.commandSize, 0, LOGSRC, __LINE__);
    return fail();
  }

  smdGeneratorInstance r{};
  r.blockId = block;
  r.hostPid = pid;
  r.hostProcess = host;
  // The generator is known by the id of the thread that attached.
  r.generatorId = ownThread;
  r.hostThreadId = d.threadId;
  r.mainWindow = d.mainWindow;
  r.inputEvent = in;
  r.outputEvent = out;
  r.tasks = d.tasks;
  r = smdAddGeneratorInstance(r);
  logMsg(logDetail, "Fennick.smd: initialization data received, synced with Orvisto", r.id, 0, LOGSRC, __LINE__);
  *init = d;
  *hostProcess = host;
  *blockId = block;
  return r.id;
}

statusCode smdIpcWriteInit(const smdInitData& init, uint32_t instanceId) {
  uint32_t block;
  {
    // The lock covers just the lookup; the block's number is copied so that the write runs without
    // it.
    std::lock_guard<std::mutex> g(g_lock);
    const smdGeneratorInstance* r = findInstance(instanceId);
    if (!r) return stFail;
    block = r->blockId;
  }
  if (smeSize(block) == smeUnknownSize || smeSize(block) < smeInfoSize + smdInitSize) return stNoMemory;
  const statusCode st = smeWrite(block, &init, sizeof init);
  // A status other than success or stNoMemory is reported as stNotFound.
  return st == stOk ? stOk : st == stNoMemory ? stNoMemory : stNotFound;
}

statusCode smdIpcDetach(uint32_t instanceId) {
  smdGeneratorInstance r;
  {
    std::lock_guard<std::mutex> g(g_lock);
    const smdGeneratorInstance* found = findInstance(instanceId);
    // An unknown id counts as detached already, so a second call returns 0 and closes nothing.
    if (!found) return stOk;
    r = *found;
    // The entry leaves the table before its handles are closed, so no lookup can find closed
    // handles and a second call cannot close them again.
    std::erase_if(g_instances, [&](const smdGeneratorInstance& x) { return x.id == instanceId; });
  }
  smeClose(r.blockId);
  pf::eventClose(r.inputEvent);
  pf::eventClose(r.outputEvent);
  if (r.hostProcess) pf::processClose(r.hostProcess);
  return stOk;
}

smdTasks smdTaskDefaults(const ScanSettings& s) {
  // The host's mapping; the option switches and the threshold are read
  // through the preferences upcalls, which the generator's options answer.
  return smdTasksFromSettings(&s);
}

smdTasks smdDefaultTasks() {
  const ScanSettings s = fnkOptGetScanSettings();
  return smdTaskDefaults(s);
}

void smdLogResults(const mediaFacts& f, uint32_t a, uint32_t b, uint32_t c, uint32_t readMs, uint32_t sheetMs) {
  // Tested first, so that no text is built when the line would not be written.
  if (!logLevelWritten(logDetail)) return;
  if (!f.gotMediaInfo && !f.gotMetadata && !f.gotPreview) {
    logMsg(logNormal, "found no metaData. ", a, b, LOGSRC, __LINE__);
    (void)c;
    return;
  }
  std::string s = "results: ";
  char buf[128];
  auto add = [&](const char* fmt, auto... v) {
    std::snprintf(buf, sizeof buf, fmt, v...);
    s += buf;
  };
  const uint32_t type = f.mediaType;
  strBlock name = fnkTypeName(type);
  if (type) s += strToFileName(name) + "; ";
  memFreeDA(&name);
  if (f.width && f.height) add("%lux%lu; ", ul(f.width), ul(f.height));
  if (f.gotPreview) s += "prv; ";
  // The sizes are stored as signed 16-bit values. Going through uint16_t prints a width of 40000,
  // stored as -25536, as 40000 again.
  if (f.previewWidth && f.previewHeight) add("(%lux%lu); ", ul(uint16_t(f.previewWidth)), ul(uint16_t(f.previewHeight)));
  // The type range decides what the shared fields mean: channels 12 and subtitles 300 print as "12
  // pages; 300 dpi; " for type 3005, but as "12 audios; 300 subs; " for type 2005. Types outside
  // the three ranges print neither.
  if (type >= 1 && type <= 1000) {
    if (f.channels) add("%lu channels; ", ul(f.channels));
  } else if (type >= 2001 && type <= 3000) {
    if (f.channels) add("%lu audios; ", ul(f.channels));
    if (f.subtitles) add("%lu subs; ", ul(uint16_t(f.subtitles)));
  } else if (type >= 3001 && type <= 4000) {
    if (f.channels) add("%lu pages; ", ul(f.channels));
    if (f.subtitles) add("%lu dpi; ", ul(uint16_t(f.subtitles)));
    if (f.pageWidth && f.pageHeight) add("(%lux%lu mm); ", ul(f.pageWidth), ul(f.pageHeight));
  }
  if (f.duration) add("%lu sec; ", ul(f.duration));
  if (f.frameRate != 0) add("%f fps; ", static_cast<double>(f.frameRate));
  if (f.bitRate) add("%lu kbps; ", ul(f.bitRate));
  if (f.furtherValue) {
    // Prints the value as four characters, highest byte first: 0x61766331 gives "avc1". Bytes
    // outside printable ASCII become spaces, so the log line stays readable.
    for (int shift = 24; shift >= 0; shift -= 8) {
      const char ch = static_cast<char>((f.furtherValue >> shift) & 0xFF);
      s += (ch >= 0x20 && ch < 0x7F) ? ch : ' ';
    }
    s += "; ";
  }
  if (f.bitsPerPixel) add("%lu bpp; ", ul(f.bitsPerPixel));
  if (f.gotComment) s += "cmnt; ";
  if (f.gotExif) s += "EXIF; ";
  if (f.gotIptc) s += "IPTC; ";
  if (f.gotXmp) s += "XMP; ";
  if (f.gotMp3Tags) s += "MP3; ";
  if (f.gotContent) s += "cnt; ";
  double lat = 0, lon = 0;
  // The position lies in the byte field as two doubles, latitude first and longitude 8 bytes on;
  // memcpy reads them whatever the field's alignment.
  std::memcpy(&lat, f.geoView, sizeof lat);
  std::memcpy(&lon, f.geoView + 8, sizeof lon);
  if (lon != 0) {
    strBlock pos{};
    exifLatLongText(&pos, lat, lon, false);
    s += strToFileName(pos);
    memFreeDA(&pos);
  }
  // The second time appears just when a contact sheet was made, and the first one then includes
  // it.
  if (sheetMs) add(" (%lu ms/%lu ms) ", ul(readMs), ul(sheetMs));
  else add(" (%lu ms) ", ul(readMs));
  std::string line = "found metaData. " + s;
  logMsg(logNormal, line.c_str(), a, b, LOGSRC, __LINE__);
}
