#pragma once

class QMimeData;
class QPoint;
class QWidget;

// Drops `data` on a top-level `window` at `where` (window coordinates) the way Qt hands a drop
// from the window system to its widgets: to the widget under the point, or the nearest of its
// parents that takes drops; an enter, a move, then the drop itself while each is accepted. Then
// handles the events the drop posted. Returns whether the drop was taken.
bool DropOnWindow(QWidget& window, const QPoint& where, const QMimeData& data);
