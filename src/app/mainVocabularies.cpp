// The vocabulary tool windows in the program: their registration with the
// window manager and the main menu, and the satellites the main window
// shows, hides and keeps on top with itself.
#include "app/Holmvane.h"
#include "app/mainHooks.h"
#include "vocabularies/window/keywordsWindow.h"
#include "vocabularies/window/peopleWindow.h"
#include "vocabularies/window/presetsWindow.h"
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

}  // namespace

void mainRegisterVocabularyWindows() {
  kwRegisterClass();
  pplRegisterWindowClass();
  xppRegisterClass();
  if (mainUp().toolWindow != toolWindow) g_otherToolWindow = mainUp().toolWindow;
  mainHooks h{};
  h.toolWindow = toolWindow;
  mergeMainHooks(h);
}
