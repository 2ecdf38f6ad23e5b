// Calls of the foundation into higher subsystems (preferences, catalog
// database, application shell). Each higher layer registers its table at
// start-up (see core/serviceTable.h); until then harmless defaults answer.
// Tests set their own.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/appEvents.h"
#include "core/status.h"

struct strBlock;
struct Token;

// The options the foundation reads through the preferences table.
enum : uint32_t {
  prfLoggingLevel = 46,              // int: the logging level, 0 off
  prfLogFilePath = 47,               // string: the events log's path
  prfScnShowPerformanceStats = 83,   // bool: timing lines of the data copy
  prfLogMultiInstances = 300,        // bool: one events log per generator process (a
                                     // registry value of its own, read by getBool)
  prfUseDecimalBytes = 407,          // bool: byte units of 1,000
  prfUseSIbyteUnits = 408,           // bool: KiB, MiB ... for units of 1,024
  prfDoAutoUpdate = 430,             // bool
  prfLogKeepArchives = 444,          // bool: dated log archives
  prfLogRemoveOldArchives = 445,     // bool: prune dated archives
  prfCustomTempPath = 447,           // string: the custom temp folder
  prfWriteExtendedCatalogs = 555,    // bool
  rtLogFolder = 471,                 // string: the events log's folder (not stored)
};


// Preferences store.
struct prefsUpcalls {
  // Option id -> 32-bit value; -1 for an unknown id. Default: logging level
  // (prfLoggingLevel) 1, everything else -1.
  int32_t (*getInt)(uint32_t id);
  // Option id -> on/off; false for an unknown id. Default: false.
  bool (*getBool)(uint32_t id);
  // Option id -> new caller-owned string (temp mark when asked); an empty
  // string means not set. Default: empty.
  statusCode (*getString)(strBlock* out, uint32_t id, bool tempMark);
  // Adds the configuration and list files to an open zip writer. Default: 0.
  statusCode (*configFileNames)(void* zipWriter);

  static constexpr auto members() {
    return std::tuple{&prefsUpcalls::getInt, &prefsUpcalls::getBool, &prefsUpcalls::getString,
                      &prefsUpcalls::configFileNames};
  }
};

// Catalog database and tokens.
struct dbUpcalls {
  statusCode (*tokenText)(strBlock* out, const Token* t, uint16_t fieldId, int32_t a, int32_t b);
  uint64_t (*tokenValue)(const Token* t, uint16_t fieldId);
  uint32_t (*catValue)(uint32_t catId, uint16_t fieldId);
  int32_t (*catFormat)(uint32_t catId, int32_t* kind);
  bool (*catNameFlag)(uint32_t catId);
  bool (*tokenInLockedFolder)(const Token* t);
  statusCode (*catDisplayName)(strBlock* out, uint32_t catId);
  statusCode (*itemName)(uint32_t catId, uint32_t itemId, uint32_t entryType, char* buf255);
  statusCode (*tokenParent)(Token* out, const Token* t);
  bool (*tokenIsValidKind)(const Token* t);
  statusCode (*tokenTextTemp)(strBlock* out, const Token* t, uint16_t fieldId);
  // The catalog-folder and catalog name stores (FDA*), or null.
  void* (*catFldNames)();
  void* (*catNames)();

  static constexpr auto members() {
    return std::tuple{&dbUpcalls::tokenText,   &dbUpcalls::tokenValue,    &dbUpcalls::catValue,
                      &dbUpcalls::catFormat,   &dbUpcalls::catNameFlag,   &dbUpcalls::tokenInLockedFolder,
                      &dbUpcalls::catDisplayName, &dbUpcalls::itemName,   &dbUpcalls::tokenParent,
                      &dbUpcalls::tokenIsValidKind, &dbUpcalls::tokenTextTemp, &dbUpcalls::catFldNames,
                      &dbUpcalls::catNames};
  }
};

// Application shell.
struct shellUpcalls {
  // App event to the main window; the answer of a sent event, 0 for posted
  // ones. Default: 0, and a message text (appEventMessageText) is freed.
  // Questions to the user (the retry question among them) do not come this
  // way: they go through the UI services (system/uiServices.h).
  uint16_t (*postMessage)(uint32_t appEvent, void* payload, int64_t value);
  // True on the user-interface thread, where a request that workers send to
  // it (appEventUiRequest) is run directly instead. Default: true (no
  // separate UI thread).
  bool (*onUiThread)() = nullptr;

  static constexpr auto members() { return std::tuple{&shellUpcalls::postMessage, &shellUpcalls::onUiThread}; }
};

const prefsUpcalls& prefsUp();
const dbUpcalls& dbUp();
const shellUpcalls& shellUp();

// Registers a table; null entries keep their defaults. Passing nullptr
// restores all defaults.
void setPrefsUpcalls(const prefsUpcalls* t);
void setDbUpcalls(const dbUpcalls* t);
void setShellUpcalls(const shellUpcalls* t);
