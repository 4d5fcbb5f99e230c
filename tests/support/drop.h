#pragma once

#include <Qt>

class QMimeData;
class QPoint;
class QWidget;

// Drops `data` on a top-level `window` at `where` (window coordinates) the way Qt hands a drop
// from the window system to its widgets: to the widget under the point, or the nearest of its
// parents that takes drops; an enter, a move, then the drop itself while each is accepted. Then
// handles the events the drop posted. Returns the action the drop was taken with, IgnoreAction
// when it was not taken: a file manager deletes a file whose drop was taken as a move.
Qt::DropAction DropOnWindow(QWidget& window, const QPoint& where, const QMimeData& data);
