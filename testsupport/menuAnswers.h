// The UI tests' answer to a popup menu: a context menu runs its own event
// loop, so the choice is scheduled beforehand and made once the menu shows,
// with the keys, as a user makes it.
#pragma once
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <cstdint>

#include "uiservices/menus.h"

// Chooses the command in the menu that pops up next: through the popups on
// the way (each entered by the Right key), Return on the command's entry; a
// failure naming the menu's entries when it has no enabled one.
inline void chooseWhenShown(uint32_t command) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, command] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
      if ((!a->menu() && uiActionCommand(a) == command) || (a->menu() && uiMenuFind(a->menu(), command))) entry = a;
    if (!entry || !entry->isEnabled()) {
      QStringList texts;
      for (QAction* a : menu->actions()) texts << a->text() + (a->isEnabled() ? "" : " (greyed)");
      ADD_FAILURE() << "no enabled entry for " << command << " in " << texts.join(" | ").toStdString();
      // Every open popup closes, the outer ones too: each runs its own loop
      // until it closes.
      for (int open = 0; open < 16 && QApplication::activePopupWidget(); ++open)
        QApplication::activePopupWidget()->close();
      timer->stop();
      timer->deleteLater();
      return;
    }
    menu->setActiveAction(entry);
    if (entry->menu()) {
      QTest::keyClick(menu, Qt::Key_Right);
      return;  // its popup's entry on the next tick
    }
    timer->stop();
    timer->deleteLater();
    QTest::keyClick(menu, Qt::Key_Return);
  });
  timer->start(20);
}
