// The Appearance page of the Preferences sheet.
#include "uiservices/appearancePage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "prefs/optionsColumns.h"
#include "prefs/optionsDefaults.h"
#include "uiservices/preferences.h"
#include "uiservices/qtStrings.h"

namespace {

// The order is shared by kinds_, changed_ and the button texts in the constructor: index 1 is the
// items' layout in all of them. Change them together.
constexpr uint32_t kKinds[3] = {optPageCatalogs, optPageItems, optPageFoundItems};
// This column cannot be taken out of a layout: takeChecks keeps its entry even when its box is
// unchecked.
constexpr uint32_t kNameColumn = 4276;
// The found items' defaults: name, size, creation date, volume, path, media info.
constexpr uint32_t kFoundDefaults[] = {4276, 4277, 4279, 4293, 4294, 4289};

QString name(uint32_t control) { return QString::number(control); }

// Gives 3 for a kind that is not in kKinds, which is past the end of kinds_ and changed_, so pass
// only one of the three.
int indexOf(uint32_t kind) { return int(std::find(kKinds, kKinds + 3, kind) - kKinds); }

// Works on the page's copy and on the live record alike. Every kind other than the first two gets
// the found items' layout.
DA* layoutOf(optionsRecord* r, uint32_t kind) {
  switch (kind) {
    case optPageCatalogs: return &r->prfLvColsCF;
    case optPageItems: return &r->prfLvColsCat;
    default: return &r->prfLvColsFind;
  }
}

// The column id of a layout entry (0 for a field without a column).
uint32_t columnOf(const columnEntry& e) { return optColumnResource(e.fieldId); }

// Starts from the column's standard definition, so only the position differs from it.
columnEntry entryOf(uint32_t column, uint16_t position) {
  columnEntry e = optColumnDef(column);
  e.position = position;
  return e;
}

}  // namespace

appearancePage::appearancePage(optionsRecord* copy, QWidget* parent) : preferencesPage(copy, parent) {
  auto* v = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  const char* texts[3] = {"Catalogs && Catalog Folders", "Files && Folders", "Found && Album Items"};
  for (int i = 0; i < 3; ++i) {
    kinds_[i] = new QPushButton(QString::fromLatin1(texts[i]), this);
    kinds_[i]->setObjectName(name(1317 + uint32_t(i)));
    kinds_[i]->setCheckable(true);
    row->addWidget(kinds_[i]);
    // A copy for the lambda, which runs long after the loop variable is gone.
    const uint32_t kind = kKinds[i];
    connect(kinds_[i], &QPushButton::clicked, this, [this, kind] { switchTo(kind); });
  }
  v->addLayout(row);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("columnTree"));
  tree_->setHeaderHidden(true);
  v->addWidget(tree_, 1);
  auto* buttons = new QHBoxLayout;
  auto button = [&](uint32_t id, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(name(id));
    buttons->addWidget(b);
    return b;
  };
  QPushButton* all = button(1306, "Select All");
  QPushButton* none = button(1307, "Select None");
  buttons->addStretch(1);
  QPushButton* defaults = button(1199, "Set Defaults");
  v->addLayout(buttons);
  connect(all, &QPushButton::clicked, this, [this] { setAllChecks(true); });
  connect(none, &QPushButton::clicked, this, [this] { setAllChecks(false); });
  connect(defaults, &QPushButton::clicked, this, &appearancePage::setDefaults);

  // Must come last, as it uses the three buttons and the tree.
  showKind(optPageCatalogs);
}

// Rebuilds the tree from copy_ and drops the boxes now on screen, so call takeChecks first if they
// are to count.
void appearancePage::showKind(uint32_t kind) {
  shown_ = kind;
  // setChecked does not emit clicked, so this does not lead back into switchTo.
  for (int i = 0; i < 3; ++i) kinds_[i]->setChecked(kKinds[i] == kind);
  tree_->clear();
  std::vector<uint32_t> checked;
  const DA* layout = layoutOf(copy_, kind);
  for (uint64_t i = 0; layout->data && i < memCountDA(layout); ++i)
    checked.push_back(columnOf(*static_cast<const columnEntry*>(memAtDA(layout, i))));
  // The groups in their order, each with its columns sorted by title.
  std::vector<QTreeWidgetItem*> groups(optLastColumnGroup - optFirstColumnGroup + 1, nullptr);
  DA choices = optColumnChoices(kind);
  for (uint64_t i = 0; i < memCountDA(&choices); ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&choices, i));
    // Keeps the index into groups in range.
    if (t.id1 < optFirstColumnGroup || t.id1 > optLastColumnGroup) continue;
    // A reference to the slot, so the group made below is stored in it. Groups without a column
    // stay null and are skipped later.
    QTreeWidgetItem*& group = groups[t.id1 - optFirstColumnGroup];
    if (!group) {
      const Token g = optGroupToken(t.id1);
      group = new QTreeWidgetItem(QStringList(qtResource(g.id3)));
      group->setData(0, Qt::UserRole, 0);
      group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    }
    auto* column = new QTreeWidgetItem(group, QStringList(qtResource(t.id3)));
    // takeChecks reads the column id back from here.
    column->setData(0, Qt::UserRole, t.id2);
    column->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    const bool on = std::find(checked.begin(), checked.end(), t.id2) != checked.end();
    column->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  }
  memFreeDA(&choices);
  for (QTreeWidgetItem* g : groups) {
    if (!g) continue;
    tree_->addTopLevelItem(g);
    // Sorting and expanding have no effect on an item outside a tree widget, so the group is added
    // first.
    g->sortChildren(0, Qt::AscendingOrder);
    g->setExpanded(true);
  }
  if (tree_->topLevelItemCount()) tree_->scrollToItem(tree_->topLevelItem(0));
}

// Merges the boxes into the layout of the kind shown. With name, size and date in the layout and
// date and path checked, size leaves and path is added: name, date, path.
void appearancePage::takeChecks() {
  std::vector<uint32_t> checked;
  for (int g = 0; g < tree_->topLevelItemCount(); ++g)
    for (int c = 0; c < tree_->topLevelItem(g)->childCount(); ++c) {
      QTreeWidgetItem* item = tree_->topLevelItem(g)->child(c);
      if (item->checkState(0) == Qt::Checked) checked.push_back(item->data(0, Qt::UserRole).toUInt());
    }
  DA* layout = layoutOf(copy_, shown_);
  bool changed = false;
  // The entries still checked stay in their order ("name" always), the
  // others leave.
  for (uint64_t i = 0; layout->data && i < memCountDA(layout);) {
    const uint32_t column = columnOf(*static_cast<const columnEntry*>(memAtDA(layout, i)));
    auto at = std::find(checked.begin(), checked.end(), column);
    if (at != checked.end() || column == kNameColumn) {
      // What is left in checked after the loop is what the layout did not have yet.
      if (at != checked.end()) checked.erase(at);
      ++i;
      continue;
    }
    // i stays as it is, because the next entry has moved into this place.
    memDeleteDA(layout, 0, int64_t(i), 1);
    changed = true;
  }
  // What is checked anew goes to the end, its position the count before it.
  for (uint32_t column : checked) {
    if (column == kNameColumn) continue;
    if (!layout->data) memInitDA(layout, sizeof(columnEntry), 8, false);
    const columnEntry e = entryOf(column, uint16_t(memCountDA(layout)));
    memAppendDA(layout, &e);
    changed = true;
  }
  if (changed) changed_[indexOf(shown_)] = true;
}

void appearancePage::switchTo(uint32_t kind) {
  if (kind == shown_) {
    // The click has already switched the checkable button off, so it is switched on again.
    kinds_[indexOf(kind)]->setChecked(true);
    return;
  }
  // takeChecks stores under shown_, which showKind overwrites, so the order matters.
  takeChecks();
  showKind(kind);
}

// Sets only the columns; the groups follow through their auto-tristate flag. The layout changes
// later, in takeChecks.
void appearancePage::setAllChecks(bool on) {
  for (int g = 0; g < tree_->topLevelItemCount(); ++g)
    for (int c = 0; c < tree_->topLevelItem(g)->childCount(); ++c)
      tree_->topLevelItem(g)->child(c)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Replaces all three layouts in the copy, not just the one shown. The tree is rebuilt without
// takeChecks, as the old boxes would otherwise alter the defaults.
void appearancePage::setDefaults() {
  optDefaultColumns(&copy_->prfLvColsCF, 1);
  optDefaultColumns(&copy_->prfLvColsCat, 2);
  DA* found = &copy_->prfLvColsFind;
  memFreeDA(found);
  memInitDA(found, sizeof(columnEntry), 8, false);
  for (uint16_t i = 0; i < std::size(kFoundDefaults); ++i) {
    const columnEntry e = entryOf(kFoundDefaults[i], i);
    memAppendDA(found, &e);
  }
  for (bool& c : changed_) c = true;
  showKind(shown_);
}

void appearancePage::setActive() {}

bool appearancePage::killActive() { return true; }

bool appearancePage::apply() {
  // Brings in the boxes still on screen, which may set a changed_ flag tested next.
  takeChecks();
  if (!changed_[0] && !changed_[1] && !changed_[2]) return true;
  optionsRecord* live = optRecord();
  for (int i = 0; i < 3; ++i) {
    if (!changed_[i]) continue;
    DA fresh{};
    // The copy is made before the live layout is freed, so a failed copy leaves that layout in
    // place. On success the live record takes over the memory of fresh, which is therefore not
    // freed here.
    if (memCopyDA(layoutOf(copy_, kKinds[i]), &fresh) != stOk) continue;
    DA* target = layoutOf(live, kKinds[i]);
    memFreeDA(target);
    *target = fresh;
  }
  // Called after the live layouts are replaced, so that listeners read the new columns.
  prefsDialogUp().columnsChanged();
  for (bool& c : changed_) c = false;
  return true;
}
