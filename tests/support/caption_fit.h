#pragma once

#include <string>
#include <vector>

class QWidget;

// One caption of a control: the control's design name, its text and the room its style leaves
// for the text (inside a button's bevel, beside a check box's or radio item's indicator).
struct Caption {
  std::string control;
  std::string text;  // UTF-8
  int width;         // by the control's font metrics
  int room;
};

// Every caption on a shown window: labels, buttons, check boxes, radio groups and their items.
std::vector<Caption> CaptionsOf(QWidget& window);
