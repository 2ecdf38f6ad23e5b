// The vocabulary tool windows in the program: their registration with the
// window manager and the main menu, and the satellites the main window
// shows, hides and keeps on top with itself.
#include "app/Holmvane.h"
#include "app/mainHooks.h"
#include "findui/find/findWindows.h"
#include "inspector/ispIptcSections.h"
#include "inspector/ispShowing.h"
#include "views/tlvSelection.h"
#include "views/window/windowManager.h"
#include "vocabularies/annotations.h"
#include "vocabularies/window/annotationsWindow.h"
#include "vocabularies/window/keywordsWindow.h"
#include "vocabularies/window/peopleWindow.h"
#include "vocabularies/window/presetsWindow.h"
#include "vocabularies/window/toolPanelParts.h"
#include "vocabularies/window/toolWindowFrame.h"

namespace {

QWidget* (*g_otherToolWindow)(uint32_t) = nullptr;

QWidget* toolWindow(uint32_t satellite) {
  switch (satellite) {
    case satKeywords: return toolWindowOf(toolKind::keywords);
    case satPeople: return toolWindowOf(toolKind::people);
    case satPresets: return toolWindowOf(toolKind::presets);
    default: return g_otherToolWindow ? g_otherToolWindow(satellite) : nullptr;
  }
}

// The annotation field list where the inspector and the find rows ask for it.
void registerAnnotationList() {
  ansInstall();
  ispIptcHooks i{};
  i.annotationNames = [](strList* out) {
    DA names = ansListNames(false);
    for (uint64_t n = 0; n < memCountDA(&names); ++n)
      strListAppend(out, *static_cast<strBlock*>(memAtDA(&names, n)), true);
    ansFreeNames(&names);
  };
  ispMergeIptcHooks(i);
  findRowHooks f = findRowUp();
  f.annotationFieldCount = ansChoiceCount;
  f.annotationFieldName = [](uint32_t index) { return ansChoiceName(index, nullptr); };
  setFindRowHooks(&f);
  mainHooks h{};
  h.loadAnnotations = [] { return int16_t(ansInit(nullptr)); };
  // Saved and released on 32772, loaded for the new folder, window open or not.
  h.refillAnnotations = ansReloadForNewFolder;
  mergeMainHooks(h);
}

// The item commands of the tool windows apply to what the inspector shows
// while its pane is shown.
void registerInspectorSelection() {
  toolSelectionHooks h{};
  h.inspectorSelection = [](tlvSelection* out) {
    const wmWinInfo i = wmGetWinInfo(0, paneInspector, nullptr, 0, 0);
    if (!wmPresent(i) || i.hidden || (i.window && !i.window->isVisible())) return false;
    ispCurrentSelection(out);
    return true;
  };
  toolSetSelectionHooks(&h);
}

}  // namespace

void mainRegisterVocabularyWindows() {
  kwRegisterClass();
  pplRegisterWindowClass();
  xppRegisterClass();
  ansRegisterClass();
  registerAnnotationList();
  registerInspectorSelection();
  if (mainUp().toolWindow != toolWindow) g_otherToolWindow = mainUp().toolWindow;
  mainHooks h{};
  h.toolWindow = toolWindow;
  mergeMainHooks(h);
}
