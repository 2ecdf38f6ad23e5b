// Debug: the events log's file, where it lies and its size guard, and the
// writers of texts and tokens.
#include "system/debug.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <string>

#include "core/lockLoop.h"
#include "core/memoryEngine.h"
#include "core/token.h"
#include "core/upcalls.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/thisProcess.h"
#include "platform/utf8.h"
#include "platform/xdgFolders.h"
#include "system/debugFiles.h"

namespace logFiles {

// Turns log calls into lines of bounded UTF-8 and keeps the events log they go to. The log
// functions test the level, build the line, release temporary texts and pass the line to message
// or output; writeLines is the writer that logInstallEventsLog puts behind them. The first line
// written opens the file through openEventsLog, which finds the path and moves an oversized log
// aside, setting this flag for the main program's. Paths and limits depend on the program kind, so
// logSetProgram has to run before that first line.
std::atomic<bool> archivePending{false};

namespace {

// Lines written while the file is being opened wait in memory, up to this.
constexpr size_t waitingCap = 4u << 20;

}  // namespace

// Returns true when the bytes were written or queued. Threads share the lock while the file is
// open; otherwise the state is tested again under the exclusive lock, since another thread may
// have changed it between the two locks. On a closed file this call does the opening itself, and
// its result tells whether that worked.
bool guardedFile::append(std::string_view bytes, opener open) {
  {
    std::shared_lock<std::shared_mutex> r(lock_);
    if (state_ == state::open) return pf::appendWhole(fd_, bytes.data(), bytes.size()) >= 0;
    if (state_ == state::failed) return false;
  }
  std::unique_lock<std::shared_mutex> w(lock_);
  switch (state_) {
    case state::open:
      return pf::appendWhole(fd_, bytes.data(), bytes.size()) >= 0;
    case state::failed:
      return false;
    case state::opening:
      // The limit is 4,194,304 bytes: with 4,194,300 waiting, a line of 4 bytes still fits and one
      // of 5 is refused.
      if (waitingBytes_ + bytes.size() > waitingCap) return false;
      waiting_.emplace_back(bytes);
      waitingBytes_ += bytes.size();
      return true;
    case state::closed:
      break;
  }
  waiting_.emplace_back(bytes);
  waitingBytes_ += bytes.size();
  return openLocked(w, open) != pf::noFile;
}

// Opens the file if it is closed. It does not wait for an opening under way in another thread but
// returns noFile, as it does after a failed one. The handle stays owned by this object and ends
// with close().
pf::fileHandle guardedFile::handle(opener open) {
  {
    std::shared_lock<std::shared_mutex> r(lock_);
    if (state_ == state::open) return fd_;
    if (state_ != state::closed) return pf::noFile;
  }
  std::unique_lock<std::shared_mutex> w(lock_);
  if (state_ == state::open) return fd_;
  if (state_ != state::closed) return pf::noFile;
  return openLocked(w, open);
}

// Expects the exclusive lock held and the state closed, and returns with the lock held again. The
// opening state is set before the lock is released, so other threads queue their lines instead of
// opening a second time.
pf::fileHandle guardedFile::openLocked(std::unique_lock<std::shared_mutex>& held, opener open) {
  state_ = state::opening;
  held.unlock();
  // Runs without the lock because opening can itself log a line, which comes back into append and
  // would block on the lock this thread holds.
  pf::fileHandle fd = open();
  held.lock();
  if (fd != pf::noFile) {
    // Written before the state becomes open, so the queued lines stand ahead of those that follow.
    for (const std::string& b : waiting_) pf::appendWhole(fd, b.data(), b.size());
    fd_ = fd;
    state_ = state::open;
  } else {
    // A failure lasts until close(): later lines are refused without another try, and the queued
    // ones are dropped below.
    state_ = state::failed;
  }
  waiting_.clear();
  waitingBytes_ = 0;
  return fd;
}

// Gives -1 unless the file is open; asking for the size never opens it.
int64_t guardedFile::openSize() {
  std::shared_lock<std::shared_mutex> r(lock_);
  return state_ == state::open ? pf::fileSizeOf(fd_) : -1;
}

void guardedFile::close() {
  std::unique_lock<std::shared_mutex> w(lock_);
  // Only an open state owns a handle. Closing also clears an earlier failure, so the next append
  // or handle call tries to open again.
  if (state_ == state::open) pf::closeFile(fd_);
  fd_ = pf::noFile;
  // An opening under way finishes and keeps its result.
  if (state_ != state::opening) state_ = state::closed;
}

void cutUtf8(std::string& s, size_t maxBytes) { s.resize(pf::utf8CutPoint(s, maxBytes)); }

std::string utf8Cut(const strBlock& s, size_t maxBytes) {
  std::u16string_view v = strView(s);
  // Every UTF-16 unit gives at least one byte: no more units can be needed
  // (a pair split here turns into a U+FFFD that the byte cut drops again).
  if (v.size() > maxBytes) v = v.substr(0, maxBytes);
  std::string out = strViewToUtf8(v);
  cutUtf8(out, maxBytes);
  return out;
}

// "/a/b.log" gives "/a", "/b.log" gives "/", and a bare "b.log" gives an empty string.
std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Empty when there is no state folder; logFilePath passes that on, and openEventsLog then reports
// noFile.
std::string defaultFolder() {
  std::string state = pf::stateHome();
  return state.empty() ? state : state + "/Orvisto";
}

}  // namespace logFiles

using namespace logFiles;
using namespace logLine;

namespace {

std::atomic<logProgram> g_program{logProgram::orvisto};
guardedFile g_events;

constexpr uint64_t orvistoSizeGuard = 44000000;
constexpr uint64_t generatorSizeGuard = 32000000;

bool isGenerator() { return g_program.load() == logProgram::generator; }

std::string optionPath(uint32_t id) {
  strBlock s{};
  prefsUp().getString(&s, id, false);
  std::string p = strToFileName(s);
  memFreeDA(&s);
  return p;
}

// A log over the size limit is moved aside before it is opened: the main
// program's to "hlv.sik.log", which the turnover packs, the generator's to
// "previousFennickEvents.log". An older file of that name goes first. The
// platform's calls do it, since the file layer writes lines itself.
void guardSize(const std::string& path, const std::string& folder) {
  pf::fileInfo info;
  if (pf::infoOfPath(path.c_str(), &info) != 0 || info.isFolder) return;
  const bool generator = isGenerator();
  // A log of exactly 44,000,000 bytes stays for the main program; one byte more moves it.
  if (info.size <= (generator ? generatorSizeGuard : orvistoSizeGuard)) return;
  const std::string target = folder + "/" + (generator ? "previousFennickEvents.log" : movedAsideName);
  pf::deleteFile(target.c_str());
  // The flag is set only after a successful move, so it does not announce a file that is not
  // there.
  if (pf::moveFile(path.c_str(), target.c_str()) == 0 && !generator) archivePending = true;
}

pf::fileHandle openEventsLog() {
  std::string path = logFilePath();
  if (path.empty()) return pf::noFile;
  std::string folder = folderOf(path);
  // Has to come before the opening: a handle opened first would follow the renamed file and keep
  // filling it.
  guardSize(path, folder);
  if (!folder.empty()) pf::makeFolders(folder, 0700);
  pf::fileHandle fd = pf::noFile;
  pf::openAppend(path.c_str(), 0600, &fd);
  return fd;
}

void writeLines(std::string_view lines) { g_events.append(lines, openEventsLog); }

// The four characters of a type code, most significant first, up to a zero byte.
void appendTypeCode(std::string& out, uint32_t code) {
  // 0x4A504547 gives "JPEG"; 0x4D503300 gives "MP3", as the zero byte ends it.
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = static_cast<char>((code >> shift) & 0xFF);
    if (!c) break;
    out += c;
  }
}

// The message followed by the text, cut to 1,988 bytes in all.
std::string messageWithText(const char* msg, const strBlock& text) {
  std::string m = msg ? msg : "";
  // Only the text is shortened: a message of 1,900 bytes leaves it 88, and one of 1,988 or more is
  // kept whole without any text.
  if (m.size() < 1988) m += utf8Cut(text, 1988 - m.size());
  return m;
}

}  // namespace

void logInstallEventsLog() {
  // Static because setLogWriter is given its address, which must stay valid after this function
  // returns.
  static const logWriter events{writeLines};
  setLogWriter(&events);
}

namespace {
// Drops Qt's debug and info messages and logs the rest, a fatal one at logAlways. A category other
// than "default" is named, so a warning from qt.qpa starts with "Qt warning (qt.qpa): ".
void qtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  std::string head = "Qt ";
  head += type == QtWarningMsg ? "warning" : type == QtCriticalMsg ? "critical" : "fatal";
  if (context.category && *context.category && std::strcmp(context.category, "default") != 0) {
    head += " (";
    head += context.category;
    head += ')';
  }
  head += ": ";
  const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
  logMsgStr(type == QtFatalMsg ? logAlways : logNormal, strFromView(view, true), head.c_str(), 0, 0, 0, LOGSRC,
            __LINE__);
}
}  // namespace

void logInstallQtMessages() { qInstallMessageHandler(qtMessage); }

void logSetProgram(logProgram p) { g_program = p; }

// Worked out from the options at each call, so a changed option shows here at once, while a log
// already open stays where it is until it is closed. An empty result means there is neither a
// configured path nor a state folder.
std::string logFilePath() {
  const bool generator = isGenerator();
  std::string path = optionPath(prfLogFilePath);
  if (path.empty()) {
    std::string folder = defaultFolder();
    if (folder.empty()) return folder;
    path = folder + (generator ? "/FennickEvents.log" : "/OrvistoEvents.log");
  }
  // Gives each generator process its own file by putting its id before the last four characters:
  // "FennickEvents.log" becomes "FennickEvents.4711.log" for process 4711.
  if (generator && path.size() >= 4 && prefsUp().getBool(prfLogMultiInstances))
    path.insert(path.size() - 4, "." + std::to_string(pf::processId()));
  return path;
}

std::string logFolder() {
  std::string folder = optionPath(rtLogFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? folderOf(logFilePath()) : folder;
}

pf::fileHandle logOpen() {
  keepLastError keep;
  return g_events.handle(openEventsLog);
}

int64_t logFiles::eventsLogOpenSize() { return g_events.openSize(); }

guardedFile& logFiles::autoUpdateLog() {
  static guardedFile file;
  return file;
}

void logCloseAll() {
  keepLastError keep;
  g_events.close();
  autoUpdateLog().close();
}

// Takes over a temporary text and releases it on every path, so the caller must not use it
// afterwards.
void logStr(int level, strBlock text, int64_t v1, int64_t v2, const char* source, int line, bool hex) {
  // Comes first so that keep.saved is the error at entry; the work below could change it before
  // message receives it.
  keepLastError keep;
  if (loggingLevel() < level || !logLevelWritten(level)) {
    strFreeIfTemp(&text);
    return;
  }
  const uint64_t chars = strLength(text);
  // At level 2 or above, 3,000 characters are handed over whole beside an empty message. At level
  // 1, or with 700,000 characters, the text is cut to 1,988 bytes.
  const bool below = level >= 2 && chars >= 2048 && chars <= 640000;
  std::string whole;
  if (below) whole = strViewToUtf8(strView(text));
  std::string msg = below ? std::string() : utf8Cut(text, 1988);
  strFreeIfTemp(&text);
  message(msg, v1, v2, source, line, keep.saved, hex, below ? &whole : nullptr);
}

void logMsgStr(int level, strBlock text, const char* msg, uint32_t typeCode, int64_t v1, int64_t v2,
               const char* source, int line, bool hex) {
  keepLastError keep;
  if (!logLevelWritten(level)) {
    strFreeIfTemp(&text);
    return;
  }
  std::string m = messageWithText(msg, text);
  if (typeCode) {
    // The length is noted only along with a type code: 300 characters of type "JPEG" end in "
    // [#300] ; filetype: JPEG". These parts are added after the cut, so a long text cannot push
    // them out.
    if (strLength(text) > 260) m += " [#" + std::to_string(strLength(text)) + "]";
    m += " ; filetype: ";
    appendTypeCode(m, typeCode);
  }
  strFreeIfTemp(&text);
  message(m, v1, v2, source, line, keep.saved, hex);
}

void logMsgStrHex(int level, strBlock text, const char* msg, uint32_t value, int64_t v1, int64_t v2,
                  const char* source, int line) {
  keepLastError keep;
  if (!logLevelWritten(level)) {
    strFreeIfTemp(&text);
    return;
  }
  std::string m = messageWithText(msg, text);
  strFreeIfTemp(&text);
  // A value of zero is left out of the line.
  if (value) {
    m += " ; v ";
    appendHex(m, value, 0);
  }
  message(m, v1, v2, source, line, keep.saved, false);
}

void logQuickUpdate(uint32_t typeCode, int64_t v1, int64_t v2, const char* source, int line) {
  keepLastError keep;
  if (!logLevelWritten(logDetail)) return;
  std::string m = "quickUpdate found and processed (size of names/previews) ; filetype: ";
  appendTypeCode(m, typeCode);
  message(m, v1, v2, source, line, keep.saved, false);
}

void logRect(int level, const char* msg, const logRectangle& r, int64_t v1, int64_t v2, const char* source,
             int line) {
  keepLastError keep;
  if (!logLevelWritten(level)) return;
  std::string m = msg ? msg : "";
  m += " ; RECT: ";
  // Width and height are subtracted in 64 bits: from -2000000000 to 2000000000 gives 4000000000
  // instead of an overflow.
  m += strFormatAnsi("%ld|%ld - %ld|%ld ; w%ld|h%ld", r.left, r.top, r.right, r.bottom,
                     int64_t{r.right} - r.left, int64_t{r.bottom} - r.top);
  message(m, v1, v2, source, line, keep.saved, false);
}

namespace {

// The name of an entry of type 1 of a name store (UTF-8, as stored), at most
// 255 bytes.
std::string storeName(void* store, uint32_t id) {
  auto* f = static_cast<FDA*>(store);
  if (!f) return std::string();
  // Held until the bytes are copied into s, since data is not a copy of our own.
  uMutexGuard hold(f->mutex);
  uint32_t length = 0;
  uint8_t* data = nullptr;
  if (memGetFDA(f, id, 1, &length, &data) != stOk || !data) return std::string();
  std::string s(reinterpret_cast<const char*>(data), std::min<uint32_t>(length, 256));
  cutUtf8(s, 255);
  return s;
}

std::string cut255(const char* buf) {
  std::string s(buf, strnlen(buf, 255));
  cutUtf8(s, 255);
  return s;
}

}  // namespace

void logToken(const char* msg, const Token* token, const char* source, int line) {
  keepLastError keep;
  if (loggingLevel() == 0) return;
  Token t{};
  if (token) t = *token;
  std::string s = prefix(source, line);
  s += msg ? msg : "";
  s += " : ";
  s += std::to_string(static_cast<int16_t>(t.kind));
  s += '-';
  s += std::to_string(t.id1) + "." + std::to_string(t.id2) + "." + std::to_string(t.id3);
  const dbUpcalls& db = dbUp();
  if (t.kind >= 1 && t.kind <= 3) {
    std::string folder = storeName(db.catFldNames(), t.id1);
    if (!folder.empty()) s += " - " + folder;
  } else {
    strBlock text{};
    if (db.tokenTextTemp(&text, &t, 1) == stOk && strLength(text)) s += " - " + utf8Cut(text, 255);
    strFreeIfTemp(&text, true);
  }
  if (t.kind == 2 || t.kind == 3) {
    std::string catalog = storeName(db.catNames(), t.id2);
    if (!catalog.empty()) s += " - " + catalog;
  }
  if (t.kind == 3) {
    char name[256] = {};
    Token parent{};
    // An item at the top level of its catalog has parent id 0 and so gets no parent name.
    if (db.tokenParent(&parent, &t) == stOk && db.tokenIsValidKind(&parent) && parent.id3 != 0 &&
        parent.id3 != 0xFFFFFFFFu && db.itemName(parent.id2, parent.id3, 1, name) == stOk && name[0])
      s += " - " + cut255(name);
    // The buffer still holds the parent's name, which must not pass for the item's.
    name[0] = 0;
    if (db.itemName(t.id2, t.id3, 1, name) == stOk && name[0]) s += " - " + cut255(name);
  } else if (t.kind == 2 && (db.catNameFlag(t.id2) || db.tokenInLockedFolder(&t))) {
    strBlock shown{};
    if (db.catDisplayName(&shown, t.id2) == stOk && strLength(shown)) s += " - LNK: " + utf8Cut(shown, 2048);
    memFreeDA(&shown);
  }
  output(s);
}

// Releases a temporary url and returns a text marked temporary, so the result can go straight into
// logStr or logMsgStr, which release it.
strBlock logCleanUrl(strBlock url) {
  std::string u = strViewToUtf8(strView(url));
  strFreeIfTemp(&url);
  std::string clean = pf::httpUrlForLog(u);
  strBlock out = clean.empty() ? strFromView(std::u16string_view()) : strFromUtf8(clean);
  strSetTempMark(&out);
  return out;
}
