#include "support/drop.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

Qt::DropAction DropOnWindow(QWidget& window, const QPoint& where, const QMimeData& data) {
  QWidget* target = window.childAt(where);
  if (target == nullptr) target = &window;
  while (target != &window && !target->acceptDrops()) target = target->parentWidget();
  if (!target->acceptDrops()) return Qt::IgnoreAction;

  // What a file manager offers, the target choosing; Shift makes the proposed action a move, as
  // a file manager proposes for a file on the same disk.
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  const Qt::KeyboardModifiers modifiers = Qt::ShiftModifier;
  const QPoint local = target->mapFrom(&window, where);
  QDragEnterEvent enter(local, offered, &data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return Qt::IgnoreAction;
  QDragMoveEvent move(local, offered, &data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(target, &move);
  if (!move.isAccepted()) return Qt::IgnoreAction;
  QDropEvent drop(QPointF(local), offered, &data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(target, &drop);
  QApplication::processEvents();
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}
