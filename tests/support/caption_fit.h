#pragma once

#include <QSize>
#include <string>
#include <vector>

class QWidget;

// One caption of a control by the fitting rule: the control's design name, its text and the room
// the rule leaves for the text (inside a button's bevel less half its margin, beside a check
// box's or radio item's indicator). For testing the fitting loop; whether a caption shows whole
// is CaptionInksOf's to say.
struct Caption {
  std::string control;
  std::string text;  // UTF-8
  int width;         // by the control's font metrics
  int room;
};

// Every caption on a shown window: labels, buttons, check boxes, radio groups and their items.
std::vector<Caption> CaptionsOf(QWidget& window);

// One caption as the control draws it, measured by its ink: the extent of the text's pixels in
// the control's own painting (in a text colour nothing else on it uses), beside the extent of the
// same text drawn freely in the control's font. A caption the control clips shows less ink than
// the whole text has.
struct CaptionInk {
  std::string control;
  std::string text;  // UTF-8
  QSize drawn;       // device pixels
  QSize whole;
};

// The ink of every caption on a shown window, as CaptionsOf lists them.
std::vector<CaptionInk> CaptionInksOf(QWidget& window);

// Whether the control shows its whole caption and nothing else in the ink colour: the drawn ink
// within a device pixel of the whole text's, either way (the text may fall between pixels).
bool ShowsWhole(const CaptionInk& ink);

// "drawn WxH of WxH", for a failure message.
std::string InkSizes(const CaptionInk& ink);
