#include "inspector/window/ispCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTextEdit>
#include <string>
#include <vector>

#include "core/upcalls.h"
#include "database/dbCodes.h"
#include "database/database.h"
#include "inspector/ispContentMenus.h"
#include "inspector/ispFakePort_test.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLayout.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispScannedItems_test.h"
#include "inspector/ispTaggedJpegs_test.h"
#include "inspector/ispTestRows_test.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "recordingOpener.h"
#include "search/queryEngine.h"
#include "uiservices/actions.h"
#include "vocabularies/keywords.h"
#include "vocabularies/people.h"
#include "vocabularies/vocabularyLists.h"

namespace {

std::string utf8(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)).toStdString(); }

// The criterion of each find the commands ran.
struct criterion {
  int16_t key, op, valueClass;
  std::string value, second;
  uint16_t rows;
  int32_t scope;
  bool operator==(const criterion&) const = default;
};
std::vector<criterion> g_finds;
statusCode recordFind(const findQuery* q, const DA*) {
  const auto* c = static_cast<const findCriterion*>(memAtDA(&q->rows, 0));
  if (c)
    g_finds.push_back({c->kind, c->op, c->valueClass, utf8(strView(c->value)), utf8(strView(c->value2)), q->rowCount,
                       q->scope});
  return stOk;
}

// The edit holding the text, its characters from..to selected.
void selectIn(QTextEdit* edit, const QString& text, int from, int to) {
  edit->setPlainText(text);
  QTextCursor c = edit->textCursor();
  c.setPosition(from);
  c.setPosition(to, QTextCursor::KeepAnchor);
  edit->setTextCursor(c);
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    ispResetState();
    g_finds.clear();
    static const queryHooks finds{recordFind, nullptr};
    setQueryHooks(&finds);
    ispInspector& st = isp();
    st.windowExists = st.visible = true;
    st.editing = true;
    st.metadataWritable = true;
  }
  void TearDown() override { setQueryHooks(nullptr); }

  // The rows in their sections, laid out; the scope of the row of the field.
  ispCommandScope scopeOf(uint32_t field) {
    ispLayout();
    ispRow* r = nullptr;
    EXPECT_EQ(ispFindField(field, &r), stOk) << field;
    ispCommandScope s;
    if (!r) return s;
    s.hasRow = true;
    s.row = *r;
    s.clicked = r->valueWindow;
    return s;
  }
  ispFakePort port;
};

// The one-criterion finds over all catalogs: "Find Empty" and "Find
// Non-Empty" with "##" and "@@" on a text field, the persons row's own
// class, an annotation's name; the annotation, EXIF and IPTC/XMP value finds.
TEST_F(Commands, OneCriterionFindsOfTheRows) {
  isp().sections.push_back(ispMakeSection(
      ispSecIptc, {ispMakeRow(ispKindText, ispKindTallEdit, 2000, 8366, u"Harbour"),
                   ispMakeRow(ispKindText, ispKindTallEdit, ispFieldPersons, 9032, u"Mara Ost"),
                   ispMakeRow(ispKindText, ispKindEdit, 2005, 8370, u"Storm")}));
  isp().sections.push_back(
      ispMakeSection(ispSecAnnotations, {ispMakeRow(ispKindText, ispKindEdit, 63001, 63001, u"Model=Mara")}));
  isp().sections.push_back(ispMakeSection(ispSecExif, {ispMakeRow(ispKindText, 0, 3002, 8456, u"Canon EOS 40D")}));
  struct findCase {
    uint32_t field, command;
    criterion want;
  };
  const findCase cases[] = {
      {2000, ispCmdFindEmpty, {9, 1, 234, "##", "", 1, 0}},
      {2000, ispCmdFindNonEmpty, {9, 1, 234, "@@", "", 1, 0}},
      {ispFieldPersons, ispCmdFindEmpty, {22, 6, 235, "", "", 1, 0}},
      {ispFieldPersons, ispCmdFindNonEmpty, {22, 5, 235, "", "", 1, 0}},
      {63001, ispCmdFindEmpty, {23, 11, 234, "Model", "", 1, 0}},
      {63001, ispCmdFindNonEmpty, {23, 12, 234, "Model", "", 1, 0}},
      {63001, ispCmdFindAnyAnnotation, {23, 0, 234, "Mara", "", 1, 0}},
      {63001, ispCmdFindAnnotation, {23, 4, 234, "Model", "Mara", 1, 0}},
      {3002, ispCmdFindExifValue, {10, 2, 234, "Canon EOS 40D", "", 1, 0}},
      {2005, ispCmdFindIptcValue, {9, 3, 234, "Storm", "", 1, 0}},
  };
  for (const findCase& c : cases) {
    g_finds.clear();
    EXPECT_EQ(ispRunCommand(c.command, scopeOf(c.field), 0), 1) << c.field << " " << c.command;
    ASSERT_EQ(g_finds.size(), 1u) << c.field << " " << c.command;
    EXPECT_EQ(g_finds[0], c.want) << c.field << " " << c.command << ": " << g_finds[0].key << " " << g_finds[0].op
                                  << " " << g_finds[0].value;
  }
  // A number without a handler does nothing.
  EXPECT_EQ(ispRunCommand(ispCmdFindEmpty - 1, scopeOf(2000), 0), 0);
  EXPECT_FALSE(ispCommandCarried(ispCmdFindEmpty - 1));
  EXPECT_TRUE(ispCommandCarried(ispCmdFindEmpty));
}

// The web look-ups open their service's page for the row: the tag of the
// value edit's selection, the artist, the movie title of a video's name.
TEST_F(Commands, TheWebLookUpsOpenTheRowsPages) {
  recordingOpener opener;
  isp().sections.push_back(
      ispMakeSection(ispSecIptc, {ispMakeRow(ispKindText, ispKindTallEdit, ispFieldKeywords, 8952, u"dune\r\n#shore")}));
  isp().sections.push_back(
      ispMakeSection(ispSecId3, {ispMakeRow(ispKindText, 0, 3301, 8446, u"Kai Orlo"),
                                 ispMakeRow(ispKindText, 0, 3302, 8409, u"The.Long.Voyage.1999.1080p.mkv")}));
  ispCommandScope words = scopeOf(ispFieldKeywords);
  QTextEdit edit;
  selectIn(&edit, QStringLiteral("dune\n#shore"), 5, 11);
  words.edit = &edit;
  EXPECT_EQ(ispRunCommand(ispCmdFindTag, words, 0), 1);
  ispRunCommand(ispCmdFindOnBandcamp, scopeOf(3301), 0);
  for (const uint32_t command : {ispCmdFindOnMovieDb, ispCmdFindOnWikipedia, ispCmdFindOnImdb})
    ispRunCommand(command, scopeOf(3302), 0);
  EXPECT_EQ(opener.opened(10),
            "1\nhttps://www.instagram.com/explore/tags/shore\n"
            "1\nhttps://bandcamp.com/search?q=Kai+Orlo\n"
            "1\nhttps://www.themoviedb.org/search?query=The+Long+Voyage+y:1999\n"
            "1\nhttps://en.wikipedia.org/wiki/Special:Search?search=The+Long+Voyage+1999\n"
            "1\nhttps://www.imdb.com/search/title/?title=The+Long+Voyage\n");
}

// The settings flip their options; the inspector's tooltip copies follow.
TEST_F(Commands, TheSettingsFlipTheirOptions) {
  const struct {
    uint32_t command, option;
    bool ispInspector::*copy;
  } cases[] = {{ispCmdShowTooltips, prfInspectorShowTooltips, &ispInspector::toolTips},
               {ispCmdShowEditTooltips, prfInspectorShowTooltipsEdit, &ispInspector::toolTipsEdit},
               {ispCmdPreserveModificationDate, prfPreserveModificationDate, nullptr},
               {ispCmdConfirmMultiItemEdits, prfConfirmMultiItemEdits, nullptr}};
  for (const auto& c : cases) {
    optSetBool(c.option, 0);
    ispRunCommand(c.command, ispCommandScope{}, 0);
    EXPECT_EQ(optGetBool(c.option), 1) << c.command;
    if (c.copy) {
      EXPECT_TRUE(isp().*c.copy) << c.command;
    }
    ispRunCommand(c.command, ispCommandScope{}, 0);
    EXPECT_EQ(optGetBool(c.option), 0) << c.command;
    if (c.copy) {
      EXPECT_FALSE(isp().*c.copy) << c.command;
    }
  }
}

// The extended catalog format flips option 555 once its notice was shown,
// and tells the windows to read their settings again.
TEST_F(Commands, TheExtendedFormatFlipsOnceItsNoticeWasShown) {
  static std::vector<uint32_t> events;
  events.clear();
  shellUpcalls sh{};
  sh.postMessage = [](uint32_t event, void*, int64_t) -> uint16_t {
    events.push_back(event);
    return 0;
  };
  setShellUpcalls(&sh);
  optSetBool(spExtFmtWasWarned, 1);
  optSetBool(prfWriteExtendedCatalogs, 0);
  ispRunCommand(ispCmdExtendedCatalogs, ispCommandScope{}, 0);
  EXPECT_EQ(optGetBool(prfWriteExtendedCatalogs), 1);
  EXPECT_EQ(events, (std::vector<uint32_t>{appEventRefreshViews}));
  setShellUpcalls(nullptr);
}

// Over several real items: Copy Size in Bytes sums their sizes with the
// digits grouped; Copy on the keyword row of several items copies every
// distinct line of the value given, sorted; the other rows their text.
TEST_F(Commands, SizesOfSeveralItemsAndCopiedTexts) {
  scannedCatalogs lib;
  const auto [cat, items] = ispScanTwoItems(lib, "Sizes", 617284);
  ASSERT_EQ(items.size(), 2u);
  ispInspector& st = isp();
  st.shown = Token{};
  st.multiSelection = true;
  st.selection.tokens = items;
  st.selection.count = 2;
  isp().sections.push_back(ispMakeSection(ispSecInformation, {ispMakeRow(ispKindText, 0, 105, 8192, u"1.2 MB"),
                                                              ispMakeRow(ispKindText, 0, 106, 8604, u"1.2 MB"),
                                                              ispMakeRow(ispKindText, 0, 6, 8380, u"two items")}));
  // The size and the "Data Size" of several items.
  for (const uint32_t field : {105u, 106u}) {
    QApplication::clipboard()->clear();
    ispRunCommand(ispCmdCopySizeInBytes, scopeOf(field), 0);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1,234,568 bytes") << field;
  }
  ispRunCommand(ispCmdCopy, scopeOf(6), 0);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "two items");
}

// Copy Size in Bytes on a catalog's size rows copies each one's byte count
// with its digits grouped: its items' size, the free bytes, the catalog file.
TEST_F(Commands, TheByteSizeRowsOfACatalogCopyTheirByteCounts) {
  scannedCatalogs lib;
  ASSERT_TRUE(ispShowSizedCatalog(lib));
  const struct {
    uint32_t field;
    const char* bytes;
  } cases[] = {{105, "1,234 bytes"}, {107, "1,234,567,890 bytes"}, {114, "7,654,321 bytes"}};
  for (const auto& c : cases) {
    QApplication::clipboard()->clear();
    ispRunCommand(ispCmdCopySizeInBytes, scopeOf(c.field), 0);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.bytes) << c.field;
  }
}

std::vector<std::string> g_vocabularyFind;
statusCode recordVocabularyFind(int16_t attribute, int16_t, const std::vector<std::u16string>& values) {
  g_vocabularyFind = {std::to_string(attribute)};
  for (const std::u16string& v : values) g_vocabularyFind.push_back(utf8(v));
  return stOk;
}

// The keyword and people finds take the value edit's selection alone, else
// every line of the value.
TEST_F(Commands, TheVocabularyFindsTakeTheSelectionOrEveryLine) {
  static const vocabularyFindHooks finds{recordVocabularyFind};
  setVocabularyFindHooks(&finds);
  isp().sections.push_back(
      ispMakeSection(ispSecIptc, {ispMakeRow(ispKindText, ispKindTallEdit, ispFieldKeywords, 8952, u"dune\r\nshore"),
                                  ispMakeRow(ispKindText, ispKindTallEdit, ispFieldPersons, 9032, u"Mara Ost")}));
  ispCommandScope words = scopeOf(ispFieldKeywords);
  ispRunCommand(ispCmdFindKeywords, words, 0);
  const std::string keywordKey = g_vocabularyFind.empty() ? "" : g_vocabularyFind[0];
  EXPECT_EQ(g_vocabularyFind, (std::vector<std::string>{keywordKey, "dune", "shore"}));
  QTextEdit edit;
  selectIn(&edit, QStringLiteral("dune\nshore"), 5, 10);
  words.edit = &edit;
  ispRunCommand(ispCmdFindKeywords, words, 0);
  EXPECT_EQ(g_vocabularyFind, (std::vector<std::string>{keywordKey, "shore"}));
  ispRunCommand(ispCmdFindPeople, scopeOf(ispFieldPersons), 0);
  ASSERT_EQ(g_vocabularyFind.size(), 2u);
  EXPECT_NE(g_vocabularyFind[0], keywordKey);
  EXPECT_EQ(g_vocabularyFind[1], "Mara Ost");
  setVocabularyFindHooks(nullptr);

  // The adds take the same texts into the global lists.
  kwSave(false);
  pplSave(false);
  ispRunCommand(ispCmdAddKeywords, scopeOf(ispFieldKeywords), 0);
  ispRunCommand(ispCmdAddPeople, scopeOf(ispFieldPersons), 0);
  EXPECT_EQ(kwCount(), 2u) << "dune and shore";
  strBlock mara = strFromView(u"Mara Ost");
  EXPECT_EQ(pplFindByName(mara).kind, tokenKindPerson);
  memFreeDA(&mara);
  EXPECT_EQ(pplCount(), 1u);
  kwSave(false);
  pplSave(false);
}

// Several tagged photos whose keyword and persons rows show the various
// mark: the finds and Copy take every selected photo's lines, each once,
// sorted.
TEST_F(Commands, TheVariousMarkOfSeveralItemsStandsForEveryItemsLines) {
  scannedCatalogs lib;
  ispTaggedJpegs jpegs;
  if (!jpegs.scan(lib)) GTEST_SKIP() << "no exiftool or ImageMagick";
  static const vocabularyFindHooks finds{recordVocabularyFind};
  setVocabularyFindHooks(&finds);
  ispInspector& st = isp();
  st.shown = Token{};
  st.multiSelection = true;
  st.selection.tokens = {jpegs.items.at("tagged.jpg"), jpegs.items.at("midnight.jpg"), jpegs.items.at("plain.jpg")};
  st.selection.count = 3;
  st.sections.push_back(ispMakeSection(
      ispSecIptc, {ispMakeRow(ispKindText, ispKindTallEdit, ispFieldKeywords, 8952, ispVariousMark(), -2),
                   ispMakeRow(ispKindText, ispKindTallEdit, ispFieldPersons, 9032, ispVariousMark(), -2)}));
  ispRunCommand(ispCmdFindKeywords, scopeOf(ispFieldKeywords), 0);
  ASSERT_FALSE(g_vocabularyFind.empty());
  EXPECT_EQ(std::vector<std::string>(g_vocabularyFind.begin() + 1, g_vocabularyFind.end()),
            (std::vector<std::string>{"boat", "sea", "sky"}));
  ispRunCommand(ispCmdFindPeople, scopeOf(ispFieldPersons), 0);
  ASSERT_FALSE(g_vocabularyFind.empty());
  EXPECT_EQ(std::vector<std::string>(g_vocabularyFind.begin() + 1, g_vocabularyFind.end()),
            (std::vector<std::string>{"Ann Lee", "Bo Dahl"}));
  ispRunCommand(ispCmdCopy, scopeOf(ispFieldKeywords), 0);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "boat\r\nsea\r\nsky");
  setVocabularyFindHooks(nullptr);
}

// "Edit XMP/IPTC tags" turns IPTC/XMP editing on and offline mode off;
// "Copy XMP record" with Shift held leaves the annotations out.
TEST_F(Commands, EditTagsAndCopyXmpRecordWithShift) {
  optSetBool(prfAllowEditIPTC, 0);
  optSetBool(prfIsOffline, 1);
  ispRunCommand(ispCmdEditTags, ispCommandScope{}, 0);
  EXPECT_EQ(optGetBool(prfAllowEditIPTC), 1);
  EXPECT_EQ(optGetBool(prfIsOffline), 0);
  isp().sections.push_back(
      ispMakeSection(ispSecIptc, {ispMakeRow(ispKindText, ispKindTallEdit, 2000, 8366, u"Harbour at dusk")}));
  isp().sections.push_back(
      ispMakeSection(ispSecAnnotations, {ispMakeRow(ispKindText, ispKindMultiEdit, 63001, 63001, u"Model=Mara")}));
  const ispCommandScope caption = scopeOf(2000);
  ispRunCommand(ispCmdCopyXmpRecord, caption, 0);
  const std::string whole = QApplication::clipboard()->text().toStdString();
  EXPECT_NE(whole.find("Harbour at dusk"), std::string::npos) << whole;
  EXPECT_NE(whole.find("Mara"), std::string::npos) << whole;
  ispRunCommand(ispCmdCopyXmpRecord, caption, Qt::ShiftModifier);
  const std::string without = QApplication::clipboard()->text().toStdString();
  EXPECT_NE(without.find("Harbour at dusk"), std::string::npos) << without;
  EXPECT_EQ(without.find("Mara"), std::string::npos) << without;
}

}  // namespace
