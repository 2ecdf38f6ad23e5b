/*
 * Checks the option values in force when nothing has been stored. One test loads from an empty
 * store and reads the results through the accessors and the record itself; the others call the
 * functions that fill colour tables, reset single groups, build default paths and make the label
 * and text lists. Tests of partial writes first fill the target with a marker value, so a slot
 * that still holds the marker proves it was left alone. Tests working on the live record fetch it
 * with optRecord, and a pointer from there must not be used once optReleaseRecord has run.
 */
#include "prefs/optionsDefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/stringStores.h"
#include "platform/files.h"
#include "platform/xdgFolders.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsFields.h"
#include "prefs/optionsLabels.h"
#include "prefs/prefsEnv_test.h"

namespace {


// Red goes in the low byte: rgb(51, 91, 255) gives 0xFF5B33, and 0x0000FF is pure red. Components
// are not masked, so a value above 255 would spill into the next colour.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

using Defaults = prefsTest;

// A load from an empty store leaves the designed defaults.
TEST_F(Defaults, AnEmptyStoreLoadsTheDesignedDefaults) {
  optionsRecord* r = optRecord();
  struct Number {
    uint32_t id, value;
  } numbers[] = {{72, 0xFFFFFFFF}, {345, 3},    {23, 256},   {60, 320},   {61, 22},     {78, 1024},
                 {39, 192},        {388, 300},  {48, 320},   {24, 4},     {124, 4},     {57, 6547},
                 {571, 6547},      {58, 6547},  {20, 8000},  {343, 40},   {30, 2000},   {31, 0},
                 {79, 35468},      {95, 35469}, {96, 45501}, {389, 9},    {390, 0},     {391, 75},
                 {41, 0},          {46, 0},     {82, 0xFFFFFFFF}, {1000, 208}, {314, 208}, {1001, 716},
                 {1002, 380},      {1003, 380}, {404, 20},   {116, 0},    {439, 0}};
  for (const Number& n : numbers) EXPECT_EQ(optGetInt(n.id), n.value) << n.id;
  // The size limit is 64 bits wide, so all ones in the low half alone would not pass.
  EXPECT_EQ(uint64_t{r->scan.prfScnMaxFileSize}, ~uint64_t{0});

  // List only ids that have a u8 descriptor: optFlagAt returns null for others, and the loops
  // below dereference its result unchecked.
  const uint32_t on[] = {2,   13,  16,  344, 86,  87,  85,  6,   88,  22,  359, 59,  77,  435, 464, 26,  84,
                         93,  555, 448, 123, 15,  425, 433, 434, 426, 470, 472, 475, 115, 81,  410, 11,  17,
                         430, 484, 488, 7232, 392, 76, 21,  75,  402, 452, 113, 405, 67,  68,  40,  97};
  const uint32_t off[] = {1,   5,   8,   71,  409, 429, 29,  386, 415, 387, 393, 394, 395, 396, 446, 397, 453,
                          423, 83,  90,  94,  454, 483, 28,  10,  69,  449, 476, 477, 80,  19,  443, 431, 432,
                          18,  451, 7233, 7234, 7235, 7236, 7237, 7238, 7239, 55, 444, 445, 89, 407, 32,  201,
                          202, 203, 413};
  // Compares with exactly 1, so a switch holding some other nonzero value fails too.
  for (uint32_t id : on) EXPECT_EQ(*optFlagAt(r, id), 1) << id;
  for (uint32_t id : off) EXPECT_EQ(*optFlagAt(r, id), 0) << id;
  EXPECT_EQ(r->scan.qupdReuse, 1);
  EXPECT_EQ(r->scan.prfScnImgInfos, 1) << "pictures can be decoded";
  EXPECT_EQ(r->showListIcons, 1);
  EXPECT_EQ(r->scan.prfScnAskShellThumbs, 1);
  EXPECT_EQ(r->prfScnUseAspi, 0);
  // These three must come back as 255, which also shows that optGetBool does not reduce a value to
  // 0 or 1.
  for (uint32_t id : {rtGenReportsRaw, rtGenReportsMovies, rtGenReportsFFmpeg}) EXPECT_EQ(optGetBool(id), 255) << id;

  struct Rect {
    uint32_t id;
    optRect r;
  } rects[] = {{385, {22, 22, 1018, 682}}, {56, {22, 442, 897, 742}}, {54, {0, 0, 0, 0}}};
  for (const Rect& c : rects) {
    optRect got = optGetRect(c.id);
    EXPECT_EQ(std::memcmp(&got, &c.r, sizeof got), 0) << c.id;
  }

  // The expected paths are built from the platform folders at run time, so the test holds wherever
  // the environment puts them.
  EXPECT_EQ(text(optGetString(prfLogFilePath, false)), u16(pf::stateHome() + "/Orvisto/OrvistoEvents.log"));
  EXPECT_EQ(text(optGetString(rtLastQueryPath, false)), u16(pf::dataHome() + "/Orvisto/HolmvaneLastUsed.query"));
  EXPECT_EQ(text(optGetString(RootCatFolder, false)), u"");
  // Slot 0 holds all ones instead of a colour; the label colours proper run from 1 to 15.
  EXPECT_EQ(r->prfLabelColors[0], 0xFFFFFFFFu);
  EXPECT_EQ(r->prfLabelColors[1], 0x0000FFu);
  EXPECT_EQ(r->prfLabelColors[15], 0xFB00BCu);
  EXPECT_EQ(text(optGetLabelName(1)), u"Movie");
  EXPECT_EQ(text(optGetLabelName(15)), u"Junk");
  EXPECT_EQ(text(optGetTextEntry(0)), u"Status");
  EXPECT_EQ(text(optGetTextEntry(4)), u"Keywords");
  EXPECT_EQ(text(optGetTextEntry(optTextSerialCounter)), u"1");
  EXPECT_EQ(text(optGetTextEntry(5)), u"");
  EXPECT_EQ(memCountDA(&r->prfLvColsCF), 7u);
  EXPECT_EQ(memCountDA(&r->prfLvColsFind), 6u);
  EXPECT_EQ(memCountDA(&r->prfLvColsAupd), 7u);
  EXPECT_EQ(memCountDA(&r->prfFreedbSites), 0u);
  // With an empty site list the preferred site is -1, not index 0.
  EXPECT_EQ(r->prfFreedbPrefSiteID, -1) << "nothing to import either";
  EXPECT_EQ(r->prfExport[8], 1);
  uint32_t w12;
  // The export settings are a plain byte block, so the number at offset 12 is copied out; reading
  // it through a cast pointer could be misaligned.
  std::memcpy(&w12, r->prfExport + 12, 4);
  EXPECT_EQ(w12, 9999u);
  uint16_t sheet;
  std::memcpy(&sheet, r->prfMovieContactSheetCfg, 2);
  EXPECT_EQ(sheet, 320);
  EXPECT_EQ(r->prfDspCustomFilterSet[1], 1);
}

TEST_F(Defaults, ColourSchemes) {
  struct Case {
    uint32_t scheme, entry, colour;
  } cases[] = {
      {4, 15, rgb(240, 240, 240)}, {1, 15, rgb(205, 245, 255)}, {1, 1, rgb(51, 91, 255)},
      {2, 15, rgb(215, 210, 185)}, {3, 15, rgb(235, 235, 235)}, {5, 15, rgb(230, 230, 230)},
      {6, 15, rgb(255, 225, 30)},  {0, 1, 0x0000FF},            {0, 3, 0x00FFFF},
      {7, 1, 0x767EF8},            {7, 3, 0x6DE6F1},            {7, 4, 0x008000},
      {9, 2, 0x0080FF},            {0, 15, 0xFB00BC},
  };
  for (const Case& c : cases) {
    // Room beyond the 15 colours lets an overrun land in slots that can be checked instead of
    // outside the array.
    uint32_t table[18];
    // The marker has a nonzero top byte, which none of the expected colours has, so it can't be
    // mistaken for a written entry.
    std::fill(std::begin(table), std::end(table), 0xAAAAAAAAu);
    EXPECT_EQ(optColorTable(table, 1, c.scheme), 0);
    EXPECT_EQ(table[c.entry], c.colour) << c.scheme << " " << c.entry;
    // Filling starts at the first entry passed, here 1, so slot 0 keeps the marker.
    EXPECT_EQ(table[0], 0xAAAAAAAAu);
    EXPECT_EQ(table[16], 0xAAAAAAAAu) << "15 colours and no more";
  }
  uint32_t table[17];
  std::fill(std::begin(table), std::end(table), 0xAAAAAAAAu);
  optColorTable(table, 5, 1);
  // Scheme 1 adds 11 to red and green per entry, counted from the first entry filled. From 5 to 15
  // is ten steps: 51 + 110 = 161 and 91 + 110 = 201. Starting at 1 it takes 14 steps, which gives
  // the 205 and 245 in the table above.
  EXPECT_EQ(table[15], rgb(51 + 10 * 11, 91 + 10 * 11, 255));
  EXPECT_EQ(table[16], 0xAAAAAAAAu) << "a later first entry still stops at 15";
}

TEST_F(Defaults, GroupsTouchOnlyTheirOwnFields) {
  optionsRecord* r = optRecord();
  // The lists are emptied first, so the counts below can come only from the reset.
  for (DA* l : {&r->prfLvColsCF, &r->prfLvColsCat, &r->prfLvColsAudio, &r->prfLvColsFind}) memClearDA(l);
  // A field outside the column group, set to a value that must survive the reset.
  r->prfMemUsage = 77;
  // A null record stands for the live one, which is why the checks can read the result through r.
  optDefaults(nullptr, optGroupColumns);
  EXPECT_EQ(memCountDA(&r->prfLvColsCF), 7u);
  EXPECT_EQ(memCountDA(&r->prfLvColsCat), 7u);
  EXPECT_EQ(memCountDA(&r->prfLvColsAudio), 5u);
  EXPECT_EQ(memCountDA(&r->prfLvColsFind), 6u);
  EXPECT_EQ(r->prfMemUsage, 77u);

  std::memset(r->prfMovieContactSheetCfg, 0x33, optContactSheetSize);
  optDefaults(nullptr, optGroupContactSheet);
  EXPECT_EQ(r->prfMovieContactSheetCfg[9], 1);
  // The group's defaults end at byte 9; the rest of the block must keep its contents.
  for (uint32_t i = 10; i < optContactSheetSize; ++i) EXPECT_EQ(r->prfMovieContactSheetCfg[i], 0x33) << i;

  std::memset(r->prfExport, 0x44, optExportSize);
  optDefaults(nullptr, optGroupExport);
  // These offsets are gaps that the export defaults leave unwritten.
  for (uint32_t i : {11u, 22u, 24u, 33u, 41u, 49u}) EXPECT_EQ(r->prfExport[i], 0x44) << i;
  EXPECT_EQ(r->prfExport[45], 1);

  std::memset(r->prfDspCustomFilterSet, 0x55, optFilterSetSize);
  optDefaults(r, optGroupFilterSet);
  EXPECT_EQ(r->prfDspCustomFilterSet[0], 0);
  EXPECT_EQ(optDefaults(r, 11), 0);
  // Must stay last: r is not to be used after this, and without a live record a null argument
  // yields -1.
  optReleaseRecord();
  EXPECT_EQ(optDefaults(nullptr, optGroupAll), -1);
}

TEST_F(Defaults, DefaultPaths) {
  const std::string docs = testenv::freshDir("docs");
  // Points Documents at a subfolder that the test does not create itself.
  testenv::writeFile(config_ + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + docs + "/Mine\"\n");
  // The argument is an option id written as a character: '"' is 34, the catalog folder, and '/' is
  // 47, the log file. This call also creates the Documents folder, so it has to precede the
  // isFolder check.
  EXPECT_EQ(text(optDefaultPath('"')), u16(docs + "/Mine/Orvisto Catalog Library"));
  EXPECT_TRUE(pf::isFolder((docs + "/Mine").c_str())) << "Documents made when missing";
  EXPECT_EQ(text(optDefaultPath('/')), u16(pf::stateHome() + "/Orvisto/OrvistoEvents.log"));
  EXPECT_EQ(text(optDefaultPath('F')), u16(pf::dataHome() + "/Orvisto/HolmvaneLastUsed.query"));
  // An id without a default path gives an empty string.
  EXPECT_EQ(text(optDefaultPath('x')), u"");
}

TEST_F(Defaults, LabelsAndTextEntries) {
  FDA labels{};
  ASSERT_EQ(optDefaultLabels(&labels), 0);
  EXPECT_EQ(labels.capacity, 1200u);
  const char16_t* names[] = {u"Movie", u"TV",       u"Other Video",   u"Music",        u"Sounds",
                             u"Other Audio", u"Book", u"Docs",          u"Other Text",   u"Photo",
                             u"Graphics",    u"Other Picture", u"Applications", u"Other File", u"Junk"};
  // Items count from 0 while label numbers count from 1: label 1, "Movie", is item 0, and label
  // 15, "Junk", is item 14.
  for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(text(fdaGetString(&labels, i, 0)), names[i]);
  EXPECT_EQ(memCountIDs(&labels), 15u);
  memFreeFDA(&labels);

  FDA entries{};
  ASSERT_EQ(optDefaultTextEntries(&entries), 0);
  EXPECT_EQ(text(fdaGetString(&entries, 2, 1)), u"Borrowed");
  EXPECT_EQ(text(fdaGetString(&entries, 6, 1)), u"1");
  // The serial counter at item 6 is one of the six, leaving five field names.
  EXPECT_EQ(memCountIDs(&entries), 6u);
  memFreeFDA(&entries);
  FDA none{};
  // Seeding works on a zeroed store too, without the default names being there.
  EXPECT_EQ(optSeedTextCounter(&none), 0);
  EXPECT_EQ(text(fdaGetString(&none, 6, 1)), u"1");
  memFreeFDA(&none);
}

}  // namespace
