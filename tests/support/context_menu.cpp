/*
 * Plays a right click by hand, since QTest's click brings no context menu event with it, then
 * looks for the popup that the event opened. The menu has to be still open when sendEvent returns,
 * so this serves menus shown without a nested event loop.
 */
#include "support/context_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWidget>

bool ChooseFromContextMenu(QWidget* widget, const QString& item) {
  const QPoint centre = widget->rect().center();
  QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier, centre);
  QWidget* target = widget->childAt(centre);
  if (target == nullptr) target = widget;
  QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(widget, centre),
                          widget->mapToGlobal(centre));
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::sendEvent(target, &event);

  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (menu == nullptr) return false;
  for (QAction* action : menu->actions()) {
    // An action text of "&Copy\tCtrl+C" is compared as "Copy".
    if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == item) {
      QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                        menu->actionGeometry(action).center());
      return true;
    }
  }
  ADD_FAILURE() << "the context menu has no item " << item.toStdString();
  menu->close();
  return false;
}
