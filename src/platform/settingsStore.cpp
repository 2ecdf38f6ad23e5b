// Settings store: the program's settings in SQLite.
#include "platform/settingsStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/hexDigits.h"
#include "platform/lateLibrary.h"
#include "platform/xdgFolders.h"
#include "platform/sysError.h"

namespace pf {
namespace {

// SQLite is loaded when the first store is opened (dlopen), not with the
// program: a program that never opens one (the metadata generator) does not
// pay for its loading.
#define ORV_SQLITE_FUNCTIONS(F) \
  F(sqlite3_bind_blob)       \
  F(sqlite3_bind_int64)      \
  F(sqlite3_bind_text)       \
  F(sqlite3_bind_zeroblob)   \
  F(sqlite3_busy_timeout)    \
  F(sqlite3_clear_bindings)  \
  F(sqlite3_close_v2)        \
  F(sqlite3_column_blob)     \
  F(sqlite3_column_bytes)    \
  F(sqlite3_column_int64)    \
  F(sqlite3_column_text)     \
  F(sqlite3_errcode)         \
  F(sqlite3_exec)            \
  F(sqlite3_finalize)        \
  F(sqlite3_open_v2)         \
  F(sqlite3_prepare_v3)      \
  F(sqlite3_reset)           \
  F(sqlite3_step)

struct sqliteApi {
  ORV_SQLITE_FUNCTIONS(ORV_LATE_MEMBER)
};

// The soname of every SQLite 3.
constexpr const char* sqliteName = "libsqlite3.so.0";

sqliteApi sq;

// True when the library and every function are there (decided once; the
// library stays loaded for the process).
bool sqliteLoad() {
  static const bool loaded = [] {
    void* h = lateOpen(sqliteName);
    if (!h) return false;
    sqliteApi a;
    bool all = true;
#define ORV_SQLITE_BIND(name) all = lateBind(h, #name, &a.name) && all;
    ORV_SQLITE_FUNCTIONS(ORV_SQLITE_BIND)
#undef ORV_SQLITE_BIND
    if (all) sq = a;
    return all;
  }();
  return loaded;
}

// The lock convention of the program: a writer waits this long for another.
constexpr int kBusyTimeoutMs = 5000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings("
    " keyPath TEXT NOT NULL COLLATE NOCASE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " kind INTEGER NOT NULL,"
    " value BLOB NOT NULL,"
    " PRIMARY KEY(keyPath, name)) WITHOUT ROWID";

void recordSqliteError(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: setLastError(errBusy); break;
    case SQLITE_FULL: setLastError(errDiskFull); break;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: setLastError(errAccessDenied); break;
    case SQLITE_CANTOPEN: setLastError(errFileNotFound); break;
    case SQLITE_NOMEM: setLastError(errNotEnoughMemory); break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: setLastError(errInvalidData); break;
    default: setLastError(errInvalidFunction); break;
  }
}

// One connection of one thread to one store file.
struct connection {
  sqlite3* db = nullptr;
  bool writable = false;
  bool schemaReady = false;  // WAL mode and the table set up (by a writer)
  int batchDepth = 0;
  bool batchFailed = false;
  sqlite3_stmt* selectStmt = nullptr;
  sqlite3_stmt* upsertStmt = nullptr;
  sqlite3_stmt* deleteStmt = nullptr;
  sqlite3_stmt* listStmt = nullptr;

  ~connection() {
    if (batchDepth > 0) sq.sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    for (sqlite3_stmt* s : {selectStmt, upsertStmt, deleteStmt, listStmt}) sq.sqlite3_finalize(s);
    sq.sqlite3_close_v2(db);
  }

  bool exec(const char* sql) {
    int rc = sq.sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) recordSqliteError(rc);
    return rc == SQLITE_OK;
  }

  // Prepares a statement once; null when the schema is not there (a store
  // that another process has created but not yet set up) or on failure.
  sqlite3_stmt* prepared(sqlite3_stmt** slot, const char* sql) {
    if (!*slot) {
      int rc = sq.sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
      if (rc != SQLITE_OK) {
        recordSqliteError(rc);
        *slot = nullptr;
      }
    }
    return *slot;
  }
};

// Runs a statement of the set-up, retrying while another connection holds
// the store busy, up to the busy time-out: a change of the journal mode
// fails at once with busy instead of waiting in the busy handler.
bool execWithin(sqlite3* db, const char* sql) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    int rc = sq.sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    const int primary = rc & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline) {
      recordSqliteError(rc);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// WAL mode and the table; both are kept in the file, so on a store that has
// them this changes nothing.
bool setUpStore(sqlite3* db) { return execWithin(db, "PRAGMA journal_mode=WAL") && execWithin(db, kSchema); }

bool setUpSchema(connection* c) {
  c->schemaReady = setUpStore(c->db);
  return c->schemaReady;
}

thread_local std::map<std::string, std::unique_ptr<connection>> t_connections;

// Creates the store: a new file of mode 0600 (SQLite gives its WAL and index
// files the same mode) inside a folder of mode 0700, set up under a temp name
// and linked into place, so that no other process or thread ever opens a
// store that is not set up yet. Losing the race to another creator is fine:
// its store is used. True when the store is there.
bool createStoreFile(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && makeFolders(path.substr(0, slash), 0700) != errSuccess) return false;
  removeStaleTempsBeside(path);
  std::string temp;
  int fd = createTempBeside(path, 0600, &temp);
  if (fd < 0) return false;
  ::close(fd);
  sqlite3* db = nullptr;
  bool ready = sq.sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
               setUpStore(db);
  if (!ready && db) recordSqliteError(sq.sqlite3_errcode(db));
  sq.sqlite3_close_v2(db);  // the last connection: its WAL is folded in and removed
  bool placed = false;
  if (ready) {
    placed = ::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
    if (!placed) setLastErrno(errno);
  }
  ::unlink(temp.c_str());
  for (const char* side : {"-wal", "-shm", "-journal"}) ::unlink((temp + side).c_str());
  return placed;
}

connection* openConnection(const std::string& path, bool forWrite, storeStatus* why) {
  *why = storeStatus::failed;
  if (path.empty()) {
    setLastError(errPathNotFound);
    return nullptr;
  }
  auto it = t_connections.find(path);
  if (it != t_connections.end()) {
    connection* c = it->second.get();
    if (!forWrite || c->schemaReady) return c;
    if (c->writable && c->batchDepth == 0 && setUpSchema(c)) return c;
    if (c->batchDepth > 0) return nullptr;
    t_connections.erase(it);
  }
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (!exists && !forWrite) {
    setLastErrno(errno);
    if (errno == ENOENT) *why = storeStatus::notFound;
    return nullptr;
  }
  // Loaded only for a store there is (or is to be): a program that finds
  // none never loads it.
  if (!sqliteLoad()) {
    setLastError(errInvalidFunction);
    return nullptr;
  }
  if (!exists && !createStoreFile(path)) return nullptr;
  auto c = std::make_unique<connection>();
  // Each connection is used by its own thread only.
  int flags = SQLITE_OPEN_NOMUTEX;
  int rc = sq.sqlite3_open_v2(path.c_str(), &c->db, flags | SQLITE_OPEN_READWRITE, nullptr);
  c->writable = rc == SQLITE_OK;
  if (rc != SQLITE_OK && !forWrite) {
    sq.sqlite3_close_v2(c->db);
    c->db = nullptr;
    rc = sq.sqlite3_open_v2(path.c_str(), &c->db, flags | SQLITE_OPEN_READONLY, nullptr);
  }
  if (rc != SQLITE_OK) {
    recordSqliteError(rc);
    return nullptr;
  }
  sq.sqlite3_busy_timeout(c->db, kBusyTimeoutMs);
  // In WAL mode NORMAL keeps the store consistent and loses at most the last
  // commits on a power failure (as the registry's lazy flush did), while a
  // commit no longer waits for the disk: writers hold the lock far shorter.
  c->exec("PRAGMA synchronous=NORMAL");
  // Only writers set the store up, so that a read leaves a store (the earlier
  // product's above all) as it found it.
  if (forWrite && !(c->writable && setUpSchema(c.get()))) return nullptr;
  connection* raw = c.get();
  t_connections[path] = std::move(c);
  return raw;
}

void bindText(sqlite3_stmt* s, int i, const std::string& t) {
  sq.sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// Runs a statement that returns no rows; false (and the batch marked failed)
// when it does not complete.
bool stepDone(connection* c, sqlite3_stmt* s) {
  int rc = sq.sqlite3_step(s);
  sq.sqlite3_reset(s);
  sq.sqlite3_clear_bindings(s);
  if (rc == SQLITE_DONE) return true;
  recordSqliteError(rc);
  if (c->batchDepth > 0) c->batchFailed = true;
  return false;
}

void columnValue(sqlite3_stmt* s, int kindCol, storeValue* out) {
  out->kind = static_cast<uint32_t>(sq.sqlite3_column_int64(s, kindCol));
  const void* p = sq.sqlite3_column_blob(s, kindCol + 1);
  int n = sq.sqlite3_column_bytes(s, kindCol + 1);
  const auto* b = static_cast<const uint8_t*>(p);
  out->bytes.assign(b, b + (p ? n : 0));
}

bool asciiIEqual(char a, char b) {
  auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  return low(a) == low(b);
}

// The key path itself or one below it ("key\sub").
bool keyWithin(const std::string& key, const std::string& base) {
  if (key.size() < base.size()) return false;
  for (size_t i = 0; i < base.size(); ++i)
    if (!asciiIEqual(key[i], base[i])) return false;
  return key.size() == base.size() || key[base.size()] == '\\';
}

void appendEscapedName(std::string& out, const std::string& name) {
  const auto& hex = hexDigitsLower;
  out += '"';
  for (unsigned char ch : name) {
    if (ch == '\\' || ch == '"') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20 || ch == 0x7F) {
      out += "\\x";
      out += hex[ch >> 4];
      out += hex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  out += '"';
}

}  // namespace

// Empty when there is no configuration folder at all (no home folder).
static std::string inConfigHome(const char* rest) {
  std::string base = configHome();
  return base.empty() ? std::string() : base + rest;
}

std::string settingsStorePath() { return inConfigHome("/Orvisto/settings.db"); }
std::string earlierSettingsStorePath() { return inConfigHome("/Holmvane/settings.db"); }

storeStatus settingsRead(const std::string& store, const std::string& keyPath, const std::string& name,
                         storeValue* out) {
  if (!out) return storeStatus::failed;
  storeStatus why;
  connection* c = openConnection(store, false, &why);
  if (!c) return why;
  sqlite3_stmt* s = c->prepared(&c->selectStmt, "SELECT kind, value FROM settings WHERE keyPath = ?1 AND name = ?2");
  if (!s) {
    // A store without its table holds no values.
    setLastError(errFileNotFound);
    return sq.sqlite3_errcode(c->db) == SQLITE_ERROR ? storeStatus::notFound : storeStatus::failed;
  }
  bindText(s, 1, keyPath);
  bindText(s, 2, name);
  int rc = sq.sqlite3_step(s);
  storeStatus result = storeStatus::failed;
  if (rc == SQLITE_ROW) {
    columnValue(s, 0, out);
    result = storeStatus::ok;
  } else if (rc == SQLITE_DONE) {
    setLastError(errFileNotFound);
    result = storeStatus::notFound;
  } else {
    recordSqliteError(rc);
  }
  sq.sqlite3_reset(s);
  sq.sqlite3_clear_bindings(s);
  return result;
}

storeStatus settingsWrite(const std::string& store, const std::string& keyPath, const std::string& name,
                          uint32_t kind, const void* data, size_t n) {
  if ((!data && n) || n > static_cast<size_t>(INT32_MAX)) return storeStatus::failed;
  storeStatus why;
  connection* c = openConnection(store, true, &why);
  if (!c) return why;
  sqlite3_stmt* s = c->prepared(&c->upsertStmt,
                                "INSERT INTO settings(keyPath, name, kind, value) VALUES(?1, ?2, ?3, ?4) "
                                "ON CONFLICT(keyPath, name) DO UPDATE SET kind = excluded.kind, value = excluded.value");
  if (!s) {
    if (c->batchDepth > 0) c->batchFailed = true;
    return storeStatus::failed;
  }
  bindText(s, 1, keyPath);
  bindText(s, 2, name);
  sq.sqlite3_bind_int64(s, 3, kind);
  // An empty value is an empty blob, never NULL.
  if (n == 0) sq.sqlite3_bind_zeroblob(s, 4, 0);
  else sq.sqlite3_bind_blob(s, 4, data, static_cast<int>(n), SQLITE_TRANSIENT);
  return stepDone(c, s) ? storeStatus::ok : storeStatus::failed;
}

storeStatus settingsDelete(const std::string& store, const std::string& keyPath, const std::string& name) {
  storeStatus why;
  connection* c = openConnection(store, true, &why);
  if (!c) return why;
  sqlite3_stmt* s = c->prepared(&c->deleteStmt, "DELETE FROM settings WHERE keyPath = ?1 AND name = ?2");
  if (!s) return storeStatus::failed;
  bindText(s, 1, keyPath);
  bindText(s, 2, name);
  return stepDone(c, s) ? storeStatus::ok : storeStatus::failed;
}

bool settingsBatchBegin(const std::string& store) {
  storeStatus why;
  connection* c = openConnection(store, true, &why);
  if (!c) return false;
  if (c->batchDepth == 0) {
    // IMMEDIATE takes the write lock now (waiting up to the busy time-out),
    // so that no write inside the batch can fail on a lock upgrade.
    if (!c->exec("BEGIN IMMEDIATE")) return false;
    c->batchFailed = false;
  }
  ++c->batchDepth;
  return true;
}

bool settingsBatchEnd(const std::string& store, bool commit) {
  auto it = t_connections.find(store);
  if (it == t_connections.end() || it->second->batchDepth == 0) return false;
  connection* c = it->second.get();
  if (!commit) c->batchFailed = true;
  if (--c->batchDepth > 0) return !c->batchFailed;
  if (!c->batchFailed && c->exec("COMMIT")) return true;
  c->exec("ROLLBACK");
  return false;
}

storeStatus settingsList(const std::string& store, const std::string& keyPath, std::vector<storeRow>* out) {
  if (!out) return storeStatus::failed;
  out->clear();
  storeStatus why;
  connection* c = openConnection(store, false, &why);
  if (!c) return why;
  sqlite3_stmt* s =
      c->prepared(&c->listStmt, "SELECT keyPath, name, kind, value FROM settings ORDER BY keyPath, name");
  if (!s) return sq.sqlite3_errcode(c->db) == SQLITE_ERROR ? storeStatus::notFound : storeStatus::failed;
  int rc;
  while ((rc = sq.sqlite3_step(s)) == SQLITE_ROW) {
    auto text = [s](int col) {
      const auto* p = reinterpret_cast<const char*>(sq.sqlite3_column_text(s, col));
      return std::string(p ? p : "", static_cast<size_t>(sq.sqlite3_column_bytes(s, col)));
    };
    std::string key = text(0);
    if (!keyWithin(key, keyPath)) continue;
    storeRow row;
    row.keyPath = std::move(key);
    row.name = text(1);
    columnValue(s, 2, &row.value);
    out->push_back(std::move(row));
  }
  sq.sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    recordSqliteError(rc);
    out->clear();
    return storeStatus::failed;
  }
  return storeStatus::ok;
}

bool settingsExport(const std::string& store, const std::string& keyPath, const std::string& outPath,
                    int64_t mtimeSec) {
  if (outPath.empty()) return false;
  std::vector<storeRow> rows;
  if (settingsList(store, keyPath, &rows) == storeStatus::failed) return false;

  const auto& hex = hexDigitsLower;
  std::string text = "Orvisto settings export 1\n";
  const std::string* section = nullptr;
  for (const storeRow& r : rows) {
    if (!section || *section != r.keyPath) {
      text += "\n[" + r.keyPath + "]\n";
      section = &r.keyPath;
    }
    appendEscapedName(text, r.name);
    text += '=' + std::to_string(r.value.kind) + ':';
    for (size_t i = 0; i < r.value.bytes.size(); ++i) {
      if (i) text += ',';
      text += hex[r.value.bytes[i] >> 4];
      text += hex[r.value.bytes[i] & 15];
    }
    text += '\n';
  }

  if (replaceFileContents(outPath.c_str(), text.data(), text.size()) != errSuccess) return false;
  if (mtimeSec < 0) return true;
  const timespec modified{static_cast<time_t>(mtimeSec), 0};
  return setPathTimes(outPath.c_str(), nullptr, &modified, nullptr) == errSuccess;
}

void settingsCloseThread() { t_connections.clear(); }

}  // namespace pf
