#include "support/caption_fit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

Caption ButtonCaption(const QString& control, const QAbstractButton& button,
                      QStyle::SubElement contents) {
  QStyleOptionButton option;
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

}  // namespace

std::vector<Caption> CaptionsOf(QWidget& window) {
  std::vector<Caption> captions;
  for (QWidget* widget : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QString name = widget->objectName();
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
      captions.push_back({name.toStdString(), label->text().toStdString() + " (lines)",
                          wrapped.height(), room.height()});
    }
  }
  return captions;
}
