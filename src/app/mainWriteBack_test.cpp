// The inspector's edits through the program's write-back: a caption and a
// rating typed into the inspector of a JPEG scanned through the real
// Fennick go into the file (exiftool reads them back) and into the catalog.
#include "app/mainWriteBack.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include "app/clipboard.h"
#include "app/tokenCommands.h"
#include "generatorlink/writeback/writeBack.h"
#include "generatorlink/writeback/writeBackFixture_test.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "inspector/ispInstall.h"
#include "inspector/ispLookups.h"
#include "inspector/ispSave.h"
#include "inspector/ispShowing.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispTextEdit.h"
#include "uiservices/clipboard.h"

namespace {

using namespace wbFixture;

class InspectorWriteBack : public writeBackFiles {
 protected:
  QMainWindow host;
  std::string file;
  Token picture{};

  void SetUp() override {
    writeBackFiles::SetUp();
    if (IsSkipped()) return;
    file = addPicture("a.jpg", "Canon_40D.jpg");
    ASSERT_NE(scan(), 0u);
    picture = item("a.jpg");
    ASSERT_EQ(picture.kind, tokenKindItem);
    optSetBool(prfAllowEditIPTC, 1);
    optSetBool(prfConfirmMultiItemEdits, 0);
    ispInstall();
    mainRegisterWriteBack();
    ispRegisterWriteBackHooks();
    auto* central = new QWidget(&host);
    host.setCentralWidget(central);
    host.resize(380, 760);
    host.show();
    ispCreate(central, QRect(0, 0, 380, 760));
  }
  void TearDown() override {
    if (IsSkipped()) return writeBackFiles::TearDown();
    ispClose(false);
    QApplication::processEvents();
    ispSetWriteHooks(nullptr);
    setWbHooks(nullptr);
    writeBackFiles::TearDown();
  }
};

TEST_F(InspectorWriteBack, ATypedCaptionGoesIntoTheFileAndTheCatalog) {
  ispShowItem(picture, ispShowAlways);
  QApplication::processEvents();
  ASSERT_TRUE(isp().editing);
  ASSERT_TRUE(isp().metadataWritable) << "an online JPEG with option 433 takes written metadata";
  ASSERT_TRUE(ispHasSection(ispSecIptc));
  auto* caption = host.findChild<ispTextEdit*>(QStringLiteral("2000"));
  ASSERT_NE(caption, nullptr);
  caption->setFocus();
  caption->selectAll();
  QTest::keyClicks(caption, QStringLiteral("Harbour at dawn"));
  // Switching editing off saves what was typed.
  ispSetEditMode(true);
  QApplication::processEvents();
  EXPECT_FALSE(isp().editing);
  EXPECT_EQ(tool({"exiftool", "-q", "-s3", "-XMP-dc:Description", file}), "Harbour at dawn");
  strBlock stored = tokenGetText(picture, 2000);
  EXPECT_EQ(strToFileName(stored), "Harbour at dawn");
  memFreeDA(&stored);
  // Shown again: the row holds the written value, and a second save writes nothing.
  ispSetEditMode(false);
  QApplication::processEvents();
  ispRow* row = nullptr;
  ASSERT_EQ(ispFindField(2000, &row), stOk);
  EXPECT_EQ(row->valueText, u"Harbour at dawn");
  EXPECT_FALSE(ispHasEdits());
}

// A record another program left on the clipboard, pasted into the photo:
// exiftool reads its caption, city and keywords back from the file.
TEST_F(InspectorWriteBack, APastedRecordGoesIntoTheFile) {
  optSetBool(prfSaveIPTCinFiles, 1);
  amSetClipboardText(QStringLiteral("<IPTC><xmpCaption>Quay at noon</xmpCaption>\n<xmpCity>Bern</xmpCity>\n"
                                    "<xmpKeywords>boat\nharbour</xmpKeywords>\n</IPTC>\n"));
  ASSERT_TRUE(amClipboardHasIPTC());
  DA list = amTokenList({picture});
  EXPECT_TRUE(amPasteIptcToTokens(&list));
  memFreeDA(&list);
  EXPECT_EQ(tool({"exiftool", "-q", "-s3", "-XMP-dc:Description", file}), "Quay at noon");
  EXPECT_EQ(tool({"exiftool", "-q", "-s3", "-XMP-photoshop:City", file}), "Bern");
  EXPECT_EQ(tool({"exiftool", "-q", "-s3", "-sep", "|", "-XMP-dc:Subject", file}), "boat|harbour");
}

}  // namespace
