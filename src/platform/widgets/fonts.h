#pragma once

// For the platform's own .cpp files only: the fonts of a window and its controls.

#include "platform/widgets/controls.h"

class QFont;
class QWidget;

// The design's font: the design's sans-serif family (or Liberation Sans or Arial, which share its
// widths) where the machine has it, otherwise the machine's sans-serif family that writes
// Cyrillic; 16 pixels for a control's own font, 11 for the window's.
QFont DesignFont(FontChoice choice);

// Gives a control the design's font, a pixel smaller at a time where its caption would not fit
// the room that the control's style leaves for it (inside a button's bevel, beside a check box's
// or radio item's indicator). Call it once the control has its geometry, caption and items.
void SetFittingFont(QWidget& widget, FontChoice choice);
