/*
 * Tests the scoring of a candidate catalog and the two searches built on it. The first test is a
 * table: a row adds an existing catalog to the test storage, files the candidate's texts under a
 * fresh id, runs dbCatMatches and clears both away again. The builders volume, audioCd and
 * folderCatalog can give both sides equal numbers, so a row starts from a known score and loses
 * points by changing single fields. The second test puts three catalogs in the list and checks
 * which one is found.
 */
#include "database/dbCatMatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/conversion.h"
#include "database/dbCatNames.h"
#include "dbCatalogs.h"
#include "logCapture.h"

namespace {

// High byte first, the order in which matching reads disc records: 2537 is 0x09E9 and becomes 00
// 00 09 E9.
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// Low byte first, used for the volume serial entries: 0x1234ABCD becomes CD AB 34 12.
std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

using entries = std::vector<std::pair<uint32_t, std::string>>;

// A volume catalog as a scan of the same disk would describe it.
CatHeader volume(uint32_t id = 0) {
  // Two of these agree in capacity, free space, kind, file system and both counts, 2+1+1+1+1+1 =
  // 7. Losing one point still matches; losing two leaves 5, where a name, disk id or serial has to
  // decide.
  CatHeader h = dbTestHeader(id);
  h.capacity = 500000000000ull;
  h.freeBytes = 120000000000ull;
  h.mediumKind = 0;
  h.fileSystem = 16;
  h.itemCount = 1000;
  h.fileCount = 900;
  return h;
}

// Two of these score 2 for the capacity, 1 for the kind and 2 for the item count. That is 5, so
// one agreeing word of the disc record tips the balance.
CatHeader audioCd(uint32_t id = 0) {
  CatHeader h = dbTestHeader(id);
  h.capacity = 650000000;
  h.mediumKind = mkAudioCd;
  h.itemCount = 12;
  return h;
}

// Volume numbers with the folder flag: 7 points before the start path, which then adds one or sets
// the score to 0.
CatHeader folderCatalog(uint32_t id = 0) {
  CatHeader h = volume(id);
  h.flags |= catFlagFolderCatalog;
  return h;
}

// 24 bytes, of which matching reads the first two words; the zeros are given by count, as a plain
// literal would end at the first one.
const std::string kDisc = be32(2537) + be32(0x8A0A2C0B) + std::string(16, '\0');

// One case. expected is the exact status, so that a missing name (stFail) is told from a plain
// mismatch (stNotFound).
struct row {
  const char* what;
  CatHeader existing;
  entries existingTexts;
  CatHeader candidate;
  entries candidateTexts;
  std::u16string volumeName;
  std::u16string startPath;
  uint32_t serial;
  bool uuids;
  statusCode expected;
};

TEST(CatMatch, ScoreSteps) {
  dbTestStorage storage;
  auto with = [](CatHeader h, auto change) {
    change(h);
    return h;
  };
  const entries named = {{ceName, "Backup"}, {ceVolumeName, "BACKUP"}};
  const std::string uuid = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
  // The sums in the row names are points. Volume rows with freeBytes and fileCount changed have 7
  // - 2 = 5, so one more for a name or disk id decides. With just the capacity equal, the serial
  // makes 2+3 = 5, still no match; with the kind as well it is 3+3 = 6. For audio CDs an equal
  // first word gives 2+1+2+1 = 6, and a different item count takes that down to 4.
  const row rows[] = {
      {"unchanged volume, no file name: 2+1+1+1+1+1", volume(), named, volume(), {}, u"", u"", 0, false, stOk},
      {"another file name never matches", volume(), {{ceName, "B"}, {ceFileName, "Backup.orvisto7"}}, volume(),
       {{ceFileName, "/catalogs/Other.orvisto7"}}, u"", u"", 0, false, stNotFound},
      {"the same file name, a path made on Windows, any case", volume(), {{ceName, "B"}, {ceFileName, "Backup.hlv"}},
       volume(), {{ceFileName, "C:\\Catalogs\\backup.HLV"}}, u"", u"", 0, false, stOk},
      {"an existing catalog without a file name", volume(), {{ceName, "B"}}, volume(),
       {{ceFileName, "Backup.hlv"}}, u"", u"", 0, false, stFail},
      {"same UUIDs match although capacities differ", volume(), {{ceName, "B"}, {ceUuid, uuid}},
       with(volume(), [](CatHeader& h) { h.capacity = 1; }), {{ceUuid, uuid}}, u"", u"", 0, true, stOk},
      {"... but not without the UUID test", volume(), {{ceName, "B"}, {ceUuid, uuid}},
       with(volume(), [](CatHeader& h) { h.capacity = 1; }), {{ceUuid, uuid}}, u"", u"", 0, false, stNotFound},
      {"other UUIDs never match", volume(), {{ceName, "B"}, {ceUuid, uuid}}, volume(), {{ceUuid, "{other}"}},
       u"", u"", 0, true, stNotFound},
      {"one count off: 6 still matches",
       volume(), named, with(volume(), [](CatHeader& h) { h.fileCount = 1; }), {}, u"", u"", 0, false, stOk},
      {"two off: 5, and no volume name", volume(), named,
       with(volume(), [](CatHeader& h) { h.freeBytes = 1; h.fileCount = 1; }), {}, u"OTHER", u"", 0, false,
       stNotFound},
      {"two off: 5 and the volume name", volume(), named,
       with(volume(), [](CatHeader& h) { h.freeBytes = 1; h.fileCount = 1; }), {}, u"backup", u"", 0, false, stOk},
      {"the catalog name stands in for a missing volume name", volume(), {{ceName, "Backup"}},
       with(volume(), [](CatHeader& h) { h.freeBytes = 1; h.fileCount = 1; }), {}, u"Backup", u"", 0, false, stOk},
      {"no name at all", volume(), {}, with(volume(), [](CatHeader& h) { h.freeBytes = 1; h.fileCount = 1; }), {},
       u"Backup", u"", 0, false, stFail},
      {"everything off but the capacity: 2 + the serial", volume(), {{ceName, "B"}, {ceVolumeSerial, le32(0x1234ABCD)}},
       with(volume(), [](CatHeader& h) { h.freeBytes = 1; h.mediumKind = 4; h.fileSystem = 2; h.itemCount = 1; }),
       {}, u"", u"", 0x1234ABCD, false, stNotFound},
      {"... 3 + 3 with the volume's kind as well", volume(), {{ceName, "B"}, {ceVolumeSerial, le32(0x1234ABCD)}},
       with(volume(), [](CatHeader& h) { h.freeBytes = 1; h.fileSystem = 2; h.itemCount = 1; }), {}, u"",
       u"", 0x1234ABCD, false, stOk},
      {"a serial of 0xFFFFFFFF counts nothing", volume(), {{ceName, "B"}, {ceVolumeSerial, le32(0xFFFFFFFF)}},
       with(volume(), [](CatHeader& h) { h.freeBytes = 1; h.fileSystem = 2; h.itemCount = 1; }), {}, u"",
       u"", 0xFFFFFFFF, false, stNotFound},
      {"another capacity", volume(), named, with(volume(), [](CatHeader& h) { h.capacity += 1; }), {}, u"BACKUP",
       u"", 0, false, stNotFound},
      {"another disk id", volume(), {{ceName, "B"}, {ceDiskId, "disk-7"}}, volume(), {{ceDiskId, "disk-8"}}, u"",
       u"", 0, false, stNotFound},
      {"the same disk id adds one: 5 + 1", volume(), {{ceName, "B"}, {ceDiskId, "disk-7"}},
       with(volume(), [](CatHeader& h) { h.freeBytes = 1; h.fileCount = 1; }), {{ceDiskId, "DISK-7"}}, u"", u"",
       0, false, stOk},
      {"an audio CD by its disc record: 2+1+2+1+3", audioCd(), {{ceName, "CD"}, {ceDiscRecord, kDisc}}, audioCd(),
       {{ceDiscRecord, kDisc}}, u"", u"", 0, false, stOk},
      {"an audio CD of another disc id: 6 matches", audioCd(), {{ceName, "CD"}, {ceDiscRecord, kDisc}}, audioCd(),
       {{ceDiscRecord, be32(2537) + be32(1)}}, u"", u"", 0, false, stOk},
      {"... and of another item count too: 4", audioCd(), {{ceName, "CD"}, {ceDiscRecord, kDisc}},
       with(audioCd(), [](CatHeader& h) { h.itemCount = 3; }), {{ceDiscRecord, be32(2537) + be32(1)}}, u"", u"",
       0, false, stNotFound},
      {"a disc record too short for its words", audioCd(), {{ceName, "CD"}, {ceDiscRecord, kDisc}},
       with(audioCd(), [](CatHeader& h) { h.itemCount = 3; }), {{ceDiscRecord, be32(2537).substr(0, 2)}}, u"",
       u"", 0, false, stNotFound},
      {"a folder catalog of the same start path: 7 + 1", folderCatalog(), {{ceName, "F"}, {ceStartPath, "Photos:2019:"}},
       folderCatalog(), {}, u"", u"Photos/2019", 0, false, stOk},
      {"... matched without its first folder", folderCatalog(), {{ceName, "F"}, {ceStartPath, "Photos:2019:"}},
       with(folderCatalog(), [](CatHeader& h) { h.freeBytes = 1; h.fileCount = 1; }), {}, u"", u"2019", 0, false,
       stOk},
      {"another start path scores 0", folderCatalog(), {{ceName, "F"}, {ceStartPath, "Photos:2019:"}},
       folderCatalog(), {}, u"F", u"Photos/2020", 0, false, stNotFound},
      {"a folder catalog without a start path", folderCatalog(), {{ceName, "F"}, {ceStartPath, "Photos:2019:"}},
       folderCatalog(), {}, u"", u"", 0, false, stNotFound},
      {"a folder candidate never matches a volume catalog", volume(), named, folderCatalog(), {}, u"BACKUP",
       u"Photos", 0, false, stNotFound},
      {"nor a volume candidate a folder catalog", folderCatalog(), {{ceName, "F"}, {ceStartPath, "Photos:"}}, volume(),
       {}, u"F", u"", 0, false, stNotFound},
      {"unless the UUIDs settle it", folderCatalog(), {{ceName, "F"}, {ceUuid, uuid}}, volume(), {{ceUuid, uuid}},
       u"", u"", 0, true, stOk},
  };
  logCapture log;
  for (const row& r : rows) {
    const uint32_t id = dbTestAdd(CatHeader(r.existing), {});
    for (const auto& [type, bytes] : r.existingTexts) dbSetCatEntry(id, type, bytes.data(), uint32_t(bytes.size()));
    CatHeader candidate = r.candidate;
    // The candidate needs an id of its own, because dbCatMatches looks its texts up under it; the
    // header isn't added to the list.
    candidate.catalogId = dbNextCatalogId();
    FDA texts = dbTestTexts(candidate.catalogId, {});
    for (const auto& [type, bytes] : r.candidateTexts)
      memAFDae(&texts, candidate.catalogId, type, uint32_t(bytes.size()), bytes.data());
    EXPECT_EQ(dbCatMatches(*dbGetCatPtr(id), candidate, &texts, r.volumeName, r.startPath, r.serial, r.uuids),
              r.expected)
        << r.what;
    memFreeFDA(&texts);
    dbRemoveCatHeader(id);
  }
  // Two rows end in stFail, one for want of a file name and one for want of any name, and each
  // logs once.
  EXPECT_EQ(log.count("could not retrieve catalogName! invalid catalogID, or database corrupted?"), 2u);
}

TEST(CatMatch, FindingTheCatalogInTheListAndInATokenList) {
  dbTestStorage storage;
  // The CD comes first in the list but fails on its capacity, while disk and twin both have the
  // same numbers as the candidate.
  const uint32_t cd = dbTestAdd(audioCd(), {{ceName, "CD"}, {ceDiscRecord, kDisc}});
  const std::string uuid = "{00000000-0000-0000-0000-000000000001}";
  const uint32_t disk = dbTestAdd(volume(), {{ceName, "Disk"}, {ceUuid, uuid}});
  const uint32_t twin = dbTestAdd(volume(), {{ceName, "Twin"}});

  CatHeader candidate = volume(dbNextCatalogId());
  // A UUID other than the disk's. It matters just in the token list search; twin has none, so
  // there the score decides.
  FDA texts = dbTestTexts(candidate.catalogId, {{ceUuid, "{another}"}});
  uint32_t found = 0;
  EXPECT_EQ(dbFindCatalog(candidate, &texts, u"", u"", 0, &found), stOk);
  EXPECT_EQ(found, disk);  // the first in the list; UUIDs not compared

  DA tokens{};
  memInitDA(&tokens, sizeof(Token), 4, false);
  for (uint32_t id : {cd, disk, twin}) {
    const Token t = dbCatToken(id);
    memAppendDA(&tokens, &t);
  }
  const Token album{tokenKindAlbum, 1, 2, 3, 0};
  memAppendDA(&tokens, &album);
  EXPECT_EQ(dbFindCatalogInList(candidate, &texts, u"", u"", 0, &tokens, &found), stOk);
  EXPECT_EQ(found, twin);  // the disk's UUID differs

  // Takes the place of the CD at the front. The id isn't in the list, so the search stops there
  // and doesn't get to twin, which would match.
  const Token gone{tokenKindCatalog, 0, 9999, tokenNoId, 0};
  memSetDA(&tokens, 0, &gone);
  EXPECT_EQ(dbFindCatalogInList(candidate, &texts, u"", u"", 0, &tokens, &found), stFail);

  // No catalog in the list has the capacity 1, so none gets past that test. Null texts are allowed
  // and leave out the steps that need the candidate's entries.
  CatHeader stranger = audioCd(dbNextCatalogId());
  stranger.capacity = 1;
  EXPECT_EQ(dbFindCatalog(stranger, nullptr, u"", u"", 0, &found), stNotFound);
  EXPECT_EQ(found, dbNoCatalog);
  // The buffer stays, so this is a valid list without tokens: stNotFound, and not the stFail of a
  // missing one.
  tokens.count = 0;
  EXPECT_EQ(dbFindCatalogInList(candidate, &texts, u"", u"", 0, &tokens, &found), stNotFound);
  {
    logCapture log;
    EXPECT_EQ(dbFindCatalogInList(candidate, &texts, u"", u"", 0, nullptr, &found), stFail);
    EXPECT_TRUE(log.has("theMemIDtoSearch is invalid!"));
  }
  memFreeDA(&tokens);
  memFreeFDA(&texts);
}

}  // namespace
