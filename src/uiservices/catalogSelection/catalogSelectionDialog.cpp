/*
 * Builds the dialog around a token tree that it owns by id. The constructor creates the tree,
 * fills it, ticks the selection and then opens nodes; later tick changes reach showCount through
 * the tree's checkedCount signal. Closing goes through done, which on OK moves the ticks into the
 * request and in either case destroys the tree. The request is used until then, so it must outlive
 * the dialog.
 */
#include "uiservices/catalogSelection/catalogSelectionDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "database/tokenEngine.h"
#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"

namespace {

QPushButton* button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromLatin1(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  // Qt makes an auto-default button the default one when it gets the focus; with this off, Enter
  // stays with OK.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

catalogSelectionDialog::catalogSelectionDialog(catSelRequest* request, QWidget* owner)
    : QDialog(owner), request_(request) {
  setObjectName(QStringLiteral("Dialog184"));
  setWindowTitle(request->title.isEmpty() ? QStringLiteral("Orvisto : Catalog selection") : request->title);
  setModal(true);
  auto* prompt = new QLabel(request->prompt.isEmpty()
                                ? QStringLiteral("Choose the catalogs in which to run this find operation:")
                                : request->prompt,
                            this);
  prompt->setObjectName(QStringLiteral("1221"));
  prompt->setWordWrap(true);
  count_ = new QLabel(QStringLiteral("catalogs selected"), this);
  count_->setObjectName(QStringLiteral("1010"));

  treeRecord r{};
  r.parentWindow = this;
  r.checkBoxes = 1;
  r.reportChecked = 1;
  r.anyChildMode = request->parentsFollowAny ? 1 : 0;
  r.countedKind = uint32_t(request->kind > 0 ? request->kind : tokenKindCatalog);
  r.sorted = request->sorted ? 1 : 0;
  r.kindFirst = request->sorted ? 1 : 0;
  r.noContextMenu = 1;
  r.noLabelEditing = 1;
  const int64_t id = ttvCreate(&r);
  // The sign is tested before the id is narrowed: -1 as uint32_t would be 4294967295 and look like
  // an id.
  treeRecord* tree = id > 0 ? ttvRecordOf(uint32_t(id)) : nullptr;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  if (tree) {
    tree_ = uint32_t(id);
    tree->window->setObjectName(QStringLiteral("catalogSelectionTree"));
    layout->addWidget(tree->window, 1);
    connect(static_cast<tokenTreeWidget*>(tree->window), &tokenTreeWidget::checkedCount, this,
            &catalogSelectionDialog::showCount);
  } else {
    layout->addStretch(1);
  }
  layout->addWidget(count_);
  auto* row = new QHBoxLayout;
  QPushButton* none = button(this, "1307", "Select None");
  QPushButton* all = button(this, "1306", "Select All");
  QPushButton* cancel = button(this, "2", "Cancel");
  QPushButton* ok = button(this, "1", "OK");
  ok->setDefault(true);
  row->addWidget(none);
  row->addWidget(all);
  row->addStretch(1);
  row->addWidget(cancel);
  row->addWidget(ok);
  layout->addLayout(row);
  connect(none, &QPushButton::clicked, this, &catalogSelectionDialog::selectNone);
  connect(all, &QPushButton::clicked, this, &catalogSelectionDialog::selectAll);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Without its tree the user can only cancel.
  ok->setEnabled(tree != nullptr);
  none->setEnabled(tree != nullptr);
  all->setEnabled(tree != nullptr);
  setFixedSize(419, 427);

  // Keeps the label's text before a count overwrites it: "catalogs selected" with 2 becomes "2
  // catalogs selected". It must be set before the tree is filled, since showCount is already
  // connected and uses it.
  if (request->countLabel.isEmpty()) request->countLabel = count_->text();
  count_->setVisible(request->showCount);
  if (!tree) return;
  // The nodes must exist before they can be ticked, so the list goes in first.
  ttvDspList(tree_, request->shown, true, false, false, false);
  ttvCheckTokens(tree_, request->selection, false);
  ttvExpandRoot(tree_);
  if (request->expand) ttvRestoreExpansion(tree_, false);
  // The count of what the tree shows ticked, which leaves out the tokens of
  // the selection that have no node.
  const int64_t ticked = ttvCheckedCount(*tree, r.countedKind);
  showCount(ticked < 0 ? 0 : ticked);
}

catalogSelectionDialog::~catalogSelectionDialog() {
  // Covers a dialog deleted without passing through done, which sets tree_ to 0.
  if (tree_) ttvDestroy(tree_);
}

QString catalogSelectionDialog::countLine() const { return count_->text(); }

void catalogSelectionDialog::showCount(int64_t count) {
  if (request_->showCount) count_->setText(catSelCountLine(uint64_t(count < 0 ? 0 : count), request_->countLabel));
}

void catalogSelectionDialog::selectAll() {
  // The last argument chooses clearing: false ticks the level, true in selectNone clears it.
  if (tree_) ttvCheckLevel(tree_, ttvRootToken(tree_), false);
}

void catalogSelectionDialog::selectNone() {
  if (tree_) ttvCheckLevel(tree_, ttvRootToken(tree_), true);
}

// Qt's accept and reject both end here. Without an accepted result the request's selection is not
// touched.
void catalogSelectionDialog::done(int result) {
  if (result == QDialog::Accepted && tree_ && request_->selection) {
    // The ticks are read while the tree still exists, and the old list is freed before its DA is
    // overwritten, or its memory would be lost. With nothing ticked the caller gets an empty list.
    DA checked = ttvCheckedTokens(tree_, request_->kind > 0 ? request_->kind : int32_t(tokenKindCatalog));
    memFreeDA(request_->selection);
    *request_->selection = checked;
  }
  if (tree_) {
    ttvDestroy(tree_);
    // From here treeId gives 0, selectAll and selectNone do nothing, and the destructor does not
    // destroy the tree twice.
    tree_ = 0;
  }
  QDialog::done(result);
}
