// The Logging page of the Preferences sheet.
#include "uiservices/loggingPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "platform/thisProcess.h"
#include "prefs/optionsConfig.h"
#include "prefs/optionsSave.h"
#include "core/log.h"
#include "system/debug.h"
#include "system/systemInfo.h"
#include "system/uiServices.h"
#include "uiservices/display.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/preferences.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr char16_t kLogName[] = u"OrvistoEvents.log";
constexpr uint32_t kMailLink = 8660;
constexpr uint32_t kShowLogCommand = 40053;
// The path field, "..." and the five file buttons, which levelControls enables and disables
// together.
constexpr uint32_t kFileControls[] = {1235, 1240, 1236, 1237, 1238, 1324, 1239};

QString name(uint32_t control) { return QString::number(control); }

bool shiftHeld() { return (uiUp().modifierKeys() & uiKeyShift) != 0; }

// A typed log path counts when it names a ".log" file in an existing folder.
bool usableLogPath(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  // The last test wants a name before the suffix: "/a/x.log" has 5 characters after the slash and
  // passes, "/a/.log" has 4 and is refused. The suffix match is case-sensitive.
  if (slash < 0 || !path.endsWith(QStringLiteral(".log")) || path.size() - slash - 1 <= 4) return false;
  strBlock folder = strFromQt(path.left(slash + 1));
  const std::string f = strToFileName(folder);
  memFreeDA(&folder);
  return pf::isFolder(f.c_str());
}

}  // namespace

loggingPage::loggingPage(optionsRecord* copy, QWidget* parent) : preferencesPage(copy, parent) {
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(QStringLiteral("Logging Level"), this));
  level_ = new QSlider(Qt::Horizontal, this);
  level_->setObjectName(name(1234));
  level_->setRange(0, 2);
  level_->setTickPosition(QSlider::TicksBelow);
  level_->setTickInterval(1);
  level_->setPageStep(1);
  v->addWidget(level_);
  auto* captions = new QHBoxLayout;
  const char* texts[] = {"Level 0\nDisable Logging", "Level 1\nStandard Logging\nUsage Statistics, cataloged files and encountered errors",
                         "Level 2\nExtensive Logging\nInternal Workings and Dependencies, for diagnostic purposes"};
  for (uint32_t i = 0; i < 3; ++i) {
    auto* c = new QLabel(QString::fromLatin1(texts[i]), this);
    c->setObjectName(name(1320 + i));
    c->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    c->setWordWrap(true);
    captions->addWidget(c, 1);
  }
  v->addLayout(captions);

  auto* group = new QGroupBox(QStringLiteral("Options"), this);
  auto* g = new QGridLayout(group);
  g->addWidget(new QLabel(QStringLiteral("Log File Path:"), group), 0, 0);
  path_ = new QLineEdit(group);
  path_->setObjectName(name(1235));
  g->addWidget(path_, 0, 1, 1, 2);
  // The control id becomes the button's object name, which is how levelControls finds it later.
  auto button = [&](uint32_t id, const char* text, int row, int col) {
    auto* b = new QPushButton(QString::fromLatin1(text), group);
    b->setObjectName(name(id));
    g->addWidget(b, row, col);
    return b;
  };
  QPushButton* choose = button(1240, "...", 0, 3);
  QPushButton* show = button(1236, "Show logfile", 1, 1);
  QPushButton* open = button(1237, "Open logfile", 1, 2);
  QPushButton* flushButton = button(1238, "Flush logfile", 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Prepare packed logfile"), group), 2, 0, 1, 2);
  QPushButton* packButton = button(1324, "Pack logfile", 2, 3);
  g->addWidget(new QLabel(QStringLiteral("Send the logfile to the Orvisto team"), group), 3, 0, 1, 2);
  QPushButton* sendButton = button(1239, "Send logfile", 3, 3);
  g->setColumnStretch(1, 1);
  v->addWidget(group);
  v->addStretch(1);

  connect(level_, &QSlider::valueChanged, this, &loggingPage::levelControls);
  connect(choose, &QPushButton::clicked, this, &loggingPage::chooseFolder);
  // The path is read from the copy at click time, so a folder just chosen counts while text typed
  // into the field does not.
  connect(show, &QPushButton::clicked, this, [this] { prefsDialogUp().openPath(copy_->prfLogFilePath, true); });
  connect(open, &QPushButton::clicked, this, [this] { prefsDialogUp().openPath(copy_->prfLogFilePath, false); });
  connect(flushButton, &QPushButton::clicked, this, &loggingPage::flush);
  connect(packButton, &QPushButton::clicked, this, &loggingPage::pack);
  connect(sendButton, &QPushButton::clicked, this, &loggingPage::send);
}

// One caption is enabled at a time: level 1 enables 1321 and greys 1320 and 1322. The lookups go
// by object name and their results are used directly, so an id listed here must belong to a widget
// the constructor named.
void loggingPage::levelControls(int level) {
  for (uint32_t i = 0; i < 3; ++i)
    findChild<QWidget*>(name(1320 + i))->setEnabled(int(i) == std::min(level, 2));
  for (uint32_t id : kFileControls) findChild<QWidget*>(name(id))->setEnabled(level != 0);
}

void loggingPage::setActive() {
  // Clamped while still unsigned, so a stored level of 7 lands on 2; a huge value cast to int
  // first could turn negative and end up at 0.
  level_->setValue(int(std::min<uint32_t>(copy_->prfLoggingLevel, 2)));
  // setValue emits valueChanged only on a change. A new slider already stands at 0, so for level 0
  // this direct call is what disables the controls.
  levelControls(level_->value());
  path_->setText(qtText(copy_->prfLogFilePath));
}

bool loggingPage::killActive() {
  // Only the level goes into the copy here; a typed path waits for apply, which can refuse it.
  copy_->prfLoggingLevel = uint32_t(level_->value());
  return true;
}

void loggingPage::chooseFolder() {
  // For "/a/b.log" the slash is at 2, so the first 3 characters, "/a/", are the folder proposed; a
  // path without a slash proposes an empty one.
  const size_t slash = strView(copy_->prfLogFilePath).rfind(u'/');
  strBlock folder = slash == std::u16string_view::npos ? strBlock{} : strMid(copy_->prfLogFilePath, 0, slash + 1);
  strBlock chosen = prefsDialogUp().chooseFolder(strBlock{}, folder);
  memFreeDA(&folder);
  // An empty answer leaves the copy and the field as they were, but the returned block still has
  // to be freed.
  if (!strLength(chosen)) {
    memFreeDA(&chosen);
    return;
  }
  // back() needs a non-empty view, which the return above ensures.
  if (strView(chosen).back() != u'/') strAppend(&chosen, strFromView(u"/", true), true);
  strAppend(&chosen, strFromView(kLogName, true), true);
  // The copy owns its log path: the old one is freed here.
  memFreeDA(&copy_->prfLogFilePath);
  // The block now belongs to the copy, so chosen is not freed here.
  copy_->prfLogFilePath = chosen;
  path_->setText(qtText(chosen));
}

void loggingPage::flush() {
  dspSetWaitCursor();
  const statusCode st = optFlushLogs(&copy_->prfLogFilePath);
  dspSetArrowCursor();
  dspBeep(st == stOk ? dspSoundDone : dspSoundFailure);
}

void loggingPage::pack() {
  dspSetWaitCursor();
  // The slider at 2 counts even before its value is stored in the copy; send extends its pack for
  // Shift alone.
  optPackLogs(shiftHeld() || copy_->prfLoggingLevel == 2 || level_->value() == 2, true, &copy_->prfLogFilePath);
  dspSetArrowCursor();
}

void loggingPage::send() {
  dspSetWaitCursor();
  optPackLogs(shiftHeld(), true, &copy_->prfLogFilePath);
  dspSetArrowCursor();
  strBlock link = strFromResource(kMailLink);
  prefsDialogUp().openAddress(link);
  memFreeDA(&link);
}

bool loggingPage::apply() {
  const QString typed = path_->text();
  if (typed != qtText(copy_->prfLogFilePath)) {
    // The check comes before the first write, so a refusal leaves the copy and the stored options
    // unchanged.
    if (!usableLogPath(typed)) {
      dspMsgBox(strFromView(u"The log file path must name a file ending in \".log\" in an existing folder.", true), -1,
                -1, strBlock{});
      path_->setFocus();
      return false;
    }
    memFreeDA(&copy_->prfLogFilePath);
    copy_->prfLogFilePath = strFromQt(typed);
  }
  copy_->prfLoggingLevel = uint32_t(level_->value());
  const strBlock& newPath = copy_->prfLogFilePath;
  strBlock livePath = optGetString(prfLogFilePath, false);
  const bool switched = strView(newPath) != strView(livePath);
  memFreeDA(&livePath);
  if (switched) {
    // Written while the option still names the old file, so this line ends the old log; after the
    // close, the next line opens the log at the new path.
    logMsgStr(logNormal, newPath, "switching logfile to new path:", 0, 0, 0, LOGSRC, __LINE__);
    logCloseAll();
  }
  // Read before optSetInt overwrites it, because the condition for the header lines needs the
  // earlier level.
  const uint32_t oldLevel = uint32_t(optGetInt(prfLoggingLevel));
  optSetString(prfLogFilePath, newPath, 0);
  optSetInt(prfLoggingLevel, copy_->prfLoggingLevel);
  optSave();
  // The new path and level are stored by now, so after a switch these lines go to the new file.
  if (oldLevel != copy_->prfLoggingLevel || switched) {
    logFmt(logNormal, LOGSRC, __LINE__, "-------  Orvisto logfile starting, logLvl %lu/%lu", copy_->prfLoggingLevel, 1);
    logFmt(logNormal, LOGSRC, __LINE__, "-------  version %s / %lu / %lu - %lubit, PID %lu", "7.8.7.714", uOsVersion(),
           714, 64, pf::processId());
  }
  prefsDialogUp().enableMainMenuCommand(kShowLogCommand, copy_->prfLoggingLevel != 0);
  return true;
}
