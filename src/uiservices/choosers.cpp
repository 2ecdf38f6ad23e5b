/*
 * Turns a request for a folder or file into a Qt dialog and the choice into a new path string. The
 * service entries at the end carry the call to the user-interface thread and turn an empty path
 * into false; the dsp functions do the work and must already be on that thread. The option for the
 * old dialogs is read on each call, so a change applies to the next chooser. File kinds come from
 * one table that supplies both the filters and the default extension.
 */
#include "uiservices/choosers.h"

#include <QDialog>
#include <QFileDialog>
#include <QVBoxLayout>

#include "core/log.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/display.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t strIdChooseVolume = 8198;
constexpr qsizetype kTextMax = 2047;

// An unused second filter is nullptr, which dspFileKindFilters skips.
struct fileKind {
  int32_t kind;
  const char* filters[2];
  const char* suffix;
};
constexpr fileKind kKinds[] = {
    {0, {"Text (*.txt)", nullptr}, "txt"},      {1, {"CSV (*.csv)", nullptr}, "csv"},
    {2, {"XML (*.xml)", nullptr}, "xml"},       {3, {"KML (*.kml)", nullptr}, "kml"},
    {4, {"KMZ (*.kmz)", nullptr}, "kmz"},       {5, {"HTML (*.html)", nullptr}, "html"},
    {6, {"Query (*.query)", nullptr}, "query"}, {7, {"Album (*.album)", nullptr}, "album"},
    {14, {"XML (*.xml)", "Text (*.txt)"}, "xml"},
};
// Every file: on Linux "*.*" would hide the names without a dot.
constexpr fileKind kAnyKind = {-1, {"*.* (*)", nullptr}, "*"};

// The reference points into the constant tables, so it stays valid after the call. A linear search
// is needed because the kinds have gaps: 14 follows 7, so a kind is not an index.
const fileKind& kindOf(int32_t kind) {
  for (const fileKind& k : kKinds)
    if (k.kind == kind) return k;
  return kAnyKind;
}

bool oldDialogs() { return optGetBool(prfUseOldFileDialogs) != 0; }

QString firstSelected(const QFileDialog& d) {
  const QStringList files = d.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

strBlock pathOrEmpty(const QString& chosen) { return chosen.isEmpty() ? strFromView(u"") : strFromQtPath(chosen); }

bool qtChooseFolder(strBlock* out, uint32_t promptId, const strBlock& start) {
  strBlock chosen{};
  // The prompt is marked, so that the chooser frees it.
  uiRunOnUiThread([&] { chosen = dspChooseFolder(promptId ? strFromResource(promptId, false, true) : strBlock{}, start); });
  // On cancel the empty string is freed here and *out keeps its former value; on true the caller
  // owns the new string.
  if (!strLength(chosen)) {
    memFreeDA(&chosen);
    return false;
  }
  *out = chosen;
  return true;
}

bool qtChooseFile(strBlock* out, const strBlock& initial, bool save, uint32_t kind) {
  strBlock chosen{};
  // The cast brings back a negative kind passed as unsigned: 0xFFFFFFFF becomes -1, which has no
  // table entry and so gets the filter for every file.
  uiRunOnUiThread([&] { chosen = dspGetFileName(initial, save, int32_t(kind)); });
  if (!strLength(chosen)) {
    memFreeDA(&chosen);
    return false;
  }
  *out = chosen;
  return true;
}

}  // namespace

QStringList dspFileKindFilters(int32_t kind) {
  QStringList filters;
  for (const char* f : kindOf(kind).filters)
    if (f) filters << QString::fromLatin1(f);
  return filters;
}

QString dspFileKindSuffix(int32_t kind) { return QString::fromLatin1(kindOf(kind).suffix); }

strBlock dspChooseFolder(strBlock title, strBlock start) {
  // Leaves before anything is freed, because dspGfN frees the marked strings itself; doing it here
  // as well would free them twice.
  if (!oldDialogs()) return dspGfN(title, start);
  // Qt's own dialog, as the classic browser: the catalog prompt without a title.
  QString caption = qtText(title).left(254);
  if (caption.isEmpty()) caption = qtResource(strIdChooseVolume).left(249);
  const QString from = qtPath(start).left(kTextMax);
  // Only after caption and from have been made, since title and start must not be read once they
  // are freed.
  strFreeIfTemp(&title);
  strFreeIfTemp(&start);
  QFileDialog d(mainWnd(), caption);
  d.setObjectName(QStringLiteral("chooseFolder"));
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setFileMode(QFileDialog::Directory);
  d.setOption(QFileDialog::ShowDirsOnly, true);
  if (!from.isEmpty()) d.setDirectory(from);
  return pathOrEmpty(d.exec() == QDialog::Accepted ? firstSelected(d) : QString());
}

strBlock dspGfN(strBlock title, strBlock start) {
  const QString caption = qtText(title).left(kTextMax);
  QString from;
  if (strLength(start)) {
    dspSetWaitCursor();
    // A start folder that is not found leaves from empty, so setDirectory is skipped and Qt picks
    // the directory.
    if (feExists(start)) from = qtPath(start).left(kTextMax);
    dspSetArrowCursor();
  }
  strFreeIfTemp(&title);
  strFreeIfTemp(&start);
  QFileDialog d(mainWnd(), caption);
  d.setObjectName(QStringLiteral("chooseFolder"));
  d.setFileMode(QFileDialog::Directory);
  d.setOption(QFileDialog::ShowDirsOnly, true);
  if (!from.isEmpty()) d.setDirectory(from);
  if (d.exec() != QDialog::Accepted) {
    logMsg(logDetail, "dspGfN: showDlg canceled.", 0, 0, LOGSRC, __LINE__);
    return strFromView(u"");
  }
  const QString chosen = firstSelected(d);
  // Confirmed but without a path: this is logged, and the caller still gets an empty string, just
  // as after a cancel.
  if (chosen.isEmpty()) logMsg(logDetail, "dspGfN: getResult failed.", 0, 0, LOGSRC, __LINE__);
  return pathOrEmpty(chosen);
}

strBlock dspGetFileName(const strBlock& proposed, bool save, int32_t kind, dspFilePanel* panel) {
  // Shared by the plain dialog and the embedded one, so mode, filters, extension and proposed name
  // are the same in both.
  auto setUp = [&](QFileDialog* d) {
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setNameFilters(dspFileKindFilters(kind));
    const QString suffix = dspFileKindSuffix(kind);
    // As a default suffix "*" would be appended to a typed name, giving "name.*". Kind 14 sets
    // xml, so "list" is saved as "list.xml".
    if (suffix != QStringLiteral("*")) d->setDefaultSuffix(suffix);
    if (strLength(proposed)) d->selectFile(qtPath(proposed).left(kTextMax));
  };
  QString chosen;
  // A panel without a widget is treated like no panel, and its accepted function is then not
  // called.
  if (!panel || !panel->widget) {
    QFileDialog d(mainWnd());
    d.setObjectName(QStringLiteral("chooseFile"));
    if (oldDialogs()) d.setOption(QFileDialog::DontUseNativeDialog, true);
    setUp(&d);
    if (d.exec() == QDialog::Accepted) chosen = firstSelected(d);
    return pathOrEmpty(chosen);
  }
  // Qt's own dialog as a widget, the caller's panel below it.
  QDialog outer(mainWnd());
  outer.setObjectName(QStringLiteral("chooseFile"));
  auto* d = new QFileDialog(&outer);
  // A QFileDialog is a window of its own even with a parent; this flag makes it a child that the
  // layout can hold. A native dialog could not be embedded, hence the option below.
  d->setWindowFlags(Qt::Widget);
  d->setObjectName(QStringLiteral("fileDialog"));
  d->setOption(QFileDialog::DontUseNativeDialog, true);
  setUp(d);
  auto* column = new QVBoxLayout(&outer);
  column->addWidget(d);
  // The layout makes the panel's widget a child of outer, which deletes it on return. The caller
  // must not use the widget after this function.
  column->addWidget(panel->widget);
  // The Open, Save and Cancel buttons belong to the inner dialog and end only that one; passing
  // its result on is what ends outer.exec.
  QObject::connect(d, &QDialog::finished, &outer, [&outer](int result) { outer.done(result); });
  outer.setWindowTitle(d->windowTitle());
  if (outer.exec() == QDialog::Accepted) chosen = firstSelected(*d);
  // Called while outer still exists, so the function can read the panel's controls before they are
  // deleted.
  if (!chosen.isEmpty() && panel->accepted) panel->accepted();
  return pathOrEmpty(chosen);
}

void dspFillChooserServices(uiServices& t) {
  t.chooseFolder = qtChooseFolder;
  t.chooseFile = qtChooseFile;
}
