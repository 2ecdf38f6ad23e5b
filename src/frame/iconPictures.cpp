#include "frame/iconPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>
#include <QStyle>
#include <QApplication>

#include <map>
#include <unordered_map>
#include <utility>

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


// Red, green and blue of a stored colour (0x00BBGGRR).
QColor colourOf(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The resources' pictures are decoded once while the application lives,
// and a picture of one size decodes the one drawn file it is made from:
// every view's image lists, the toolbar and the info bar ask for the same
// few dozen icons at two or three sizes, and decoding all four drawn sizes
// of each, for each view, was most of the start's time. The pictures go
// with the application object.
struct resourcePictures {
  std::unordered_map<uint16_t, QIcon> icons;
  std::map<std::pair<uint16_t, int32_t>, QPixmap> pixmaps;
};

resourcePictures& resourceCache() {
  static resourcePictures cache;
  if (cache.icons.empty() && cache.pixmaps.empty())
    qAddPostRoutine([] {
      cache.icons.clear();
      cache.pixmaps.clear();
    });
  return cache;
}

// The drawn size a picture of size is made from, as an icon of the drawn
// sizes chooses it: the smallest at least as big, else the biggest; 0 for
// none.
int drawnSizeFor(uint16_t id, int32_t size) {
  int biggest = 0;
  for (int s : kDrawnSizes)
    if (QFile::exists(resourcePath(id, s))) {
      if (s >= size) return s;
      biggest = s;
    }
  return biggest;
}

}  // namespace

QIcon dspResourceIcon(uint16_t id) {
  auto& icons = resourceCache().icons;
  if (const auto known = icons.find(id); known != icons.end()) return known->second;
  QIcon icon;
  for (int s : kDrawnSizes)
    if (QFile::exists(resourcePath(id, s))) icon.addFile(resourcePath(id, s), QSize(s, s));
  return icons.emplace(id, icon).first->second;
}

QPixmap dspResourcePixmap(uint16_t id, int32_t size) {
  if (size <= 0) return QPixmap();
  auto& pixmaps = resourceCache().pixmaps;
  const auto key = std::make_pair(id, size);
  if (const auto known = pixmaps.find(key); known != pixmaps.end()) return known->second;
  QPixmap p;
  if (const int drawn = drawnSizeFor(id, size)) {
    p = drawn == size ? QPixmap(resourcePath(id, drawn)) : dspResourcePixmap(id, drawn);
    // Down to the size, or up beyond the biggest drawn picture.
    if (!p.isNull() && p.width() != size) p = p.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return pixmaps.emplace(key, p).first->second;
}

namespace {

// The icon of a resource at one size, never bigger than its biggest drawn
// picture; the icon of every size for none.
QIcon at(uint16_t id, int32_t size) {
  if (size <= 0) return dspResourceIcon(id);
  const int biggest = drawnSizeFor(id, INT32_MAX);
  if (!biggest) return QIcon();
  return QIcon(dspResourcePixmap(id, size < biggest ? size : biggest));
}

}  // namespace

QPixmap dspShellIcon(const QString& name, int32_t size) {
  strBlock n = strFromQt(name);
  gdiPicture* icon = gdiFileTypeIcon(n, size);
  memFreeDA(&n);
  QPixmap p = icon && icon->pixels() ? QPixmap::fromImage(*icon->pixels()) : QPixmap();
  delete icon;
  return p;
}

QIcon dspCatalogFolderIcon(bool catalogFolder, int32_t size) {
  return at(catalogFolder ? iconCatFolder + 1 : iconProgram, size);
}

QIcon dspCatalogIcon(uint32_t catId, int32_t size) {
  iconFacts f = iconFactsOf(Token{tokenKindCatalog, 0, catId, tokenNoId, 0});
  return at(iconResourceFor(f), size);
}

QIcon dspItemIcon(const Token& t, int32_t size) {
  if (t.kind != tokenKindItem && t.kind != tokenKindFoundItem) return dspTokenIcon(t, size);
  const iconFacts f = iconFactsOf(t);
  if (t.kind == tokenKindFoundItem && f.resolved.kind != tokenKindItem) return dspTokenIcon(f.resolved, size);
  if (const uint16_t id = iconResourceFor(f)) return at(id, size);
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
    {{tokenKindFindResult}, {[](const Token&, int32_t size) { return at(iconFile, size); }}},
};

}  // namespace

QIcon dspTokenIcon(const Token& t, int32_t size) {
  if (const auto icon = kIcons.of(t).icon) return icon(t, size);
  return at(iconResourceFor(iconFactsOf(t)), standardIconSize());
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
