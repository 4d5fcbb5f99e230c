#include "support/drop.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

bool DropOnWindow(QWidget& window, const QPoint& where, const QMimeData& data) {
  QWidget* target = window.childAt(where);
  if (target == nullptr) target = &window;
  while (target != &window && !target->acceptDrops()) target = target->parentWidget();
  if (!target->acceptDrops()) return false;

  // What a file manager offers: the target chooses.
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  const QPoint local = target->mapFrom(&window, where);
  QDragEnterEvent enter(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(local), offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  QApplication::processEvents();
  return drop.isAccepted();
}
