// The Preferences sheet: pages registered by number, made when first shown,
// over one working copy of the options.
#include "uiservices/preferences.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>

#include "archives/sevenZipEngine.h"
#include "core/serviceTable.h"
#include "database/dbReload.h"
#include "prefs/optionsEditing.h"
#include "scan/driveEngine.h"
#include "uiservices/appEvents.h"
#include "uiservices/appearancePage.h"
#include "uiservices/audioCdPage.h"
#include "uiservices/catalogsPage.h"
#include "uiservices/choosers.h"
#include "uiservices/databasePage.h"
#include "uiservices/display.h"
#include "uiservices/extrasPage.h"
#include "uiservices/generalPage.h"
#include "uiservices/helpersPage.h"
#include "uiservices/labelsPage.h"
#include "uiservices/loggingPage.h"
#include "uiservices/preferencesPage.h"
#include "uiservices/qtStrings.h"

namespace {

// Builds the Preferences sheet, steers its tabs and runs it modally over a working copy of the
// options. The constructor adds one empty holder per registered page, and showTab() has made()
// fill a holder when its tab first comes up. A page left by a tab change or by OK must first agree
// through killActive(); OK then calls apply() on the pages made so far, Cancel calls reset() on
// them. shown_ holds the tab index whose page is active, and settingTab_ mutes showTab() while the
// sheet itself moves the tabs.
int32_t switchFolder(const strBlock& folder) { return dbDispose(false, &folder) == stOk ? 0 : 1; }
uint32_t noFinds() { return 0; }
void nothing() {}
void noFill(QComboBox*, FDA*, uint32_t, int32_t, uint32_t) {}
void noMenu(uint32_t, bool) {}
statusCode openAddress(const strBlock& address) { return dspShellOpen(strDuplicate(address)); }
strBlock versionLine() { return strFromView(u"Orvisto 7.8.7.714 [64bit]"); }
uint64_t steadyMs() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
statusCode volumeSpace(const strBlock& path, uint64_t* total, uint64_t* free) {
  return drveGetFreeSpace(path, total, free, nullptr);
}

// Positional: the entries must stand in the order of the fields of preferencesHooks.
constinit serviceTable<preferencesHooks> g_hooks{
    {switchFolder, noFinds, nothing, nothing, noFill, dspChooseFolder, steadyMs, volumeSpace, noMenu,
                                          drveShellOpenPath, openAddress, versionLine, szeAvailable, nothing}};

// The pages in their order: title string and dialog number.
struct pageRow {
  uint32_t title;
  uint32_t dialog;
};
// Indexed by page number minus one, like g_makers: page 2 is row 1, {8359, 153}, and its page gets
// the object name "153".
constexpr pageRow kPages[prefsPageCount] = {{4, 139},  {8359, 153}, {10, 146},  {8300, 151}, {8331, 158},
                                            {8340, 157}, {21, 147},  {8732, 185}, {8652, 169}};
template <class P>
preferencesPage* make(optionsRecord* copy, QWidget* parent) {
  return new P(copy, parent);
}
// The pages of this folder are there from the start.
preferencesPageMaker g_makers[prefsPageCount] = {make<generalPage>, make<databasePage>, make<catalogsPage>,
                                                 make<labelsPage>,  make<extrasPage>,   make<appearancePage>,
                                                 make<audioCdPage>, make<helpersPage>,  make<loggingPage>};

constexpr uint32_t kCaption = 8240;

}  // namespace

// Returns the hooks in use; it says nothing about whether the dialog is open.
const preferencesHooks& prefsDialogUp() { return g_hooks.get(); }
void setPreferencesHooks(const preferencesHooks* t) { g_hooks.set(t); }
void mergePreferencesHooks(const preferencesHooks& t) { g_hooks.merge(t); }

// Numbers outside the range are ignored. A sheet fixes its tabs when constructed but reads the
// maker only when a page is first shown, so a maker must stay registered while a sheet with its
// tab is open.
void optRegisterPreferencesPage(uint32_t page, preferencesPageMaker make) {
  if (page >= 1 && page <= prefsPageCount) g_makers[page - 1] = make;
}

preferencesSheet::preferencesSheet(optionsRecord* copy, uint32_t startPage, QWidget* owner)
    : QDialog(owner), copy_(copy) {
  setObjectName(QStringLiteral("Preferences"));
  setWindowTitle(qtResource(kCaption));
  setModal(true);
  auto* v = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("pages"));
  tabs_->setUsesScrollButtons(false);
  v->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &preferencesSheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &preferencesSheet::reject);
  v->addWidget(buttons);

  int start = 0;
  for (uint32_t n = 0; n < prefsPageCount; ++n) {
    if (!g_makers[n]) continue;
    auto* holder = new QWidget(tabs_);
    // Tab index and page number differ once a page is left out: without page 3, page 4 sits at
    // index 2. The holder therefore carries its number.
    holder->setProperty("pageNumber", n + 1);
    new QVBoxLayout(holder);
    holder->layout()->setContentsMargins(0, 0, 0, 0);
    const int index = tabs_->addTab(holder, qtResource(kPages[n].title));
    if (n + 1 == startPage) start = index;
  }
  if (tabs_->count()) {
    tabs_->setCurrentIndex(start);
    showTab(start);
  }
  // Connected last, because the first addTab() already makes tab 0 current and emits
  // currentChanged. Connected earlier, that would make the first page even when the sheet opens on
  // another, and OK would then apply it.
  connect(tabs_, &QTabWidget::currentChanged, this, &preferencesSheet::showTab);
}

// The holder's direct child is the record of what has been made, so a second call returns the same
// page. When a maker returns null nothing is kept, and the next call tries again.
preferencesPage* preferencesSheet::made(int index) {
  QWidget* holder = tabs_->widget(index);
  if (!holder) return nullptr;
  if (auto* p = holder->findChild<preferencesPage*>(QString(), Qt::FindDirectChildrenOnly)) return p;
  const uint32_t n = holder->property("pageNumber").toUInt();
  preferencesPage* p = g_makers[n - 1](copy_, holder);
  if (!p) return nullptr;
  p->setObjectName(QString::number(kPages[n - 1].dialog));
  holder->layout()->addWidget(p);
  return p;
}

preferencesPage* preferencesSheet::page(uint32_t number) const {
  for (int i = 0; i < tabs_->count(); ++i) {
    QWidget* holder = tabs_->widget(i);
    if (holder->property("pageNumber").toUInt() == number)
      return holder->findChild<preferencesPage*>(QString(), Qt::FindDirectChildrenOnly);
  }
  return nullptr;
}

// Runs after the tab widget has already switched, so a refusal has to switch back.
void preferencesSheet::showTab(int index) {
  if (settingTab_) return;
  if (shown_ >= 0 && shown_ != index) {
    preferencesPage* left = made(shown_);
    if (left && !left->killActive()) {
      // The page keeps the user: the tab change is undone.
      settingTab_ = true;
      // This emits currentChanged again at once. Unmuted, the nested call would find index equal
      // to shown_, skip killActive() and run setActive(), refilling the controls from the copy
      // over what the user entered.
      tabs_->setCurrentIndex(shown_);
      settingTab_ = false;
      return;
    }
  }
  shown_ = index;
  if (preferencesPage* p = made(index)) {
    p->setActive();
    // A page made now may need more room than the sheet took for the first.
    if (isVisible()) {
      // The holder's layout comes first, then the sheet's, so that sizeHint() counts the new page.
      // expandedTo() only ever enlarges the sheet.
      p->parentWidget()->layout()->activate();
      layout()->activate();
      resize(size().expandedTo(sizeHint()));
    }
  }
}

// The active page stores its controls before any page applies. If page 2 refuses, page 1 has
// already applied and does so again on the next OK.
void preferencesSheet::accept() {
  if (shown_ >= 0) {
    preferencesPage* current = made(shown_);
    if (current && !current->killActive()) return;
  }
  for (int i = 0; i < tabs_->count(); ++i) {
    QWidget* holder = tabs_->widget(i);
    auto* p = holder->findChild<preferencesPage*>(QString(), Qt::FindDirectChildrenOnly);
    if (!p || p->apply()) continue;
    // The page refused: the sheet stays open on it.
    if (i != shown_) {
      settingTab_ = true;
      tabs_->setCurrentIndex(i);
      settingTab_ = false;
      // Set by hand since showTab() is muted; the page left here already agreed in killActive()
      // above.
      shown_ = i;
      p->setActive();
    }
    return;
  }
  QDialog::accept();
}

void preferencesSheet::reject() {
  for (int i = 0; i < tabs_->count(); ++i)
    if (auto* p = tabs_->widget(i)->findChild<preferencesPage*>(QString(), Qt::FindDirectChildrenOnly)) p->reset();
  QDialog::reject();
}

int optPreferencesDialog(uint32_t startPage) {
  optionsRecord* copy = optCopyForEditing();
  // Equals QDialog::Rejected, so callers see the same result as for Cancel.
  if (!copy) return 0;
  int result = 0;
  {
    // The inner block destroys the sheet and its pages, which hold pointers to the copy, before
    // the copy is freed.
    preferencesSheet sheet(copy, startPage, mainWnd());
    result = sheet.exec();
  }
  optFreeCopy(copy);
  return result;
}

