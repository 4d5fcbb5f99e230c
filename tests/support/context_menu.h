#pragma once

class QString;
class QWidget;

// Right-clicks `widget` at its centre as the window system does: the button, then a context menu
// event to the widget under the pointer. Where a context menu comes up, clicks its item `item`
// (its text without the "&" of the accelerator and the shortcut after it) and returns true; where
// none comes up, returns false. A menu without that item fails the test and is closed.
bool ChooseFromContextMenu(QWidget* widget, const QString& item);
