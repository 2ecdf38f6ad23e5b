#include "inspector/window/ispCommands.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "core/conversion.h"
#include "core/stringEngine.h"
#include "core/stringList.h"
#include "core/upcalls.h"
#include "core/appEvents.h"
#include "database/dbCatTexts.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "frame/mainMenu/mainMenuState.h"
#include "frame/tokenPreview.h"
#include "generatorlink/writeback/writeBack.h"
#include "inspector/ispContentMenus.h"
#include "inspector/ispElements.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispSave.h"
#include "inspector/ispScrolling.h"
#include "inspector/ispShowing.h"
#include "inspector/ispXmpRecord.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispStaticText.h"
#include "inspector/window/ispWindow.h"
#include "prefs/optionIds.h"
#include "scan/driveEngine.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "search/queryEngine.h"
#include "uiservices/actions.h"
#include "uiservices/clipboard.h"
#include "uiservices/preferences.h"
#include "uiservices/webLookups.h"
#include "views/window/windowManager.h"
#include "vocabularies/keywords.h"
#include "vocabularies/people.h"
#include "vocabularies/xmpPresets.h"

namespace {

constexpr uint32_t preferencesCatalogsPage = 3;

ispCommandScope g_scope;
const ispCommandScope g_none;
bool g_running = false;

const ispRow* scopeRow() { return g_scope.hasRow ? &g_scope.row : nullptr; }

std::u16string windowText(ispHandle h) { return h ? isp().controls.port().text(h) : std::u16string(); }

void toClipboard(const std::u16string& text) { amSetClipboardText(QString::fromStdU16String(text)); }
void toClipboard(strBlock text) { toClipboard(strTake(text)); }

// The value edit's selection, else its whole text; without an edit the
// row's value window.
std::u16string valueText() {
  if (auto* w = qobject_cast<QTextEdit*>(g_scope.edit)) {
    const std::u16string selected = ispSelectedText(w);
    return selected.empty() ? w->toPlainText().toStdU16String() : selected;
  }
  return g_scope.hasRow ? windowText(g_scope.row.valueWindow) : std::u16string();
}

// The field's texts over the selected tokens: one entry per line, line
// breaks normalised, each line once, sorted, joined with CR LF.
std::u16string selectedLines(uint32_t field) {
  DA tokens = ispSelectedTokens();
  strBlock text = tokenListText(&tokens, field, false, false, u'\n');
  memFreeDA(&tokens);
  strSortUniqueLines(&text);
  return strTake(text);
}

// The keyword or people text of the vocabulary commands: the value text, or
// for several items with the various mark (or a row of several values)
// every selected token's lines.
std::u16string vocabularyText(uint32_t field) {
  std::u16string text = valueText();
  const ispInspector& st = isp();
  if (st.multiSelection && (text.starts_with(ispVariousMark()) || (g_scope.hasRow && g_scope.row.number == -2)))
    text = selectedLines(field);
  return text;
}

uint8_t withVocabularyText(uint32_t field, statusCode (*routine)(const strBlock&)) {
  strBlock text = strFromView(vocabularyText(field));
  routine(text);
  memFreeDA(&text);
  return 1;
}

// A find of one criterion over all catalogs, run in the find pane: the
// criterion's key, operator and class, filled from the row for the command
// when there is one, then the texts where the row left them empty.
uint8_t findOne(uint32_t command, int16_t key, int16_t op, const std::u16string& value,
                const std::u16string& second = {}, bool fromRow = true) {
  findQuery* q = queryNew(0, 0, 0, 0, 0);
  if (!q) return 0;
  findCriterion c{};
  c.kind = key;
  c.op = op;
  c.valueClass = 234;
  if (fromRow && g_scope.hasRow) ispRowCriterion(command, g_scope.row, &c);
  if (!strLength(c.value) && !value.empty() && c.valueClass == 234) {
    memFreeDA(&c.value);
    c.value = strFromView(value);
  }
  if (!second.empty()) c.value2 = strFromView(second);
  c.value.cacheIndex = 0;
  c.value2.cacheIndex = 0;
  queryFillText8(c.text8, c.value);
  if (memAppendDA(&q->rows, &c) != stOk) {
    memFreeDA(&c.value);
    memFreeDA(&c.value2);
    queryFree(q, 1);
    return 0;
  }
  q->rowCount = 1;
  queryRun(q);
  queryFree(q, 1);
  return 1;
}

void flip(uint32_t option) { optSetBool(option, optGetBool(option) ? 0 : 1); }

// The row's field to focus after the editing switched (-1 and 0: none).
void focusRowField(uint32_t field) {
  if (field && field != uint32_t(-1) && isp().editing) ispFocusField(field);
}

// ---- the handlers -------------------------------------------------------------------------

uint8_t saveChanges(uint32_t, const actTarget&) {
  if (!isp().readOnly) ispSetEditMode(true);
  return 1;
}

uint8_t editValues(uint32_t, const actTarget&) {
  if (isp().readOnly) return 1;
  const uint32_t field = g_scope.hasRow ? g_scope.row.fieldId : uint32_t(-1);
  ispSetEditMode(false);
  focusRowField(field);
  return 1;
}

uint8_t openExternal(uint32_t, const actTarget&) {
  drveOpenToken(isp().shown, false, true, false);
  return 1;
}

uint8_t showStoredPreview(uint32_t, const actTarget&) {
  const ispInspector& st = isp();
  if (st.multiSelection || !tokenTestFlag(st.shown, 13784)) return 1;
  // Opened once the click that chose it has been delivered: the main window
  // closes the quick preview on a mouse press into it, and the press that
  // opened the menu is still on its way.
  QTimer::singleShot(0, qApp, [t = st.shown] { dspQuickPreview(t); });
  return 1;
}

// The vocabulary panes as the main menu shows them (made when missing, the
// main menu's item checked).
uint8_t showPane(uint32_t command, const actTarget&) {
  if (command == ispCmdShowKeywords) dspShowKeywords(true);
  else if (command == ispCmdShowPeople) dspShowPeople(true);
  else dspShowAnnotations(true);
  return 1;
}

uint8_t addKeywords(uint32_t, const actTarget&) { return withVocabularyText(ispFieldKeywords, kwAdd); }
uint8_t findKeywords(uint32_t, const actTarget&) { return withVocabularyText(ispFieldKeywords, kwFindItems); }
uint8_t addPeople(uint32_t, const actTarget&) { return withVocabularyText(ispFieldPersons, pplAdd); }
uint8_t findPeople(uint32_t, const actTarget&) { return withVocabularyText(ispFieldPersons, pplFindItems); }

// "Edit XMP/IPTC tags": IPTC/XMP editing on and offline mode off, on the
// main menu and the toolbar too; the inspector shown again with the fields
// editable, the row's field focused.
uint8_t editTags(uint32_t, const actTarget&) {
  const uint32_t field = g_scope.hasRow ? g_scope.row.fieldId : uint32_t(-1);
  optSetBool(prfAllowEditIPTC, 1);
  dspCheckMenuCmd(ispCmdEditTags, 1, true);
  optSetBool(prfIsOffline, 0);
  dspCheckMenuCmd(cmdOfflineMode, 0, true);
  ispRefresh(false);
  focusRowField(field);
  return 1;
}

// The extended catalog format, once its notice was shown; else the
// Preferences at their Catalogs page, where the notice comes with it.
uint8_t extendedCatalogs(uint32_t, const actTarget&) {
  if (optGetBool(spExtFmtWasWarned)) {
    flip(prfWriteExtendedCatalogs);
    shellUp().postMessage(appEventRefreshViews, nullptr, 0);
  } else {
    optPreferencesDialog(preferencesCatalogsPage);
  }
  return 1;
}

// "Find Empty" ("##") and "Find Non-Empty" ("@@") of the row; an annotation
// or the persons row keeps what the row's criterion set.
uint8_t findEmptyOrNot(uint32_t command, const actTarget&) {
  return findOne(command, 9, 1, command == ispCmdFindEmpty ? u"##" : u"@@");
}

uint8_t findAnyAnnotation(uint32_t command, const actTarget&) {
  return findOne(command, 23, 0, windowText(g_scope.row.valueWindow), {}, false);
}

uint8_t findAnnotation(uint32_t command, const actTarget&) {
  return findOne(command, 23, 4, windowText(g_scope.row.labelWindow), windowText(g_scope.row.valueWindow), false);
}

uint8_t findValue(uint32_t command, const actTarget&) {
  const std::u16string value = g_scope.edit ? valueText() : windowText(g_scope.row.valueWindow);
  return findOne(command, command == ispCmdFindExifValue ? 10 : 9, 0, value);
}

// The web look-ups: the tag page of the value edit's selection (else its
// whole text); the music shop, the encyclopedia and the two movie databases
// for the row's value.
uint8_t findTagOnline(uint32_t, const actTarget&) {
  amOpenTagPage(strFromView(valueText(), true), false);
  return 1;
}

uint8_t findOnline(uint32_t command, const actTarget&) {
  strBlock value = strFromView(g_scope.hasRow ? windowText(g_scope.row.valueWindow) : std::u16string(), true);
  if (command == ispCmdFindOnBandcamp) amfabc(value);
  else
    amfmo(value, command == ispCmdFindOnWikipedia ? webTemplateEncyclopedia
                 : command == ispCmdFindOnMovieDb ? webTemplateMovieDb
                                                  : webTemplateTitleSearch);
  return 1;
}

uint8_t editPresets(uint32_t, const actTarget&) {
  dspShowPresets(true);
  return 1;
}

uint8_t settings(uint32_t command, const actTarget&) {
  ispInspector& st = isp();
  switch (command) {
    case ispCmdShowTooltips:
      flip(prfInspectorShowTooltips);
      st.toolTips = optGetBool(prfInspectorShowTooltips) != 0;
      break;
    case ispCmdShowEditTooltips:
      flip(prfInspectorShowTooltipsEdit);
      st.toolTipsEdit = optGetBool(prfInspectorShowTooltipsEdit) != 0;
      break;
    case ispCmdPreserveModificationDate:
      flip(prfPreserveModificationDate);
      break;
    default:
      flip(prfConfirmMultiItemEdits);
      break;
  }
  return 1;
}

uint8_t selectVisibleElements(uint32_t, const actTarget&) {
  ispChooseElements();
  return 1;
}

uint8_t copyAnnotationsRecord(uint32_t, const actTarget&) {
  toClipboard(ispAnnotationsRecord());
  return 1;
}

uint8_t copyContactRecord(uint32_t, const actTarget&) {
  toClipboard(ispContactRecord());
  return 1;
}

uint8_t copyXmpRecord(uint32_t, const actTarget& t) {
  toClipboard(ispXmpRecord((t.keys & Qt::ShiftModifier) == 0));
  return 1;
}

uint8_t pasteXmpRecord(uint32_t, const actTarget&) {
  strBlock text = strFromView(amClipboardText().toStdU16String());
  ispApplyXmpRecord(text);
  memFreeDA(&text);
  return 1;
}

uint8_t pasteAnnotationsRecord(uint32_t, const actTarget&) {
  strBlock text = strFromView(amClipboardText().toStdU16String());
  ispPasteAnnotations(text);
  memFreeDA(&text);
  return 1;
}

uint8_t useAsPreset(uint32_t, const actTarget&) {
  strBlock record = ispPresetRecord();
  xppAdd(record);
  memFreeDA(&record);
  return 1;
}

uint8_t applyPreset(uint32_t command, const actTarget&) {
  const Token preset{55, 0, 0, command - ispCmdPresetFirst, 0};
  strBlock block = xppTokenText(preset, xppText);
  if (strLength(block)) ispApplyPresetBlock(block);
  memFreeDA(&block);
  return 1;
}

// The byte count of a size row: the sum over several items, else the
// shown token's grouped byte count.
uint8_t copySize(uint32_t, const actTarget&) {
  const ispInspector& st = isp();
  const uint32_t field = g_scope.hasRow ? dbGroupedBytesField(g_scope.row.fieldId) : 0;
  if (!field) return 1;
  if (st.multiSelection) {
    uint64_t sum = 0;
    for (const Token& t : st.selection.tokens) sum += dbTokenValue(t, g_scope.row.fieldId);
    toClipboard(strFromSize(sum, 2));
  } else {
    toClipboard(tokenGetText(st.shown, field, 0, -1));
  }
  return 1;
}

// "Copy": a picture row copies the stored preview of one item, else the
// picture shown; the keywords and people of several items every distinct
// line; any other row the clicked control's text.
uint8_t copy(uint32_t, const actTarget&) {
  const ispInspector& st = isp();
  const ispRow* row = scopeRow();
  if (row && row->viewKind == ispKindPicture) {
    QImage picture;
    if (!st.multiSelection && tokenTestFlag(st.shown, 13784)) picture = dspTokenPreview(st.shown, 0);
    if (picture.isNull())
      if (ispWindow* w = ispWindowObject())
        if (auto* shown = dynamic_cast<ispStaticText*>(w->widgetOf(g_scope.clicked))) picture = shown->picture().toImage();
    if (!picture.isNull()) amSetClipboardBitmap(picture);
    return 1;
  }
  if (row && st.multiSelection && (row->fieldId == ispFieldKeywords || row->fieldId == ispFieldPersons)) {
    toClipboard(selectedLines(row->fieldId));
    return 1;
  }
  toClipboard(windowText(g_scope.clicked));
  return 1;
}

uint8_t pasteThumbnail(uint32_t, const actTarget&) {
  const ispRow* row = scopeRow();
  if (row && row->viewKind == ispKindPicture) amPasteThumbnail(isp().shown);
  return 1;
}

// A file date of the items, or of the one item shown, from the command's
// source; the row shows the new date.
uint8_t setFileDate(uint32_t command, const actTarget&) {
  const ispInspector& st = isp();
  const bool modified = command >= amFileDateModifiedFirst;
  if (st.multiSelection || modified || !g_scope.hasRow) {
    DA tokens = ispSelectedTokens();
    amSetFileDate(&tokens, modified ? amFieldModified : amFieldCreated, command);
    memFreeDA(&tokens);
    return 1;
  }
  rwTime date = 0;
  if (amSetFileDateItem(st.shown, g_scope.row.fieldId, command, &date) != stOk) return 1;
  ispRow* live = nullptr;
  if (ispFindField(g_scope.row.fieldId, &live) == stOk && live) {
    live->number = int32_t(date);
    if (live->valueWindow) isp().controls.setText(live->valueWindow, strTake(strFromRwTime(date, 4, false)));
  }
  return 1;
}

// The edits saved for an XMP date: false when the save did not succeed
// (the user went back to the edits, or a write failed), the edits staying.
bool savedFirst() {
  if (!ispHasEdits()) return true;
  return saveEditedValues(nullptr, false) == stOk;
}

// The XMP recording date from another date: over several items each one's
// own source date; for one item the date into the pickers while editing,
// else written at once.
uint8_t setXmpDate(uint32_t command, const actTarget&) {
  ispInspector& st = isp();
  const bool sidecar = optGetBool(prfSaveIPTCinFiles) == 0;
  const bool keepDates = optGetBool(prfPreserveModificationDate) != 0;
  if (st.multiSelection) {
    if (!savedFirst()) return 1;
    DA tokens = ispSelectedTokens();
    amSetDateXMPmc(&tokens, command, sidecar, keepDates);
    memFreeDA(&tokens);
    return 1;
  }
  const rwTime date = amDateXmpSource(st.shown, command);
  if (date == 0 || date == rwTime(0xFFFFFFFFu) || !st.metadataWritable) return 1;
  if (st.editing) {
    ispRow* row = nullptr;
    if (ispFindField(ispFieldXmpDate, &row) == stOk && row) {
      ispSetRowDate(*row, date);
      if (row->valueWindow) ispShowControl(row->valueWindow, false);
    }
    return 1;
  }
  if (!savedFirst()) return 1;
  amSetDateXMPitem(st.shown, date, sidecar, keepDates, 1);
  return 1;
}

constexpr actCommand kCommands[] = {
    {ispCmdSaveChanges, 0, "inspector.save", saveChanges},
    {ispCmdEditValues, 0, "inspector.editValues", editValues},
    {cmdOpen, 0, "inspector.openExternal", openExternal},
    {ispCmdShowStoredPreview, 0, "inspector.showStoredPreview", showStoredPreview},
    {ispCmdShowKeywords, 0, "inspector.showKeywords", showPane},
    {ispCmdShowPeople, 0, "inspector.showPeople", showPane},
    {ispCmdShowAnnotations, 0, "inspector.showAnnotations", showPane},
    {ispCmdAddKeywords, 0, "inspector.addKeywords", addKeywords},
    {ispCmdFindKeywords, 0, "inspector.findKeywords", findKeywords},
    {ispCmdAddPeople, 0, "inspector.addPeople", addPeople},
    {ispCmdFindPeople, 0, "inspector.findPeople", findPeople},
    {ispCmdEditTags, 0, "inspector.editTags", editTags},
    {ispCmdExtendedCatalogs, 0, "inspector.extendedCatalogs", extendedCatalogs},
    {ispCmdFindEmpty, ispCmdFindNonEmpty, "inspector.findEmpty", findEmptyOrNot},
    {ispCmdFindAnyAnnotation, 0, "inspector.findAnyAnnotation", findAnyAnnotation},
    {ispCmdFindAnnotation, 0, "inspector.findAnnotation", findAnnotation},
    {ispCmdFindExifValue, 0, "inspector.findExifValue", findValue},
    {ispCmdFindIptcValue, 0, "inspector.findIptcValue", findValue},
    {ispCmdFindTag, 0, "inspector.findTagOnline", findTagOnline},
    {ispCmdFindOnBandcamp, ispCmdFindOnImdb, "inspector.findOnline", findOnline},
    {ispCmdEditPresets, 0, "inspector.editPresets", editPresets},
    {ispCmdConfirmMultiItemEdits, 0, "inspector.confirmMultiItemEdits", settings},
    {ispCmdShowTooltips, ispCmdPreserveModificationDate, "inspector.tooltips", settings},
    {ispCmdSelectVisibleElements, 0, "inspector.selectVisibleElements", selectVisibleElements},
    {ispCmdCopyAnnotationsRecord, 0, "inspector.copyAnnotations", copyAnnotationsRecord},
    {ispCmdPasteAnnotationsRecord, 0, "inspector.pasteAnnotations", pasteAnnotationsRecord},
    {ispCmdCopyContactRecord, 0, "inspector.copyContact", copyContactRecord},
    {ispCmdCopyXmpRecord, 0, "inspector.copyXmpRecord", copyXmpRecord},
    {ispCmdPasteXmpRecord, 0, "inspector.pasteXmpRecord", pasteXmpRecord},
    {ispCmdUseAsPreset, 0, "inspector.useAsPreset", useAsPreset},
    {ispCmdPresetFirst, ispCmdPresetLast, "inspector.applyPreset", applyPreset},
    {ispCmdCopySizeInBytes, 0, "inspector.copySize", copySize},
    {ispCmdCopy, 0, "inspector.copy", copy},
    {ispCmdPasteThumbnail, 0, "inspector.pasteThumbnail", pasteThumbnail},
    {amFileDateCreatedFirst, amFileDateCreatedFirst + amFileDateCommands - 1, "inspector.setCreationDate",
     setFileDate},
    {amFileDateModifiedFirst, amFileDateModifiedFirst + amFileDateCommands - 1, "inspector.setModificationDate",
     setFileDate},
    {amDateFromExif, amDateFromModified, "inspector.setXmpDate", setXmpDate},
};

}  // namespace

void ispRegisterCommands() {
  static const bool once = actRegister(actContext::inspector, kCommands, std::size(kCommands));
  (void)once;
}

bool ispCommandCarried(uint32_t command) {
  ispRegisterCommands();
  return command && actHandlerOf(command, actContext::inspector) != nullptr;
}

uint8_t ispRunCommand(uint32_t command, const ispCommandScope& scope, uint32_t keys) {
  if (!command || g_running) return 0;
  ispRegisterCommands();
  g_scope = scope;
  g_running = true;
  actTarget target{actContext::inspector, paneInspector};
  target.widget = scope.edit;
  target.keys = keys;
  const uint8_t done = actRun(command, target);
  g_running = false;
  g_scope = ispCommandScope{};
  return done;
}

std::u16string ispSelectedText(QWidget* edit) {
  auto* w = qobject_cast<QTextEdit*>(edit);
  if (!w) return {};
  // The paragraph breaks of a selection are line feeds.
  return w->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n')).toStdU16String();
}

const ispCommandScope& ispCurrentCommandScope() { return g_running ? g_scope : g_none; }
