// The generator protocol: what Orvisto and Fennick agree on about the block
// they share (sharedMemoryEngine.h) and the two events that give the turns.
//
// Wire records. Every record below that travels in the block is packed,
// little-endian, with each field at its designed offset, gaps included:
// smdInitData (142 bytes, the handshake), smeCommandData (392 bytes, one
// command and its reply), smdTasks (74), smdCapabilities (22), mediaFacts
// (116) and the descriptors of sharedMemoryEngine.h. All offsets are offsets
// into the block's data area.
//
// Data areas. The command or reply block lies at 0; its path text (UTF-16LE)
// at 2048, the metadata FDA's entries at 40960, the preview bytes (or the
// text of commands 07 to 0A) at 0x40000, the second FDA at 0x80000. Each area
// ends where the next begins, and a copy may run on into the room of later
// areas that stay empty for the same message; copies go in that order, and
// one that would start inside an earlier copy, or end past the data area, is
// not made (its descriptor says stNoMemory), so nothing written earlier is ever
// overwritten.
//
// Turns. The host writes a command, resets the output event (command 03),
// sets the input event and waits for the output event; the generator wakes
// on the input event, resets it, reads and checks the command, writes its
// reply and sets the output event. Nothing in the block says whose turn it
// is: the events do. Both sides hold the block's lock around every access.
//
// Trust. The reply comes from the process that reads hostile files, so
// smdGetCommandData takes nothing on trust: it allocates only the bytes a
// descriptor says are used, and only when they lie wholly inside the data
// area; arrays travel with element size 1; flexible data arrays must pass the
// entry check. What fails is absent (and logged).
//
// Host records. smdResult and smdCommandRecord do not travel: both programs
// are 64-bit and build the same records on DA and FDA; the record's size
// field holds its real size.
//
// Task sets and in-process reading. The same task set says what to read
// whether a generator reads a file or this process does: it is built from
// the stored settings or from a scan's form, logged in one line, turned into
// the request record of the in-process readers, and a file is dispatched to
// those readers by its type code. The readers come through a table that the
// program fills at start-up (smdReaders); a slot left empty reads nothing.
#pragma once
#include <bit>
#include <string>
#include <tuple>
#include <cstddef>
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "database/database.h"
#include "generatorlink/sharedMemoryEngine.h"
#include "prefs/options.h"
#include "readers/image/gpsInfos.h"
#include "readers/media/miReadOptions.h"
#include "scan/scanForm.h"

static_assert(std::endian::native == std::endian::little, "the protocol's records are little-endian");

constexpr uint32_t smdGuard = 1548;
constexpr uint32_t smdVersion = 0x07870714;
constexpr uint32_t smdInitSize = 142;
constexpr uint32_t smdCommandSize = 392;
constexpr uint32_t smdIncompatibleCommandSize = 448;  // the answer of an incompatible generator
constexpr uint32_t smdIncompatible = 0xFFFFFFFFu;
constexpr uint32_t smdCapabilitiesSize = 22;

// Offsets of the data areas.
enum : uint32_t {
  smdAreaCommand = 0,
  smdAreaPath = 2048,
  smdAreaMetadata = 40960,
  smdAreaPreview = 0x40000,
  smdAreaSecond = 0x80000,
};

// Command codes.
enum : uint32_t {
  smdCmdCapabilities = 0x0C5D0001,
  smdCmdSetTasks = 0x0C5D0002,
  smdCmdReadFile = 0x0C5D0003,
  smdCmdGetGeView = 0x0C5D0004,
  smdCmdSetGeView = 0x0C5D0005,
  smdCmdSetRating = 0x0C5D0006,
  smdCmdSetXmpString = 0x0C5D0007,
  smdCmdEditKeywords = 0x0C5D0008,
  smdCmdEditPeople = 0x0C5D0009,
  smdCmdEditAnnotations = 0x0C5D000A,
  smdCmdTerminate = 0x0C5D000B,
};

// The path text of the terminate command.
constexpr const char* smdTerminateText = "hlvFennickTERMINATE";

// The descriptor numbers under which a generator receives its two events
// (the host writes them into the init block at 22 and 26).
constexpr int smdInputEventFd = 4;
constexpr int smdOutputEventFd = 5;

// ---- wire records ------------------------------------------------------------------------

// What to read: the task set of an instance, of one command, and of the
// in-process readers.
struct __attribute__((packed)) smdTasks {
  uint8_t scnMp3Tags;
  uint8_t scnImgInfos;
  uint8_t scnImgRaws;
  uint8_t scnImgIcons;
  uint8_t scnImgPreviews;  // with scnMp3Tags also cover art
  uint8_t reserved5;
  uint32_t imgPreviewSize;  // pixels
  uint8_t scnMovieInfos;
  uint8_t scnMoviePreviews;
  uint32_t moviePreviewSize;      // pixels
  uint32_t moviePreviewPosition;  // per cent of the running time
  uint8_t scnTxtPreviews;
  uint8_t reserved21;
  uint32_t textPreviewSize;  // characters
  uint64_t scnMaxFileSize;   // all bits set: no limit
  uint8_t shellThumbs;       // 1: shell thumbnails allowed
  uint8_t scnMD5;
  uint8_t scnIgnoreVOB;
  uint8_t scnIgnoreMTS;
  uint8_t scnIgnoreTS;
  uint8_t scnIgnoreCode;
  uint8_t scnIgnoreXML;
  uint8_t scnIgnorePDFparser;
  uint8_t scnIgnoreWord;
  uint8_t scnIgnoreRTF;
  uint8_t scnIgnoreMOVmetadata;
  uint8_t scnIgnoreXMPinMOV;
  uint8_t scnIgnoreEXIForientation;
  uint8_t prfPreferXMP;
  uint8_t prfDisarmXMP;
  uint8_t prfDisarmRAW;
  uint8_t prfDisarmFLAC;
  uint8_t prfDisarmQT;
  uint8_t prfDisarmDS;
  uint8_t prfDisarmXFT;
  uint8_t prfDisarmIFW;
  uint8_t scnReadRAWwithXFT;
  int16_t hqThreshold;  // pixels ("hqBcTh")
  uint8_t scnPreferMP4coverArt;
  uint8_t scnXpdfReadContent;
  uint8_t scnXpdfReadThumbnail;
  uint8_t scnFFmpegReadThumbnail;
  uint8_t noEarlyFrameRetry;  // prfScnFFmpegFFFF
  uint8_t scn7zEPUB;
  uint8_t scn7zComix;
  uint8_t scnMovieContacts;
  int16_t contactFrameSize;   // pixels
  int16_t contactFrameCount;  // frames
  uint8_t paramByte;          // commands 06 to 0A: the write flag; 0 in a task set
  uint8_t reserved71;
  int16_t paramWord;  // commands 07 to 0A: the selector or edit mode; 0 in a task set
};
static_assert(sizeof(smdTasks) == 74, "smdTasks is 74 bytes");

// The generator's capability answer (init block offset 120).
struct __attribute__((packed)) smdCapabilities {
  uint32_t size;  // 22; the host uses the record only then
  uint32_t reserved4;
  uint8_t movieLayer;  // the generator's movie layer (QuickTime's place) is usable
  uint8_t reserved9;
  uint32_t movieLayerVersion;  // 0 when absent
  uint8_t libRaw;              // LibRaw is usable
  uint8_t reserved15;
  uint32_t libRawValue;  // what the LibRaw check reports beside its result
  uint8_t ffmpeg;
  uint8_t xpdf;  // the PDF tools
};
static_assert(sizeof(smdCapabilities) == smdCapabilitiesSize, "smdCapabilities is 22 bytes");

// The handshake (data offset 0).
struct __attribute__((packed)) smdInitData {
  uint32_t size;          // 142
  uint32_t version;       // smdVersion
  uint32_t threadId;      // host: its thread; answer: the generator id of all later commands
  uint8_t host64;         // 1
  uint8_t reserved13;
  uint32_t incompatible;  // smdIncompatible only in an incompatible generator's answer
  uint32_t guard1;
  uint32_t inputEvent;    // the descriptor numbers the generator receives the events at
  uint32_t outputEvent;
  uint32_t mainWindow;    // 0
  uint32_t guard2;
  smdTasks tasks;
  uint32_t commandSize;   // 392; 448 in an incompatible answer
  uint32_t guard3;
  smdCapabilities capabilities;  // zero from the host
};
static_assert(sizeof(smdInitData) == smdInitSize, "smdInitData is 142 bytes");

// What the readers found; carried in both directions (command offset 80).
struct __attribute__((packed)) mediaFacts {
  uint32_t mediaType;  // of the mediaInfoRecord: 1-1000 audio, 1001-2000 image, 2001-3000 video, 3001-4000 document
  uint8_t gotMediaInfo;
  uint8_t gotMetadata;
  uint8_t gotPreview;
  uint8_t gotIptc;
  uint8_t gotExif;
  uint8_t gotTaggedValues;
  uint8_t gotXmp;
  uint8_t gotMp3Tags;
  uint8_t gotComment;
  uint8_t gotContent;  // the second FDA holds data
  uint32_t width;
  uint32_t height;
  int16_t previewWidth;
  int16_t previewHeight;
  uint8_t readerFlags[3];  // set by the readers, read by the scan, carried unchanged
  uint8_t reserved29;
  float frameRate;
  int16_t rating;          // command 06
  uint32_t furtherValue;   // a reader's value, carried unchanged
  uint32_t bitsPerPixel;
  uint32_t bitRate;        // kbit/s
  uint32_t duration;       // seconds
  uint32_t channels;       // audio channels, audio streams (video) or pages (document)
  int16_t subtitles;       // subtitle streams (video) or resolution in dpi (document)
  uint32_t pageWidth;      // mm (document); a further value for videos
  uint32_t pageHeight;     // mm (document)
  uint16_t mediaClass;     // smdMediaClass
  uint32_t timeSpent;      // ms: the generator's own, or the host's wait when it gave up
  uint8_t geoView[40];     // commands 04 and 05: the view; a read result: latitude and longitude (f64)
  uint16_t contactFramesAsked;
  uint16_t contactFramesMade;
};
static_assert(sizeof(mediaFacts) == 116, "mediaFacts is 116 bytes");

// One command and its reply (data offset 0).
struct __attribute__((packed)) smeCommandData {
  uint32_t size;  // 392
  uint32_t code;
  uint32_t generatorId;
  smeDADescriptor path;  // UTF-16LE, at smdAreaPath
  uint32_t fileType;     // fileTypeCode of the path, 0 unknown
  itemInfo item;         // passed through
  mediaFacts facts;
  smeFDADescriptor metadata;  // at smdAreaMetadata
  smeDADescriptor preview;    // at smdAreaPreview
  smeFDADescriptor second;    // at smdAreaSecond
  uint32_t callerValue;       // for the contact-sheet maker; 0 from every caller
  uint32_t waitLimit;         // ms
  uint32_t guard1;
  uint8_t hasTasks;  // the task set below belongs to this command
  uint8_t reserved285;
  smdTasks tasks;
  uint32_t guard2;
  uint8_t done;
  uint8_t reserved365;
  uint32_t errorCode;
  uint8_t answer01[22];  // command 01: the count of files read at 374, then the generator's flags
};
static_assert(sizeof(smeCommandData) == smdCommandSize, "smeCommandData is 392 bytes");

// ---- host records ------------------------------------------------------------------------

// The per-file result that callers hand in and get back filled; the
// in-process readers fill the same record.
struct smdResult {
  strBlock path;
  uint32_t fileType;
  itemInfo item;
  mediaFacts facts;
  FDA metadata;  // entries found
  DA preview;    // element size 1: the JPEG preview
  FDA second;    // text content, or the frames of a movie contact sheet
  uint32_t callerValue;
  uint32_t waitLimit;  // ms
};

// A command or a reply as the programs hold it.
struct smdCommandRecord {
  uint32_t size;  // sizeof(smdCommandRecord)
  uint32_t code;
  uint32_t generatorId;
  smdResult result;
  uint32_t guard1;
  uint8_t hasTasks;
  smdTasks tasks;
  uint32_t guard2;
  uint8_t done;
  uint32_t errorCode;
  uint8_t answer01[22];
};

// A zeroed record with its size, both guards, the code and the generator id.
smdCommandRecord smdCommandStart(uint32_t code, uint32_t generatorId);
// Frees the path, the metadata, the preview and the second FDA of a result.
void smdFreeResult(smdResult* r);

// Writes the command (or reply) into the block: the path, metadata, preview
// and second FDA into their areas (a copy that does not fit is left out and
// its descriptor says stNoMemory; the message goes out without it), then the 392
// bytes at offset 0. A path with strTempMark is freed. 0; stNoMemory when the
// block's data area cannot hold the 392 bytes (nothing is written); stNotFound
// when the block cannot be locked; -1 for an unknown block.
statusCode smdPutCommandData(uint32_t blockId, const smdCommandRecord& r);

// Reads the command (or reply) in the block into a new record, which the
// caller frees (smdFreeResult). A block that cannot be locked, or whose
// image fails its size or guards (logged), gives an empty record of size 0.
smdCommandRecord smdGetCommandData(uint32_t blockId);

// The init block a host sends: size, version, its thread, the guards, the
// event descriptors of the generator, the command size and the task set.
smdInitData smdHostInit(uint32_t hostThread, const smdTasks& tasks);

// The host's test of an answered init block: size 142, the three guards and
// 392 at 112. A failure is logged.
bool smdCheckInitData(const smdInitData& init);

// ---- task sets -----------------------------------------------------------------------------

// The task set of the settings (all zero without them); the preference
// switches 7232 to 7239 and the high-quality threshold (388) are read now.
// Image infos also switch camera RAW files on; the ffmpeg special mode, the
// e-book, comic and contact-sheet tasks stay 0.
smdTasks smdTasksFromSettings(const ScanSettings* s);
// The task set of the global settings (the options record, loaded on first use).
smdTasks smdOptionsFromPrefs();
// The task set of a scan's form: its own RAW switch, the ffmpeg special mode
// and the e-book and comic switches too (the scan adds the contact sheet).
smdTasks smdOptionsFromScan(const scanForm& form);
// The settings of a scan's form as a ScanSettings block (the form's icon
// switch stored inverted as prfScnIgnoreIcons).
ScanSettings smdSettingsFromScanForm(const scanForm& form);
// The readers' request of a task set, its summary part zero; shell thumbnails
// only where the system level has them.
miReadOptions smdReaderOptions(const smdTasks& t);
// The same from a scan's form, with the option switches read now.
miReadOptions smdReaderOptionsFromScan(const scanForm& form);
// The task log line (level 1): "tasks: " and a part for each task set.
void smdLogTasks(const smdTasks& t);
// The text of that line (without the log's own parts).
std::u16string smdTasksText(const smdTasks& t);

// Four-character codes of the preview kinds of the catalog files.
constexpr uint32_t smdBlobKate = 0x6B617465;  // "kate": the preview
constexpr uint32_t smdBlobLudo = 0x6C75646F;  // "ludo": the second kind of audio files

// What an audio file's stored record check answers (the readers' routine).
using smdCheckFn = uint16_t (*)(const void* record);

// The stored parts of an old item that belong to a file kind (for the
// QuickUpdate of a scan). A code of 0 is taken from the path. Each output is
// written only with a value other than 0; a kind without a row leaves them
// all. 0, or -1 when there is no type code.
statusCode smdTaskTable(const strBlock& path, uint32_t typeCode, uint32_t* previewKind, uint32_t* secondKind,
                        uint32_t entryTypes[3], smdCheckFn* check);

// The media class of a media type code: 0 for 1003, 1 for 1007, 2 other
// images, 3 for 2001, 4 other videos, 5 audio, 6 for 3001, 7 for 3009, 8 for
// 3005 to 3008, 9 other documents; -1 for 0 and anything else.
int32_t smdMediaClass(uint32_t mediaType);

// ---- in-process reading --------------------------------------------------------------------

// The readers and the routines of the document readers that the dispatch
// calls. Until the program registers them, each reads nothing: the readers
// give 0, the content reader stNotFound, the text-kind test false, the check 0.
struct smdReaders {
  miReader raw;     // camera RAW kinds first; when it reads nothing, the others
  miReader aac;     // ".AAC" ".M4A" ".M4B" ".M4P"
  miReader aiff;    // ".AIF" "AIFF"
  miReader avi;     // ".AVI"
  miReader bmp;     // ".BMP"
  miReader wav;     // ".BWF" ".WAV"
  miReader dsf;     // ".DSF"
  miReader flv;     // ".F4V" ".FLV"
  miReader mov;     // ".M4V" ".MOV" ".MP4" ".QT"
  miReader jpeg;    // ".JPG" "INSP" "JPEG"
  miReader mpeg;    // ".M2V" ".MPG" ".MPV" ".TS" "MPEG"
  miReader mp3;     // ".MP3"
  miReader ogg;     // ".OGG"
  miReader tiff;    // ".TIF" "TIFF"
  miReader wma;     // ".WMA"
  miReader flac;    // "FLAC"
  miReader otherPreview;  // every other code
  miReader otherVideo;    // then, when that found nothing
  // The readable text of a file as entry (0, 9) of the store: a status.
  statusCode (*contentText)(const strBlock& path, uint32_t typeCode, FDA* itemData, miReadOptions* request);
  // Whether the kind gets a text preview.
  bool (*textPreviewKind)(uint32_t typeCode, const strBlock& path);
  // The check of a stored audio record that smdTaskTable hands out.
  uint16_t (*audioCheck)(const void* record);

  static constexpr auto members() {
    return std::tuple{&smdReaders::raw,  &smdReaders::aac,  &smdReaders::aiff,         &smdReaders::avi,        &smdReaders::bmp,
                      &smdReaders::wav,  &smdReaders::dsf,          &smdReaders::flv,        &smdReaders::mov,
                      &smdReaders::jpeg, &smdReaders::mpeg,         &smdReaders::mp3,        &smdReaders::ogg,
                      &smdReaders::tiff, &smdReaders::wma,          &smdReaders::flac,       &smdReaders::otherPreview,
                      &smdReaders::otherVideo, &smdReaders::contentText, &smdReaders::textPreviewKind,
                      &smdReaders::audioCheck};
  }
};
const smdReaders& smdReaderTable();
// Registers the readers; null members keep their defaults, nullptr restores them.
void setSmdReaders(const smdReaders* t);
// The readers of the layers below this one, in their slots (the others
// null): the start-up adds those of the layers above and registers the table.
smdReaders smdMediaReaders();

// Reads the file in this process by its type code (0: the extension's code
// when it is a picture kind, else what the first bytes show, else the
// extension's), into a fresh result: the code, the metadata store, the
// preview and the facts with the media class. The caller frees the result.
smdResult smdReadInProcess(const strBlock& path, const smdTasks& t, uint32_t typeCode);

// The text preview of a text kind into the result's metadata (entry 0, 9),
// with an earlier text of that entry kept behind the new content; the
// content flag of the facts follows. No window is made here: the window slot
// is left as it is. The content reader's status (0 for a kind without text).
statusCode smdTextPreviewInProcess(const strBlock& path, uint32_t typeCode, smdResult* r, const smdTasks& t,
                                   void** window);

// Registers the in-process reading, the task table and the readers' text
// previews in the scan's hook tables (scan/scanHooks.h); called at start-up.
// The metadata request to a generator instance, the scan's own instance
// (located, started with the form's task set, stopped finally), the task
// log line and the single-file test join them with the generator client.
void smdRegisterScanHooks();

// ---- generator instances (the host) ---------------------------------------------------------
//
// One instance per calling thread (a scan makes its own): a shared block,
// its two events and a running generator started with "/i" and
// "<pid>:0:<block name>", which receives the block and both events at the
// descriptor numbers above. The host keeps the generator's pidfd and waits on
// it with every answer, so a generator that dies or never answers costs no
// more than its own wait, and a failed start is known at once.
//
// An instance belongs to the thread that made it: a thread-local owner
// token, whose end (the thread's) marks the instance for its final stop by
// the next smdDropDeadInstances, since thread ids are reused. A request that
// was cancelled leaves its generator at work; since replies carry no
// sequence, the next request on that instance restarts the generator first.
//
// smdFreeInstances at program end sends the terminate command to every
// running generator, waits for them together up to 2,500 ms, kills the
// rest, reaps every child and closes every block and event; a request still
// waiting on another thread then ends with stGenNoAnswer and no restart.

constexpr uint32_t smdFirstInstanceId = 2374;
constexpr uint32_t smdNoInstance = 0xFFFFFFFFu;
constexpr uint32_t smdThreadBlockSize = 0xA00000;  // a thread's own instance
constexpr uint32_t smdLargeBlockSize = 0x400000;   // previews above 2000 pixels
constexpr uint32_t smdSmallBlockSize = 0x200000;
// Waits of a start: twice this for the handshake answer.
constexpr uint32_t smdStartWaitMs = 22000;
constexpr uint32_t smdStopWaitMs = 2500;
constexpr uint32_t smdGeoWaitMs = 8000;
constexpr uint32_t smdXmpWaitMs = 22000;
constexpr uint32_t smdXmpRecordWaitMs = 220000;  // selector 444: a whole record
constexpr uint32_t smdSingleFileWaitMs = 32000;

// The name of the generator program, beside the program's own file.
constexpr const char* smdGeneratorName = "Fennick";

// A copy of an instance record.
struct smdInstance {
  uint32_t id;
  uint32_t blockId;     // 0 when it must be made again
  uHandle process;      // pidfd of the running generator, 0 when none
  uint32_t pid;
  uint64_t owner;       // the owner thread's token
  uint32_t generatorId;
  uHandle inputEvent, outputEvent;
  uint32_t version;
  uint32_t blockSize;
  uint32_t starts, failures;
  uint32_t created;     // ms since the table was made
  char name[32];
  smdTasks tasks;
  bool ownerGone;       // its thread ended: stopped finally by the next drop
  bool dropping;        // a drop is stopping it: the drops of other threads leave it
  bool restartFirst;    // a request was cancelled: the generator may still be at work
  statusCode launch;    // the last launch's failure (0 once launched), which its wait gives
};

// -1 when no generator program is found; else the table is made.
statusCode smdInit();
// Low byte 1 when the generator program exists; *sameBuild whether it
// carries this program's build identifier.
uint32_t smdLocateGenerator(uint8_t* sameBuild = nullptr);
// The located path (empty when not found).
strBlock smdGeneratorPath();
// For tests: the generator program to use (empty: the one beside the program).
void smdSetGeneratorPathForTest(const std::string& path);
// For tests: every wait limit of a request is cut to this many ms (0: none).
void smdSetWaitLimitForTest(uint32_t ms);
// The calling thread's owner token.
uint64_t smdOwnerToken();
// The calling thread's instance, made on demand with a 10 MiB block;
// smdNoInstance when none can be made.
uint32_t smdInstanceForThread();
// The instance of the owner token, 0 when none.
uint32_t smdInstanceOfThread(uint64_t owner);
smdTasks smdInstanceTasks(uint32_t instanceId);
// A copy of the record; false for an unknown id.
bool smdInstanceRecord(uint32_t instanceId, smdInstance* out);
// A new instance of the calling thread with its block (size 0: by the task
// set), started; smdNoInstance on failure, with the start's status in *status
// and the id of the record that stays in the table (to be started again with
// smdStartGenerator, or stopped finally) in *kept.
uint32_t smdStartInstance(const smdTasks& t, uint32_t blockSize, statusCode* status = nullptr, uint32_t* kept = nullptr);
// smdStartInstance in two halves, so that the caller works while the
// generator's process starts: the launch makes the calling thread's new
// instance and starts its generator without waiting (the instance's id; a
// failure is kept in the record); the wait, on the same thread, then gives
// smdStartInstance's results. A launched instance is awaited or stopped.
uint32_t smdLaunchInstance(const smdTasks& t, uint32_t blockSize);
uint32_t smdAwaitInstance(uint32_t instanceId, statusCode* status = nullptr, uint32_t* kept = nullptr);
// The generators the host runs at once (a scan's files in flight), told to
// each generator started from now on, whose picture decodes then share the
// processors with the others' (0, as made: the generator's own guess).
void smdSetGeneratorsAtOnce(uint32_t n);
// Starts the instance's generator and waits for its answer: the launch
// (the start record written, the process started) and the wait, which
// checks the answer and ends a generator that did not answer or cannot be
// used.
statusCode smdStartGenerator(uint32_t instanceId, const smdTasks* t = nullptr, smdCapabilities* caps = nullptr);
statusCode smdLaunchGenerator(uint32_t instanceId, const smdTasks* t = nullptr);
statusCode smdAwaitGenerator(uint32_t instanceId, smdCapabilities* caps = nullptr);
// False only when the instance has a process and it has ended.
bool smdGeneratorAlive(uint32_t instanceId);
statusCode smdRestartGenerator(uint32_t instanceId, const smdTasks* t = nullptr);
statusCode smdStopGenerator(uint32_t instanceId, bool final);
statusCode smdDropDeadInstances();
void smdFreeInstances();

// ---- generator requests ---------------------------------------------------------------------

// Item flags set by smdFileMetadata.
enum : uint32_t {
  smdItemMediaInfo = 0x40000,
  smdItemComment = 0x800000,
  smdItemContent = 0x100000,
  smdItemPreview = 0x10000,
};

// Whether the generator has anything to do for the file, and its wait limit.
bool smdTimeout(uint32_t typeCode, const smdTasks& t, uint64_t fileSize, uint32_t* limitMs, uint32_t frameWidth = 0);
// 0; stNotFound nothing to do; stCancelled cancelled; stGenNoAnswer no answer (generator
// restarted); -1 answered without data; a failed start's status.
statusCode smdGetMetadata(uint32_t instanceId, const strBlock& path, uint32_t typeCode, uint64_t fileSize,
                          smdResult* r, const smdTasks* t = nullptr, uHandle cancel = 0);
// instanceId smdNoInstance: a new instance for this call; 0: the thread's.
statusCode smdFileMetadata(const strBlock& path, uint32_t typeCode, smdResult* r, uint32_t instanceId = 0,
                           const smdTasks* t = nullptr);
DA smdGetPreview(const strBlock& path, uint32_t size, mediaFacts* facts = nullptr, uint8_t coverArt = 255);
// The text preview of a file read by the generator (the calling thread's
// instance) under the tasks' text switches and size, with every other task
// off: the text is entry (0, 9) of the result's metadata. stNotFound without
// a generator; else smdFileMetadata's status. The caller frees the result.
statusCode smdTextPreview(const strBlock& path, uint32_t typeCode, const smdTasks& tasks, smdResult* r);
statusCode smdGetGeoCoords(geoPosition* view);
statusCode smdSetGeoCoords(const geoPosition& view);
// The XMP edits wait smdXmpWaitMs (a whole record, selector 444:
// smdXmpRecordWaitMs), or limitMs when that is longer: a write into a large
// file rewrites it whole, and the write-back grows the wait with the size.
statusCode smdSetXmpRating(const strBlock& path, int16_t rating, uint8_t sidecar, uint32_t limitMs = 0);
statusCode smdSetXmpString(const strBlock& path, int16_t selector, const strBlock& text, uint8_t sidecar,
                           uint32_t limitMs = 0);
statusCode smdEditXmpKeyword(const strBlock& path, const strBlock& text, int16_t mode, uint8_t sidecar, strBlock* out,
                             strBlock* hierarchical = nullptr, uint32_t limitMs = 0);
statusCode smdEditXmpPeople(const strBlock& path, const strBlock& text, int16_t mode, uint8_t sidecar, strBlock* out,
                            uint32_t limitMs = 0);
statusCode smdEditXmpAnnotations(const strBlock& path, const strBlock& text, uint8_t sidecar, strBlock* out,
                                 uint32_t limitMs = 0);
statusCode smdRunSingleFile(const strBlock& path, strBlock* out = nullptr);
