/*
 * Builds the dialog's boxes and combos from fixed tables and moves a selection between them and
 * the display filter panel. The panel's selection is the shared state, with ownSet() in its place
 * when there is no panel: read() packs the controls into a set, show() does the reverse, and
 * take() hands a set to the panel and may announce it. While the refresh flag is on, clicks and
 * choices can go through take() at once; reject() hands over the rest, saves it and schedules the
 * deletion.
 */
#include "frame/customSelection/customSelectionDialog.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

#include "core/stringEngine.h"
#include "database/tokenEngine.h"
#include "frame/customSelection/customSelection.h"
#include "frame/filter/dspFilterManager.h"
#include "frame/iconPictures.h"
#include "frame/menus/choiceLists.h"
#include "frame/menus/columnEditMenus.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "uiservices/actions.h"
#include "uiservices/menus.h"
#include "uiservices/progress.h"
#include "uiservices/qtStrings.h"
#include "uiservices/windowPlacement.h"

namespace {

// The boxes in id order (2200 to 2210) and the codes they stand for.
constexpr int32_t kBoxCodes[11] = {dspFltImages,    dspFltRaw,      dspFltVideos,   dspFltAudios,
                                   dspFltDocuments, dspFltBooks,    dspFltComics,   dspFltArchives,
                                   dspFltFolders,   dspFltOthers,   dspFltOnline};
// Indexed like kBoxCodes, as are the places below, so the three tables change together. Places
// don't follow id order: box 2 (videos) stands at 230, right of box 3 (audios) at 160.
constexpr const char* kBoxTexts[11] = {"images", "RAW",      "videos", "audios", "documents",        "books",
                                       "comics", "archives", "folder", "others", "only online items"};
// Their places in dialog units (left, top).
constexpr int kBoxAt[11][2] = {{23, 15}, {90, 15},  {230, 15}, {160, 15}, {23, 26}, {160, 26},
                               {90, 26}, {90, 37},  {23, 37},  {230, 37}, {20, 128}};

// One choice of a combo: the code becomes the item's data, text is a string resource id. Rows a
// combo leaves out of its four are zero-filled, and fillCombos() skips code 0.
struct comboRow {
  int32_t code;
  uint16_t text;
};
struct comboDef {
  uint16_t title;  // 0: "XMP/IPTC"
  int left, top;   // dialog units
  comboRow rows[4];
};
// The combos in id order (2240 to 2251); the resolution combo's rows are the
// resolution choices.
constexpr comboDef kCombos[12] = {
    {8412, 20, 64, {{dspFltHasExif, 9194}, {dspFltNoExif, 9195}}},
    {0, 20, 78, {{dspFltHasXmp, 9196}, {dspFltNoXmp, 9197}}},
    {8765, 20, 92, {{dspFltHasTags, 8770}, {dspFltNoTags, 8911}}},
    {8763, 210, 64, {{dspFltHasContent, 8764}}},
    {8752, 115, 64, {{dspFltHasGps, 8531}, {dspFltNoGps, 8709}}},
    {8952, 115, 92, {{dspFltHasKeywords, 9009}, {dspFltHasHierarchicalKeywords, 9099}, {dspFltNoKeywords, 9010}}},
    {9032, 115, 78, {{dspFltHasPersons, 9033}, {dspFltNoPersons, 9034}}},
    {9084, 210, 92, {{dspFltHasAnnotations, 9082}, {dspFltNoAnnotations, 9083}}},
    {9148, 210, 78, {{dspFltHasContactInfo, 9149}, {dspFltNoContactInfo, 9150}}},
    {8951, 20, 106, {{dspFltLandscape, 8430}, {dspFltPortrait, 8431}, {dspFltSquare, 8432}, {dspFltPanorama, 9201}}},
    {8443, 115, 106, {{dspFltHasPreview, 8528}, {dspFltNoPreview, 8529}, {dspFltPreviewLandscape, 9005},
                      {dspFltPreviewPortrait, 9006}}},
    {9220, 210, 106, {}},
};
// Indices into kCombos: 9 is combo 2249, whose rows get the title in front ("Format Is
// Landscape"), and 3 is combo 2243, whose popup gets no minimum width.
constexpr uint32_t kFormatCombo = 9, kContentCombo = 3;

QString text(uint16_t id) {
  strBlock s = strFromResource(id);
  QString t = qtText(s);
  memFreeDA(&s);
  return t;
}

// Compares slot by slot and leaves the two flags out. The same codes in other slots count as a
// change, which works for sets from read() because it fills the slots in id order.
bool sameCodes(const dspCstFilterSet& a, const dspCstFilterSet& b) {
  return std::equal(std::begin(a.kinds), std::end(a.kinds), std::begin(b.kinds)) &&
         std::equal(std::begin(a.attributes), std::end(a.attributes), std::begin(b.attributes));
}

// The panel's selection; without a panel the dialog keeps its own, read
// from the options when it opened.
dspCstFilterSet& ownSet() {
  static dspCstFilterSet s{};
  return s;
}
dspCstFilterSet panelSet() {
  const dspFilterManager* p = dspFilterPanel();
  return p ? p->custom() : ownSet();
}
void setPanelSet(const dspCstFilterSet& s) {
  if (dspFilterManager* p = dspFilterPanel())
    p->setCustom(s);
  else
    ownSet() = s;
}
bool switchOn() {
  const dspFilterManager* p = dspFilterPanel();
  return p && p->criteria().switchOn;
}
// The panel shows a catalog folder's contents: kinds and attributes wait for "Close".
bool inCatalogFolder() {
  const dspFilterManager* p = dspFilterPanel();
  return p && p->locationToken().kind == tokenKindCatFolder;
}

}  // namespace

customSelectionDialog::customSelectionDialog(uint32_t recordId, QWidget* owner) : QDialog(owner), recordId_(recordId) {
  setObjectName(QStringLiteral("Dialog215"));
  setWindowTitle(QStringLiteral("Custom Selection..."));
  setModal(false);
  // The static set outlives a dialog, so without this a later one would show what the last one
  // left there.
  if (!dspFilterPanel()) ownSet() = dspCstFilterLoad();
  const QFontMetrics fm(font());
  const int bx = fm.averageCharWidth(), by = fm.height();
  // Dialog units scale with the font: with an average character 6 wide and a height of 16, the 316
  // by 149 dialog becomes 474 by 298 pixels. Multiplying before dividing keeps the rounding to the
  // last step.
  auto dlu = [&](int left, int top, int width, int height) {
    return QRect(left * bx / 4, top * by / 8, width * bx / 4, height * by / 8);
  };
  setFixedSize(dlu(0, 0, 316, 149).size());
  (new QGroupBox(QStringLiteral("Item Kind"), this))->setGeometry(dlu(7, 4, 302, 48));
  (new QGroupBox(QStringLiteral("attributes"), this))->setGeometry(dlu(7, 54, 302, 70));
  for (uint32_t i = 0; i < 11; ++i) {
    auto* b = new QCheckBox(QString::fromLatin1(kBoxTexts[i]), this);
    b->setObjectName(QString::number(dspCstFirstKindBox + i));
    b->setGeometry(dlu(kBoxAt[i][0], kBoxAt[i][1], i == 10 ? 140 : 60, 10));
    boxes_[i] = b;
    // clicked, unlike toggled, is not emitted by setChecked(), so ticks set by code start no
    // hand-over.
    if (i < dspCstKindBoxes)
      connect(b, &QCheckBox::clicked, this, [this, i] { kindClicked(i); });
    else
      connect(b, &QCheckBox::clicked, this, &customSelectionDialog::onlineClicked);
  }
  for (uint32_t i = 0; i < dspCstCombos; ++i) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::number(dspCstFirstCombo + i));
    const QRect at = dlu(kCombos[i].left, kCombos[i].top, 90, 12);
    c->setGeometry(at.x(), at.y(), at.width(), c->sizeHint().height());
    if (i != kContentCombo) c->view()->setMinimumWidth(180);
    combos_[i] = c;
    connect(c, &QComboBox::activated, this, &customSelectionDialog::comboChosen);
  }
  showAll_ = new QPushButton(QStringLiteral("Show All"), this);
  showAll_->setObjectName(QString::number(dspCstShowAll));
  showAll_->setGeometry(dlu(205, 128, 50, 14));
  // A focused button with auto-default on would become the default and take the Enter key from
  // "Close".
  showAll_->setAutoDefault(false);
  connect(showAll_, &QPushButton::clicked, this, &customSelectionDialog::showAll);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QString::number(dspCstClose));
  close_->setGeometry(dlu(259, 128, 50, 14));
  close_->setDefault(true);
  connect(close_, &QPushButton::clicked, this, &customSelectionDialog::reject);
  // The icon button: square, as high as "Show All", 2 pixels to its left.
  const QRect s = showAll_->geometry();
  icon_ = new QPushButton(this);
  icon_->setObjectName(QString::number(dspCstIconButton));
  icon_->setGeometry(s.left() - 2 - s.height(), s.top(), s.height(), s.height());
  icon_->setIcon(dspResourceIcon(dspCstIcon));
  icon_->setIconSize(QSize(16, 16));
  icon_->setAutoDefault(false);
  connect(icon_, &QPushButton::clicked, this, &customSelectionDialog::iconMenu);
  // The rows must exist before show() looks codes up in them.
  fillCombos();
  show(panelSet(), false);
  placeFromOptions();
}

// Covers a dialog deleted without being closed; after reject() the place is already stored and
// storePlace() does nothing.
customSelectionDialog::~customSelectionDialog() {
  storePlace();
  dspWndRecRemove(recordId_);
}

void customSelectionDialog::fillCombos() {
  const bool hierarchical = dspFilterOffersHierarchicalKeywords();
  for (uint32_t i = 0; i < dspCstCombos; ++i) {
    QComboBox* c = combos_[i];
    const comboDef& d = kCombos[i];
    const QString title = d.title ? text(d.title) : QStringLiteral("XMP/IPTC");
    // Data 0 marks the row that sets no condition; read() skips it.
    c->addItem(title + QStringLiteral(" - ") + text(9260), 0);
    for (const comboRow& r : d.rows) {
      if (!r.code || (r.code == dspFltHasHierarchicalKeywords && !hierarchical)) continue;
      c->addItem(i == kFormatCombo ? title + QLatin1Char(' ') + text(r.text) : text(r.text), r.code);
    }
    if (i == dspCstCombos - 1) dspFillChoiceCombo(c, dspResolutionChoices(uint16_t(dspFltMegapixelsFirst)), false);
    c->setCurrentIndex(0);
  }
}

void customSelectionDialog::placeFromOptions() {
  const optRect r = optGetRect(prfDspCstFilterDlgRect);
  if (r.top > r.bottom || r.left > r.right || r.right - r.left <= 0 || r.bottom - r.top <= 0) return;
  // Only the stored corner counts; the size is the dialog's present one, which depends on the
  // font.
  const uRect want{r.left, r.top, r.left + width(), r.top + height()};
  const uRect fitted = uClipRect(want, uMonitorRect(want, this, false), 0, false);
  move(fitted.left, fitted.top);
}

void customSelectionDialog::storePlace() {
  if (placeStored_) return;
  placeStored_ = true;
  const QRect f = frameGeometry();
  // Right and bottom lie one past the edge: a frame 474 wide at left 140 stores 614, where
  // QRect::right() would give 613.
  optSetRect(prfDspCstFilterDlgRect, optRect{f.left(), f.top(), f.left() + f.width(), f.top() + f.height()});
}

// The flags come from the panel's selection, since no box or combo holds them. Codes fill the
// slots from the front without gaps: with only boxes 2201 and 2210 ticked, kinds starts with
// dspFltRaw and dspFltOnline and the rest stays 0. Codes beyond dspCstFilterSlots are dropped.
dspCstFilterSet customSelectionDialog::read() const {
  const dspCstFilterSet now = panelSet();
  dspCstFilterSet s{};
  s.alwaysUse = now.alwaysUse;
  s.refresh = now.refresh;
  uint32_t k = 0, a = 0;
  for (uint32_t i = 0; i < 11; ++i)
    if (boxes_[i]->isChecked() && k < dspCstFilterSlots) s.kinds[k++] = int16_t(kBoxCodes[i]);
  for (QComboBox* c : combos_) {
    const int32_t v = c->currentData().toInt();
    if (v && a < dspCstFilterSlots) s.attributes[a++] = int16_t(v);
  }
  return s;
}

// Without reset, a combo that no attribute names keeps its row. If two codes belong to one combo,
// the later one wins.
void customSelectionDialog::show(const dspCstFilterSet& set, bool reset) {
  for (uint32_t i = 0; i < 11; ++i) {
    const QSignalBlocker quiet(boxes_[i]);
    boxes_[i]->setChecked(std::find(std::begin(set.kinds), std::end(set.kinds), kBoxCodes[i]) != std::end(set.kinds));
  }
  for (QComboBox* c : combos_) {
    const QSignalBlocker quiet(c);
    if (reset) c->setCurrentIndex(0);
  }
  for (const int16_t code : set.attributes) {
    // Code 0 would match the title row of the first combo and undo a choice there.
    if (!code) continue;
    for (QComboBox* c : combos_) {
      const int row = c->findData(int32_t(code));
      if (row < 0) continue;
      const QSignalBlocker quiet(c);
      c->setCurrentIndex(row);
      break;
    }
  }
}

void customSelectionDialog::take(const dspCstFilterSet& set, bool announce) {
  setPanelSet(set);
  if (announce)
    if (dspFilterManager* p = dspFilterPanel()) p->announce();
  emit taken(set);
}

void customSelectionDialog::kindClicked(uint32_t index) {
  const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
  if (keys & (Qt::AltModifier | Qt::ShiftModifier)) {
    // Shift wins when both keys are held.
    const bool all = keys & Qt::ShiftModifier;
    for (uint32_t i = 0; i < dspCstKindBoxes; ++i) boxes_[i]->setChecked(all);
    // The click has already toggled this box, so it is ticked again explicitly; with Alt it is
    // then the only kind left.
    boxes_[index]->setChecked(true);
  }
  if (panelSet().refresh && !inCatalogFolder()) take(read(), dspFilterInEffect());
}

void customSelectionDialog::onlineClicked() {
  if (panelSet().refresh) take(read(), dspFilterInEffect());
}

void customSelectionDialog::comboChosen() {
  if (!panelSet().refresh || inCatalogFolder()) return;
  const dspCstFilterSet s = read();
  // activated also comes when the same row is picked again; the comparison keeps that from
  // announcing an unchanged selection.
  if (dspFilterInEffect() && !sameCodes(s, panelSet())) take(s, true);
}

void customSelectionDialog::showAll() {
  show(dspCstFilterDefault(), true);
  // read() instead of the default set, so the flags stay those of the panel.
  take(read(), panelSet().refresh && dspFilterInEffect());
}

void customSelectionDialog::reject() {
  // "Close", Escape and the window's close: the selection taken over (at
  // once unless refresh already did), stored as option 486; the place as
  // option 487.
  if (!panelSet().refresh) {
    const dspCstFilterSet s = read();
    if (dspFilterInEffect() && !sameCodes(s, panelSet())) take(s, true);
  }
  // Done whatever happened above: with refresh on, changes still held back in a catalog folder
  // reach the panel here.
  const dspCstFilterSet s = read();
  setPanelSet(s);
  dspCstFilterSave(s);
  storePlace();
  // Set before QDialog::reject(), so that code run by its signals already finds no open dialog.
  ended_ = true;
  QDialog::reject();
  // The call may come from the "Close" button's own signal, so the dialog and its children must
  // outlive this function.
  deleteLater();
}

void customSelectionDialog::iconMenu() {
  if (!recordId_ || !dspWndRecFind(recordId_)) return;
  actTarget target;
  target.context = actContext::customSelection;
  target.widget = this;
  QMenu* m = actBuildPopup(dspCstMenuId, target);
  if (!m) return;
  // setParent() without flags would reset them and turn the popup into a plain child widget inside
  // the dialog.
  m->setParent(this, m->windowFlags());
  QPoint at = uMsgPos();
  at.rx() -= m->sizeHint().width();
  if (QAction* chosen = m->exec(at)) actRun(uiActionCommand(chosen), target);
  delete m;
}

void customSelectionDialog::flipRefresh() {
  dspCstFilterSet s = panelSet();
  s.refresh = s.refresh ? 0 : 1;
  setPanelSet(s);
  if (s.refresh)
    if (dspFilterManager* p = dspFilterPanel()) p->setSwitch(true);
  // read() copies the flags from the panel, so the new flag must be set there first, or take()
  // would write the old one back.
  const dspCstFilterSet now = read();
  if (switchOn() && !sameCodes(now, panelSet())) take(now, true);
}

void customSelectionDialog::flipAlwaysUse() {
  dspCstFilterSet s = panelSet();
  s.alwaysUse = s.alwaysUse ? 0 : 1;
  setPanelSet(s);
}

dspCstFilterSet customSelectionDialog::selection() { return panelSet(); }
