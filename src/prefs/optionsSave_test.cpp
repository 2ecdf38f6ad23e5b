/*
 * Checks which options reach the settings store and which a save must leave there untouched. The
 * round trip changes the options listed in kSaved, saves, drops the record and compares the bytes
 * of a freshly loaded one. The other tests set up a condition that holds back single options or
 * the whole save and then read the store directly through optRegRead. They work on the one shared
 * options record and count on the fixture for a store that starts empty.
 */
#include "prefs/optionsSave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/stringStores.h"
#include "logCapture.h"
#include "platform/settingsStore.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsDefaults.h"
#include "prefs/optionsFields.h"
#include "prefs/optionsRegistry.h"
#include "prefs/prefsEnv_test.h"

namespace {

using ft = optFieldType;


// The options a save writes (the conditional ones with their conditions met
// below).
const uint32_t kSaved[] = {
    555, 428, 1,   2,   13,  16,  344, 5,   85,  93,  86,  87,  6,   88,  485, 8,   29,  7,   22,  23,  359, 59,
    60,  61,  39,  77,  400, 399, 398, 417, 416, 420, 473, 474, 453, 7238, 7236, 26, 24, 124, 57, 571, 116, 58,
    15,  10,  69,  426, 470, 449, 472, 475, 476, 477, 478, 11,  34,  834, 27,  14,  17,  19,  20,  430, 431, 437,
    438, 18,  343, 30,  31,  79,  95,  48,  67,  68,  389, 390, 391, 392, 489, 490, 433, 451, 385, 1000, 1002,
    1001, 1003, 467, 468, 469, 55,  76,  56,  346, 347, 349, 442, 452, 21,  75,  54,  402, 45,  53,  456, 91,
    92,  100, 455, 101, 439, 440, 441, 480, 107, 462, 108, 481, 109, 463, 110, 465, 111, 471, 112, 482, 113,
    322, 325, 331, 405, 406, 353, 332, 461, 486, 487, 97,  403, 114, 51,  40,  41,  42,  46,  47};

// Gives the content of a field as bytes. Texts, lists and stores are followed to their data,
// because the blocks in the record hold pointers that differ after a reload even when the values
// are equal.
std::vector<uint8_t> bytesOf(optionsRecord* r, const optField& f) {
  uint8_t* at = optFieldAt(r, f);
  switch (f.type) {
    case ft::str: {
      std::u16string_view v = strView(*reinterpret_cast<strBlock*>(at));
      return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(v.data()),
                                  reinterpret_cast<const uint8_t*>(v.data() + v.size()));
    }
    case ft::list: {
      DA* d = reinterpret_cast<DA*>(at);
      // A list without memory gives an empty vector, so it compares equal to a list that has
      // memory but a count of 0.
      return d->data ? std::vector<uint8_t>(d->data, d->data + d->count * d->elementSize) : std::vector<uint8_t>();
    }
    case ft::store: {
      FDA* s = reinterpret_cast<FDA*>(at);
      return s->data ? std::vector<uint8_t>(s->data, s->data + s->used) : std::vector<uint8_t>();
    }
    default: return std::vector<uint8_t>(at, at + f.size);
  }
}

// The old text is freed first, since the assignment overwrites the only pointer to it; the record
// then owns the new one.
void setText(strBlock* s, const std::u16string& t) {
  memFreeDA(s);
  *s = strFromView(t);
}

// Gives every saved option a value other than its default that the load
// accepts again.
void changeEverything(optionsRecord* r, const std::string& logPath) {
  for (uint32_t id : kSaved) {
    const optField* f = optStoredField(id);
    // A failed ASSERT leaves only this function; the calling test goes on with a record that is
    // changed in part.
    ASSERT_NE(f, nullptr) << id;
    uint8_t* at = optFieldAt(r, *f);
    switch (f->type) {
      case ft::u8: *at = !*at; break;
      // Adds 3 to 9, never 0, so the value always differs: id 20 adds 3 + 6 = 9. Four bytes are
      // read even for a 16-bit field, but only two are put back, so its neighbour keeps its value.
      case ft::u16: case ft::u32: case ft::s32: {
        uint32_t v;
        std::memcpy(&v, at, 4);
        v = v + 3 + (id % 7);
        std::memcpy(at, &v, f->type == ft::u16 ? 2 : 4);
        break;
      }
      case ft::rect: {
        // Id 53 gives left 53, right 553, top 11 and bottom 411. The area is never empty, so the
        // save doesn't skip the dialog rectangles.
        optRect rect{int32_t(id), 11, int32_t(id) + 500, 411};
        std::memcpy(at, &rect, sizeof rect);
        break;
      }
      // The last letter depends on the id, which tells most texts apart: 34 % 26 is 8 and gives
      // "I".
      case ft::str: setText(reinterpret_cast<strBlock*>(at), u"/srv/option " + std::u16string(1, char16_t(u'A' + id % 26))); break;
      case ft::ansi: std::strcpy(reinterpret_cast<char*>(at), "ansi"); break;
      // Flipping the lowest bit changes each byte whatever it held before.
      case ft::block: for (uint16_t i = 0; i < f->size; ++i) at[i] ^= 0x01; break;
      // Lists and stores can't be changed bytewise, as that would damage their pointers; those
      // that are changed get new content below.
      default: break;
    }
  }
  // Values the load would otherwise correct, or that keep a condition of the
  // save true.
  r->scan.prfScnXpdfReadContent = r->scan.prfScnXpdfReadThumbnail = 0;
  r->scan.prfScnFFmpegReadThumbnail = 0;
  r->scan.prfScnUse7zip = 0;
  r->scan.prfScnImgPrvSize = 300;
  r->scan.prfScnMoviePrvSize = 400;
  r->prfWriteExtendedCatalogs = 0;
  r->prfShowDebugMenu = 0;
  // With this 0, the next 0 and the 1 after it, the two list view styles and the QuickFind history
  // are written; otherwise the comparison would fail for them.
  r->prfUseContentSpecificLvView = 0;
  r->prfFindDefaultToDetailsView = 0;
  r->prfKeepRecentQuickFinds = 1;
  r->prfQuickFindMode = 45510;
  r->prfAutoSyncDelay = 9000;
  // Widens the path byte by byte, which is right only for ASCII.
  setText(&r->prfLogFilePath, std::u16string(logPath.begin(), logPath.end()));
  r->prfMovieContactSheetCfg[0] = 200;
  r->prfMovieContactSheetCfg[8] = r->prfMovieContactSheetCfg[9] = 0;
  r->prfDspCustomFilterSet[1] = 0;
  // Changes the first column in place, so each of the four lists needs at least one entry already.
  for (DA* l : {&r->prfLvColsCF, &r->prfLvColsCat, &r->prfLvColsFind, &r->prfLvColsAupd})
    static_cast<columnEntry*>(memAtDA(l, 0))->width = 111;
  memFreeDA(&r->prfInspectorVisibleElements);
  memInitDA(&r->prfInspectorVisibleElements, 4, 4, false);
  uint32_t e = 0x1234;
  memAppendDA(&r->prfInspectorVisibleElements, &e);
  // The list is rebuilt with elements of 197 bytes, and the one site appended must have exactly
  // that size.
  memFreeDA(&r->prfFreedbSites);
  memInitDA(&r->prfFreedbSites, 197, 2, false);
  std::vector<uint8_t> site(197, 's');
  memAppendDA(&r->prfFreedbSites, site.data());
  for (FDA* f : {&r->prfRecentRCFs, &r->prfRecentQuickFinds}) {
    memFreeFDA(f);
    memInitFDA(f, 64, false);
    fdaAppendString(strFromView(u"recent"), f, 0, 102, true);
  }
  fdaSetString(strFromView(u"Renamed"), &r->labels, 0, 0, -1, 0, true);
  fdaSetString(strFromView(u"Field"), &r->textEntries, 1, 1, -1, 0, true);
}

using Save = prefsTest;

TEST_F(Save, ASaveAndALoadGiveTheSameValues) {
  const std::string logPath = testenv::freshDir("log") + "/events.log";
  optionsRecord* r = optRecord();
  changeEverything(r, logPath);
  std::vector<std::vector<uint8_t>> before;
  // Taken as copies before the save, because the record these values come from is released further
  // down.
  for (uint32_t id : kSaved) before.push_back(bytesOf(r, *optStoredField(id)));
  EXPECT_EQ(optSave(), 0);
  uint32_t version = 0;
  EXPECT_EQ(optRegRead(spPrfVersion, &version, nullptr), 0);
  EXPECT_EQ(version, 0x57070807u);

  // Without the release optRecord would hand back the same memory and the comparison would prove
  // nothing about the store.
  optReleaseRecord();
  r = optRecord();
  for (size_t i = 0; i < std::size(kSaved); ++i)
    EXPECT_EQ(bytesOf(r, *optStoredField(kSaved[i])), before[i]) << kSaved[i];
}

TEST_F(Save, WhatASaveLeavesAlone) {
  optionsRecord* r = optRecord();
  // Not written: the third layout, empty dialog rectangles, the QuickFind
  // history while it is not kept, the switches of an outside program without
  // its folder, prfDoAutoUpdate changed for this run only.
  setText(&r->prfScnXpdfPath, u"");
  r->prfKeepRecentQuickFinds = 0;
  r->autoUpdateThisRun = 1;
  // Left and right are both 10, so the rectangle is empty in spite of its height of 390.
  r->prfKeywordsDlgRect = optRect{10, 10, 10, 400};
  r->prfUseContentSpecificLvView = 1;
  EXPECT_EQ(optSave(), 0);
  uint8_t b;
  uint32_t n;
  optRect rect;
  for (uint32_t id : std::initializer_list<uint32_t>{prfLvColsAudio, prfRecentQuickFinds, prfScnXpdfPath, prfScnXpdfReadContent, prfDoAutoUpdate,
                      prfMainListViewCatFldStyle, prfLocrPasswd, prfMainWndVBarPos})
    EXPECT_EQ(optRegRead(id, &n, nullptr), stNotFound) << id;
  EXPECT_EQ(optRegRead(prfKeywordsDlgRect, &rect, nullptr), stNotFound);
  EXPECT_EQ(optRegRead(prfSortTags, &b, nullptr), stNotFound) << "not in the save list";
  // An ordinary option did arrive, so the missing ones above weren't missing because the whole
  // save failed.
  EXPECT_EQ(optRegRead(prfPlaySound, &b, nullptr), 0);
}

TEST_F(Save, RunTimeSwitchesThatKeepTheStore) {
  // Counts the rows in the store, which shows whether a save added anything without naming the
  // options.
  auto values = [&] {
    std::vector<pf::storeRow> rows;
    pf::settingsList(pf::settingsStorePath(), "SOFTWARE\\QOR\\Orvisto", &rows);
    return rows.size();
  };
  strBlock folder = strFromView(u"/stored/Catalogs");
  // Written past the record, so the store holds exactly one row before the first save.
  optRegWriteString(RootCatFolder, folder);
  memFreeDA(&folder);

  optRecord();
  optSetBool(rtNoSave, 1);
  EXPECT_EQ(optSave(), 0);
  // Still the folder row alone: the save reported success but wrote nothing.
  EXPECT_EQ(values(), 1u);

  optSetBool(rtNoSave, 0);
  optSetBool(rtCatFolderFromCmdLine, 1);
  strBlock other = strFromView(u"/from/command/line");
  // The record now holds a folder that differs from the stored one. The last argument 0 keeps the
  // setter from writing it at once.
  optSetString(RootCatFolder, other, 0);
  memFreeDA(&other);
  EXPECT_EQ(optSave(), 0);
  EXPECT_EQ(text(optRegReadString(RootCatFolder)), u"/stored/Catalogs");
  uint32_t size = 0;
  EXPECT_EQ(optRegRead(prfRecentRCFs, nullptr, &size), stNotFound);
  const size_t saved = values();
  EXPECT_GT(saved, 100u);

  // Freeing the record sets its no-save switch, so the next save gives 0 and the number of rows
  // stays the same. Only after the release is there no record at all, which gives -1.
  optFree();
  optSetBool(prfSortTags, 1);
  EXPECT_EQ(optSave(), 0);
  EXPECT_EQ(values(), saved);
  optReleaseRecord();
  EXPECT_EQ(optSave(), -1) << "no record";
}

// A save that fails part-way keeps the stored settings whole.
TEST_F(Save, AFailedSaveKeepsTheStoredSettings) {
  optionsRecord* r = optRecord();
  // Puts a complete set into the store first, with the memory value at 40, so there is something
  // for the failed save to spare.
  EXPECT_EQ(optSave(), 0);
  r->prfMemUsage = 55;
  r->prfLabelColors[3] = 0x123456;
  memFreeDA(&r->prfLvColsCat);
  memInitDA(&r->prfLvColsCat, 12, 2, false);
  // With elements of 12 bytes this count comes to 6442450944 bytes, more than 32 bits can hold.
  r->prfLvColsCat.count = 0x20000000;  // a list too long to store: the write fails
  logCapture capture(1);
  EXPECT_EQ(optSave(), 0);
  // Taken back at once, so that nothing that later walks or frees the list relies on the false
  // count.
  r->prfLvColsCat.count = 0;
  EXPECT_TRUE(capture.has("options: the options could not be saved, the stored ones are kept."));
  // optSave writes this option well ahead of the column lists, so 55 had already gone into the
  // batch when the list failed.
  uint32_t mem = 0;
  EXPECT_EQ(optRegRead(prfMemUsage, &mem, nullptr), 0);
  EXPECT_EQ(mem, 40u) << "written before the failure, kept out with the whole batch";
}

}  // namespace
