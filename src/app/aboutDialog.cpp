/*
 * Builds the modal About box and runs it. The constructor creates the picture, the text and the OK
 * button, and makes the dialog the event filter of the picture label, since a plain QLabel has no
 * double click signal. The filter runs the larger picture in a nested event loop, and
 * amShowAboutBox blocks in the same way until the box closes.
 */
#include "app/aboutDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "app/aboutPictureDialog.h"
#include "uiservices/appEvents.h"
#include "uiservices/controls.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint16_t kPicture = 134;
constexpr uint32_t kFirstLine = 8670;   // the program, its platform and version; "@" stands for ".64"
constexpr uint32_t kSecondLine = 8671;
const QColor kGround(0x2C, 0x2C, 0x2C);
const QColor kText(0xDE, 0xDE, 0xDE);

// Light text on the dark ground, for the text and the OK button.
void darkColours(QWidget* w) {
  // Starts from the widget's present palette, so the roles not set below keep their colours.
  QPalette pal = w->palette();
  for (QPalette::ColorRole r : {QPalette::Window, QPalette::Button, QPalette::Base})
    pal.setColor(r, kGround);
  for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    pal.setColor(r, kText);
  w->setPalette(pal);
  // A child widget does not paint its Window colour by itself, so without this the label's own
  // ground would not be drawn.
  w->setAutoFillBackground(true);
}

}  // namespace

QString aboutDialog::aboutText() {
  QString first = qtResource(kFirstLine);
  first.replace(QLatin1Char('@'), QStringLiteral(".64"));
  return first + QLatin1Char('\n') + qtResource(kSecondLine);
}

aboutDialog::aboutDialog(QWidget* owner)
    : QDialog(owner), picture_(new QLabel(this)), text_(new QLabel(aboutText(), this)), ok_(new QPushButton(this)) {
  setObjectName(QStringLiteral("Dialog112"));
  setWindowTitle(QStringLiteral("About Orvisto"));
  setModal(true);
  darkColours(this);
  // The picture keeps the default colours around it.
  picture_->setObjectName(QStringLiteral("1048"));
  picture_->setPixmap(uResourcePicture(kPicture));
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setPalette(QPalette());
  picture_->setAutoFillBackground(true);
  picture_->installEventFilter(this);
  text_->setObjectName(QStringLiteral("1249"));
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  darkColours(text_);
  ok_->setObjectName(QStringLiteral("1"));
  ok_->setText(QStringLiteral("OK"));
  ok_->setDefault(true);
  darkColours(ok_);
  connect(ok_, &QPushButton::clicked, this, [this] { done(0); });

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(3, 3, 3, 10);
  grid->addWidget(picture_, 0, 0, 1, 2);
  grid->addWidget(text_, 1, 0);
  grid->addWidget(ok_, 1, 1, Qt::AlignBottom);
  // Spare width goes to the text column, while OK keeps its own.
  grid->setColumnStretch(0, 1);
}

bool aboutDialog::eventFilter(QObject* watched, QEvent* e) {
  if (watched == picture_ && e->type() == QEvent::MouseButtonDblClick) {
    aboutPictureDialog big(this);
    big.exec();
    // Comes after exec() has returned, so receivers run once the larger picture has closed.
    emit pictureShown();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

uint8_t amShowAboutBox() {
  aboutDialog box(mainWnd());
  box.exec();
  return 1;
}
