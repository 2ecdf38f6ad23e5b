/*
 * Drives a real inspector window with synthetic mouse, key, wheel and help events, then checks the
 * model, the widgets and what reached the write hooks. The fixture scans a small catalog, installs
 * fakes in the hook tables and shows a host window; a test then creates the inspector docked or
 * floating and shows an item, which runs the fake builder. The static members of heard link the
 * two sides: a test puts answers, results, the clock and the selection there, and the fakes leave
 * their records there. Whatever the builder reads must be set before an item is shown. Texts cross
 * between the widgets' \n and the model's \r\n on the way, so expected writes have the latter.
 */
#include "inspector/window/ispWindow.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QToolTip>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "generatorlink/writeback/writeBack.h"
#include "inspector/ispEntry.h"
#include "inspector/ispFolding.h"
#include "inspector/ispHooks.h"
#include "inspector/ispItemSections.h"
#include "inspector/ispInspector.h"
#include "inspector/ispIptcSections.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowAppend.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispScannedItems_test.h"
#include "inspector/ispSave.h"
#include "inspector/ispScrolling.h"
#include "inspector/ispShowing.h"
#include "inspector/ispTaggedJpegs_test.h"
#include "inspector/window/ispCommands.h"
#include "inspector/window/ispDateEdit.h"
#include "inspector/window/ispHeaderButton.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispStaticText.h"
#include "inspector/window/ispTextEdit.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "system/uiServices.h"
#include "resources/commandIds.h"

namespace {

std::string utf8(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)).toStdString(); }
strBlock txt(std::u16string_view s) { return strFromView(s); }

// What the fakes heard.
struct heard {
  // Static members, so that free functions and captureless lambdas installed as hooks can reach
  // them without a fixture pointer.
  static inline std::vector<std::string> writes;
  static inline std::vector<uint32_t> events;  // the inspector's app events (value not 0: 32797)
  static inline std::vector<uint32_t> asked;
  static inline uint16_t answer = uiAnswerYes;
  static inline statusCode writeResult = stOk;
  // Moved by hand, so that time limits are tested without waiting; tests count on differences and
  // not on the start value.
  static inline uint32_t clock = 100000;
  // 1: the builder makes only the Information section; 2: the real file
  // and catalog sections around the IPTC/XMP one; 3: the real file, IPTC/XMP,
  // Annotations and catalog sections of the record below.
  static inline int oneSection = 0;
  static inline std::string record;
  // What the currentToken hook answers: this token, together with the selection below.
  static inline Token current{};
  static inline std::vector<Token> selected;
  static inline void (*duringWrite)() = nullptr;  // what a writer does while it writes
  // Run first in SetUp, because static values outlive a fixture and would carry one test's answers
  // and writes into the next.
  static void clear() {
    writes.clear();
    events.clear();
    asked.clear();
    answer = uiAnswerYes;
    writeResult = stOk;
    oneSection = 0;
    record.clear();
    selected.clear();
    duringWrite = nullptr;
  }
  // The write is recorded before duringWrite runs, so a write that the callback causes would stand
  // after the one that caused it. The result is read last.
  static statusCode result(std::string s) {
    writes.push_back(std::move(s));
    if (duringWrite) duringWrite();
    return writeResult;
  }
};

// Writer for a single item: field 2000 with "Sea" is recorded as "xmp 2000 Sea". The token and the
// three trailing arguments are not recorded.
statusCode xmpItem(const Token&, uint32_t f, const strBlock& t, int32_t, int32_t, bool) {
  return heard::result("xmp " + std::to_string(f) + " " + utf8(strView(t)));
}
// Writer for several items: the count goes in front, so two items give "xmp x2 2000 Sea" and a
// test can tell this route from the single one.
statusCode xmp(const DA* l, uint32_t f, const strBlock& t, int32_t, int32_t, bool) {
  return heard::result("xmp x" + std::to_string(memCountDA(l)) + " " + std::to_string(f) + " " + utf8(strView(t)));
}
// Records the same text as the list writer below, so a record of a rating does not tell one item
// from several; the same holds for the two date writers.
statusCode ratingItem(const Token&, int32_t r, int32_t, int32_t, bool) {
  return heard::result("rating " + std::to_string(r));
}
statusCode rating(const DA*, int32_t r, int32_t, int32_t, bool) { return heard::result("rating " + std::to_string(r)); }
statusCode dateItem(const Token&, rwTime d, int32_t, int32_t, bool) {
  return heard::result("date " + std::to_string(d));
}
statusCode date(const DA*, rwTime d, int32_t, int32_t, bool) { return heard::result("date " + std::to_string(d)); }

// Six entries whose value equals their number of stars: entry 3 is "***", which is the text and
// value of the rating row in buildItem. Entry 0 has an empty text.
void fillRatings(std::vector<ispComboEntry>* out) {
  for (int32_t i = 0; i <= 5; ++i) out->push_back({std::u16string(size_t(i), u'*'), i, 0});
}
void fillLabels(std::vector<ispComboEntry>* out) {
  out->push_back({u"Red", 1, 0});
  out->push_back({u"Blue", 2, 0});
}
// The same two values whatever the field or token; "Attic" is also the text of the location row.
void fillValues(std::vector<ispComboEntry>* out, uint32_t, const Token&) {
  out->push_back({u"Attic", 0, 0});
  out->push_back({u"Cellar", 0, 0});
}

std::u16string lines(int n) {
  std::u16string s;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) s += u"\r\n";
    s += u"line " + QString::number(i).toStdU16String();
  }
  return s;
}

// Three sections of ten rows with every control kind.
void buildItem(const Token& t) {
  // Called by the inspector whenever it builds an item. Sections are appended in the order they
  // are to stand in; heard::oneSection chooses which of them come from the real builders.
  ispInspector& st = isp();
  // Set ahead of the branches, so it holds for the real sections as well as for the made-up ones.
  st.metadataWritable = true;
  ispSection info;
  info.id = ispSecInformation;
  info.titleId = ispSectionTitleId(info.id);
  // The fold state is read from the inspector and not kept in the section, so a section built anew
  // comes up folded if it was folded before.
  info.expanded = st.sectionExpanded(info.id);
  auto& r = info.rows;
  // The local section is dropped unused here: the real builders append their own to the inspector.
  // The record must already be in heard::record when the item is shown.
  if (heard::oneSection == 3) {
    ispAddFileSection(t);
    ispBuildIptcSection(t, reinterpret_cast<const uint8_t*>(heard::record.data()), uint32_t(heard::record.size()),
                        true);
    ispAddItemCatalogSection(t);
    return;
  }
  if (heard::oneSection == 2) {
    // The real file and catalog sections around an IPTC/XMP section.
    ispAddFileSection(t);
  } else {
  ispAddEditRow(&r, ispKindEdit, 8193, txt(u"a.jpg"), ispFieldName, 0, false, 0, false);
  // Stored with \r\n, while its widget holds \n. The difference must not count as an edit, or
  // saving an untouched row would write.
  ispAddEditRow(&r, ispKindMultiEdit, 6, txt(u"first line\r\nsecond line"), ispFieldComment, 0, false, 0, false);
  ispAddEditRow(&r, ispKindList, 8381, txt(u""), ispFieldColorLabel, 0, false, 0, false);
  ispAddEditRow(&r, ispKindCombo, 8502, txt(u"Attic"), ispFieldLocation, 0, false, 0, false);
  ispAddTextRow(&r, 8351, txt(u"JPEG image"), false, 0, false, 0, 0);
  // Thirty lines are more than a tool tip shows, and the 3000 characters of the next row are more
  // than its buffer takes. Field ids 4001 and 4002 let the tool tip test find the two rows.
  ispAddTextRow(&r, 8213, txt(lines(30)), false, 0, false, 4001, 0);
  ispAddTextRow(&r, 8532, txt(std::u16string(3000, u'x')), false, 0, false, 4002, 0);
  ispAddKindRow(&r, ispKindPlainText, 0, txt(u"A group of rows"), 0, 0, 0);
  ispAddKindRow(&r, ispKindFullText, 0, txt(u"A note over the full width of the window"), 0, 4003, 0);
  // Filled in by hand, with a height of its own, instead of through one of the append helpers.
  ispRow picture;
  picture.viewKind = ispKindPicture;
  picture.fieldId = 4004;
  picture.height = 40;
  r.push_back(picture);
  // The section is moved away here, so r must not be used after this point.
  st.sections.push_back(std::move(info));
  }
  // Leaves a single section, the case in which a header click must not fold.
  if (heard::oneSection == 1) return;

  ispSection iptc;
  iptc.id = ispSecIptc;
  iptc.titleId = ispSectionTitleId(iptc.id);
  iptc.expanded = st.sectionExpanded(iptc.id);
  auto& m = iptc.rows;
  ispAddEditRow(&m, ispKindMultiEdit, 8366, txt(u"Sea"), 2000, 0, false, 0, false);
  ispAddEditRow(&m, ispKindEdit, 8370, txt(u"Head"), 2003, 0, false, 0, false);
  // One of the fields whose pasted text is split into lines; its two lines here are the start of
  // the result expected in the paste test.
  ispAddEditRow(&m, ispKindTallEdit, 8952, txt(u"one\r\ntwo"), 2139, 0, false, 0, false);
  ispAddEditRow(&m, ispKindList, 8919, txt(u"***"), ispFieldRating, 3, false, 0, false);
  // An empty text means no date: the date's check box starts off and the time edit disabled.
  ispAddEditRow(&m, ispKindDate, 8388, txt(u""), 2117, 0, false, 0, false);
  ispAddEditRow(&m, ispKindEdit, 8392, txt(u"Town"), 2009, 0, false, 0, false);
  ispAddEditRow(&m, ispKindEdit, 8396, txt(u"Land"), 2011, 0, false, 0, false);
  ispAddEditRow(&m, ispKindMultiEdit, 9032, txt(u"Ann"), 2135, 0, false, 0, false);
  ispAddEditRow(&m, ispKindEdit, 8378, txt(u""), 2005, 0, false, 0, false);
  ispAddTextRow(&m, 8380, txt(u"stored"), false, 0, false, 0, 0);
  st.sections.push_back(std::move(iptc));
  if (heard::oneSection == 2) {
    ispAddItemCatalogSection(t);
    return;
  }

  ispSection cat;
  cat.id = ispSecCatalog;
  cat.titleId = ispSectionTitleId(cat.id);
  cat.expanded = st.sectionExpanded(cat.id);
  auto& c = cat.rows;
  ispAddEditRow(&c, ispKindMultiEdit, 8703, txt(u""), ispFieldTags, 0, false, 0, false);
  // This field and the next are the last editable ones of the last section, the place from which
  // Tab has to wrap round to the first section.
  ispAddEditRow(&c, ispKindEdit, 8487, txt(u""), ispFieldUser1, 0, false, 0, false);
  ispAddEditRow(&c, ispKindEdit, 8488, txt(u""), ispFieldUser1 + 1, 0, false, 0, false);
  // Read-only rows with label ids 8380 to 8386 below the last edit. They make the content taller
  // than a small window, and the Tab walk has to pass over them.
  for (int i = 0; i < 7; ++i)
    ispAddTextRow(&c, uint16_t(8380 + i), txt(u"value " + QString::number(i).toStdU16String()), false, 0, false, 0, 0);
  st.sections.push_back(std::move(cat));
}

// The builder for several items. It ignores the selection's content and gives one empty, editable
// comment row and one read-only row, enough to have a pending edit that applies to more than one
// item.
void buildSelection(const tlvSelection&) {
  ispInspector& st = isp();
  ispSection info;
  info.id = ispSecInformation;
  info.titleId = ispSectionTitleId(info.id);
  ispAddEditRow(&info.rows, ispKindMultiEdit, 6, txt(u""), ispFieldComment, 0, false, 0, false);
  st.sections.push_back(std::move(info));
  ispSection cat;
  cat.id = ispSecCatalog;
  cat.titleId = ispSectionTitleId(cat.id);
  ispAddTextRow(&cat.rows, 8380, txt(u"two items"), false, 0, false, 0, 0);
  st.sections.push_back(std::move(cat));
}

class InspectorWindow : public ::testing::Test {
 protected:
  // Holds the scanned catalog; declared first, so it is destroyed after the tokens and the host
  // window.
  scannedCatalogs lib;
  std::vector<Token> items;
  QMainWindow host;
  // The parent of a docked inspector. It belongs to host through setCentralWidget and is deleted
  // with it.
  QWidget* central = nullptr;

  // Prepares everything but the inspector itself, which a test creates with docked() or ispCreate.
  // A failed ASSERT here skips the test's body, but TearDown still runs.
  void SetUp() override {
    heard::clear();
    uint32_t cat = 0;
    std::tie(cat, items) = ispScanTwoItems(lib, "Holiday", 2048);
    ASSERT_NE(cat, 0u);
    ASSERT_EQ(items.size(), 2u);

    ispResetState();
    // Filled by position, so the order must match the struct's. The last two slots take the text
    // writers again, and calls through them are recorded as "xmp" too.
    ispWriteHooks w{xmpItem, xmp, ratingItem, rating, dateItem, date, xmpItem, xmp};
    ispSetWriteHooks(&w);
    ispFrameHooks f{};
    f.ratings = fillRatings;
    f.colorLabels = fillLabels;
    f.fieldValues = fillValues;
    ispSetFrameHooks(&f);
    ispBuilderHooks b{};
    b.file = buildItem;
    b.selection = buildSelection;
    ispSetBuilderHooks(&b);
    ispWindowHooks wh{};
    // Any of the three outputs may be null, so each is checked before it is filled.
    wh.currentToken = [](Token* t, tlvSelection* sel, uint32_t* src) {
      if (t) *t = heard::current;
      if (sel) {
        *sel = tlvSelection{};
        sel->tokens = heard::selected;
        // The count is kept apart from the tokens and has to be set with them; the tests that
        // build a selection by hand do the same.
        sel->count = sel->tokens.size();
      }
      if (src) *src = 0;
    };
    wh.now = [] { return heard::clock; };
    ispSetWindowHooks(&wh);
    ispViewHooks v{};
    // Passes a layout's result on to the window, which sizes its content and scroll bar from it.
    // The check covers a layout that runs while no window exists.
    v.laidOut = [](const ispLayoutResult& r) {
      if (ispWindow* win = ispWindowObject()) win->laidOut(r);
    };
    ispSetViewHooks(&v);
    ispShowHooks show{};
    show.refresh = [](bool save) { ispRefreshShown(save); };
    ispSetShowHooks(&show);
    uiServices ui{};
    // Stands in for the question box: it notes the question's id and returns the prepared answer
    // at once, so no test blocks on a dialog.
    ui.ask = [](uint32_t id) -> uint16_t {
      heard::asked.push_back(id);
      return heard::answer;
    };
    ui.beep = [](uint32_t) {};
    setUiServices(&ui);
    uiMessages m{};
    m.couldNotSave = [](uint32_t, statusCode, const Token*) {};
    setUiMessages(&m);
    shellUpcalls sh{};
    // Keeps the window-closed event and drops other messages, as well as that same event with
    // value 0. One real close therefore leaves exactly one entry.
    sh.postMessage = [](uint32_t event, void*, int64_t value) -> uint16_t {
      if (event == appEventWindowClosed && value != 0) heard::events.push_back(event);
      return 0;
    };
    setShellUpcalls(&sh);
    // Options are global and some tests change them, such as the tool tip switches, so each value
    // a test relies on is set again here.
    optSetBool(prfSaveIPTCinFiles, 0);
    // With this on, saving an edit for several items asks first; the tests that answer No depend
    // on it.
    optSetBool(prfConfirmMultiItemEdits, 1);
    optSetBool(prfInspectorShowTooltips, 1);
    optSetBool(prfInspectorShowTooltipsEdit, 1);
    optSetBool(prfInspectorIsOpen, 1);

    central = new QWidget(&host);
    central->setObjectName(QStringLiteral("slotHost"));
    host.setCentralWidget(central);
    // Wide enough for the default docked rectangle, which starts at 560 and is 340 wide: 560 + 340
    // = 900.
    host.resize(900, 700);
    host.show();
  }
  void TearDown() override {
    // The window is closed while the fakes are still installed, since closing may save, ask and
    // post a message. The hooks are taken away only after pending events have run. A test may have
    // closed the window already.
    ispClose(false);
    QApplication::processEvents();
    ispSetWriteHooks(nullptr);
    ispSetFrameHooks(nullptr);
    ispSetBuilderHooks(nullptr);
    ispSetWindowHooks(nullptr);
    ispSetViewHooks(nullptr);
    ispSetShowHooks(nullptr);
    setUiServices(nullptr);
    setUiMessages(nullptr);
    setShellUpcalls(nullptr);
  }

  // Creates the window in the host, shows the first item and lets the events run, so that the
  // widgets have their final geometry on return. Showing runs the builder: set heard::oneSection
  // before the call.
  ispWindow* docked(QRect r = QRect(560, 0, 340, 700)) {
    auto* w = static_cast<ispWindow*>(ispCreate(central, r));
    ispShowItem(items[0], ispShowAlways);
    QApplication::processEvents();
    return w;
  }
  // Finds a widget by class and name together, because a name alone can be shared: the date edit
  // and the time edit of field 2117 are both called "2117". A miss is recorded as a failure and
  // gives null.
  template <class W = QWidget>
  W* at(const char* name) {
    W* w = ispWindowObject()->content()->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Looked up again at every call, because folding and building change a row's handles. For an
  // unknown field it records a failure and returns a shared empty row, since a reference cannot be
  // null.
  static ispRow& row(uint32_t field) {
    ispRow* r = nullptr;
    EXPECT_EQ(ispFindField(field, &r), stOk) << field;
    static ispRow none;
    return r ? *r : none;
  }
  // Null when the row has no value widget, as in a folded section, or when the widget is not a
  // text edit.
  static ispTextEdit* edit(uint32_t field) {
    return dynamic_cast<ispTextEdit*>(ispWindowObject()->widgetOf(row(field).valueWindow));
  }
  // The search is recursive, so the inner widgets of combo boxes and date edits count too.
  static size_t widgetCount() { return ispWindowObject()->content()->findChildren<QWidget*>().size(); }
};

// An ispRect has its right and bottom edges just outside, while QRect takes a size: {10, 20, 110,
// 50} becomes 100 wide and 30 high, and its right() is 109.
QRect rectOf(const ispRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

TEST_F(InspectorWindow, WidgetsStandAtTheirControlsAndAreReused) {
  ispWindow* w = docked();
  ispInspector& st = isp();
  ASSERT_EQ(st.sections.size(), 3u);
  // Every live control has its widget at its rectangle, named by its id.
  size_t checked = 0;
  for (const ispSection& s : st.sections) {
    ASSERT_NE(w->widgetOf(s.headerWindow), nullptr);
    EXPECT_EQ(w->widgetOf(s.headerWindow)->objectName(), QString::number(s.id));
    for (const ispRow& r : s.rows)
      for (ispHandle h : {r.labelWindow, r.valueWindow, r.secondWindow}) {
        const ispControl* c = st.controls.find(h);
        // Many rows lack one of the three controls; such a handle is not in the pool and is
        // skipped.
        if (!c) continue;
        QWidget* widget = w->widgetOf(h);
        ASSERT_NE(widget, nullptr);
        // The model's rectangle is the widget's except in height: drop-downs are 20 high whatever
        // the control's rectangle says, and static texts get 3 pixels more.
        QRect want = rectOf(c->rect);
        if (c->kind == ispCtlList || c->kind == ispCtlCombo) want.setHeight(20);
        if (c->kind == ispCtlLabel || c->kind == ispCtlValue) want.setHeight(want.height() + 3);
        EXPECT_EQ(widget->geometry(), want) << c->kind;
        EXPECT_EQ(widget->objectName(), QString::number(c->controlId));
        // Asks about visibility within the content widget, so the answer does not depend on
        // whether the windows around it are shown.
        EXPECT_TRUE(widget->isVisibleTo(w->content()));
        ++checked;
      }
  }
  // Guards against a loop that passes because it found next to nothing to check.
  EXPECT_GT(checked, 50u);
  // Every kind has its widget class.
  EXPECT_NE(at<ispHeaderButton>("65228"), nullptr);
  EXPECT_NE(at<ispTextEdit>("64237"), nullptr);
  EXPECT_NE(at<QComboBox>("64240"), nullptr);
  // List and combo rows both use a QComboBox; the difference is that a combo row's also takes
  // typed text.
  EXPECT_TRUE(at<QComboBox>("64243")->isEditable());
  EXPECT_FALSE(at<QComboBox>("64240")->isEditable());
  EXPECT_NE(at<ispDateEdit>("2117"), nullptr);
  EXPECT_NE(at<QTimeEdit>("2117"), nullptr);
  for (const char* tool : {"3778", "3780", "3781"}) EXPECT_NE(at<QToolButton>(tool), nullptr);
  EXPECT_EQ(at<QComboBox>("2127")->currentText(), QStringLiteral("***"));
  EXPECT_EQ(edit(ispFieldComment)->toPlainText(), QStringLiteral("first line\nsecond line"));

  // A second item of the same kind makes no widget.
  const uint64_t made = st.controls.madeCount();
  // Both counts are needed: a control destroyed and made again would leave the widget count equal
  // but raise the made count.
  const size_t widgets = widgetCount();
  ispShowItem(items[1], ispShowAlways);
  QApplication::processEvents();
  EXPECT_EQ(st.controls.madeCount(), made);
  EXPECT_EQ(widgetCount(), widgets);
  // Saving untouched rows, multi-line ones included, writes nothing.
  EXPECT_EQ(saveEditedValues(nullptr, true), stOk);
  EXPECT_TRUE(heard::writes.empty());
  EXPECT_FALSE(ispHasEdits());
}

TEST_F(InspectorWindow, HeaderClicksFoldAndTypedTextSurvives) {
  docked();
  // Set on the widget alone; the model learns of it when the section folds and the widget goes
  // away.
  edit(2000)->setPlainText(QStringLiteral("Sea and\nsky"));
  auto* header = at<ispHeaderButton>("65228");
  QTest::mouseClick(header, Qt::LeftButton);
  EXPECT_TRUE(ispSectionCollapsed(ispSecIptc));
  EXPECT_EQ(header->text(), QStringLiteral("+IPTC/XMP"));
  // A folded row has no value widget, so from here on the typed text can live only in the model.
  EXPECT_EQ(row(2000).valueWindow, 0u);
  QTest::mouseClick(header, Qt::LeftButton);
  EXPECT_FALSE(ispSectionCollapsed(ispSecIptc));
  EXPECT_EQ(header->text(), QStringLiteral("IPTC/XMP"));
  EXPECT_EQ(edit(2000)->toPlainText(), QStringLiteral("Sea and\nsky"));
  // Folded again, the save sends what was typed.
  QTest::mouseClick(header, Qt::LeftButton);
  ASSERT_EQ(saveEditedValues(nullptr, true), stOk);
  ASSERT_EQ(heard::writes.size(), 1u);
  // Written from the model while the section is folded, with the widget's \n turned into \r\n.
  EXPECT_EQ(heard::writes[0], "xmp 2000 Sea and\r\nsky");
}

TEST_F(InspectorWindow, OneSectionDoesNotFold) {
  // Set before docked(), which already runs the builder.
  heard::oneSection = 1;
  docked();
  ASSERT_EQ(isp().sections.size(), 1u);
  QTest::mouseClick(at<ispHeaderButton>("65222"), Qt::LeftButton);
  EXPECT_FALSE(ispSectionCollapsed(ispSecInformation));
}

TEST_F(InspectorWindow, PasteConvertsListFieldsAndLeavesTheClipboard) {
  docked();
  // Three formats, one of them private, so that a paste which puts plain text back on the
  // clipboard would be noticed. The clipboard takes ownership of the object.
  auto* data = new QMimeData;
  data->setText(QStringLiteral("a; b, c"));
  data->setHtml(QStringLiteral("<b>a; b, c</b>"));
  data->setData(QStringLiteral("application/x-test"), QByteArray("\x01\x02\x03", 3));
  QApplication::clipboard()->setMimeData(data);
  // Copies formats and bytes, because the QMimeData belongs to the clipboard and may be replaced
  // by the next change.
  auto snapshot = [] {
    std::vector<std::pair<QString, QByteArray>> out;
    const QMimeData* m = QApplication::clipboard()->mimeData();
    for (const QString& f : m->formats()) out.emplace_back(f, m->data(f));
    return out;
  };
  const auto before = snapshot();
  // The cases run in order on the same widgets: the last one starts from the comment that the case
  // before it left, so its text is appended twice. List fields turn "a; b, c" into three lines;
  // the comment takes it unchanged.
  struct paste {
    uint32_t field;
    Qt::Key key;
    Qt::KeyboardModifier mod;
    const char* want;
  } cases[] = {
      {ispFieldTags, Qt::Key_V, Qt::ControlModifier, "a\nb\nc"},
      {2139, Qt::Key_Insert, Qt::ShiftModifier, "one\ntwoa\nb\nc"},
      {2135, Qt::Key_V, Qt::ControlModifier, "Anna\nb\nc"},
      {ispFieldComment, Qt::Key_V, Qt::ControlModifier, "first line\nsecond linea; b, c"},
      {ispFieldComment, Qt::Key_Insert, Qt::ShiftModifier, "first line\nsecond linea; b, ca; b, c"},
  };
  for (const paste& p : cases) {
    ispTextEdit* e = edit(p.field);
    ASSERT_NE(e, nullptr);
    e->setFocus();
    // Pasting at the end appends, so "Ann" followed by "a", "b" and "c" gives "Anna" as its first
    // line.
    e->moveCursor(QTextCursor::End);
    QTest::keyClick(e, p.key, p.mod);
    EXPECT_EQ(e->toPlainText().toStdString(), p.want) << p.field;
  }
  EXPECT_EQ(snapshot(), before);
  // The menu's paste goes the same way; a plain paste converts nothing.
  edit(ispFieldTags)->clear();
  EXPECT_EQ(ispPasteText(row(ispFieldTags), dspCmdEditPaste, true), stOk);
  EXPECT_EQ(edit(ispFieldTags)->toPlainText(), QStringLiteral("a\nb\nc"));
  edit(ispFieldTags)->clear();
  // The same function and the same field with the other command id: the separators stay as they
  // are.
  EXPECT_EQ(ispPasteText(row(ispFieldTags), 44105, true), stOk);
  EXPECT_EQ(edit(ispFieldTags)->toPlainText(), QStringLiteral("a; b, c"));
  QApplication::clipboard()->clear();
  EXPECT_EQ(ispPasteText(row(ispFieldTags), dspCmdEditPaste, true), stFail);
}

TEST_F(InspectorWindow, ToolTips) {
  docked();
  auto tip = [](uint32_t field) { return ispToolTipText(row(field).valueWindow); };
  const std::u16string thirty = tip(4001);
  EXPECT_EQ(std::count(thirty.begin(), thirty.end(), u'\n'), 21);
  EXPECT_TRUE(thirty.ends_with(u"line 22"));
  // 3000 characters without a break: here the length limit cuts, one below the buffer's size, and
  // not the line limit.
  EXPECT_EQ(tip(4002).size(), ispToolTipBuffer - 1);
  EXPECT_FALSE(tip(ispFieldComment).empty());
  // The widget asks for its tip on demand.
  QWidget* value = ispWindowObject()->widgetOf(row(4001).valueWindow);
  // Sent straight to the widget, so the tip comes without a hover delay and through the same event
  // filter as a real one.
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), value->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(value, &help);
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("line 22")));
  EXPECT_FALSE(QToolTip::text().contains(QStringLiteral("line 23")));
  QToolTip::hideText();
  // The switches are read at every build.
  optSetBool(prfInspectorShowTooltipsEdit, 0);
  ispShowItem(items[0], ispShowAlways);
  // The edit switch silences editable rows alone; the static text keeps its tip until the general
  // switch goes off below.
  EXPECT_TRUE(tip(ispFieldComment).empty());
  EXPECT_FALSE(tip(4001).empty());
  optSetBool(prfInspectorShowTooltips, 0);
  ispShowItem(items[0], ispShowAlways);
  EXPECT_TRUE(tip(4001).empty());
}

TEST_F(InspectorWindow, FloatingRectangleAndMinimumSize) {
  // Left and right are equal, so the stored rectangle is unusable and the opening rectangle falls
  // back to the default.
  optSetRect(prfInspectorWinRect, optRect{100, 100, 100, 400});  // width 0
  auto* w = static_cast<ispWindow*>(ispCreate(nullptr, QRect()));
  QApplication::processEvents();
  EXPECT_TRUE(w->isWindow());
  // The default rectangle, fitted into this screen's work area.
  const QRect area = w->screen()->availableGeometry();
  // QRect's right() and bottom() lie inside the area, hence the + 1: an area 1920 wide from 0 has
  // right() 1919 and must be passed as 1920.
  const ispRect want = ispOpeningRect(ispRect{100, 100, 100, 400},
                                      ispRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
  EXPECT_EQ(w->frameGeometry(), rectOf(want));
  const QPoint floatingAt = w->frameGeometry().topLeft();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("mediaInspector"));
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
  w->resize(150, 100);
  // The minimum applies to the size without the frame: 150 by 100 is raised to 200 by 240.
  EXPECT_EQ(w->size(), QSize(200, 240));
  // Docked it has no minimum.
  ASSERT_EQ(ispSetDocked(false, QRect(0, 0, 120, 90), central), stOk);
  EXPECT_FALSE(w->isWindow());
  EXPECT_EQ(w->geometry(), QRect(0, 0, 120, 90));
  EXPECT_TRUE(isp().docked);
  // Floating again it takes back the rectangle it had.
  ASSERT_EQ(ispSetDocked(true, QRect(), nullptr), stOk);
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->frameGeometry().topLeft(), floatingAt);
}

TEST_F(InspectorWindow, ShowCurrentWithinThreeSeconds) {
  docked();
  heard::current = items[1];
  const uint64_t before = ispBuildCount();
  // Item 0 is shown and item 1 is current, so this call has to build.
  ispShowCurrent();
  EXPECT_EQ(ispBuildCount(), before + 1);
  EXPECT_EQ(tokenCompare(isp().shown, items[1]), 0);
  // One millisecond short of the limit: the same token is not built again. The next step reaches
  // 3000 and it is.
  heard::clock += 2999;
  ispShowCurrent();
  EXPECT_EQ(ispBuildCount(), before + 1);
  heard::clock += 1;
  ispShowCurrent();
  EXPECT_EQ(ispBuildCount(), before + 2);
  // Several selected (the first of them shown): one selection build,
  // repeated within 3 s not again.
  heard::selected = items;
  ispShowCurrent();
  EXPECT_EQ(ispBuildCount(), before + 3);
  EXPECT_TRUE(isp().multiSelection);
  // With several items there is no single shown token; its kind is 0.
  EXPECT_EQ(isp().shown.kind, 0);
  ispShowCurrent();
  EXPECT_EQ(ispBuildCount(), before + 3);
}

TEST_F(InspectorWindow, AppEvents) {
  docked();
  ispInspector& st = isp();
  const Token other = items[1];
  const Token catalog = tokenParent(items[0]);
  const Token findToken{tokenKindFindResult, tokenNoId, tokenNoId, tokenNoId, 7};
  // The order of the cases matters, as each starts from what the last one left shown. The first
  // switches to the removed item's parent; the fifth tells of the same removal again and builds
  // nothing, because that parent is already shown.
  struct ev {
    const char* what;
    std::function<void()> tell;
    int builds;
  } cases[] = {
      {"removed: the parent of the token is not shown", [&] { ispObjectGone(&other); }, 1},
      {"moved without a token: the content stays", [] { ispObjectGone(nullptr); }, 0},
      {"changed, not shown", [&] { ispObjectChanged(other); }, 0},
      {"labels: the shown token again", [] { ispLabelsChanged(); }, 1},
      {"unloaded: its parent is shown already", [&] { ispObjectGone(&other); }, 0},
      {"another find's results", [&] { ispFindResults(&findToken); }, 0},
  };
  for (const ev& e : cases) {
    // Compared as a difference, because the build counter runs on through all the cases.
    const uint64_t before = ispBuildCount();
    e.tell();
    EXPECT_EQ(ispBuildCount() - before, uint64_t(e.builds)) << e.what;
  }
  // The cases above left the parent shown; an item must be shown again for a change to it to
  // matter.
  ispShowItem(items[0], ispShowAlways);
  uint64_t before = ispBuildCount();
  ispObjectChanged(items[0]);
  EXPECT_EQ(ispBuildCount(), before + 1);
  ispCatalogReplaced(catalog);  // the shown item lies within
  EXPECT_EQ(ispBuildCount(), before + 2);
  EXPECT_EQ(tokenCompare(st.shown, catalog), 0);
  // Settings changed: saved, laid out again without a rebuild, the tool-tip switches read.
  ispShowItem(items[0], ispShowAlways);
  before = ispBuildCount();
  optSetBool(prfInspectorShowTooltips, 0);
  const uint64_t made = st.controls.madeCount();
  // A pending edit shows that a settings change saves first, even though it neither builds nor
  // makes a control.
  edit(2003)->setPlainText(QStringLiteral("New head"));
  ispSettingsChanged();
  EXPECT_EQ(ispBuildCount(), before);
  EXPECT_FALSE(st.toolTips);
  EXPECT_EQ(st.controls.madeCount(), made);
  ASSERT_EQ(heard::writes.size(), 1u);
  EXPECT_EQ(heard::writes[0], "xmp 2003 New head");
  // While a save runs it waits for the save's end.
  st.saving = true;
  ispSettingsChanged();
  EXPECT_EQ(st.releaseAfterSave, 0);
  // No real save ends here to take up the noted request, so the test puts both members back by
  // hand before it goes on.
  st.saving = false;
  st.releaseAfterSave = -1;
  // A discarded find shows the catalog list root.
  const Token found{tokenKindFindResult, tokenNoId, tokenNoId, tokenNoId, 0};
  st.shown.id1 = tokenNoId;
  ispFindResults(&found);
  EXPECT_EQ(tokenCompare(st.shown, tokenSpecial(tokenSpecialLibrary)), 0);
}

TEST_F(InspectorWindow, ToolButtonsAndDates) {
  docked();
  ispInspector& st = isp();
  // Shift+click on "Edit Values" saves and keeps editing.
  edit(2009)->setPlainText(QStringLiteral("City"));
  // With Shift the button saves without leaving edit mode; the plain click on the other button
  // below leaves it.
  QTest::mouseClick(at<QToolButton>("3780"), Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(heard::writes.size(), 1u);
  EXPECT_EQ(heard::writes[0], "xmp 2009 City");
  EXPECT_TRUE(st.editing);
  // "Cancel Editing" drops the edits: the saved value is back.
  edit(2009)->setPlainText(QStringLiteral("Village"));
  QTest::mouseClick(at<QToolButton>("3778"), Qt::LeftButton);
  EXPECT_FALSE(st.editing);
  EXPECT_EQ(heard::writes.size(), 1u);
  // The builder would give "Town" again, so "City" shows that the row kept the saved value and
  // that cancelling did not build anew.
  EXPECT_EQ(ispWindowObject()->text(row(2009).valueWindow), u"City");
  // "Edit Values" in a folded IPTC/XMP header with editing off unfolds it and Annotations.
  ASSERT_EQ(ispCollapseSection(ispSecIptc), stOk);
  // The fake builder makes no Annotations section here, so only its fold state can be checked.
  st.setSectionExpanded(ispSecAnnotations, false);
  ispSection* iptc = nullptr;
  ASSERT_EQ(ispFindSection(ispSecIptc, &iptc), stOk);
  ispHandle button = 0;
  // Taken from the rows by its view kind: a folded section still has this button's handle,
  // although its other value widgets are gone.
  for (const ispRow& r : iptc->rows)
    if (r.viewKind == ispCtlEditValues) button = r.valueWindow;
  ASSERT_NE(button, 0u);
  QTest::mouseClick(static_cast<QToolButton*>(ispWindowObject()->widgetOf(button)), Qt::LeftButton);
  EXPECT_TRUE(st.editing);
  EXPECT_FALSE(ispSectionCollapsed(ispSecIptc));
  EXPECT_TRUE(st.sectionExpanded(ispSecAnnotations));
  // Checking the date enables the time edit.
  auto* dateEdit = at<ispDateEdit>("2117");
  auto* timeEdit = at<QTimeEdit>("2117");
  EXPECT_FALSE(dateEdit->hasDate());
  EXPECT_FALSE(timeEdit->isEnabled());
  dateEdit->check()->click();
  EXPECT_TRUE(timeEdit->isEnabled());
  dateEdit->check()->click();
  EXPECT_FALSE(timeEdit->isEnabled());
  // Its earliest date is the catalog time's first day.
  EXPECT_EQ(dateEdit->edit()->minimumDate(), QDate(1960, 1, 1));
}

TEST_F(InspectorWindow, WriteBackFindsScrollsAndRefreshesBesideOtherHooks) {
  // Another module's member stays when the inspector registers its own.
  wbHooks other{};
  other.kindHasXmp = [](uint32_t kind) { return kind == 0x51515151u; };
  mergeWbHooks(other);
  ispRegisterWriteBackHooks();
  EXPECT_TRUE(wbKindHasXmp(0x51515151u));
  // 260 pixels high, so the content is taller than the window and the field sought lies below the
  // first screenful.
  docked(QRect(560, 0, 340, 260));
  const ispInspector& st = isp();
  ASSERT_GT(st.contentHeight, st.windowHeight);
  // The row of a field: its edit's place in the content.
  uint32_t position = 0;
  ASSERT_EQ(wbUp().ispFindField(ispFieldUser1, &position), stOk);
  QWidget* user = ispWindowObject()->widgetOf(row(ispFieldUser1).valueWindow);
  EXPECT_EQ(int(position), user->mapTo(ispWindowObject()->content(), QPoint(0, 0)).y());
  EXPECT_GT(int(position), st.windowHeight);
  // No row of the fake sections has this field. The position is asked for again afterwards and not
  // relied on after the failed call.
  EXPECT_EQ(wbUp().ispFindField(2170, &position), stNotFound);  // not shown
  // Out of view: brought up; in view with the flag: left where it is.
  ASSERT_EQ(wbUp().ispFindField(ispFieldUser1, &position), stOk);
  // True means scroll only if the position is out of view; false scrolls in any case, as the last
  // call here shows.
  wbUp().ispScrollTo(int32_t(position), true);
  EXPECT_EQ(st.scrollPos, ispScrollTo(int32_t(position)));
  EXPECT_GT(st.scrollPos, 0);
  EXPECT_EQ(ispWindowObject()->scrollBar()->value(), st.scrollPos);
  const int32_t at = st.scrollPos;
  // Ten pixels below the top edge is in view, so nothing may move.
  wbUp().ispScrollTo(at + 10, true);
  EXPECT_EQ(st.scrollPos, at);
  wbUp().ispScrollTo(0, false);
  EXPECT_EQ(st.scrollPos, 0);
  // The refresh after a write saves what was typed first.
  edit(2009)->setPlainText(QStringLiteral("Harbour"));
  wbUp().ispRefresh(1, 0, nullptr);
  ASSERT_EQ(heard::writes.size(), 1u);
  EXPECT_EQ(heard::writes[0], "xmp 2009 Harbour");
  // TearDown does not take these hooks away, so the test does it itself.
  setWbHooks(nullptr);
}

TEST_F(InspectorWindow, ClosingSavesFirst) {
  optSetRect(prfInspectorWinRect, optRect{50, 50, 400, 500});
  auto* w = static_cast<ispWindow*>(ispCreate(nullptr, QRect()));
  ispShowItem(items[0], ispShowAlways);
  // A failing write keeps the window open.
  heard::writeResult = -1;
  edit(2003)->setPlainText(QStringLiteral("Broken"));
  EXPECT_FALSE(w->close());
  EXPECT_EQ(ispWindowObject(), w);
  EXPECT_TRUE(heard::events.empty());
  // No to the multi-item question keeps it open too.
  heard::writeResult = stOk;
  heard::selected = items;
  // The call switches edit mode over instead of setting it: the first turns it off, the second on.
  ispSetEditMode(false);  // discards the failed edit
  ispSetEditMode(false);  // editing on again
  {
    tlvSelection both;
    both.tokens = items;
    both.count = items.size();
    ispShowSelection(both, 0);
  }
  edit(ispFieldComment)->setPlainText(QStringLiteral("both"));
  // Closing with edits for several items asks first. No refuses the close, leaves the is-open
  // option on and posts no event.
  heard::answer = uiAnswerNo;
  EXPECT_FALSE(w->close());
  EXPECT_EQ(ispWindowObject(), w);
  EXPECT_TRUE(heard::events.empty());
  EXPECT_EQ(optGetBool(prfInspectorIsOpen), 1);
  // Yes: saved, 32797 once, option 21 off.
  heard::answer = uiAnswerYes;
  EXPECT_TRUE(w->close());
  EXPECT_EQ(heard::events.size(), 1u);
  EXPECT_EQ(optGetBool(prfInspectorIsOpen), 0);
  // The window is gone as soon as close() returns, without a turn of the event loop.
  EXPECT_EQ(ispWindowObject(), nullptr);
  EXPECT_FALSE(isp().windowExists);
}

// Several items with pending edits: setting their XMP date saves the edits
// first; when the user goes back to the edits nothing is written and the
// edits stay.
TEST_F(InspectorWindow, AnXmpDateOfSeveralItemsWaitsForTheEditsToBeSaved) {
  docked();
  heard::selected = items;
  tlvSelection both;
  both.tokens = items;
  both.count = items.size();
  ispShowSelection(both, 0);
  ASSERT_TRUE(isp().multiSelection);
  edit(ispFieldComment)->setPlainText(QStringLiteral("both"));
  heard::answer = uiAnswerNo;
  // The date command meets the pending comment first. One question and no write show that it
  // stopped at the answer No, before any date was set.
  ispRunCommand(amDateFromExif, ispCommandScope{}, 0);
  EXPECT_EQ(heard::asked.size(), 1u);
  EXPECT_TRUE(heard::writes.empty());
  EXPECT_TRUE(isp().editing);
  ASSERT_NE(edit(ispFieldComment), nullptr);
  EXPECT_EQ(edit(ispFieldComment)->toPlainText(), QStringLiteral("both"));
  EXPECT_TRUE(ispHasEdits());
}

// Return in a one-line edit saves the edits at once; editing stays on.
TEST_F(InspectorWindow, ReturnInALineEditSavesTheEdits) {
  docked();
  ispTextEdit* headline = edit(2003);
  ASSERT_NE(headline, nullptr);
  // The key goes to the focused edit with its text already replaced, so Return finds something to
  // save.
  headline->setFocus();
  headline->setPlainText(QStringLiteral("Storm"));
  QTest::keyClick(headline, Qt::Key_Return);
  EXPECT_EQ(heard::writes, (std::vector<std::string>{"xmp 2003 Storm"}));
  EXPECT_TRUE(isp().editing);
  EXPECT_FALSE(ispHasEdits());
  // Looked up again instead of using headline, since a save may refresh the rows and their
  // widgets.
  ASSERT_NE(edit(2003), nullptr);
  EXPECT_EQ(edit(2003)->toPlainText(), QStringLiteral("Storm"));
}

// A close and an edit switch asked for while a save writes (from a
// question's event loop, or a writer's refresh) wait: the save reads every
// row to its end, the window closes after it.
TEST_F(InspectorWindow, ACloseOrEditSwitchDuringASaveWaitsForIt) {
  ispWindow* w = docked();
  // Two edits are needed: the requests arrive during the first write, while the second row is
  // still unread.
  edit(2003)->setPlainText(QStringLiteral("First"));
  edit(2009)->setPlainText(QStringLiteral("Second"));
  // Runs inside each write, so both requests are made twice in this save. Neither may take effect
  // before the save returns.
  heard::duringWrite = [] {
    ispSetEditMode(true);
    ispClose(false);
  };
  EXPECT_EQ(saveEditedValues(nullptr, true), stOk);
  // Taken away before the wait, so that a later write cannot ask again.
  heard::duringWrite = nullptr;
  EXPECT_EQ(heard::writes, (std::vector<std::string>{"xmp 2003 First", "xmp 2009 Second"}));
  // The window is still there and still editing right after the save: the close is tried again
  // from a timer.
  EXPECT_TRUE(isp().editing);
  EXPECT_EQ(ispWindowObject(), w);
  // Runs the event loop for four retry intervals, enough for the waiting close to go through.
  QTest::qWait(4 * ispCloseRetryMs);
  EXPECT_EQ(ispWindowObject(), nullptr);
  EXPECT_FALSE(isp().windowExists);
}

// The sections of a JPEG tagged by exiftool and scanned: what is typed into
// them reaches the writer in the forms it takes.
TEST_F(InspectorWindow, TheIptcAndAnnotationsSectionsOfATaggedJpeg) {
  ispTaggedJpegs tagged;
  // The record comes from a file tagged and scanned during the test, so without the tools the test
  // is skipped and does not fail.
  if (!tagged.scan(lib)) GTEST_SKIP() << "exiftool or ImageMagick missing, or the scan stored no record";
  heard::oneSection = 3;
  heard::record = tagged.records["tagged.jpg"];
  // Created directly, because docked() would show item 0 of the fixture's catalog first.
  auto* w = static_cast<ispWindow*>(ispCreate(central, QRect(0, 0, 360, 700)));
  host.resize(360, 700);
  ispShowItem(tagged.items["tagged.jpg"], ispShowAlways);
  QApplication::processEvents();
  ASSERT_TRUE(isp().editing);
  ASSERT_TRUE(ispHasSection(ispSecAnnotations));
  // Viewing, the stored rows; editing, every visible row.
  ispSetEditMode(false);  // off: the stored rows
  QApplication::processEvents();
  w->scrollTo(ispScrollTo(ispSectionScrollY(ispSecIptc)));
  QApplication::processEvents();
  testui::saveScreenshot(w, "inspector-iptc-viewing");
  ispSetEditMode(false);  // on: every visible row
  w->scrollTo(ispScrollTo(ispSectionScrollY(ispSecIptc)));
  QApplication::processEvents();
  testui::saveScreenshot(w, "inspector-iptc-editing");
  // Starts 300 pixels above the section, so that the rows before it are in the picture too.
  w->scrollTo(ispScrollTo(ispSectionScrollY(ispSecAnnotations) - 300));
  QApplication::processEvents();
  testui::saveScreenshot(w, "inspector-annotations-editing");
  ASSERT_TRUE(isp().editing);
  edit(2000)->setPlainText(QStringLiteral("Sea & sky"));
  edit(2139)->setPlainText(QStringLiteral("sea\nboat"));
  ispRow* project = nullptr;
  // The second annotation. The model keeps name and value as one text, "Project=X"; the edit shows
  // just "X", and saving joins them again to "Project=Y".
  ASSERT_EQ(ispFindField(ispFieldAnnotationFirst + 1, &project), stOk);
  EXPECT_EQ(project->valueText, u"Project=X");
  auto* value = dynamic_cast<ispTextEdit*>(w->widgetOf(project->valueWindow));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->toPlainText(), QStringLiteral("X"));
  value->setPlainText(QStringLiteral("Y"));
  ASSERT_EQ(saveEditedValues(nullptr, true), stOk);
  // Exactly three writes: the rows of the real record that were not touched are not sent.
  EXPECT_EQ(heard::writes,
            (std::vector<std::string>{"xmp 2000 Sea & sky", "xmp 2139 sea\r\nboat", "xmp 2137 Project=Y"}));
  // The recording date refuses a year before 1960, typed or picked from its calendar.
  auto* date = at<ispDateEdit>("2117");
  ASSERT_TRUE(date->hasDate());
  EXPECT_EQ(date->edit()->date(), QDate(2024, 5, 17));
  date->edit()->setFocus();
  date->edit()->selectAll();
  // Typed over the year of a valid date; the entry is refused and the year from the file, 2024,
  // stands.
  QTest::keyClicks(date->edit(), QStringLiteral("1959"));
  QTest::keyClick(date->edit(), Qt::Key_Enter);
  EXPECT_EQ(date->edit()->date().year(), 2024);
  EXPECT_EQ(date->edit()->calendarWidget()->minimumDate(), QDate(1960, 1, 1));
}

TEST_F(InspectorWindow, Screenshots) {
  heard::oneSection = 2;
  ispWindow* w = docked(QRect(0, 0, 360, 700));
  host.resize(360, 700);
  // Viewing.
  ispSetEditMode(false);
  QApplication::processEvents();
  testui::saveScreenshot(w, "inspector-docked-viewing");
  // Editing, the catalog section folded.
  ispSetEditMode(false);
  ispCollapseSection(ispSecCatalog);
  QApplication::processEvents();
  EXPECT_TRUE(isp().editing);
  testui::saveScreenshot(w, "inspector-docked-editing");
}

TEST_F(InspectorWindow, TheWheelAndTheScrollBarScrollTheContent) {
  ispWindow* w = docked(QRect(560, 0, 340, 300));
  const ispInspector& st = isp();
  ASSERT_GT(st.contentHeight, w->height());
  QScrollBar* bar = w->scrollBar();
  EXPECT_TRUE(bar->isEnabled());
  // The bar's range is what does not fit: a content of 900 in a window 300 high gives a maximum of
  // 600.
  EXPECT_EQ(bar->maximum(), st.contentHeight - w->height());
  // One wheel event moves 20 pixels, a large turn too; over a row's widget as over the window.
  auto wheel = [&](QWidget* over, int delta) {
    QWheelEvent e(QPointF(10, 10), over->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &e);
  };
  wheel(w, -120);
  EXPECT_EQ(st.scrollPos, 20);
  // Ten notches in one event still move 20 pixels, and the event reaches the window although a
  // row's widget gets it.
  wheel(at("64237"), -1200);
  EXPECT_EQ(st.scrollPos, 40);
  EXPECT_EQ(w->content()->y(), -40);
  EXPECT_EQ(bar->value(), 40);
  wheel(w, 360);
  EXPECT_EQ(st.scrollPos, 20);
  // The bar's own actions: a line, the end, the start.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(st.scrollPos, 40);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(st.scrollPos, st.contentHeight - w->height());
  EXPECT_EQ(w->content()->y(), -st.scrollPos);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(st.scrollPos, 0);
  bar->setValue(100);  // a drag's end
  EXPECT_EQ(st.scrollPos, 100);
  EXPECT_EQ(w->content()->y(), -100);
  // Growing the window while scrolled moves the content down; everything
  // fitting, it is back at the start.
  w->resize(340, 350);
  QApplication::processEvents();
  // The window grew by 50 pixels and the scroll position gives up the same amount: 100 - 50 = 50.
  EXPECT_EQ(st.scrollPos, 50);
  w->resize(340, st.contentHeight + 50);
  QApplication::processEvents();
  EXPECT_EQ(st.scrollPos, 0);
  EXPECT_EQ(w->content()->y(), 0);
  EXPECT_FALSE(bar->isEnabled());
  // A wider window re-places the value column.
  w->resize(500, 300);
  QApplication::processEvents();
  // The value column starts 12 pixels after the label column. With V at 120 the edit would be 483
  // - 120 - 13 = 350 wide.
  const int32_t V = st.labelColumn + 12;
  EXPECT_EQ(at("64237")->x(), V);
  EXPECT_EQ(at("64237")->width(), (500 - 17) - V - 13);
}

TEST_F(InspectorWindow, TabWalksTheEditsAndListsAroundTheSections) {
  ispWindow* w = docked(QRect(560, 0, 340, 300));
  host.activateWindow();
  // QApplication::focusWidget() gives null while no window of the program is active, so the focus
  // checks below need this.
  QApplication::setActiveWindow(&host);
  ispTextEdit* name = edit(ispFieldName);
  ispTextEdit* last = edit(ispFieldUser1 + 1);
  ASSERT_TRUE(name && last);
  // From the last edit of the last section to the first of the first.
  last->setFocus();
  QTest::keyClick(last, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), name);
  EXPECT_EQ(name->textCursor().selectedText(), QStringLiteral("a.jpg")) << "all selected";
  EXPECT_EQ(isp().scrollPos, 0);
  // Shift+Tab back to the last, scrolled into view.
  QTest::keyClick(name, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), last);
  EXPECT_GT(isp().scrollPos, 0);
  // Measured in the window and not in the content, so that the check is about what can be seen:
  // the whole edit lies between the top and bottom edges.
  const QPoint top = last->mapTo(w, QPoint(0, 0));
  EXPECT_GE(top.y(), 0);
  EXPECT_LE(top.y() + last->height(), w->height());
  // Into a drop-down: its list opens.
  ispTextEdit* comment = edit(ispFieldComment);
  comment->setFocus();
  QTest::keyClick(comment, Qt::Key_Tab);
  auto* label = at<QComboBox>("64240");
  EXPECT_TRUE(label->view()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), label->view()) << "the open list has the keys";
  // An open list keeps the keyboard, so it is closed before the test goes on.
  label->hidePopup();
  // Editing off: no row is editable; Tab returns at once and the focus stays.
  ispSetEditMode(false);
  QApplication::processEvents();
  w->setFocus();
  QTest::keyClick(w, Qt::Key_Tab);
  // The window itself has no handle, so the walk starts from none. With no editable row it must
  // give up with stNotFound instead of going round the sections for ever.
  EXPECT_EQ(ispFocusNext(ispWindow::handleOf(w), false), stNotFound);
}

TEST_F(InspectorWindow, FloatingScrolledWithTheFocusInAnEditScreenshot) {
  optSetRect(prfInspectorWinRect, optRect{40, 40, 400, 460});
  auto* w = static_cast<ispWindow*>(ispCreate(nullptr, QRect()));
  ispShowItem(items[0], ispShowAlways);
  QApplication::processEvents();
  w->resize(360, 420);
  QApplication::processEvents();
  const ispInspector& st = isp();
  ASSERT_GT(st.contentHeight, w->height());
  w->activateWindow();
  QApplication::setActiveWindow(w);
  // Packed into one number: the action in the low 16 bits and the position in the high 16. For a
  // content of 1000 in a window 420 high the position is 290.
  ispScroll(0, ispScrollThumbPosition | (uint32_t((st.contentHeight - w->height()) / 2) << 16));
  const int32_t half = st.scrollPos;
  EXPECT_EQ(half, (st.contentHeight - w->height()) / 2);
  // An edit in view takes the focus without a scroll.
  uint32_t inView = 0;
  for (const ispSection& s : st.sections)
    for (const ispRow& r : s.rows) {
      const ispControl* c = st.controls.find(r.valueWindow);
      // Takes the first editable edit that lies wholly between the scroll position and the bottom
      // of the visible part; once one is found the test on inView keeps it.
      if (!inView && c && ispRowIsEditable(r) && ispIsEditKind(r.editKind) && c->rect.top >= half &&
          c->rect.bottom <= half + st.clientHeight)
        inView = r.fieldId;
    }
  ASSERT_NE(inView, 0u);
  ASSERT_EQ(ispFocusField(inView), stOk);
  QApplication::processEvents();
  // Focusing an edit that is already in view must leave the scroll position as it was.
  EXPECT_EQ(st.scrollPos, half);
  EXPECT_EQ(QApplication::focusWidget(), edit(inView));
  testui::saveScreenshot(w, "inspector-floating-scrolled");
}

}  // namespace
