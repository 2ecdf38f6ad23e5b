// The info bar: its bands, their toolbars and the fill by token.
#include "database/tokenKinds.h"
#include "frame/infoBar/infoBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <iterator>
#include <memory>

#include "core/log.h"
#include "core/serviceTable.h"
#include "database/tokenEngine.h"
#include "frame/filter/dspFilterManager.h"
#include "frame/imageListSet.h"
#include "frame/menus/toolbar.h"
#include "frame/tokenIcons.h"
#include "uiservices/controls.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr char kSource[] = "infoBar";
constexpr statusCode stNoBar = -1, stNoPicture = 22002;
constexpr int64_t kNotMade = 223;
constexpr int kTitleWidth = 80, kSmartWidth = 100, kDuplicatesWidth = 50;
constexpr int kButtonIcon = 16, kButton = 22, kTitleMax = 255;
constexpr int32_t kFirstTitleImage = 13;
constexpr uint16_t kFirstPicture = 182;
constexpr uint16_t strIdFiltered = 9114;
constexpr QRgb kTitleBackground = 0x2C2C2C;

bool filterPaneShownByDefault() { return true; }
constinit serviceTable<dspInfoBarHooks> g_hooks{{filterPaneShownByDefault}};

// One band: its background (the picture tiled over the colour) and, for the
// title band, the image and the band text.
class infoBand final : public QWidget {
 public:
  // The id is a dynamic property because dspInfoBarBandIndex looks bands up by it. Qt's own
  // background fill is off, as paintEvent covers the whole rectangle.
  infoBand(uint32_t id, const QColor& background, QWidget* parent) : QWidget(parent), background_(background) {
    setProperty("band", id);
    setAutoFillBackground(false);
  }
  void setPicture(const QPixmap& p) {
    picture_ = p;
    update();
  }
  void setImage(const QPixmap& p, int32_t index) {
    image_ = p;
    imageIndex_ = index;
    update();
  }
  int32_t imageIndex() const { return imageIndex_; }
  void setBandText(const QString& s) {
    text_ = s;
    setToolTip(shownText());
    update();
  }
  const QString& bandText() const { return text_; }
  // What the band draws: a doubled ampersand as one, a single one as the
  // mnemonic mark that the band never underlines.
  QString shownText() const {
    // Traced: "a && b" gives "a & b", since the pair puts out one ampersand and its second half is
    // stepped over; "&x" gives "x".
    QString out;
    out.reserve(text_.size());
    for (qsizetype i = 0; i < text_.size(); ++i) {
      if (text_[i] == u'&') {
        if (i + 1 < text_.size() && text_[i + 1] == u'&') out += u'&';
        ++i;
        // The bounds test covers a lone ampersand at the end, which is dropped; dspInfoBarBandText
        // can leave one when its cut falls inside a pair.
        if (i < text_.size() && text_[i] != u'&') out += text_[i];
        continue;
      }
      out += text_[i];
    }
    return out;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), background_);
    if (!picture_.isNull()) p.drawTiledPixmap(rect(), picture_);
    // dspCreateInfoBar sets this property on the first band. The toolbar bands stop after the
    // background, as their buttons are child widgets that paint themselves.
    if (!property("title").toBool()) return;
    int x = 4;
    if (!image_.isNull()) {
      p.drawPixmap(x, (height() - image_.height()) / 2, image_);
      x += image_.width() + 4;
    }
    p.setPen(Qt::black);  // the band's foreground colour
    // With an image 16 wide the text starts at 4 + 16 + 4 = 24, so a band of 80 leaves 52 for it.
    // The lower limit of 0 covers a band too narrow for text.
    const QRect r(x, 0, std::max(0, width() - x - 4), height());
    // Takes text_ rather than shownText(): the style resolves the pairs itself, and an ampersand
    // already made single would be read as a mnemonic mark and vanish.
    style()->drawItemText(&p, r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextHideMnemonic,
                          palette(), true, text_);
  }

 private:
  QColor background_;
  QPixmap picture_;
  QPixmap image_;
  int32_t imageIndex_ = -1;
  QString text_;
};

// The image is an index into the info bar's small list, so 0 stands for icon 900 and 3 for 903.
// Buttons are added from left to right in the order of the rows.
struct buttonRow {
  uint16_t command;
  int image;
  bool check;
};
constexpr buttonRow kSmartButtons[] = {{40063, 2, false}, {40065, 0, true}, {40069, 3, false}, {40064, 1, false}};
constexpr buttonRow kDuplicateButtons[] = {{41163, 2, false}, {41165, 0, false}};

// The bar: the three bands in order and the image lists.
class infoBarWidget final : public QWidget {
 public:
  explicit infoBarWidget(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("hlvInfoBar")); }
  infoBand* bands[3] = {};
  QToolBar* toolbars[2] = {};
  dspImageListSet tokenImages;
  dspImageListSet buttonImages;
  uint16_t picture = 0;
};

// Null for a null pointer as well as for a widget of another type. The bar's class declares no
// Q_OBJECT macro, which qobject_cast needs, so the C++ type decides.
infoBarWidget* barOf(QWidget* w) { return dynamic_cast<infoBarWidget*>(w); }

infoBarWidget* barOrLog(QWidget* w, int line) {
  infoBarWidget* bar = barOf(w);
  if (!bar) logErr(stNoBar, kSource, line);
  return bar;
}

QToolBar* makeToolbar(infoBarWidget* bar, const char* name, const buttonRow* rows, size_t n) {
  auto* tb = new QToolBar(bar);
  tb->setObjectName(QString::fromLatin1(name));
  tb->setIconSize(QSize(kButtonIcon, kButtonIcon));
  tb->setMovable(false);
  tb->setFloatable(false);
  tb->setStyleSheet(QStringLiteral("QToolBar { background: transparent; border: none; padding: 0px; spacing: 0px; }"));
  tb->setContentsMargins(0, 0, 0, 0);
  for (size_t i = 0; i < n; ++i) {
    const buttonRow& r = rows[i];
    auto* button = new QToolButton(tb);
    button->setObjectName(QString::number(r.command));
    button->setAutoRaise(true);
    button->setIconSize(QSize(kButtonIcon, kButtonIcon));
    button->setFixedSize(kButton, kButton);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QAction* a = uiCommandAction(r.command);
    if (r.check) a->setCheckable(true);
    // An action that already has an icon keeps it. The range test matters when the button icons
    // failed to load: the small list is then empty and the button is made without one.
    if (a->icon().isNull() && size_t(r.image) < bar->buttonImages.small.size())
      a->setIcon(QIcon(bar->buttonImages.small[size_t(r.image)]));
    if (const uint16_t tip = dspToolbarTooltip(r.command)) a->setToolTip(qtResource(tip));
    button->setDefaultAction(a);
    tb->addWidget(button);
  }
  return tb;
}

// Shows at most one toolbar band: 0 the smart-folder tools, 1 the duplicate tools, another value
// such as -1 neither. The widths hold the 22-pixel buttons: four take 88 of 100, two take 44 of
// 50. The title band has the layout's stretch and takes the room that a hidden band gives up.
void showToolbar(infoBarWidget* bar, int which) {
  for (int i = 0; i < 2; ++i) {
    bar->bands[i + 1]->setVisible(i == which);
    bar->bands[i + 1]->setFixedWidth(i == 0 ? kSmartWidth : kDuplicatesWidth);
  }
}

}  // namespace

const dspInfoBarHooks& dspInfoBarUp() { return g_hooks.get(); }
void setDspInfoBarHooks(const dspInfoBarHooks* h) { g_hooks.set(h); }

QWidget* dspCreateInfoBar(QWidget* parent, const QRect& rect) {
  if (!parent) {
    logErr(kNotMade, kSource, __LINE__);
    return nullptr;
  }
  auto* bar = new infoBarWidget(parent);
  bar->setGeometry(rect);
  // Without the title icons there is no bar, and deleting it also takes it off its parent. Missing
  // button icons, below, are logged and the bar is still made.
  if (dspLoadImageList(&bar->tokenImages, 16) != stOk) {
    logErr(kNotMade, kSource, __LINE__);
    delete bar;
    return nullptr;
  }
  if (dspInfoBarImageLists(&bar->buttonImages) != stOk) logErr(stFail, kSource, __LINE__);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  const uint32_t ids[3] = {dspInfoBandTitle, dspInfoBandSmartFolder, dspInfoBandDuplicates};
  const QColor colours[3] = {QColor(kTitleBackground), QColor(0xE8, 0x3E, 0xE8), QColor(0xE8, 0x3E, 0xE8)};
  for (int i = 0; i < 3; ++i) bar->bands[i] = new infoBand(ids[i], colours[i], bar);
  infoBand* title = bar->bands[0];
  title->setObjectName(QStringLiteral("infoBarTitle"));
  title->setProperty("title", true);
  title->setMinimumWidth(kTitleWidth);
  title->setBandText(QStringLiteral("infoBar"));
  title->setImage(bar->tokenImages.picture(kFirstTitleImage, 16), kFirstTitleImage);
  row->addWidget(title, 1);

  const struct {
    const char* name;
    const buttonRow* rows;
    size_t n;
  } toolbars[2] = {{"infoBarSmartFolder", kSmartButtons, std::size(kSmartButtons)},
                   {"infoBarDuplicates", kDuplicateButtons, std::size(kDuplicateButtons)}};
  for (int i = 0; i < 2; ++i) {
    infoBand* band = bar->bands[i + 1];
    band->setObjectName(QString::fromLatin1(toolbars[i].name) + QStringLiteral("Band"));
    auto* inside = new QHBoxLayout(band);
    inside->setContentsMargins(0, 0, 0, 0);
    bar->toolbars[i] = makeToolbar(bar, toolbars[i].name, toolbars[i].rows, toolbars[i].n);
    // The toolbar moves under its band, so hiding the band hides it too. It can still be found
    // from the bar, because findChild searches all descendants.
    bar->toolbars[i]->setParent(band);
    inside->addWidget(bar->toolbars[i]);
    row->addWidget(band, 0);
  }
  showToolbar(bar, 0);
  if (dspSetInfoBarBitmap(bar, kFirstPicture) != stOk) logErr(stFail, kSource, __LINE__);
  bar->show();
  return bar;
}

int32_t dspInfoBarBandIndex(QWidget* w, uint32_t bandId) {
  infoBarWidget* bar = barOf(w);
  if (!bar) return -1;
  for (int32_t i = 0; i < 3; ++i)
    if (bar->bands[i]->property("band").toUInt() == bandId) return i;
  return -1;
}

QString dspInfoBarBandText(const QString& title) {
  QString s = title;
  // Pairs are joined first so that a title already doubled isn't doubled twice: "a && b" goes to
  // "a & b" and back. An odd run evens out: "&&&" becomes "&&", then "&&&&". The cut comes last,
  // so it counts both ampersands of a pair.
  s.replace(QStringLiteral("&&"), QStringLiteral("&"));
  s.replace(QStringLiteral("&"), QStringLiteral("&&"));
  return s.left(kTitleMax);
}

statusCode dspSetInfoBarTitle(QWidget* w, uint32_t, const strBlock& text) {
  infoBarWidget* bar = barOrLog(w, __LINE__);
  if (!bar) return stNoBar;
  bar->bands[0]->setBandText(dspInfoBarBandText(qtText(text)));
  return stOk;
}

QString dspInfoBarTitleBandText(QWidget* w) {
  infoBarWidget* bar = barOf(w);
  return bar ? bar->bands[0]->bandText() : QString();
}

QString dspInfoBarShownTitle(QWidget* w) {
  infoBarWidget* bar = barOf(w);
  return bar ? bar->bands[0]->shownText() : QString();
}

statusCode dspSetInfoBarImage(QWidget* w, uint32_t, int32_t image) {
  infoBarWidget* bar = barOrLog(w, __LINE__);
  if (!bar) return stNoBar;
  // The bar's list holds just the 32 fixed icons, as nothing here appends to it, so 0 to 31 are
  // accepted. A refused index leaves the image before in place.
  if (image < 0 || image >= bar->tokenImages.count()) {
    logErr(stFail, kSource, __LINE__, image);
    return stFail;
  }
  bar->bands[0]->setImage(bar->tokenImages.picture(image, 16), image);
  return stOk;
}

int32_t dspInfoBarImage(QWidget* w) {
  infoBarWidget* bar = barOf(w);
  return bar ? bar->bands[0]->imageIndex() : -1;
}

statusCode dspSetInfoBarBitmap(QWidget* w, uint16_t pictureId) {
  infoBarWidget* bar = barOrLog(w, __LINE__);
  if (!bar) return stNoBar;
  if (bar->picture == pictureId) return stOk;
  const QPixmap p = uResourcePicture(pictureId);
  if (p.isNull()) {
    logErr(stNoPicture, kSource, __LINE__, pictureId);
    return stNoPicture;
  }
  for (infoBand* band : bar->bands) band->setPicture(p);
  // Recorded after the load has worked, so the early return above skips a picture already shown,
  // while an id that failed is tried again at the next call.
  bar->picture = pictureId;
  return stOk;
}

uint16_t dspInfoBarBitmap(QWidget* w) {
  infoBarWidget* bar = barOf(w);
  return bar ? bar->picture : 0;
}

statusCode dspSetInfoBarButton(QWidget* w, uint32_t, bool checked, uint32_t) {
  infoBarWidget* bar = barOrLog(w, __LINE__);
  if (!bar) return stNoBar;
  // The unnamed arguments play no part: the button is 40065 whatever the caller passes.
  auto* button = bar->toolbars[0]->findChild<QToolButton*>(QStringLiteral("40065"));
  QAction* a = button ? button->defaultAction() : nullptr;
  if (!a) {
    logErr(stNoBar, kSource, __LINE__);
    return stNoBar;
  }
  a->setEnabled(true);
  a->setChecked(checked);
  return stOk;
}

statusCode dspFillInfoBar(QWidget* w, const Token& t) {
  infoBarWidget* bar = barOrLog(w, __LINE__);
  if (!bar) return stNoBar;
  uint16_t picture = pictureInfoBar;
  int32_t image = kFirstTitleImage;
  int toolbar = -1;
  const tokenKindFacts& kind = tokenKindFactsOf(t);
  if (kind.infoPicture) picture = kind.infoPicture;
  // Three cases: the kind asks for the token's own icon, names a fixed icon, or has 0 and keeps
  // image 13. The null set keeps the lookup to fixed images, so nothing is appended and the index
  // refers to the icons that the bar's list also holds.
  if (kind.infoIcon == tokenInfoOwnIcon)
    image = dspTokenIconIndex(t, nullptr, false, false);
  else if (kind.infoIcon)
    image = iconImageOf(kind.infoIcon);
  toolbar = kind.infoToolbar;
  // Filling goes on past what fails.
  dspSetInfoBarBitmap(bar, picture);
  dspSetInfoBarImage(bar, 0, image);
  showToolbar(bar, toolbar);

  strBlock title = tokenInfoText(t);
  QString text = qtText(title);
  memFreeDA(&title);
  // The hook is asked first, then whether a filter is in effect at all, then whether it is active
  // for this token. The mark joins the text before the cut to 255 characters and so counts towards
  // them.
  if (dspInfoBarUp().filterPaneShown() && dspFilterInEffect() && dspFilterActive(&t))
    text += QStringLiteral(" (") + qtResource(strIdFiltered) + QStringLiteral(")");
  bar->bands[0]->setBandText(dspInfoBarBandText(text));
  return stOk;
}
