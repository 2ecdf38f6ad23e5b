/*
 * Shows two files that compete for one name and turns the button pressed into a choice code. The
 * constructor reads size, date and icon from disk for each path, lays them out in one grid, and
 * then hides the buttons that do not apply. Each button goes through choose, which combines it
 * with the state of the box; dspFileExistsDlg runs the dialog on the user-interface thread and
 * returns the code.
 */
#include "uiservices/prompts/fileExistsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "system/fileEngine.h"
#include "uiservices/appEvents.h"
#include "uiservices/controls.h"
#include "uiservices/prompts/promptFrame.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t msgNa = 3;
constexpr uint32_t msgCaption = 13919, msgAlready = 13920, msgReplaceThis = 13921, msgWithThis = 13922,
                   msgReplace = 13923, msgRename = 13924, msgSkip = 13925, msgAppend = 13926, msgApplyToAll = 13927,
                   msgCancel = 13918;
constexpr int iconSize = 32;
constexpr int sizeForm = 3;  // the size with its byte count
constexpr uint32_t dateForm = 7;

// Trailing slashes are dropped first, so "/library/old/" gives "old" rather than an empty name. A
// path without a slash is returned whole; "/" alone gives an empty text.
QString fileName(const strBlock& path) {
  std::u16string_view v = strView(path);
  while (v.size() > 1 && v.back() == u'/') v.remove_suffix(1);
  const size_t slash = v.rfind(u'/');
  return qtText(slash == std::u16string_view::npos ? v : v.substr(slash + 1));
}

QString sizeText(const strBlock& path) {
  // A folder and a size that cannot be read (below 0) both show the msgNa text; an empty file is a
  // valid size of 0.
  if (feIsFolder(path)) return qtResource(msgNa);
  const int64_t n = feGetSize(0, path);
  if (n < 0) return qtResource(msgNa);
  strBlock s = strFromSize(uint64_t(n), sizeForm);
  QString q = qtText(s);
  // The block from strFromSize belongs to this function and is freed once its text is in the
  // QString.
  memFreeDA(&s);
  return q;
}

QString dateText(const strBlock& path) {
  fileTime created = 0, modified = 0;
  // A modification time of 0 counts as unknown, even when the call succeeds.
  if (feGetFileTimes(0, path, &created, &modified) != stOk || modified == 0) return qtResource(msgNa);
  strBlock s = strFromRwTime(feFileTimeToRwTime(modified), dateForm, true);
  QString q = qtText(s);
  memFreeDA(&s);
  return q.isEmpty() ? qtResource(msgNa) : q;
}

// The file's themed icon at 32 pixels on the button face.
QPixmap fileIcon(const strBlock& path) {
  const QString p = qtPath(path);
  // Folders are named explicitly; for the rest the type is found from the file.
  const QMimeType type = feIsFolder(path) ? QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory"))
                                          : QMimeDatabase().mimeTypeForFile(p);
  QPixmap icon = uSysImageListIcon(type.name(), iconSize);
  if (icon.isNull()) return promptFrame().resourceIcon(promptIconFile, iconSize);
  // The icon may come in another size; it is fitted into 32 by 32 pixels without distortion.
  return icon.scaled(iconSize, iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QLabel* label(const QString& text, const char* name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // A null name leaves the object name empty.
  if (name) l->setObjectName(name);
  return l;
}

// The icon, size and date of one file in a row.
void addFile(QGridLayout* grid, int row, const strBlock& path, const char* iconName, const char* sizeName,
             const char* dateName, QWidget* parent) {
  auto* icon = label(QString(), iconName, parent);
  icon->setPixmap(fileIcon(path));
  icon->setFixedSize(iconSize + 8, iconSize + 8);
  icon->setAlignment(Qt::AlignCenter);
  // The icon spans two rows beside the size and the date, so a file at row 3 fills rows 3 and 4.
  // The caption for the new file can then stand in row 5 and its details in 6 and 7.
  grid->addWidget(icon, row, 1, 2, 1);
  grid->addWidget(label(sizeText(path), sizeName, parent), row, 2);
  grid->addWidget(label(dateText(path), dateName, parent), row + 1, 2);
}

}  // namespace

fileExistsDialog::fileExistsDialog(const uiFileExistsRequest& r, QWidget* owner)
    : QDialog(owner), applyOffered_(r.offerApplyToAll != 0) {
  setObjectName("Dialog177");
  setWindowTitle(qtResource(msgCaption));
  strBlock none{};
  // A missing path is replaced by the empty block, so the code below needs no null test. The
  // reference is only used within this constructor, where that block lives.
  const strBlock& existing = r.existingPath ? *r.existingPath : none;
  // Both a null and an empty new path leave out the lower half.
  const bool lower = r.newPath && strLength(*r.newPath);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* question = label(QString(), "1295", this);
  question->setPixmap(promptFrame().resourceIcon(promptIconQuestion, iconSize));
  question->setAlignment(Qt::AlignTop);
  grid->addWidget(question, 0, 0, 2, 1);
  QFont bold = font();
  bold.setBold(true);
  bold.setPixelSize(13);
  auto* already = label(qtResource(msgAlready), "1294", this);
  already->setFont(bold);
  auto* name = label(fileName(existing), "982", this);
  name->setFont(bold);
  name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(already, 0, 1, 1, 2);
  grid->addWidget(name, 1, 1, 1, 2);
  grid->addWidget(label(qtResource(msgReplaceThis), "replaceThis", this), 2, 1, 1, 2);
  addFile(grid, 3, existing, "1296", "1285", "1286", this);
  if (lower) {
    grid->addWidget(label(qtResource(msgWithThis), "withThisOne", this), 5, 1, 1, 2);
    addFile(grid, 6, *r.newPath, "1297", "1287", "1288", this);
  }
  grid->setColumnStretch(2, 1);
  layout->addLayout(grid);

  applyToAll_ = new QCheckBox(qtResource(msgApplyToAll), this);
  applyToAll_->setObjectName("applyToAll");
  layout->addWidget(applyToAll_);
  auto* buttons = new QHBoxLayout;
  auto add = [&](const char* objectName, uint32_t textId, fileExistsButton b) {
    auto* button = new QPushButton(qtResource(textId), this);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    // The connection outlives the constructor, so it copies b instead of referring to the
    // parameter of add.
    connect(button, &QPushButton::clicked, this, [this, b] { choose(b); });
    buttons->addWidget(button);
    return button;
  };
  buttons->addStretch(1);
  QPushButton* replace = add("replace", msgReplace, fileExistsButton::replace);
  add("rename", msgRename, fileExistsButton::rename);
  QPushButton* skip = add("skip", msgSkip, fileExistsButton::skip);
  QPushButton* append = add("append", msgAppend, fileExistsButton::append);
  QPushButton* cancel = add("cancel", msgCancel, fileExistsButton::cancel);
  layout->addLayout(buttons);

  // "Append" and "Skip" share one place.
  if (applyOffered_) {
    // An offered "Append" is ignored here: "Skip" keeps the place even when offerAppend is set.
    append->hide();
  } else {
    // The hidden box stays unticked, so choose gets false for it and the choice covers this file
    // alone.
    applyToAll_->hide();
    if (r.offerAppend) skip->hide();
    else append->hide();
  }
  replace->setEnabled(r.allowReplace != 0);
  // With autoDefault off for the buttons, Enter does not move to "Replace" when that has the
  // focus.
  cancel->setDefault(true);
}

void fileExistsDialog::choose(fileExistsButton b) {
  // The button and the tick become one code: "Replace" gives 4, or 8 when the box is offered and
  // ticked. Closing the window does not pass here, so choice_ keeps fileExistsCancel.
  choice_ = dspFileExistsChoice(b, applyOffered_, applyToAll_->isChecked());
  done(choice_);
}

uint16_t dspFileExistsDlg(const strBlock* newPath, const strBlock& existing, bool offerApplyToAll, bool offerAppend,
                          bool allowReplace) {
  // The request only points at the caller's paths, which must stay valid until the dialog has
  // closed.
  uiFileExistsRequest r{newPath, &existing, 0, offerApplyToAll, offerAppend, allowReplace};
  // Returned as it is when the dialog cannot be run.
  uint16_t choice = fileExistsCancel;
  uiRunOnUiThread([&] {
    fileExistsDialog d(r, mainWnd());
    d.exec();
    choice = d.choice();
  });
  return choice;
}
