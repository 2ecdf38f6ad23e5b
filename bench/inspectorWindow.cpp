// The inspector's window on the offscreen platform: 1,000 consecutive items
// of 31 rows in three sections shown with widgets, the widgets taken from
// the pool (the way the inspector runs) and made new for every item (the
// pool emptied in between), beside setting the same texts into as many plain
// QLabels kept in a widget (the least a view of these rows costs).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <string>
#include <vector>

#include "inspector/ispFolding.h"
#include "inspector/ispInspector.h"
#include "inspector/ispRowAppend.h"
#include "inspector/ispShowing.h"
#include "inspector/window/ispWindow.h"
#include "benchFolder.h"
#include "quietLog.h"
#include "rounds.h"

namespace {

// 1,000 items; 20 in a smoke run.
const int kItems = benchSize(1000, 20);

// The ones digit comes before the tens digit, so 12 gives "item 21". Neighbouring items always
// differ, and the texts repeat after 100 items.
std::u16string number(int i) { return std::u16string(u"item ") + char16_t(u'0' + i % 10) + char16_t(u'0' + i / 10 % 10); }

// The rows of item i: a name, a comment, a list, texts.
void buildItem(int i) {
  // The sections are appended to the shared inspector state and nothing is cleared here, so the
  // caller has to release the previous item's rows first.
  ispInspector& st = isp();
  for (uint32_t id : {uint32_t(ispSecInformation), uint32_t(ispSecIptc), uint32_t(ispSecCatalog)}) {
    ispSection s;
    s.id = id;
    s.titleId = ispSectionTitleId(id);
    auto& r = s.rows;
    // Only the information section carries the real name and comment fields; the other two use
    // plain numbers in their place.
    ispAddEditRow(&r, ispKindEdit, 8193, strFromView(number(i) + u".jpg"), id == ispSecInformation ? uint32_t(ispFieldName) : 2005u,
                  0, true, 0, false);
    ispAddEditRow(&r, ispKindTallEdit, 6, strFromView(u"a comment\r\non two lines " + number(i)),
                  id == ispSecInformation ? uint32_t(ispFieldComment) : 2000u, 0, true, 0, false);
    ispAddEditRow(&r, ispKindList, 8299, strFromView(u""), id == ispSecIptc ? 2127u : uint32_t(ispFieldColorLabel), 0,
                  true, 0, false);
    // Seven texts after the two edits and the list make ten rows a section, so three sections and
    // the tail below give 31.
    for (int k = 0; k < 7; ++k)
      ispAddTextRow(&r, uint16_t(8380 + k), strFromView(number(i + k) + u" value"), true, 0, false, 0, 0);
    st.sections.push_back(std::move(s));
  }
  ispRow tail;
  tail.viewKind = ispKindFullText;
  tail.valueText = u"the last row, over the full width";
  st.sections.back().rows.push_back(tail);
}

// The texts item i shows (for the reference).
std::vector<std::u16string> textsOf(int i) {
  std::vector<std::u16string> out;
  // Released before and after, so that the rows built here neither mix with an earlier item's nor
  // stay behind for the next caller.
  ispReleaseRows(true);
  buildItem(i);
  for (const ispSection& s : isp().sections)
    for (const ispRow& r : s.rows) out.push_back(r.valueText);
  ispReleaseRows(true);
  return out;
}

// No destructor deletes the widget: the static instance outlives the QApplication in main, and a
// widget must not be destroyed after it.
struct window {
  ispWindow* w;
  window() {
    quietLog();
    ispResetState();
    w = new ispWindow(nullptr, true);
    w->resize(340, 900);
    w->show();
    ispInspector& st = isp();
    st.windowExists = st.visible = true;
    st.editing = true;
    w->readGeometry();
  }
};
// Built on the first call, which has to come from a running benchmark, since a QWidget needs the
// QApplication that main creates.
window& theWindow() {
  static window w;
  return w;
}

void showItems(benchmark::State& state, bool fromPool) {
  theWindow();
  int64_t widgets = 0;
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      ispReleaseRows(true);
      // Emptied after the old rows are released and before the new ones are laid out, so that
      // ispRelayout finds no pooled widget to take.
      if (!fromPool) isp().controls.destroyPooled();
      buildItem(i);
      ispRelayout();
    }
    // Queued events run once an iteration, after the last item, and count in the time; the label
    // loop does the same.
    QApplication::processEvents();
    widgets = int64_t(isp().controls.liveCount());
  }
  // The count is that of the last item alone, not a sum. Two controls for each of 31 rows would be
  // 62, so fewer than 60 means that rows are missing.
  if (isp().sections.size() != 3 || widgets < 60) state.SkipWithError("the items were not laid out");
  state.counters["controls"] = double(widgets);
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_inspectorPooled(benchmark::State& state) { showItems(state, true); }
void BM_inspectorNewWidgets(benchmark::State& state) { showItems(state, false); }

void BM_plainLabels(benchmark::State& state) {
  theWindow();
  std::vector<std::vector<QString>> texts;
  for (int i = 0; i < kItems; ++i) {
    std::vector<QString> t;
    for (const std::u16string& s : textsOf(i)) t.push_back(QString::fromStdU16String(s));
    texts.push_back(std::move(t));
    // The labels are made from the first item's row count and index every item's texts, so all
    // items need equally many.
    if (texts.back().size() != texts.front().size()) {
      state.SkipWithError("the items differ in their rows");
      return;
    }
  }
  // The host owns the labels as their parent and deletes them when it goes out of scope; the
  // vector only points to them.
  QWidget host;
  std::vector<QLabel*> labels;
  for (size_t k = 0; k < texts[0].size(); ++k) {
    labels.push_back(new QLabel(&host));
    // With 31 rows the last label starts at 600 and ends at 618, inside the host's height of 900.
    labels.back()->setGeometry(0, int(k) * 20, 300, 18);
  }
  host.resize(340, 900);
  host.show();
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i)
      for (size_t k = 0; k < labels.size(); ++k) labels[k]->setText(texts[size_t(i)][k]);
    QApplication::processEvents();
  }
  if (labels.back()->text() != texts.back().back()) state.SkipWithError("the labels were not set");
  state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_inspectorPooled)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 3); });
BENCHMARK(BM_inspectorNewWidgets)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_plainLabels)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 3); });

}  // namespace

int main(int argc, char** argv) {
  // Set before the QApplication is constructed, because its constructor chooses the platform
  // plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench::runInterleaved(argc, argv);
}
