// The settings store: an SQLite database holding one row per key path and
// value name, with the value's kind number and its bytes. It is shared by the
// main program, its further instances and the generator, and by any number of
// threads: every thread keeps its own connection per store file (WAL mode, so
// readers never wait for a writer; writers wait for one another up to the
// busy time-out). All statements are prepared once per connection and take
// key paths, names and values only as bound parameters.
//
// Key paths and value names are UTF-8 and compared without regard to ASCII
// case, as the registry they replace did.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

enum class storeStatus { ok, notFound, failed };

struct storeValue {
  uint32_t kind = 0;
  std::vector<uint8_t> bytes;
};

struct storeRow {
  std::string keyPath;
  std::string name;
  storeValue value;
};

// The program's own store, $XDG_CONFIG_HOME/Orvisto/settings.db, and the
// earlier product's, $XDG_CONFIG_HOME/Holmvane/settings.db (only ever read).
std::string settingsStorePath();
std::string earlierSettingsStorePath();

// Reads one value. notFound when the store file, the key or the value does
// not exist; a read never creates the store.
storeStatus settingsRead(const std::string& store, const std::string& keyPath, const std::string& name,
                         storeValue* out);

// Writes (inserts or replaces) one value. The store is created when missing:
// its folder with mode 0700, the file with mode 0600.
storeStatus settingsWrite(const std::string& store, const std::string& keyPath, const std::string& name,
                          uint32_t kind, const void* data, size_t n);

// Deletes one value; ok also when it did not exist.
storeStatus settingsDelete(const std::string& store, const std::string& keyPath, const std::string& name);

// A batch: every write and delete of the calling thread on that store between
// begin and end goes into one transaction, which takes the write lock at its
// start. Batches nest; the outermost end commits, unless commit is false or a
// write inside failed, in which case nothing of the batch is kept. End
// returns true when the batch was committed.
bool settingsBatchBegin(const std::string& store);
bool settingsBatchEnd(const std::string& store, bool commit = true);

// Every row of the key path and of the keys below it, ordered by key path and
// name.
storeStatus settingsList(const std::string& store, const std::string& keyPath, std::vector<storeRow>* out);

// Writes the rows of settingsList as a text file at outPath (an existing file
// is replaced), then sets the file's modification time to mtimeSec (seconds
// since 1970) unless it is negative. Format, UTF-8 with LF line ends:
//   Orvisto settings export 1
//   <empty line>
//   [key path]
//   "name"=kind:hex bytes separated by commas
// with '\' and '"' in names escaped by a backslash and control characters
// written as \xNN.
bool settingsExport(const std::string& store, const std::string& keyPath, const std::string& outPath,
                    int64_t mtimeSec);

// Closes the calling thread's connections (they are also closed when the
// thread ends). An open batch is rolled back.
void settingsCloseThread();

}  // namespace pf
