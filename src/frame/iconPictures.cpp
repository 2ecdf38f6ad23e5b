#include "frame/iconPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>
#include <QStyle>
#include <QApplication>

#include "frame/tokenIcons.h"
#include "imaging/graphicsIcons.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr int kDrawnSizes[] = {16, 32, 48, 128};
constexpr int32_t kNoColumn = 999;

QString resourcePath(uint16_t id, int size) { return QStringLiteral(":/icons/%1_%2.png").arg(id).arg(size); }

int standardIconSize() {
  const int s = QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize) : 32;
  return s > 0 ? s : 32;
}

QIcon at(const QIcon& icon, int32_t size) {
  if (icon.isNull() || size <= 0) return icon;
  return QIcon(icon.pixmap(size, size));
}

// Red, green and blue of a stored colour (0x00BBGGRR).
QColor colourOf(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

QIcon dspResourceIcon(uint16_t id) {
  QIcon icon;
  for (int s : kDrawnSizes)
    if (QFile::exists(resourcePath(id, s))) icon.addFile(resourcePath(id, s), QSize(s, s));
  return icon;
}

QPixmap dspResourcePixmap(uint16_t id, int32_t size) {
  const QIcon icon = dspResourceIcon(id);
  if (icon.isNull() || size <= 0) return QPixmap();
  QPixmap p = icon.pixmap(size, size);
  // Scaled up beyond the largest picture when a bigger one is asked.
  if (p.width() < size) p = p.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return p;
}

QPixmap dspShellIcon(const QString& name, int32_t size) {
  strBlock n = strFromQt(name);
  gdiPicture* icon = gdiFileTypeIcon(n, size);
  memFreeDA(&n);
  QPixmap p = icon && icon->pixels() ? QPixmap::fromImage(*icon->pixels()) : QPixmap();
  delete icon;
  return p;
}

QIcon dspCatalogFolderIcon(bool catalogFolder, int32_t size) {
  return at(dspResourceIcon(catalogFolder ? iconCatFolder + 1 : iconProgram), size);
}

QIcon dspCatalogIcon(uint32_t catId, int32_t size) {
  iconFacts f = iconFactsOf(Token{tokenKindCatalog, 0, catId, tokenNoId, 0});
  return at(dspResourceIcon(iconResourceFor(f)), size);
}

QIcon dspItemIcon(const Token& t, int32_t size) {
  if (t.kind != tokenKindItem && t.kind != tokenKindFoundItem) return dspTokenIcon(t, size);
  const iconFacts f = iconFactsOf(t);
  if (t.kind == tokenKindFoundItem && f.resolved.kind != tokenKindItem) return dspTokenIcon(f.resolved, size);
  if (const uint16_t id = iconResourceFor(f)) return at(dspResourceIcon(id), size);
  strBlock name = tokenGetText(t, 5, 0, -1);
  const QString n = qtText(name);
  memFreeDA(&name);
  return QIcon(dspShellIcon(n, size));
}

namespace {

// The frame's icon column of the kind table: the kinds whose icon is chosen
// by their data; every other kind shows its kind's icon.
struct iconColumn {
  QIcon (*icon)(const Token& t, int32_t size);
};
constexpr tokenKindColumns<iconColumn> kIcons{
    {{tokenKindCatFolder}, {[](const Token& t, int32_t size) { return dspCatalogFolderIcon(t.id1 != 0, size); }}},
    {{tokenKindCatalog}, {[](const Token& t, int32_t size) { return dspCatalogIcon(t.id2, size); }}},
    {{tokenKindItem, tokenKindFoundItem}, {dspItemIcon}},
    {{tokenKindFindResult}, {[](const Token&, int32_t size) { return at(dspResourceIcon(iconFile), size); }}},
};

}  // namespace

QIcon dspTokenIcon(const Token& t, int32_t size) {
  if (const auto icon = kIcons.of(t).icon) return icon(t, size);
  return at(dspResourceIcon(iconResourceFor(iconFactsOf(t))), standardIconSize());
}

void dspSetSortArrow(QHeaderView* header, int32_t previous, int32_t column, bool ascending) {
  if (!header) return;
  (void)previous;  // the header has one mark: a new column takes it over
  if (column < 0 || column == kNoColumn) {
    header->setSortIndicatorShown(false);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    return;
  }
  header->setSortIndicatorShown(true);
  header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QPixmap dspLabelBitmap(uint32_t label) {
  QPixmap p(16, 16);
  if (p.isNull()) return p;
  QColor c = Qt::white;
  if (label >= 1 && label < optLabelColorCount) c = colourOf(optRecord()->prfLabelColors[label]);
  p.fill(c);
  return p;
}

void dspInitIconTheme() {
  // A platform without a desktop theme (the offscreen and minimal ones) looks
  // for icon themes in the program's resources only: add the data folders'
  // "icons" the desktop's own look-up searches.
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    const QString p = d + QStringLiteral("/icons");
    if (!paths.contains(p) && QFileInfo(p).isDir()) paths << p;
  }
  if (paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(paths);
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
    QIcon::setThemeName(QStringLiteral("Adwaita"));
}
