#include "app/copyCommands.h"

#include "app/shell_test.h"

#include <QImage>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QMimeData>

#include "app/clipboard.h"
#include "database/dbCodes.h"
#include "database/dbItemIptc.h"
#include "resources/commandIds.h"
#include "uiservices/actions.h"
#include "uiservices/clipboard.h"
#include "uiservices/qtStrings.h"
#include "views/token/models/tokenRowModel.h"

namespace {

Token tokenOf(const QModelIndex& row) {
  const QByteArray b = row.data(tokenRowModel::tokenRole).toByteArray();
  return b.size() == qsizetype(tokenByteSize) ? tokenFromBytes(reinterpret_cast<const uint8_t*>(b.constData()))
                                             : Token{};
}

std::string clip() { return amClipboardText().toStdString(); }

// The clipboard's lines, sorted: a list's texts come one a line, each
// ended by a line feed, in the order of the selection.
QStringList clipLines() {
  QStringList lines = amClipboardText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  lines.sort();
  return lines;
}

// The list's context menu on the named row, with every row selected when
// all is set, and the command chosen in its Copy popup. The row is looked up
// and the selection waited for just before the right click, as the list may
// refresh its rows after a change (a comment set) on a busy machine.
void copyFromList(tokenListWidget* list, const QString& name, uint32_t command, bool all) {
  QAbstractItemView* v = list->details();
  QAbstractItemModel* rows = v->model();
  const QModelIndex row = rowNamed(rows, name);
  ASSERT_TRUE(row.isValid()) << name.toStdString();
  v->setCurrentIndex(row);
  if (all) {
    v->selectAll();
    v->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
  }
  const qsizetype want = all ? rows->rowCount() : 1;
  ASSERT_TRUE(testui::pumpUntil([&] {
    const QModelIndexList chosen = v->selectionModel()->selectedRows();
    return chosen.size() == want && v->currentIndex().row() == rowNamed(rows, name).row();
  }, 20000));
  chooseWhenShown(command);
  emit v->customContextMenuRequested(v->visualRect(v->currentIndex()).center());
  QCoreApplication::processEvents();
}

class copyCommands : public shell {
 protected:
  // A catalog of a folder with two text files and a photo, the list
  // showing them.
  tokenListWidget* threeFiles(mainWindow* w) {
    root_ = testenv::freshDir("Journey");
    for (const char* f : {"a.txt", "b.txt"}) testenv::writeFile(root_ + "/" + f, f);
    QImage photo(16, 16, QImage::Format_RGB32);
    photo.fill(Qt::red);
    photo.save(QString::fromStdString(root_ + "/c.jpg"), "JPG");
    return folderShown(w, root_, 3);
  }
  std::string root_;
};

// Name, Comment, Path and Folder Path from the item list's Copy popup, on
// one row and on three: the texts of the table, through the one gateway.
TEST_F(copyCommands, TheListsCopyPopupPutsTheTablesTexts) {
  auto w = started();
  tokenListWidget* list = threeFiles(w.get());
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  for (const char* name : {"a.txt", "b.txt", "c.jpg"}) {
    const Token t = tokenOf(rowNamed(rows, name));
    strBlock comment = strFromUtf8(std::string("about ") + name);
    ASSERT_EQ(tokenSetText(t, 2, comment), stOk);
    memFreeDA(&comment);
    ASSERT_TRUE(tokenTestFlag(t, catOptHasComment)) << name;
  }
  const std::string trip = root_;
  struct row {
    uint32_t command;
    bool all;
    std::string text;
  };
  const row table[] = {
      {44002, false, "b.txt"},
      {44003, false, "about b.txt"},
      {44004, false, trip + "/b.txt"},
      {44005, false, trip},
      {44002, true, "a.txt\nb.txt\nc.jpg"},
      {44003, true, "a.txt\nabout a.txt\nb.txt\nabout b.txt\nc.jpg\nabout c.jpg"},
      {44005, true, trip + "\n" + trip + "\n" + trip},
  };
  const auto sorted = [](const std::string& text) {
    QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    lines.sort();
    return lines;
  };
  for (const row& r : table) {
    SCOPED_TRACE(std::to_string(r.command) + (r.all ? " on three" : " on one"));
    amSetClipboardText(QStringLiteral("before"));
    copyFromList(list, QStringLiteral("b.txt"), r.command, r.all);
    ASSERT_TRUE(until([] { return clip() != "before"; }));
    if (r.all) EXPECT_EQ(clipLines(), sorted(r.text)) << clip();
    else EXPECT_EQ(clip(), r.text);
  }
  // Path on three: the catalogued paths, one a line.
  amSetClipboardText(QStringLiteral("before"));
  copyFromList(list, QStringLiteral("b.txt"), 44004, true);
  ASSERT_TRUE(until([] { return clip() != "before"; }));
  const QStringList lines = clipLines();
  ASSERT_EQ(lines.size(), 3) << clip();
  for (const QString& l : lines) EXPECT_TRUE(l.startsWith(QString::fromStdString(root_ + "/"))) << l.toStdString();
}

// Comment on three items gives three lines of name and comment; Copy XMP
// record with several selected copies the focused item's record only, and
// nothing when it has none; the Edit menu's Paste XMP record is greyed
// without a record on the clipboard.
TEST_F(copyCommands, CommentsRecordsAndThePasteEntry) {
  auto w = started();
  tokenListWidget* list = threeFiles(w.get());
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  std::vector<Token> all;
  for (const char* name : {"a.txt", "b.txt", "c.jpg"}) {
    all.push_back(tokenOf(rowNamed(rows, name)));
    strBlock comment = strFromUtf8(std::string("about ") + name);
    ASSERT_EQ(tokenSetText(all.back(), 2, comment), stOk);
    memFreeDA(&comment);
  }
  // Each item's name, then its comment, a line each.
  ASSERT_EQ(amCopyCommand(all[0], 44003, all), 1);
  const QStringList lines = amClipboardText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 6) << clip();
  QStringList names;
  for (int i = 0; i + 1 < lines.size(); i += 2) {
    names << lines[i];
    EXPECT_EQ(lines[i + 1], QLatin1String("about ") + lines[i]);
  }
  names.sort();
  EXPECT_EQ(names, (QStringList{"a.txt", "b.txt", "c.jpg"}));

  const Token first = all[0];
  strBlock caption = strFromUtf8("Harbour");
  ASSERT_EQ(dbSetItemIptcText(first.id2, first.id3, 0, caption), stOk);
  memFreeDA(&caption);
  strBlock record = dbItemMetaText(&first, metaAll);
  const QString expected = qtText(record);
  memFreeDA(&record);
  ASSERT_TRUE(expected.startsWith(QLatin1String("<IPTC><xmpCaption>Harbour")));
  ASSERT_EQ(amCopyCommand(first, 44017, all), 1);
  EXPECT_EQ(amClipboardText(), expected) << "the focused item's record alone";
  EXPECT_TRUE(amClipboardHasIPTC());

  QMenu* edit = w->findChild<QMenu*>("menuEdit");
  ASSERT_NE(edit, nullptr);
  QAction* paste = uiCommandAction(cmdPasteXmpRecord);
  // The photo selected in the item list, which has the focus; with the
  // record on the clipboard the entry is enabled (the menu's state asked
  // again until the selection's report has come through).
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  QTreeView* details = list->details();
  details->setFocus();
  details->selectionModel()->setCurrentIndex(rowNamed(rows, "c.jpg"),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_TRUE(testui::pumpUntil([&] {
    emit edit->aboutToShow();
    return paste->isEnabled();
  }, 20000)) << "enabled with a record on the clipboard and the photo selected";
  amSetClipboardText(QStringLiteral("no record"));
  emit edit->aboutToShow();
  EXPECT_FALSE(paste->isEnabled()) << "greyed without a record";
  if (QMenu* copy = edit->findChild<QMenu*>("menuCopy"))
    testui::saveMenuScreenshot(edit, copy, w->mapToGlobal(QPoint(60, 30)), "copyCommands-editMenu");

  // Run from the main window on a text that is no record: 9017.
  QString shown;
  testui::clickWhenShown(QStringLiteral("messageBox"), QStringLiteral("ok"), [&](QWidget* box) {
    if (auto* b = qobject_cast<QMessageBox*>(box)) shown = b->text();
  });
  EXPECT_EQ(actRun(cmdPasteXmpRecord, actTarget{actContext::mainWindow, 0, 0, nullptr, Token{}}), 1);
  EXPECT_EQ(shown, qtResource(9017));

  // The focused item without a record copies nothing.
  EXPECT_EQ(amCopyCommand(all[1], 44017, all), 0);
  EXPECT_EQ(clip(), "no record");
}

// Path and Folder Path while the volume is away: the catalogued paths; a
// catalog's Folder Path is its root's.
TEST_F(copyCommands, PathsOfAnOfflineVolumeAreTheCataloguedOnes) {
  auto w = started();
  tokenListWidget* list = threeFiles(w.get());
  ASSERT_NE(list, nullptr);
  const Token b = tokenOf(rowNamed(list->details()->model(), "b.txt"));
  const Token catalog{tokenKindCatalog, b.id1, b.id2, 0xFFFFFFFF, 0};
  strBlock stored = tokenGetText(b, 61), storedFolder = tokenGetText(b, 6);
  const std::string cataloguedPath = text(stored), cataloguedFolder = text(storedFolder);
  memFreeDA(&stored);
  memFreeDA(&storedFolder);
  ASSERT_FALSE(cataloguedPath.empty());

  ASSERT_EQ(amCopyCommand(catalog, 44005, {}), 1);
  const std::string catalogFolder = clip();
  EXPECT_EQ(catalogFolder, root_) << "a catalog's Folder Path is its root";

  const std::string dir = testenv::freshDir("noVolumes");
  testenv::writeFile(dir + "/mountinfo", "");
  pf::volumeSources none;
  none.mountTable = dir + "/mountinfo";
  none.sysRoot = dir + "/sys";
  none.devRoot = dir + "/dev";
  pf::setVolumeSources(&none);
  // The files moved away with their volume.
  std::filesystem::rename(root_, root_ + ".away");
  ASSERT_EQ(amCopyCommand(b, 44004, {}), 1);
  EXPECT_EQ(clip(), cataloguedPath);
  ASSERT_EQ(amCopyCommand(b, 44005, {}), 1);
  EXPECT_EQ(clip(), cataloguedFolder);
  pf::setVolumeSources(nullptr);
  std::filesystem::rename(root_ + ".away", root_);
}

}  // namespace
