/*
 * Finds out whether the captions of a window's direct children fit their widgets, in two
 * independent ways. CaptionsOf sets text sizes from font metrics against the room the style or
 * contents rectangle leaves. CaptionInksOf paints each widget with red text and measures the red
 * pixels, next to the same text drawn with nothing to clip it; ShowsWhole then compares the two
 * extents and InkSizes puts them into words. Radio buttons are reached through their group box and
 * listed under its object name.
 */
#include "support/caption_fit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace {

Caption ButtonCaption(const QString& control, const QAbstractButton& button,
                      QStyle::SubElement contents) {
  QStyleOptionButton option;
  // initFrom takes over the widget's state, rectangle and font metrics but not its text, which is
  // set separately.
  option.initFrom(&button);
  option.text = button.text();
  int room = button.style()->subElementRect(contents, &option, &button).width();
  // A button's label keeps half the margin the style puts around it.
  if (contents == QStyle::SE_PushButtonContents) {
    room -= button.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &button) / 2;
  }
  return {control.toStdString(), button.text().toStdString(),
          button.fontMetrics().horizontalAdvance(button.text()), room};
}

// Pure red: the styles draw bevels, frames and indicators in greys and the highlight's blue.
const QColor kInk(255, 0, 0);

// Asks how far red stands above the stronger of the other two channels, so greys of any brightness
// give 0 and blues go negative. The margin of 64 drops the faintest edge pixels of smoothed text:
// (255, 200, 200) gives 55 and is not ink.
bool IsInk(QRgb pixel) { return qRed(pixel) - std::max(qGreen(pixel), qBlue(pixel)) > 64; }

QSize InkExtent(const QImage& image, const QRect& area) {
  // Starts as a null rectangle, which a union ignores, so the first ink pixel sets the extent and
  // an area without ink yields 0 by 0. The area must lie inside the image.
  QRect extent;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (IsInk(image.pixel(x, y))) extent |= QRect(x, y, 1, 1);
    }
  }
  return extent.size();
}

// The text in the widget's font, unclipped; wrapped at `wrapWidth` when it is not zero.
QSize WholeInk(const QWidget& widget, const QString& text, int wrapWidth) {
  const qreal ratio = widget.devicePixelRatioF();
  QImage image(QSize(1000, 400) * ratio, QImage::Format_ARGB32_Premultiplied);
  // Lets the painter work in logical coordinates while the pixels stay at device resolution, the
  // same scale as a grabbed widget, so the two extents can be compared directly.
  image.setDevicePixelRatio(ratio);
  image.fill(widget.palette().color(QPalette::Window));
  QPainter painter(&image);
  painter.setFont(widget.font());
  painter.setPen(kInk);
  const int flags =
      Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | (wrapWidth > 0 ? Qt::TextWordWrap : 0);
  painter.drawText(QRect(10, 10, wrapWidth > 0 ? wrapWidth : 900, 300), flags, text);
  painter.end();
  return InkExtent(image, image.rect());
}

// The widget as it paints itself, with every text role in the ink colour; `area` in its own
// coordinates, the whole widget when empty.
QSize DrawnInk(QWidget& widget, QRect area = {}) {
  const QPalette former = widget.palette();
  QPalette inked = former;
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    inked.setColor(role, kInk);
  widget.setPalette(inked);
  const QImage image = widget.grab().toImage();
  // The palette is put back before measuring, so the window looks as before to the next widget or
  // test.
  widget.setPalette(former);
  if (area.isEmpty()) area = widget.rect();
  const qreal ratio = image.devicePixelRatio();
  const QRect device(area.topLeft() * ratio, area.size() * ratio);
  // Clipped to the image, since scaling may round the area past its edge and pixels outside cannot
  // be read.
  return InkExtent(image, device.intersected(image.rect()));
}

}  // namespace

std::vector<CaptionInk> CaptionInksOf(QWidget& window) {
  std::vector<CaptionInk> inks;
  const auto add = [&](const QString& control, QWidget& widget, const QString& text, QSize drawn,
                       int wrapWidth = 0) {
    inks.push_back(
        {control.toStdString(), text.toStdString(), drawn, WholeInk(widget, text, wrapWidth)});
  };
  for (QWidget* widget : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QString name = widget->objectName();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      add(name, *button, button->text(), DrawnInk(*button));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      // The title is what the group draws above its first item.
      const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
      // With the first radio button at y = 20 the title strip covers rows 0 to 19, which keeps the
      // items' own red text out of the title's extent.
      const int titleBottom =
          items.isEmpty() ? group->height() : items.first()->mapTo(group, QPoint(0, 0)).y();
      add(name, *group, group->title(), DrawnInk(*group, QRect(0, 0, group->width(), titleBottom)));
      for (QRadioButton* item : items) add(name, *item, item->text(), DrawnInk(*item));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      // A wrapped label is redrawn at its own contents width so that both drawings break lines
      // alike; 0 means no wrapping.
      add(name, *label, label->text(), DrawnInk(*label),
          label->wordWrap() ? label->contentsRect().width() : 0);
    }
  }
  return inks;
}

// One pixel of difference is allowed each way for rounding: 79x12 passes for a whole of 80x12,
// 70x12 does not. A caption without any ink fails, so two empty extents do not pass as a match.
bool ShowsWhole(const CaptionInk& ink) {
  const auto near = [](int drawn, int whole) { return drawn >= whole - 1 && drawn <= whole + 1; };
  return !ink.whole.isEmpty() && near(ink.drawn.width(), ink.whole.width()) &&
         near(ink.drawn.height(), ink.whole.height());
}

std::string InkSizes(const CaptionInk& ink) {
  const auto size = [](QSize extent) {
    return std::to_string(extent.width()) + "x" + std::to_string(extent.height());
  };
  return "drawn " + size(ink.drawn) + " of " + size(ink.whole);
}

std::vector<Caption> CaptionsOf(QWidget& window) {
  std::vector<Caption> captions;
  for (QWidget* widget : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QString name = widget->objectName();
    // Push buttons and check boxes are told apart here, unlike in CaptionInksOf, because the style
    // reserves different room in each.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      captions.push_back(ButtonCaption(name, *button, QStyle::SE_PushButtonContents));
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      captions.push_back(ButtonCaption(name, *box, QStyle::SE_CheckBoxContents));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      captions.push_back({name.toStdString(), group->title().toStdString(),
                          group->fontMetrics().horizontalAdvance(group->title()),
                          group->contentsRect().width()});
      for (auto* item : group->findChildren<QRadioButton*>()) {
        captions.push_back(ButtonCaption(name, *item, QStyle::SE_RadioButtonContents));
      }
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      const QRect room = label->contentsRect();
      if (!label->wordWrap()) {
        captions.push_back({name.toStdString(), label->text().toStdString(),
                            label->fontMetrics().horizontalAdvance(label->text()), room.width()});
        continue;
      }
      // A wrapped caption must fit across and down once broken into lines.
      const QRect wrapped = label->fontMetrics().boundingRect(QRect(QPoint(0, 0), room.size()),
                                                              Qt::TextWordWrap, label->text());
      captions.push_back(
          {name.toStdString(), label->text().toStdString(), wrapped.width(), room.width()});
      // A second entry carries heights in place of widths, and the suffix shows which of the two
      // did not fit.
      captions.push_back({name.toStdString(), label->text().toStdString() + " (lines)",
                          wrapped.height(), room.height()});
    }
  }
  return captions;
}
