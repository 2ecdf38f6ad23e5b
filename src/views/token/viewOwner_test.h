// The tests' owner of a token view: every notice signal of a tree's or a
// list's window goes, named, to one function whose result is the notice's
// answer (left as the function wrote it where the result is 0).
#pragma once
#include <cstdint>

#include "views/token/tokenListWidget.h"
#include "views/token/tokenTreeWidget.h"
#include "views/viewNotice.h"

enum ownerNotice : uint32_t { onSelection, onOpen, onChildren, onMenu, onChosen, onDropTest, onDrop };
using testOwnerFn = uint8_t (*)(uint32_t viewId, uint32_t notice, viewNotice& n);

template <class Window>
void connectTestOwner(Window* w, testOwnerFn f) {
  const auto answer = [f](uint32_t notice) {
    return [f, notice](viewNotice& n) {
      if (const uint8_t a = f(n.viewId, notice, n)) n.answer = a;
    };
  };
  const auto tell = [f](uint32_t notice) {
    return [f, notice](const viewNotice& n) {
      viewNotice copy = n;
      f(n.viewId, notice, copy);
    };
  };
  QObject::connect(w, &Window::selectionNotice, w, tell(onSelection));
  QObject::connect(w, &Window::openWanted, w, tell(onOpen));
  QObject::connect(w, &Window::menuWanted, w, answer(onMenu));
  QObject::connect(w, &Window::menuChosen, w, answer(onChosen));
  if constexpr (requires { &Window::childrenWanted; }) {
    QObject::connect(w, &Window::childrenWanted, w, answer(onChildren));
    QObject::connect(w, &Window::dropTested, w, answer(onDropTest));
    QObject::connect(w, &Window::dropped, w, answer(onDrop));
  }
}
