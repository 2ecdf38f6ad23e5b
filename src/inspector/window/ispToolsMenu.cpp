#include "inspector/window/ispToolsMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <memory>

#include "core/conversion.h"
#include "core/stringEngine.h"
#include "database/dbCatTexts.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "frame/iconPictures.h"
#include "frame/submenus/findSimilarMenu.h"
#include "generatorlink/writeback/writeBack.h"
#include "inspector/ispElements.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLookups.h"
#include "inspector/ispScrolling.h"
#include "inspector/ispShowing.h"
#include "inspector/ispXmpRecord.h"
#include "inspector/window/ispWindow.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/menus.h"
#include "views/window/windowManager.h"

namespace {

QString qs(const std::u16string& s) { return QString::fromStdU16String(s); }

std::u16string findPhrase(uint16_t id) { return dspFindLabel(id, true); }

void toClipboard(const std::u16string& text) { QApplication::clipboard()->setText(qs(text)); }

void copySize(const ispRow* row) {
  const ispInspector& st = isp();
  const uint32_t field = row ? dbGroupedBytesField(row->fieldId) : 0;
  if (!field) return;
  if (st.multiSelection) {
    uint64_t sum = 0;
    for (const Token& t : st.selection.tokens) sum += dbTokenValue(t, row->fieldId);
    toClipboard(strTake(strFromSize(sum, 2)));
  } else {
    toClipboard(strTake(tokenGetText(st.shown, field, 0, -1)));
  }
}

void flip(uint32_t option) { optSetBool(option, optGetBool(option) ? 0 : 1); }

void carryOut(uint32_t command, ispHandle target, const ispRow* row) {
  ispInspector& st = isp();
  switch (command) {
    case ispCmdCopy:
      toClipboard(target ? st.controls.port().text(target) : std::u16string());
      return;
    case ispCmdSaveChanges:
      if (!st.readOnly) ispSetEditMode(true);
      return;
    case ispCmdEditValues: {
      if (st.readOnly) return;
      const uint32_t field = row ? row->fieldId : 0;
      ispSetEditMode(false);
      if (field && st.editing) ispFocusField(field);
      return;
    }
    case ispCmdCopySizeInBytes:
      copySize(row);
      return;
    case ispCmdCopyXmpRecord: {
      const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
      toClipboard(strTake(ispXmpRecord(!shift)));
      return;
    }
    case ispCmdCopyAnnotationsRecord:
      toClipboard(strTake(ispAnnotationsRecord()));
      return;
    case ispCmdCopyContactRecord:
      toClipboard(strTake(ispContactRecord()));
      return;
    case ispCmdShowTooltips:
      flip(prfInspectorShowTooltips);
      st.toolTips = optGetBool(prfInspectorShowTooltips) != 0;
      return;
    case ispCmdShowEditTooltips:
      flip(prfInspectorShowTooltipsEdit);
      st.toolTipsEdit = optGetBool(prfInspectorShowTooltipsEdit) != 0;
      return;
    case ispCmdPreserveModificationDate:
      flip(prfPreserveModificationDate);
      return;
    case ispCmdConfirmMultiItemEdits:
      flip(prfConfirmMultiItemEdits);
      return;
    case ispCmdSelectVisibleElements:
      ispChooseElements();
      return;
    default:
      return;
  }
}

void addEntries(QMenu* menu, const std::vector<ispMenuEntry>& entries) {
  for (const ispMenuEntry& e : entries) {
    if (e.kind == menuEntryKind::separator) {
      menu->addSeparator();
      continue;
    }
    if (e.kind == menuEntryKind::popup) {
      QMenu* sub = menu->addMenu(qs(e.text));
      addEntries(sub, e.submenu);
      if (e.iconId) sub->menuAction()->setIcon(dspResourceIcon(uint16_t(e.iconId)));
      continue;
    }
    QAction* a = menu->addAction(qs(e.text));
    a->setData(e.command);
    a->setObjectName(QString::number(e.command));
    if (e.checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    a->setEnabled(!e.grey && ispToolsMenuCarries(e.command));
    if (e.iconId) a->setIcon(dspResourceIcon(uint16_t(e.iconId)));
  }
}

}  // namespace

bool ispToolsMenuCarries(uint32_t command) {
  switch (command) {
    case ispCmdCopy:
    case ispCmdSaveChanges:
    case ispCmdEditValues:
    case ispCmdCopySizeInBytes:
    case ispCmdCopyXmpRecord:
    case ispCmdCopyAnnotationsRecord:
    case ispCmdCopyContactRecord:
    case ispCmdShowTooltips:
    case ispCmdShowEditTooltips:
    case ispCmdPreserveModificationDate:
    case ispCmdConfirmMultiItemEdits:
    case ispCmdSelectVisibleElements:
      return true;
    default:
      return false;
  }
}

QMenu* ispBuildToolsMenu(const std::vector<ispMenuEntry>& entries, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("InspectorContentTools"));
  addEntries(menu, entries);
  return menu;
}

void ispShowToolsMenu(ispHandle target, uint32_t, int32_t x, int32_t y, uint16_t viewKind, bool list, bool persons,
                      bool iptc, const ispRow* row) {
  uint32_t section = 0;
  if (row) {
    ispRow* found = nullptr;
    ispFindRowOfWindow(target, &found, ispRoleAny, &section);
  }
  const ispInspector& st = isp();
  ispMenuContext c;
  c.findLabel = findPhrase;
  QWidget* main = wmMainWindow();
  c.keywordPaneShown = wmPaneShown(main, paneKeywords) != 0;
  c.peoplePaneShown = wmPaneShown(main, panePeople) != 0;
  c.annotationsPaneShown = wmPaneShown(main, paneAnnotations) != 0;
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  c.clipboardHasBitmap = clip && clip->hasImage();
  if (st.shown.kind && wbUp().kindHasXmp) c.shownKindHasXmp = wbUp().kindHasXmp(tokenFileType(st.shown, false));
  if (QAction* tags = uiCommandAction(ispCmdEditTags)) c.editTagsText = tags->text().toStdU16String();
  const std::vector<ispMenuEntry> entries = ispContentMenu(viewKind, list, persons, iptc, row, section, c);
  if (entries.empty()) return;
  // The row may go while the menu is open (a refresh): its field id is
  // what the commands keep of it.
  const ispRow copy = row ? *row : ispRow{};
  std::unique_ptr<QMenu> menu(ispBuildToolsMenu(entries, ispWindowObject()));
  const uint32_t command = uiPopupMenu(menu.get(), QPoint(x, y));
  ispRow* still = nullptr;
  const bool rowShown = row && ispFindRowOfWindow(target, &still, ispRoleAny) == stOk && still;
  carryOut(command, target, rowShown ? still : (row ? &copy : nullptr));
}
