#include "prefs/optionsColumns.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "logCapture.h"
#include "prefs/optionsDefaults.h"
#include "prefs/prefsEnv_test.h"

namespace {

// The columns as designed: id, key, group, title, field, width, alignment
// (title 0 and "-" for a key name without a definition).
const char* const kDesignedColumns = R"(
4276 name 237 8193 1 215 0
4277 size 237 8192 105 65 1
4278 size 237 0 0 0 0
4279 crDate 237 8194 116 99 0
4280 moDate 237 8319 118 99 0
4281 kind 237 8351 8 65 0
4282 ftype 237 8195 15 65 0
4283 creator 237 8196 16 65 0
4284 comment 237 6 2 99 0
4285 tags 237 8765 142 99 0
4286 version 237 8197 51 65 0
4287 category 237 0 0 0 0
4288 readOnly 237 8701 140 65 0
4289 mediaInfo 237 8255 17 99 0
4290 label 237 8299 14 65 0
4291 catalog 237 72 143 70 0
4292 volume 237 0 0 0 0
4293 volumeShare 237 8212 139 70 0
4294 path 237 8213 6 165 0
4295 level 237 9252 69 65 1
4296 catFldName 237 9 138 215 0
4297 originalName 237 8497 4 215 0
4298 fileCheck 237 8532 18 65 0
4299 content - 0 0 0 0
4300 updDate 238 9043 120 99 0
4301 unused 238 8341 107 65 1
4302 dataSize 238 8604 106 65 1
4303 catExtra1 239 8487 26 65 0
4304 catExtra2 239 8488 27 65 0
4305 catExtra3 239 8489 28 65 0
4306 catExtra4 239 8490 29 65 0
4307 catExtra5 239 8491 30 65 0
4308 serialNo 238 8496 25 65 1
4309 location 238 8502 24 65 0
4310 catDuration 238 8505 123 65 1
4311 items 238 8207 1101 65 1
4312 files 238 8468 109 65 1
4313 folders 238 8469 110 65 1
4314 tracks 238 92 122 65 1
4315 catFileSize 238 8464 114 65 1
4316 catStatus 238 8999 150 65 0
4317 catFormat 238 8951 104 99 0
4318 autoUpdTime 238 8771 401 65 1
4319 lastAutoUpdStartTime 238 8772 402 99 0
4320 nextAutoUpdStartTime 238 8975 405 99 0
4321 lastUpdateTime 238 9044 1200 99 0
4322 catAutoUpdPrfStdSettings 238 8965 403 20 2
4323 catAutoUpdSerialize 238 8966 404 20 2
4324 fldFiles 240 8468 1440 65 1
4325 fldFolder 240 8469 1441 65 1
4326 cbArchiveFmt 241 9222 161 65 0
4327 cbImageFmt 241 9223 162 65 0
4328 width 243 8890 1701 45 1
4329 height 243 8891 1702 45 1
4330 dimensions 243 8506 1703 65 0
4331 mvDuration 243 8505 1704 65 0
4332 mvFramerate 243 9012 1706 65 0
4333 mvBitrate 243 9139 1761 65 1
4334 aspectRatio 243 8892 1705 99 0
4335 codec 243 9056 1710 99 0
4336 audioTracks 243 9110 1750 99 0
4337 subtitles 243 9104 1760 99 0
4338 captureFps 243 9233 1711 65 0
4339 artist 242 8446 2501 99 0
4340 album 242 8448 2502 99 0
4341 title 242 8445 2503 99 0
4342 mp3Comment 242 0 0 0 0
4343 genre 242 8287 2505 65 0
4344 encoder 242 0 0 0 0
4345 composer 242 0 0 0 0
4346 lyrics 242 8501 2508 215 0
4347 year 242 8286 2566 65 1
4348 duration 242 0 0 0 0
4349 trackNumber 242 91 2568 65 1
4350 bitrate 242 8444 1708 65 1
4351 samplerate 242 8621 1709 65 1
4352 channels 242 8622 1707 65 1
4353 bpm 242 9216 1762 65 1
4354 ISRC 242 8703 141 65 0
4355 mp3Kind 242 0 0 0 0
4356 fStop 244 8451 3100 65 1
4357 exposureTime 244 8450 3101 65 1
4358 focalLength 244 8452 3102 65 1
4359 exifISO 244 8645 3103 65 1
4360 exifExposureBias 244 9305 165 65 1
4361 exifVersion 244 8453 3104 65 1
4362 exifImageDescription 244 8646 3000 99 0
4363 exifMaker 244 8455 3001 65 0
4364 exifModel 244 8456 3002 99 0
4365 exifSoftware 244 8457 3003 65 0
4366 exifArtist 244 8458 3004 65 0
4367 exifCopyright 244 8400 3005 65 0
4368 exifUserComment 244 9212 3006 99 0
4369 exifUniqueImageID 244 8498 3007 99 0
4370 exifLens 244 9011 160 65 0
4371 exifDateTime 244 0 0 0 0
4372 exifDateTimeOriginal 244 0 0 0 0
4373 exifDateTimeOriginalNoYear 244 0 0 0 0
4374 exifDateTimeDigitized 244 0 0 0 0
4375 exifDateTimeBest 244 8388 4058 99 0
4376 exifDateTimeBestNoYear 244 0 0 0 0
4377 exifFlash 244 8414 3108 65 0
4378 exifGPSlocation 244 8503 3109 99 0
4379 exifGPSAltitude 244 8627 3110 65 1
4380 exifGPSlocationFloat 244 0 0 0 0
4381 exifGPSAzimuth 244 8673 3112 65 1
4382 exifGPSTilt 244 9203 3113 65 1
4383 xmpCaption 245 8366 2000 215 0
4384 xmpObjectName 245 8372 2001 215 0
4385 xmpCaptionWriter 245 8368 2002 215 0
4386 xmpHeadline 245 8370 2003 215 0
4387 xmpInstructions 245 8386 2004 215 0
4388 xmpByline 246 8647 2005 215 0
4389 xmpBylineTitle 246 8648 2006 215 0
4390 xmpCredit 245 8382 2007 215 0
4391 xmpSource 245 8384 2008 215 0
4392 xmpCity 245 8392 2009 215 0
4393 xmpState 245 8394 2010 215 0
4394 xmpCountry 245 8396 2011 215 0
4395 xmpTransmission 245 8499 2012 215 0
4396 xmpCategories 245 8376 2013 215 0
4397 xmpKeywords 245 8374 2139 215 0
4398 xmpCopyright 245 8400 2015 215 0
4399 xmpUrgency 245 8500 2116 215 0
4400 xmpDateCreated 245 8388 2117 99 0
4401 xmpPeople 245 9032 2135 215 0
4402 xmpColorProfile 245 8684 2123 215 0
4403 xmpLocation 245 8649 2124 215 0
4404 xmpUsageTerms 245 8650 2125 215 0
4405 xmpRating 245 8919 2127 75 0
4406 xmpCustomFields 245 0 0 0 0
4407 xmpAltText 245 9204 2141 215 0
4408 xmpExtendedDescription 245 9205 2142 215 0
4409 xmpContactAddress 246 9151 2170 215 0
4410 xmpContactCity 246 9152 2171 215 0
4411 xmpContactState 246 9153 2172 215 0
4412 xmpContactZIPCode 246 9154 2173 215 0
4413 xmpContactCountry 246 9155 2174 215 0
4414 xmpContactPhone 246 9156 2175 215 0
4415 xmpContactEmail 246 9157 2176 215 0
4416 xmpContactWebsite 246 9158 2177 215 0
)";


DA layoutOf(std::initializer_list<columnEntry> entries) {
  DA d{};
  memInitDA(&d, sizeof(columnEntry), 8, false);
  for (const columnEntry& e : entries) memAppendDA(&d, &e);
  return d;
}

using Columns = prefsTest;

TEST_F(Columns, TheTableHoldsEveryDesignedColumn) {
  std::istringstream in(kDesignedColumns);
  uint32_t id;
  std::string key, group;
  uint32_t title, field, width, align, rows = 0, defined = 0;
  while (in >> id >> key >> group >> title >> field >> width >> align) {
    ++rows;
    EXPECT_EQ(text(optColumnKey(id)), std::u16string(key.begin(), key.end())) << id;
    EXPECT_EQ(optColumnGroup(id), group == "-" ? -1 : std::stoi(group)) << id;
    columnEntry e = optColumnDef(id);
    EXPECT_EQ(e.titleId, title) << id;
    EXPECT_EQ(e.fieldId, field) << id;
    EXPECT_EQ(e.width, width) << id;
    EXPECT_EQ(e.align, align) << id;
    EXPECT_EQ(e.position, 0) << id;
    if (title) {
      ++defined;
      EXPECT_EQ(optColumnResource(static_cast<uint16_t>(field)), id) << "each field has one column";
      EXPECT_FALSE(text(strFromResource(title)).empty()) << "title " << title;
    }
  }
  EXPECT_EQ(rows, 141u);
  EXPECT_EQ(defined, 125u);
  uint32_t n = 0;
  optColumnTable(&n);
  EXPECT_EQ(n, 141u);
}

TEST_F(Columns, LookupsAtTheEdges) {
  EXPECT_EQ(optColumnDef(4278).fieldId, 0);
  EXPECT_EQ(text(optColumnKey(4278)), u"size");
  for (uint32_t id : {0u, 4275u, 4417u}) {
    strBlock k = optColumnKey(id);
    EXPECT_TRUE(strHasTempMark(k));
    EXPECT_EQ(text(k), u"");
    EXPECT_EQ(optColumnDef(id).titleId, 0);
  }
  EXPECT_EQ(optColumnResource(2127), 4405u);
  EXPECT_EQ(optColumnResource(3), 0u);
  EXPECT_EQ(optColumnToken(3).kind, 0);
  EXPECT_EQ(optColumnGroup(4299), -1);
  EXPECT_EQ(optColumnGroup(4388), 246);
  EXPECT_EQ(optColumnGroup(4387), 245);
  EXPECT_EQ(optColumnGroup(4303), 239);

  Token t = optColumnToken(105);
  EXPECT_EQ(t.kind, 99);
  EXPECT_EQ(t.id1, 237u);
  EXPECT_EQ(t.id2, 4277u);
  EXPECT_EQ(t.id3, 8192u);
  EXPECT_EQ(t.id4, 0u);
  struct Case {
    uint32_t group, title;
  } groups[] = {{237, 4}, {240, 8469}, {246, 9148}, {236, 0}, {247, 0}};
  for (const Case& c : groups) {
    Token g = optGroupToken(c.group);
    EXPECT_EQ(g.kind, 98);
    EXPECT_EQ(g.id1, c.group);
    EXPECT_EQ(g.id2, 0xFFFFFFFFu);
    EXPECT_EQ(g.id3, c.title) << c.group;
    EXPECT_EQ(g.id4, 0u);
  }
}

TEST_F(Columns, StoredLayoutsAreCheckedColumnByColumn) {
  logCapture capture(2);
  DA d = layoutOf({{105, 8192, 65, 0, 1, 0}, {105, 8193, 65, 1, 1, 0}, {3, 8192, 65, 2, 0, 0}, {1, 8193, 215, 3, 0, 0}});
  EXPECT_EQ(optCol(&d), 0);
  ASSERT_EQ(memCountDA(&d), 2u);
  EXPECT_EQ(static_cast<columnEntry*>(memAtDA(&d, 0))->titleId, 8192);
  EXPECT_EQ(static_cast<columnEntry*>(memAtDA(&d, 1))->fieldId, 1);
  EXPECT_EQ(capture.count("optCol: removed invalid column: "), 2u);
  memFreeDA(&d);

  d = layoutOf({{105, 8193, 65, 0, 1, 0}});
  EXPECT_EQ(optCol(&d), -1);
  EXPECT_EQ(memCountDA(&d), 0u);
  memFreeDA(&d);
  EXPECT_EQ(optCol(nullptr), -1);
}

TEST_F(Columns, ChooserPagesOfferTheirColumns) {
  struct Case {
    uint32_t page;
    bool debug;
    uint64_t count;
  } cases[] = {{875, false, 13 + 17}, {876, false, 93}, {876, true, 95}, {877, false, 19 + 17 + 79},
               {877, true, 19 + 17 + 2 + 79}, {874, false, 0}};
  for (const Case& c : cases) {
    optSetBool(prfShowDebugMenu, c.debug);
    DA list = optColumnChoices(c.page);
    EXPECT_EQ(memCountDA(&list), c.count) << c.page << " " << c.debug;
    for (uint64_t i = 0; i < memCountDA(&list); ++i) {
      const Token* t = static_cast<const Token*>(memAtDA(&list, i));
      EXPECT_EQ(t->kind, 99);
      EXPECT_EQ(int32_t(t->id1), optColumnGroup(t->id2));
      EXPECT_EQ(t->id3, optColumnDef(t->id2).titleId);
    }
    memFreeDA(&list);
  }
  DA items = optColumnChoices(876);
  EXPECT_EQ(static_cast<const Token*>(memAtDA(&items, 0))->id2, 4276u);
  EXPECT_EQ(static_cast<const Token*>(memAtDA(&items, 14))->id2, 4326u) << "F follows B without the debug menu";
  memFreeDA(&items);
}

TEST_F(Columns, DefaultLayoutsOfEachListKind) {
  struct Case {
    uint32_t kind;
    std::vector<uint16_t> fields;
    uint16_t nameWidth;
  } cases[] = {
      {1, {1, 105, 116, 8, 14, 2, 51}, 215},          {2, {1, 105, 17, 116, 14, 8, 2}, 215},
      {3, {1, 17, 2568, 14, 2}, 215},                 {4, {1, 105, 116, 139, 6, 17}, 215},
      {5, {1, 401, 403, 404, 402, 1200, 405}, 180}, {6, {1}, 362}, {8, {1}, 362},
  };
  for (const Case& c : cases) {
    DA d{};
    EXPECT_EQ(optDefaultColumns(&d, c.kind), 0);
    ASSERT_EQ(memCountDA(&d), c.fields.size()) << c.kind;
    EXPECT_EQ(d.capacity, c.kind >= 6 ? 3u : 16u);
    for (uint64_t i = 0; i < c.fields.size(); ++i) {
      const columnEntry* e = static_cast<const columnEntry*>(memAtDA(&d, i));
      EXPECT_EQ(e->fieldId, c.fields[i]) << c.kind << " " << i;
      EXPECT_EQ(e->position, i);
      if (i == 0) { EXPECT_EQ(e->width, c.nameWidth) << c.kind; }
    }
    if (c.kind == 5) { EXPECT_EQ(static_cast<const columnEntry*>(memAtDA(&d, 4))->width, 99) << "start times keep 99"; }
    memFreeDA(&d);
  }
  DA keep = layoutOf({{1, 8193, 100, 0, 0, 0}});
  EXPECT_EQ(optDefaultColumns(&keep, 9), 0);
  EXPECT_EQ(memCountDA(&keep), 1u);
  EXPECT_EQ(static_cast<const columnEntry*>(memAtDA(&keep, 0))->width, 100);
  memFreeDA(&keep);
}

}  // namespace
