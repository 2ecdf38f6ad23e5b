/*
 * Tests the shared memory protocol between a host and a metadata generator: record layouts,
 * commands and replies passed through a block, size limits, damaged input and lock recovery. Most
 * tests play both sides in one process: a record is put into a block, its raw image is sometimes
 * altered, and what is read back is compared with what went in. Parts that do not fit or fail
 * their check arrive with a null data pointer while the rest of the record stands. The last two
 * tests form a pair, in which the parent starts this same executable as a child and takes turns
 * with it over two events. Buffers in a record belong to whoever built or received it, so each
 * side frees its own.
 */
#include "generatorlink/scanMetadata.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hexBytes.h"
#include "logCapture.h"
#include "platform/process.h"
#include "platform/sharedBlock.h"
#include "platform/thisProcess.h"
#include "platform/waitable.h"

namespace {

// ---- helpers -------------------------------------------------------------------------------

struct ownedBlock {
  // Owns the block for one scope, so it is also closed when an ASSERT leaves a test early. An id
  // of 0 means creation failed, and the destructor then has nothing to close.
  explicit ownedBlock(uint32_t size, const std::string& name = "QORSMAsmd") : id(smeCreate(size, name.c_str())) {}
  ~ownedBlock() {
    if (id) smeClose(id);
  }
  uint32_t id;
};

// Copies the bytes into a new array of element size 1, so count equals the byte length. Empty
// input still gets a buffer of capacity 1 with count 0, which lets a test tell "sent with no
// bytes" from "never set". The caller frees it.
DA byteArray(const std::string& bytes, bool withLock = false) {
  DA a{};
  memInitDA(&a, 1, bytes.size() ? bytes.size() : 1, withLock);
  std::memcpy(a.data, bytes.data(), bytes.size());
  a.count = bytes.size();
  return a;
}

// Stores the UTF-16 text with element size 1, so capacity and count are in bytes, two per code
// unit, and no terminator is added. For example "/a.jpg" has 6 units and gives a count of 12, the
// 0c seen in the fixture's path descriptor.
strBlock pathText(const std::u16string& s) {
  strBlock p{};
  memInitDA(&p, 1, s.size() * 2, false);
  std::memcpy(p.data, s.data(), s.size() * 2);
  p.count = s.size() * 2;
  return p;
}

// Appends the entries in order with ids 0, 1, 2 and so on; a lookup needs that id together with
// the type. In fullReply the "caption" entry is second, so it is found under id 1 and type 9.
FDA store(std::initializer_list<std::pair<uint32_t, std::string>> entries) {
  FDA f{};
  memInitFDA(&f, 256, false);
  uint32_t id = 0;
  for (const auto& [type, data] : entries)
    memAFDae(&f, id++, type, static_cast<uint32_t>(data.size()), data.data());
  return f;
}

// A null buffer and an empty one both come out as "". Tests that care about the difference
// therefore check the data pointer as well.
std::string bytesOf(const DA& a) { return a.data ? std::string(reinterpret_cast<char*>(a.data), a.count) : ""; }
std::string bytesOf(const FDA& f) { return f.data ? std::string(reinterpret_cast<char*>(f.data), f.used) : ""; }

// The 392 bytes at offset 0 of the block.
smeCommandData imageOf(uint32_t blockId) {
  // The bytes are copied out while the lock is held, so the caller can inspect or patch the copy
  // without holding the block. The areas behind the command block, such as the path text, are not
  // part of it.
  smeCommandData c;
  uint8_t* data = smeLock(blockId);
  std::memcpy(&c, data, sizeof c);
  smeUnlock(blockId);
  return c;
}
// Replaces only the command block and leaves the data areas as they were. Tests use it to falsify
// a descriptor while the bytes it describes stay intact.
void writeImage(uint32_t blockId, const smeCommandData& c) {
  uint8_t* data = smeLock(blockId);
  std::memcpy(data, &c, sizeof c);
  smeUnlock(blockId);
}

// A reply of the generator to command 03 with every part filled.
smdCommandRecord fullReply(uint32_t previewBytes, bool withSecond) {
  // Builds a reply whose buffers all belong to the caller, who releases them with smdFreeResult.
  // The stores and arrays are made without locks, which matters to the test that looks for locks
  // on the receiving side.
  smdCommandRecord r = smdCommandStart(smdCmdReadFile, 4242);
  r.result.path = pathText(u"/photos/\u00e9t\u00e9.jpg");
  r.result.fileType = 0x2E4A5047;
  r.result.item.itemId = 17;
  r.result.item.size = 123456;
  r.result.facts.mediaType = 1001;
  r.result.facts.gotMediaInfo = 1;
  r.result.facts.gotPreview = 1;
  r.result.facts.width = 4000;
  r.result.facts.frameRate = 29.97f;
  r.result.metadata = store({{0x10002, std::string(16, '\x01')}, {9, "caption"}});
  std::string preview(previewBytes, '\0');
  // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats: index 36 gives 252
  // and index 37 gives 259, cut to 3. Bytes that are shifted or lost within the preview therefore
  // show up in a comparison.
  for (uint32_t i = 0; i < previewBytes; ++i) preview[i] = static_cast<char>(i * 7);
  r.result.preview = byteArray(preview);
  if (withSecond) {
    r.result.facts.gotContent = 1;
    r.result.second = store({{9, "the text of the document"}});
  }
  r.result.waitLimit = 12000;
  r.done = 1;
  return r;
}

// ---- the wire records ----------------------------------------------------------------------

struct fieldRow {
  const char* name;
  // The measured offset and width stand beside the designed ones, which are written as literals so
  // that a change to a struct cannot move both together.
  size_t offset, width, designedOffset, designedWidth;
};
// Stringizes the record and field for the failure message and measures the field with offsetof and
// an unevaluated sizeof, so no object is needed. Offsets are relative to the named record, not to
// the block.
#define FIELD(rec, f, off, w) fieldRow{#rec "." #f, offsetof(rec, f), sizeof(rec::f), off, w}

// Two processes read these records as raw bytes, so a moved field would break the exchange without
// a compile error. The designed offsets show packing to 2 bytes: host64 takes byte 12 and the
// 4-byte incompatible follows at 14. Nested records must close up as well, as with tasks at 38, 74
// bytes wide, after which commandSize starts at 112.
TEST(WireRecords, EveryFieldLiesWhereTheDesignPutsIt) {
  const fieldRow rows[] = {
      FIELD(smdInitData, size, 0, 4), FIELD(smdInitData, version, 4, 4), FIELD(smdInitData, threadId, 8, 4),
      FIELD(smdInitData, host64, 12, 1), FIELD(smdInitData, incompatible, 14, 4), FIELD(smdInitData, guard1, 18, 4),
      FIELD(smdInitData, inputEvent, 22, 4), FIELD(smdInitData, outputEvent, 26, 4),
      FIELD(smdInitData, mainWindow, 30, 4), FIELD(smdInitData, guard2, 34, 4), FIELD(smdInitData, tasks, 38, 74),
      FIELD(smdInitData, commandSize, 112, 4), FIELD(smdInitData, guard3, 116, 4),
      FIELD(smdInitData, capabilities, 120, 22),
      // smdCapabilities, at init offset 120
      FIELD(smdCapabilities, size, 0, 4), FIELD(smdCapabilities, reserved4, 4, 4),
      FIELD(smdCapabilities, movieLayer, 8, 1), FIELD(smdCapabilities, movieLayerVersion, 10, 4),
      FIELD(smdCapabilities, libRaw, 14, 1), FIELD(smdCapabilities, libRawValue, 16, 4),
      FIELD(smdCapabilities, ffmpeg, 20, 1), FIELD(smdCapabilities, xpdf, 21, 1),
      // smdTasks
      FIELD(smdTasks, scnMp3Tags, 0, 1), FIELD(smdTasks, scnImgInfos, 1, 1), FIELD(smdTasks, scnImgRaws, 2, 1),
      FIELD(smdTasks, scnImgIcons, 3, 1), FIELD(smdTasks, scnImgPreviews, 4, 1),
      FIELD(smdTasks, imgPreviewSize, 6, 4), FIELD(smdTasks, scnMovieInfos, 10, 1),
      FIELD(smdTasks, scnMoviePreviews, 11, 1), FIELD(smdTasks, moviePreviewSize, 12, 4),
      FIELD(smdTasks, moviePreviewPosition, 16, 4), FIELD(smdTasks, scnTxtPreviews, 20, 1),
      FIELD(smdTasks, textPreviewSize, 22, 4), FIELD(smdTasks, scnMaxFileSize, 26, 8),
      FIELD(smdTasks, shellThumbs, 34, 1), FIELD(smdTasks, scnMD5, 35, 1), FIELD(smdTasks, scnIgnoreVOB, 36, 1),
      FIELD(smdTasks, scnIgnoreMTS, 37, 1), FIELD(smdTasks, scnIgnoreTS, 38, 1), FIELD(smdTasks, scnIgnoreCode, 39, 1),
      FIELD(smdTasks, scnIgnoreXML, 40, 1), FIELD(smdTasks, scnIgnorePDFparser, 41, 1),
      FIELD(smdTasks, scnIgnoreWord, 42, 1), FIELD(smdTasks, scnIgnoreRTF, 43, 1),
      FIELD(smdTasks, scnIgnoreMOVmetadata, 44, 1), FIELD(smdTasks, scnIgnoreXMPinMOV, 45, 1),
      FIELD(smdTasks, scnIgnoreEXIForientation, 46, 1), FIELD(smdTasks, prfPreferXMP, 47, 1),
      FIELD(smdTasks, prfDisarmXMP, 48, 1), FIELD(smdTasks, prfDisarmRAW, 49, 1), FIELD(smdTasks, prfDisarmFLAC, 50, 1),
      FIELD(smdTasks, prfDisarmQT, 51, 1), FIELD(smdTasks, prfDisarmDS, 52, 1), FIELD(smdTasks, prfDisarmXFT, 53, 1),
      FIELD(smdTasks, prfDisarmIFW, 54, 1), FIELD(smdTasks, scnReadRAWwithXFT, 55, 1),
      FIELD(smdTasks, hqThreshold, 56, 2), FIELD(smdTasks, scnPreferMP4coverArt, 58, 1),
      FIELD(smdTasks, scnXpdfReadContent, 59, 1), FIELD(smdTasks, scnXpdfReadThumbnail, 60, 1),
      FIELD(smdTasks, scnFFmpegReadThumbnail, 61, 1), FIELD(smdTasks, noEarlyFrameRetry, 62, 1),
      FIELD(smdTasks, scn7zEPUB, 63, 1), FIELD(smdTasks, scn7zComix, 64, 1), FIELD(smdTasks, scnMovieContacts, 65, 1),
      FIELD(smdTasks, contactFrameSize, 66, 2), FIELD(smdTasks, contactFrameCount, 68, 2),
      FIELD(smdTasks, paramByte, 70, 1), FIELD(smdTasks, paramWord, 72, 2),
      // smeCommandData
      FIELD(smeCommandData, size, 0, 4), FIELD(smeCommandData, code, 4, 4), FIELD(smeCommandData, generatorId, 8, 4),
      FIELD(smeCommandData, path, 12, 28), FIELD(smeCommandData, fileType, 40, 4), FIELD(smeCommandData, item, 44, 36),
      FIELD(smeCommandData, facts, 80, 116), FIELD(smeCommandData, metadata, 196, 24),
      FIELD(smeCommandData, preview, 220, 28), FIELD(smeCommandData, second, 248, 24),
      FIELD(smeCommandData, callerValue, 272, 4), FIELD(smeCommandData, waitLimit, 276, 4),
      FIELD(smeCommandData, guard1, 280, 4), FIELD(smeCommandData, hasTasks, 284, 1),
      FIELD(smeCommandData, tasks, 286, 74), FIELD(smeCommandData, guard2, 360, 4),
      FIELD(smeCommandData, done, 364, 1), FIELD(smeCommandData, errorCode, 366, 4),
      FIELD(smeCommandData, answer01, 370, 22),
      // smeDADescriptor and smeFDADescriptor
      FIELD(smeDADescriptor, elementSize, 0, 4), FIELD(smeDADescriptor, capacity, 4, 4),
      FIELD(smeDADescriptor, count, 8, 4), FIELD(smeDADescriptor, offset, 12, 4),
      FIELD(smeDADescriptor, reserved1, 16, 4), FIELD(smeDADescriptor, reserved2, 20, 4),
      FIELD(smeDADescriptor, status, 24, 4), FIELD(smeFDADescriptor, capacity, 0, 4),
      FIELD(smeFDADescriptor, used, 4, 4), FIELD(smeFDADescriptor, offset, 8, 4),
      FIELD(smeFDADescriptor, reserved1, 12, 4), FIELD(smeFDADescriptor, reserved2, 16, 4),
      FIELD(smeFDADescriptor, status, 20, 4),
      // mediaFacts
      FIELD(mediaFacts, mediaType, 0, 4), FIELD(mediaFacts, gotMediaInfo, 4, 1), FIELD(mediaFacts, gotMetadata, 5, 1),
      FIELD(mediaFacts, gotPreview, 6, 1), FIELD(mediaFacts, gotIptc, 7, 1), FIELD(mediaFacts, gotExif, 8, 1),
      FIELD(mediaFacts, gotTaggedValues, 9, 1), FIELD(mediaFacts, gotXmp, 10, 1), FIELD(mediaFacts, gotMp3Tags, 11, 1),
      FIELD(mediaFacts, gotComment, 12, 1), FIELD(mediaFacts, gotContent, 13, 1), FIELD(mediaFacts, width, 14, 4),
      FIELD(mediaFacts, height, 18, 4), FIELD(mediaFacts, previewWidth, 22, 2), FIELD(mediaFacts, previewHeight, 24, 2),
      FIELD(mediaFacts, readerFlags, 26, 3), FIELD(mediaFacts, frameRate, 30, 4), FIELD(mediaFacts, rating, 34, 2),
      FIELD(mediaFacts, furtherValue, 36, 4), FIELD(mediaFacts, bitsPerPixel, 40, 4), FIELD(mediaFacts, bitRate, 44, 4),
      FIELD(mediaFacts, duration, 48, 4), FIELD(mediaFacts, channels, 52, 4), FIELD(mediaFacts, subtitles, 56, 2),
      FIELD(mediaFacts, pageWidth, 58, 4), FIELD(mediaFacts, pageHeight, 62, 4), FIELD(mediaFacts, mediaClass, 66, 2),
      FIELD(mediaFacts, timeSpent, 68, 4), FIELD(mediaFacts, geoView, 72, 40),
      FIELD(mediaFacts, contactFramesAsked, 112, 2), FIELD(mediaFacts, contactFramesMade, 114, 2),
      // smeInfoBlock
      FIELD(smeInfoBlock, blockId, 0, 4), FIELD(smeInfoBlock, size, 4, 4), FIELD(smeInfoBlock, creatorPid, 8, 4),
      FIELD(smeInfoBlock, mapping, 12, 4), FIELD(smeInfoBlock, mutex, 16, 4), FIELD(smeInfoBlock, event, 20, 4),
      FIELD(smeInfoBlock, mappedSize, 24, 4), FIELD(smeInfoBlock, name, 28, 32),
  };
  // EXPECT keeps the loop going, so one run reports every field that moved, each with its name.
  for (const fieldRow& r : rows) {
    EXPECT_EQ(r.offset, r.designedOffset) << r.name;
    EXPECT_EQ(r.width, r.designedWidth) << r.name;
  }
  // The item record of the command block: its size field at command offset 52.
  EXPECT_EQ(offsetof(smeCommandData, item) + offsetof(itemInfo, size), 52u);
  // Command 06: the rating at block offset 114.
  EXPECT_EQ(offsetof(smeCommandData, facts) + offsetof(mediaFacts, rating), 114u);
}

// Pins the exact bytes of a command block, including gaps and unused fields, which the offset
// table does not cover. The values are chosen to be recognizable in the dump, and the file size
// 0x123456789 needs more than 32 bits so that a narrowed field would show.
TEST(WireRecords, CommandBlockMatchesTheFixture) {
  ownedBlock b(0x100000);
  smdCommandRecord r = smdCommandStart(smdCmdReadFile, 0x1234);
  r.result.path = pathText(u"/a.jpg");
  r.result.fileType = 0x2E4A5047;  // ".JPG"
  r.result.item = itemInfo{7, 3, 0x123456789, 0x40000, 0x4A504547, 0, 0x01020304, 0x05060708};
  r.result.facts.mediaType = 1001;
  r.result.facts.width = 640;
  r.result.facts.height = 480;
  r.result.facts.previewWidth = 256;
  r.result.facts.previewHeight = 192;
  r.result.facts.frameRate = 25.0f;
  r.result.facts.mediaClass = 2;
  r.result.waitLimit = 12000;
  r.hasTasks = 1;
  r.tasks.scnImgInfos = 1;
  r.tasks.scnImgPreviews = 1;
  r.tasks.imgPreviewSize = 256;
  r.tasks.scnMaxFileSize = ~uint64_t{0};
  r.tasks.shellThumbs = 1;
  r.tasks.hqThreshold = 300;
  r.answer01[4] = 9;  // travels with command 01 only
  ASSERT_EQ(smdPutCommandData(b.id, r), stOk);
  // The path is the only buffer this record owns. It can go now because the put has copied its
  // text into the block, where the test looks for it at the end.
  memFreeDA(&r.result.path);

  // Multi-byte values are little-endian: the leading 88 01 00 00 is 0x188, the 392 bytes of the
  // block. The path descriptor at 12 reads element size 1, capacity 12, count 12 and offset 0x800,
  // which is 2048. The frame rate 25.0f is 0x41C80000, so its c8 41 appears at offset 112, after
  // two zero bytes. Offset 374 is 0 although answer01[4] was set to 9, because the code is not 01.
  const std::vector<uint8_t> fixture = testenv::fromHex(
      "88 01 00 00 03 00 5d 0c 34 12 00 00 01 00 00 00"
      "0c 00 00 00 0c 00 00 00 00 08 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 47 50 4a 2e 07 00 00 00"
      "03 00 00 00 89 67 45 23 01 00 00 00 00 00 04 00"
      "47 45 50 4a 00 00 00 00 04 03 02 01 08 07 06 05"
      "e9 03 00 00 00 00 00 00 00 00 00 00 00 00 80 02"
      "00 00 e0 01 00 00 00 01 c0 00 00 00 00 00 00 00"
      "c8 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 e0 2e 00 00 0c 06 00 00 01 00 00 01"
      "00 00 01 00 00 01 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 ff ff ff ff ff ff ff ff"
      "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 2c 01 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 0c 06 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00");
  // Guards against a mistyped table: 24 rows of 16 bytes and one of 8 make 392. Without it a lost
  // byte would look like an error in the block.
  ASSERT_EQ(fixture.size(), smdCommandSize);
  smeCommandData c = imageOf(b.id);
  // Comparing hex text instead of using memcmp makes a failure print both images.
  EXPECT_EQ(testenv::hex(reinterpret_cast<const uint8_t*>(&c), sizeof c), testenv::hex(fixture.data(), fixture.size()));
  // The path text itself lies at 2048.
  uint8_t* data = smeLock(b.id);
  // Six UTF-16 units are 12 bytes; the path travels without a terminator.
  EXPECT_EQ(std::memcmp(data + smdAreaPath, u"/a.jpg", 12), 0);
  smeUnlock(b.id);
}

// ---- round trips ---------------------------------------------------------------------------

TEST(Protocol, CommandAndReplyTravelWhole) {
  // One block serves both directions in turn, as in real use, so the reply is written over the
  // command that lies there from the first half.
  ownedBlock b(0x200000);
  // The host's command: path, type, item and wait limit, with a task set.
  smdCommandRecord cmd = smdCommandStart(smdCmdReadFile, 99);
  cmd.result.path = pathText(u"/m\u00fcsic/track 01.mp3");
  cmd.result.fileType = 0x2E4D5033;
  cmd.result.item.itemId = 5;
  cmd.result.item.size = 1u << 30;
  cmd.result.waitLimit = 16000;
  cmd.hasTasks = 1;
  cmd.tasks.scnMp3Tags = 1;
  // A negative value checks that the 16-bit field keeps its sign bits on the way.
  cmd.tasks.paramWord = -2;
  ASSERT_EQ(smdPutCommandData(b.id, cmd), stOk);
  smdCommandRecord got = smdGetCommandData(b.id);
  EXPECT_EQ(got.size, sizeof(smdCommandRecord));
  EXPECT_EQ(got.code, smdCmdReadFile);
  EXPECT_EQ(got.generatorId, 99u);
  EXPECT_EQ(bytesOf(got.result.path), bytesOf(cmd.result.path));
  EXPECT_EQ(got.result.fileType, cmd.result.fileType);
  // The unary plus makes a plain integer copy, so gtest's reference parameters do not bind to the
  // field of the wire record itself. The same idiom is used on descriptor fields further down.
  EXPECT_EQ(+got.result.item.size, uint64_t{1} << 30);
  EXPECT_EQ(got.result.waitLimit, 16000u);
  EXPECT_EQ(got.hasTasks, 1);
  // Compares the whole task set as bytes, so a field that strays into a neighbour is caught as
  // well as one that is lost.
  EXPECT_EQ(std::memcmp(&got.tasks, &cmd.tasks, sizeof got.tasks), 0);
  // The command set neither store nor preview, and parts without data arrive as null pointers
  // rather than as empty buffers.
  EXPECT_EQ(got.result.metadata.data, nullptr);
  EXPECT_EQ(got.result.preview.data, nullptr);
  // The received record has buffers of its own, separate from the sent ones, so both are freed.
  // This must happen before got is assigned again below, or its buffers would leak.
  smdFreeResult(&got.result);
  smdFreeResult(&cmd.result);

  // The generator's reply: every area filled.
  smdCommandRecord reply = fullReply(50000, true);
  ASSERT_EQ(smdPutCommandData(b.id, reply), stOk);
  got = smdGetCommandData(b.id);
  EXPECT_EQ(got.done, 1);
  EXPECT_EQ(bytesOf(got.result.path), bytesOf(reply.result.path));
  EXPECT_EQ(bytesOf(got.result.metadata), bytesOf(reply.result.metadata));
  EXPECT_EQ(bytesOf(got.result.preview), bytesOf(reply.result.preview));
  EXPECT_EQ(bytesOf(got.result.second), bytesOf(reply.result.second));
  EXPECT_EQ(std::memcmp(&got.result.facts, &reply.result.facts, sizeof(mediaFacts)), 0);
  // What arrives is made for the receiver: buffers of the bytes that came, with locks.
  EXPECT_EQ(got.result.metadata.capacity, got.result.metadata.used);
  // fullReply made its buffers without locks, so a nonzero mutex shows that the receiver set up
  // new ones instead of taking over the sender's bookkeeping.
  EXPECT_NE(got.result.metadata.mutex, 0u);
  EXPECT_NE(got.result.preview.mutex, 0u);
  uint32_t length = 0;
  uint8_t* text = nullptr;
  // A lookup by id and type shows that the copied store is usable as a store and not merely equal
  // in its bytes.
  EXPECT_EQ(memGetFDA(&got.result.metadata, 1, 9, &length, &text), stOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), length), "caption");
  smdFreeResult(&got.result);
  smdFreeResult(&reply.result);
}

TEST(Protocol, EdgeCasesOfTheBlockAndTheProtocol) {
  // One capture spans all the cases, so a line logged by an earlier case stays visible to later
  // ones. Where the number of lines matters, a case compares counts from before and after.
  logCapture log;
  struct edgeCase {
    const char* name;
    // A failed ASSERT returns from this function only, so the remaining cases still run. That is
    // also why the checks return void, which ASSERT requires.
    std::function<void()> check;
  };
  const edgeCase cases[] = {
      {"a reply with a preview count of 0 leaves the preview without a buffer",
       [] {
         ownedBlock b(0x100000);
         // The sender's preview does have a buffer, since byteArray allocates one byte for empty
         // input. The null pointer on the other side therefore results from the count of 0.
         smdCommandRecord r = fullReply(0, false);
         ASSERT_EQ(smdPutCommandData(b.id, r), stOk);
         smdCommandRecord got = smdGetCommandData(b.id);
         EXPECT_EQ(got.result.preview.data, nullptr);
         EXPECT_EQ(got.result.preview.capacity, 0u);
         EXPECT_NE(got.result.metadata.data, nullptr);
         smdFreeResult(&got.result);
         smdFreeResult(&r.result);
       }},
      {"a path longer than its area pushes the metadata out with 22001",
       [] {
         ownedBlock b(0x100000);
         smdCommandRecord r = fullReply(100, false);
         memFreeDA(&r.result.path);
         // Half the area's bytes plus one unit makes a text two bytes longer than the area between
         // the path and the metadata, so its end lies where the metadata would start. The old path
         // is freed first because the assignment would drop its only pointer.
         r.result.path = pathText(std::u16string((smdAreaMetadata - smdAreaPath) / 2 + 1, u'p'));
         // The put still returns stOk when a part is left out. The loss is recorded in that part's
         // descriptor status, which is why the image is read next.
         ASSERT_EQ(smdPutCommandData(b.id, r), stOk);
         smeCommandData c = imageOf(b.id);
         EXPECT_EQ(+c.path.status, 0u);
         EXPECT_EQ(+c.metadata.status, uint32_t{stNoMemory});
         EXPECT_EQ(+c.preview.status, 0u);
         smdCommandRecord got = smdGetCommandData(b.id);
         EXPECT_EQ(bytesOf(got.result.path), bytesOf(r.result.path));
         EXPECT_EQ(got.result.metadata.data, nullptr);
         EXPECT_EQ(bytesOf(got.result.preview), bytesOf(r.result.preview));
         smdFreeResult(&got.result);
         smdFreeResult(&r.result);
       }},
      {"a preview over 0x40000 bytes drops the second store, and travels whole without one",
       [] {
         ownedBlock b(0x200000);
         for (bool second : {true, false}) {
           // One byte over 0x40000 is the smallest preview that displaces the second store. Both
           // rounds use the same block, so the second round also shows that the status is written
           // anew and the stNoMemory of the first does not linger.
           smdCommandRecord r = fullReply(0x40001, second);
           ASSERT_EQ(smdPutCommandData(b.id, r), stOk);
           smeCommandData c = imageOf(b.id);
           EXPECT_EQ(+c.preview.count, 0x40001u);
           // A status of 0 does not mean that a store arrived: in the second round none was sent,
           // the status is 0 and the received pointer is still null.
           EXPECT_EQ(+c.second.status, second ? uint32_t{stNoMemory} : 0u);
           smdCommandRecord got = smdGetCommandData(b.id);
           EXPECT_EQ(bytesOf(got.result.preview), bytesOf(r.result.preview));
           EXPECT_EQ(got.result.second.data, nullptr);
           smdFreeResult(&got.result);
           smdFreeResult(&r.result);
         }
       }},
      {"an incompatible init answer is refused, with its line",
       [&log] {
         smdInitData init{};
         init.size = smdInitSize;
         // The check needs the three guards and both sizes right, so the test starts from a record
         // that passes and then spoils it.
         init.guard1 = init.guard2 = init.guard3 = smdGuard;
         init.commandSize = smdCommandSize;
         EXPECT_TRUE(smdCheckInitData(init));
         init.commandSize = smdIncompatibleCommandSize;
         init.incompatible = smdIncompatible;
         EXPECT_FALSE(smdCheckInitData(init));
         // The line gives found and expected size of the record, one flag per guard, then found
         // and expected command size. Here the guards hold and 448 stands against 392; below, a
         // guard2 of 7 turns the middle flag to 0.
         EXPECT_TRUE(log.has("smdInitData invalid! ( 142/142 ; 1/1/1 ; 448/392 )"));
         init.commandSize = smdCommandSize;
         init.guard2 = 7;
         EXPECT_FALSE(smdCheckInitData(init));
         EXPECT_TRUE(log.has("smdInitData invalid! ( 142/142 ; 1/0/1 ; 392/392 )"));
       }},
      {"a copy ending exactly at the data area's end succeeds, one byte more gives 22001",
       [&log] {
         ownedBlock b(8192);
         // Offsets count from the pointer that smeLock returns, which lies behind the info block,
         // so the usable area is smaller than the block by smeInfoSize.
         const uint32_t area = 8192 - smeInfoSize;
         DA fits = byteArray(std::string(100, '\xAB'));
         // The copy covers area - 100 up to area - 1, the last byte there is. Starting one byte
         // later, at area - 99, it would end at area + 1 and is refused whole: the descriptor then
         // has a count of 0 rather than a shortened one.
         smeDADescriptor d = smeCopyDA(b.id, &fits, area - 100);
         EXPECT_EQ(+d.status, 0u);
         EXPECT_EQ(+d.count, 100u);
         uint8_t* data = smeLock(b.id);
         EXPECT_EQ(data[area - 1], 0xAB);
         smeUnlock(b.id);
         d = smeCopyDA(b.id, &fits, area - 99);
         EXPECT_EQ(+d.status, uint32_t{stNoMemory});
         EXPECT_EQ(+d.count, 0u);
         EXPECT_TRUE(log.has("sme: not enough memory. da not copied."));
         memFreeDA(&fits);
       }},
      {"a second lock by the same thread needs a second unlock",
       [] {
         ownedBlock b(4096);
         ASSERT_NE(smeLock(b.id), nullptr);
         ASSERT_NE(smeLock(b.id), nullptr);
         std::atomic<bool> got{false};
         // Another thread is needed to see whether the lock is free, since the owner can lock
         // again at will. It blocks in smeLock until the count of this thread is back at 0.
         std::thread other([&] {
           smeLock(b.id);
           got = true;
           smeUnlock(b.id);
         });
         EXPECT_EQ(smeUnlock(b.id), stOk);
         // Gives the other thread time to get through if the first unlock had released the lock
         // too early.
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
         EXPECT_FALSE(got.load());  // still held once
         EXPECT_EQ(smeUnlock(b.id), stOk);
         // After the join the other thread has taken and released the lock, so the last unlock
         // meets a lock that this thread does not hold and returns stFail.
         other.join();
         EXPECT_TRUE(got.load());
         EXPECT_EQ(smeUnlock(b.id), stFail);  // held no more
       }},
      {"smeVerify restores an overwritten info block",
       [&log] {
         ownedBlock b(4096);
         uint8_t* data = smeLock(b.id);
         ASSERT_NE(data, nullptr);
         smeInfoBlock good;
         // The info block lies directly below the data pointer. Its contents are saved first, then
         // overwritten, so the repaired version can be compared byte for byte.
         std::memcpy(&good, data - smeInfoSize, sizeof good);
         std::memset(data - smeInfoSize, 0x77, smeInfoSize);
         smeUnlock(b.id);
         // Two calls to smeVerify follow and exactly one more line may appear: the first repairs
         // and logs, the second finds nothing to do.
         const size_t before = log.count("sme info block corrupted(?). restoring. (ID:");
         EXPECT_EQ(smeVerify(b.id), stOk);
         data = smeLock(b.id);
         EXPECT_EQ(std::memcmp(data - smeInfoSize, &good, sizeof good), 0);
         smeUnlock(b.id);
         EXPECT_EQ(smeVerify(b.id), stOk);  // an intact block is left as it is
         EXPECT_EQ(log.count("sme info block corrupted(?). restoring. (ID:"), before + 1);
       }},
      {"closing a never-locked block releases its memory file",
       [] {
         // A bare id is used instead of ownedBlock because the test closes the block itself and
         // then works with the stale id.
         uint32_t id = smeCreate(4096, "QORSMAclose");
         ASSERT_NE(id, 0u);
         const int fd = smeMappingFd(id);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(smeClose(id), stOk);
         // fcntl fails on a closed descriptor. The check comes right after the close, since the
         // next file opened in this process could be given the same number.
         EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
         EXPECT_EQ(smeLock(id), nullptr);
         EXPECT_EQ(smeUnlock(id), stFail);
       }},
      {"a block too small for the command block refuses it at once",
       [] {
         // One byte less than the info block and the 392-byte command block need together. The
         // block made below has that byte and succeeds, as a terminate command carries no further
         // data.
         ownedBlock b(smeInfoSize + smdCommandSize - 1);
         smdCommandRecord r = smdCommandStart(smdCmdTerminate, 1);
         EXPECT_EQ(smdPutCommandData(b.id, r), stNoMemory);
         // An id that belongs to no block gives stFail, so callers can tell it from a block that
         // is too small.
         EXPECT_EQ(smdPutCommandData(b.id + 1000, r), stFail);
         ownedBlock exact(smeInfoSize + smdCommandSize);
         EXPECT_EQ(smdPutCommandData(exact.id, r), stOk);
       }},
      {"the answer to 01 travels; another code's last 22 bytes only with a read count",
       [] {
         ownedBlock b(0x100000);
         smdCommandRecord r = smdCommandStart(smdCmdCapabilities, 1);
         // Index 4 is the read count at block offset 374, that is 370 + 4, and index 21 is the
         // last byte of the 22. The first decides under other codes whether the rest is taken; the
         // last shows whether all of it came.
         r.answer01[4] = 3;
         r.answer01[21] = 1;
         ASSERT_EQ(smdPutCommandData(b.id, r), stOk);
         smdCommandRecord got = smdGetCommandData(b.id);
         EXPECT_EQ(std::memcmp(got.answer01, r.answer01, 22), 0);
         smeCommandData c = imageOf(b.id);
         // Changes the code in the image itself, because a put with another code would not write
         // these 22 bytes at all.
         c.code = smdCmdReadFile;
         writeImage(b.id, c);
         got = smdGetCommandData(b.id);
         EXPECT_EQ(got.answer01[21], 1);  // read count 3 at 374
         c.answer01[4] = 0;
         writeImage(b.id, c);
         got = smdGetCommandData(b.id);
         EXPECT_EQ(got.answer01[21], 0);
       }},
      {"a task set travels with code 02 even without the flag",
       [] {
         ownedBlock b(0x100000);
         smdCommandRecord r = smdCommandStart(smdCmdSetTasks, 1);
         r.tasks.scnMD5 = 1;
         ASSERT_EQ(smdPutCommandData(b.id, r), stOk);
         EXPECT_EQ(smdGetCommandData(b.id).tasks.scnMD5, 1);
         // The same record with its task bit still set, now under a code that needs the flag: the
         // tasks stay behind and scnMD5 reads 0.
         r.code = smdCmdReadFile;
         ASSERT_EQ(smdPutCommandData(b.id, r), stOk);
         EXPECT_EQ(smdGetCommandData(b.id).tasks.scnMD5, 0);
       }},
      {"a damaged image gives an empty record",
       [&log] {
         ownedBlock b(0x100000);
         smdCommandRecord r = fullReply(10, false);
         ASSERT_EQ(smdPutCommandData(b.id, r), stOk);
         smdFreeResult(&r.result);
         // Flips one bit in each checked field in turn. The low byte 0x88 of the size becomes
         // 0xC8, so 392 reads as 456; a guard's first byte goes from 0x0C to 0x4C. Any one of
         // these voids the whole record, including done, because nothing else in the image can be
         // relied on.
         for (size_t at : {size_t{0}, offsetof(smeCommandData, guard1), offsetof(smeCommandData, guard2)}) {
           smeCommandData c = imageOf(b.id);
           smeCommandData broken = c;
           reinterpret_cast<uint8_t*>(&broken)[at] ^= 0x40;
           writeImage(b.id, broken);
           smdCommandRecord got = smdGetCommandData(b.id);
           EXPECT_EQ(got.code, 0u);
           EXPECT_EQ(got.done, 0);
           EXPECT_EQ(got.result.preview.data, nullptr);
           // Puts the intact image back, so the next round has just one damaged field.
           writeImage(b.id, c);
         }
         EXPECT_TRUE(log.has("smd: smeCommandData corruption! ("));
       }},
  };
  for (const edgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// ---- hostile replies -----------------------------------------------------------------------

TEST(Protocol, HostileRepliesAreAbsentWithoutLargeAllocations) {
  logCapture log;
  ownedBlock b(0x100000);
  // Held in 64 bits, so the sums with offsets in the cases below do not wrap.
  const uint64_t area = 0x100000 - smeInfoSize;
  struct hostile {
    const char* name;
    std::function<void(smeCommandData&)> patch;
    // Tell which parts must still arrive after the patch. Damage to one descriptor costs that part
    // alone, so in each row at most one of them is false.
    bool metadataArrives, previewArrives, pathArrives;
  };
  const hostile cases[] = {
      {"capacities of 0xFFFFFFFF: only the used bytes are taken",
       [](smeCommandData& c) { c.metadata.capacity = c.preview.capacity = c.second.capacity = 0xFFFFFFFF; }, true,
       true, true},
      {"used bytes past the area", [](smeCommandData& c) { c.metadata.used = 0xFFFFFFF0; }, false, true, true},
      {"used bytes one past the area's end",
       [area](smeCommandData& c) { c.metadata.used = static_cast<uint32_t>(area - c.metadata.offset + 1); }, false,
       true, true},
      {"an offset outside the area", [](smeCommandData& c) { c.preview.offset = 0xFFFFFF00; }, true, false, true},
      {"a path offset outside the area", [](smeCommandData& c) { c.path.offset = 0x7FFFFFFF; }, true, true, false},
      {"a store entry whose length runs past the used bytes",
       [](smeCommandData& c) { c.metadata.used -= 1; }, false, true, true},
      {"element size times count wrapping 32 bits",
       [](smeCommandData& c) {
         // The true product is 2^32, which becomes 0 in 32 bits and would pass a bounds check. The
         // sizes have to be multiplied in a wider type.
         c.preview.elementSize = 0x10000;
         c.preview.count = 0x10000;
       },
       true, false, true},
      {"element size 2", [](smeCommandData& c) { c.preview.elementSize = 2; }, true, false, true},
      {"a path of element size 2", [](smeCommandData& c) { c.path.elementSize = 2; }, true, true, false},
  };
  smdCommandRecord reply = fullReply(5000, false);
  for (const hostile& h : cases) {
    SCOPED_TRACE(h.name);
    // The block is filled afresh for each case, so the patches do not add up.
    ASSERT_EQ(smdPutCommandData(b.id, reply), stOk);
    smeCommandData c = imageOf(b.id);
    h.patch(c);
    writeImage(b.id, c);
    // The reading is taken before and after the get, so the difference is what this one reply
    // cost. The genuine parts need little more than 5000 bytes, while a buffer sized by a forged
    // capacity of 0xFFFFFFFF would go far over the 64 KB limit.
    const uint64_t before = memGetStatistics().allocatedBytes;
    smdCommandRecord got = smdGetCommandData(b.id);
    const uint64_t taken = memGetStatistics().allocatedBytes - before;
    EXPECT_LT(taken, 64u * 1024);
    EXPECT_EQ(got.result.metadata.data != nullptr, h.metadataArrives);
    EXPECT_EQ(got.result.preview.data != nullptr, h.previewArrives);
    EXPECT_EQ(got.result.path.data != nullptr, h.pathArrives);
    // A part that arrives must also be unharmed, which covers the forged capacities: they are
    // ignored and the used bytes are still copied in full.
    if (h.metadataArrives) {
      EXPECT_EQ(bytesOf(got.result.metadata), bytesOf(reply.result.metadata));
    }
    if (h.previewArrives) {
      EXPECT_EQ(bytesOf(got.result.preview), bytesOf(reply.result.preview));
    }
    EXPECT_EQ(got.done, 1);  // the rest of the reply stands
    smdFreeResult(&got.result);
  }
  smdFreeResult(&reply.result);
  EXPECT_TRUE(log.has("smd: metadata dropped, its entries are damaged."));
  EXPECT_TRUE(log.has("smd: preview dropped, it does not lie in the block."));
}

TEST(Protocol, RepeatedEmptyEntriesAreRefusedUnrepaired) {
  // A store check would repair such a run entry by entry, at the cost of
  // the square of its length: a reply with one is absent instead.
  logCapture log;
  ownedBlock b(0x100000);
  smdCommandRecord reply = fullReply(10, false);
  ASSERT_EQ(smdPutCommandData(b.id, reply), stOk);
  smdFreeResult(&reply.result);
  // As many bare entry headers as fit between the start of the metadata and the start of the
  // preview, which makes the longest run the area can hold.
  const uint32_t entries = (smdAreaPreview - smdAreaMetadata) / fdaHeaderSize;
  smeCommandData c = imageOf(b.id);
  // Only the used count is raised; the descriptor keeps the offset that the put gave it. The
  // headers are then written straight into the area, since the image covers just the command
  // block.
  c.metadata.used = entries * static_cast<uint32_t>(fdaHeaderSize);
  writeImage(b.id, c);
  uint8_t* data = smeLock(b.id);
  for (uint32_t i = 0; i < entries; ++i) {
    const fdaEntry e{0, 0, 9};
    std::memcpy(data + smdAreaMetadata + i * fdaHeaderSize, &e, sizeof e);
  }
  smeUnlock(b.id);
  smdCommandRecord got = smdGetCommandData(b.id);
  EXPECT_EQ(got.result.metadata.data, nullptr);
  EXPECT_EQ(got.done, 1);
  // The repair would log this line, so its absence shows that the store was refused before any
  // repair began.
  EXPECT_FALSE(log.has("FDA check empty data problem... fixing."));
  smdFreeResult(&got.result);
}

// ---- a generator in a child process -------------------------------------------------------------

// The child side: started by the test below with the block and both events
// handed over; skipped in a plain run.
TEST(GeneratorChild, Serve) {
  // The variable serves as both switch and argument: the parent sets it to the block's name, and
  // without it the test is skipped so that a plain run does not wait for a host.
  const char* name = std::getenv("ORV_SMD_CHILD_BLOCK");
  if (!name) GTEST_SKIP() << "run by Protocol.GeneratorInAChildProcess";
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that failed half-way
  uint32_t id = smeAttach(name, 0);
  if (id == smeAttachFailed) std::_Exit(2);
  // The block cannot be resized from here.
  const int truncateError = ::ftruncate(pf::sharedBlockChildFd, 4096) == 0 ? 0 : errno;

  // The record is read before the first wait because it holds the descriptor numbers of both
  // events. The parent has written it before starting this process.
  smdInitData init;
  uint8_t* data = smeLock(id);
  if (!data) std::_Exit(3);
  std::memcpy(&init, data, sizeof init);
  smeUnlock(id);
  uHandle in = pf::eventFromFd(static_cast<int>(init.inputEvent));
  uHandle out = pf::eventFromFd(static_cast<int>(init.outputEvent));
  auto awaitTurn = [&] {
    // Ends the child with code 4 when no turn comes within 20 seconds. The event stays set until
    // it is reset, so without the reset the next call would return at once and the child would run
    // ahead of the host.
    unsigned which = 0;
    if (pf::waitAny(&in, 1, 20000, &which) != pf::waitResult::signalled) std::_Exit(4);
    pf::eventReset(in);
  };

  // The handshake answer.
  awaitTurn();
  init.threadId = static_cast<uint32_t>(pf::threadId());
  // The values are positional and the two one-byte gaps, at offsets 9 and 15, take one each. The
  // sixth value therefore sets libRaw and the ninth sets ffmpeg, which the parent checks.
  init.capabilities = smdCapabilities{smdCapabilitiesSize, 0, 0, 0, 0, 1, 0, 0, 1, 0};
  // The answer must lie in the block before the event is set, since the host reads it as soon as
  // it wakes.
  smeWrite(id, &init, sizeof init);
  pf::eventSet(out);

  // Command 03: a reply with a 300 KB preview and both stores.
  awaitTurn();
  smdCommandRecord cmd = smdGetCommandData(id);
  smdCommandRecord reply = fullReply(300 * 1024, true);
  reply.generatorId = cmd.generatorId;
  // A spare numeric field takes the ftruncate error to the parent, which does the checking; 0
  // would mean that the resize had worked.
  reply.result.facts.furtherValue = static_cast<uint32_t>(truncateError);
  memFreeDA(&reply.result.path);
  // The path buffer passes from the command to the reply, after the one made by fullReply is
  // freed. It now has two holders and must be released through one of them only.
  reply.result.path = cmd.result.path;
  smdPutCommandData(id, reply);
  pf::eventSet(out);

  // Then it holds the lock until it is killed.
  awaitTurn();
  // The lock is taken before the event is set, so the parent can rely on it being held when it
  // wakes. The thread then stays alive, because its end would already abandon the lock.
  smeLock(id);
  pf::eventSet(out);
  for (;;) ::pause();
}

// Runs the whole exchange across a process boundary: handshake, one command with a large reply,
// then the death of the child while it holds the lock. Each step needs the one before it, so the
// events are set and reset in strict order and a missing answer ends the test.
TEST(Protocol, GeneratorInAChildProcess) {
  logCapture log;
  // The process id keeps the names of test runs going on at the same time apart.
  const std::string name = "QORSMA" + std::to_string(pf::processId()) + "child";
  ownedBlock b(0x200000, name);
  uHandle in = pf::eventCreate(), out = pf::eventCreate();
  ASSERT_TRUE(in && out);

  smdTasks tasks{};
  tasks.scnImgInfos = 1;
  smdInitData init = smdHostInit(static_cast<uint32_t>(pf::threadId()), tasks);
  ASSERT_EQ(smeWrite(b.id, &init, sizeof init), stOk);
  // Set before the child exists, so its first wait returns at once. The init record has to be in
  // the block by then.
  pf::eventSet(in);
  pf::eventReset(out);

  // Starts this same executable with a filter for the child test. Each handOver pair maps a
  // descriptor of this process to a fixed number in the child, which is how the child finds the
  // block and the events.
  pf::startedProcess child = pf::start(
      {.program = std::filesystem::read_symlink("/proc/self/exe").string(),
       .args = {"--gtest_filter=GeneratorChild.Serve"},
       .envAdd = {"ORV_SMD_CHILD_BLOCK=" + name},
       .handOver = {{smeMappingFd(b.id), pf::sharedBlockChildFd},
                    {pf::fdOf(in), smdInputEventFd},
                    {pf::fdOf(out), smdOutputEventFd}}});
  ASSERT_NE(child.process, 0u);
  // Waits for the answer and for the child's end together, so a child that exits early fails the
  // test at once instead of after 20 seconds. Index 0 is the event and index 1 the process; only
  // the first counts as an answer.
  auto awaitAnswer = [&] {
    const uHandle both[] = {out, child.process};
    unsigned which = 9;
    return pf::waitAny(both, 2, 20000, &which) == pf::waitResult::signalled && which == 0;
  };

  // The handshake.
  ASSERT_TRUE(awaitAnswer());
  smdInitData answer;
  uint8_t* data = smeLock(b.id);
  ASSERT_NE(data, nullptr);
  // The start of the mapping, kept for the end of the test, where the lock's mutex is reached
  // directly. It stays usable after the unlock because the block remains mapped.
  uint8_t* view = data - smeInfoSize;
  std::memcpy(&answer, data, sizeof answer);
  smeUnlock(b.id);
  pf::eventReset(out);
  EXPECT_TRUE(smdCheckInitData(answer));
  // A different thread id shows that the answer comes from the child and is not the host's own
  // record read back.
  EXPECT_NE(+answer.threadId, init.threadId);
  EXPECT_EQ(+answer.capabilities.size, smdCapabilitiesSize);
  EXPECT_EQ(+answer.capabilities.ffmpeg, 1);

  // Command 03 and its reply.
  smdCommandRecord cmd = smdCommandStart(smdCmdReadFile, answer.threadId);
  cmd.result.path = pathText(u"/photos/big.jpg");
  cmd.result.waitLimit = 12000;
  ASSERT_EQ(smdPutCommandData(b.id, cmd), stOk);
  // The answer event is reset before the child gets its turn. In the other order a quick answer
  // could be wiped out and the wait would time out.
  pf::eventReset(out);
  pf::eventSet(in);
  ASSERT_TRUE(awaitAnswer());
  smdCommandRecord reply = smdGetCommandData(b.id);
  pf::eventReset(out);
  smdCommandRecord expected = fullReply(300 * 1024, true);
  EXPECT_EQ(reply.generatorId, answer.threadId);
  EXPECT_EQ(reply.done, 1);
  EXPECT_EQ(bytesOf(reply.result.path), bytesOf(cmd.result.path));
  // The expected reply is built here by the same function the child uses, so the 307200 preview
  // bytes need no second channel to be compared.
  EXPECT_EQ(bytesOf(reply.result.preview), bytesOf(expected.result.preview));
  EXPECT_EQ(bytesOf(reply.result.metadata), bytesOf(expected.result.metadata));
  // 300 KB run past 0x80000, so the second store stays behind as designed.
  EXPECT_EQ(reply.result.second.data, nullptr);
  EXPECT_EQ(+imageOf(b.id).second.status, uint32_t{stNoMemory});
  EXPECT_EQ(+reply.result.facts.furtherValue, static_cast<uint32_t>(EPERM));  // its ftruncate failed
  smdFreeResult(&reply.result);
  smdFreeResult(&expected.result);
  smdFreeResult(&cmd.result);

  // Killed while it holds the lock: the next lock takes it over at once.
  pf::eventSet(in);
  ASSERT_TRUE(awaitAnswer());
  ::kill(child.pid, SIGKILL);
  unsigned which = 0;
  // Waits for the child's actual end, as kill only sends the signal. Until then the lock would
  // count as held rather than abandoned.
  ASSERT_EQ(pf::waitAny(&child.process, 1, 10000, &which), pf::waitResult::signalled);
  pf::processClose(child.process);
  // The time limit tells a takeover from a wait that ends in a timeout.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_NE(smeLock(b.id), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
  EXPECT_TRUE(log.has("sme: block lock abandoned by its owner, taken over"));
  EXPECT_EQ(smeUnlock(b.id), stOk);
  EXPECT_EQ(smeVerify(b.id), stOk);

  // A lock left unrecoverable: an abandoned lock released without being made
  // consistent (done here beneath the platform layer, which never does it).
  // smeLock refuses at once and smeVerify asks for a new block.
  auto* raw = reinterpret_cast<pthread_mutex_t*>(view + pf::sharedBlockLength(smeSize(b.id)) -
                                                 pf::sharedBlockPageSize());
  // A thread that ends while holding a robust mutex abandons it. The next lock then returns
  // EOWNERDEAD and does hold the mutex, but unlocking without pthread_mutex_consistent makes it
  // permanently unusable. The mutex lies at the start of the mapping's last page, hence the length
  // minus one page above.
  std::thread([&] { smeLock(b.id); }).join();  // ends holding it
  ASSERT_EQ(pthread_mutex_lock(raw), EOWNERDEAD);
  ASSERT_EQ(pthread_mutex_unlock(raw), 0);
  const auto refused = std::chrono::steady_clock::now();
  EXPECT_EQ(smeLock(b.id), nullptr);
  smeUnlock(b.id);
  EXPECT_LT(std::chrono::steady_clock::now() - refused, std::chrono::milliseconds(1000));
  EXPECT_TRUE(log.has("sme: block lock can not be had"));
  // Unlike the overwritten info block, this state cannot be repaired in place, so stInvalid is
  // returned in place of stOk.
  EXPECT_EQ(smeVerify(b.id), stInvalid);
  pf::eventClose(in);
  pf::eventClose(out);
}

}  // namespace
