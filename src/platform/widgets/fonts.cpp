#include "fonts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include "native_widgets.h"

namespace {

bool WritesCyrillic(const QString& family) {
  return QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic);
}

// Captions are Russian, so a family that lacks Cyrillic would show them in some other font.
QString SansSerifFamily() {
  const QStringList installed = QFontDatabase::families();
  for (const char* designed : {"MS Sans Serif", "Liberation Sans", "Arial"}) {
    QString family = QString::fromLatin1(designed);
    if (installed.contains(family, Qt::CaseInsensitive) && WritesCyrillic(family)) return family;
  }
  // The family the machine's font configuration calls sans-serif.
  QFont probe(QStringLiteral("Sans Serif"));
  probe.setStyleHint(QFont::SansSerif);
  QString configured = QFontInfo(probe).family();
  if (WritesCyrillic(configured)) return configured;
  // A configuration without aliases resolves sans-serif to any font: fall back on the name.
  QString proportional;
  for (const QString& family : QFontDatabase::families(QFontDatabase::Cyrillic)) {
    if (QFontDatabase::isFixedPitch(family)) continue;
    if (family.contains(QStringLiteral("Sans"), Qt::CaseInsensitive)) return family;
    if (proportional.isEmpty()) proportional = family;
  }
  return proportional.isEmpty() ? configured : proportional;
}

int DesignPixelSize(FontChoice choice) { return choice == FontChoice::Own ? 16 : 11; }

// The width a button-like control leaves for its caption, by its style.
int CaptionRoom(const QAbstractButton& button, QStyle::SubElement contents) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  if (const auto* push = qobject_cast<const QPushButton*>(&button); push && push->autoDefault()) {
    option.features |= QStyleOptionButton::AutoDefaultButton;
  }
  int room = button.style()->subElementRect(contents, &option, &button).width();
  // The style sizes a button with a margin around its label; the design's buttons leave less
  // than that even in the design's own font, so the label keeps half of it.
  if (contents == QStyle::SE_PushButtonContents) {
    room -= button.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &button) / 2;
  }
  return room;
}

bool LineFits(const QWidget& widget, const QString& text, int room) {
  return widget.fontMetrics().horizontalAdvance(text) <= room;
}

bool CaptionFits(QWidget& widget) {
  if (auto* button = qobject_cast<QPushButton*>(&widget)) {
    return LineFits(widget, button->text(), CaptionRoom(*button, QStyle::SE_PushButtonContents));
  }
  if (auto* box = qobject_cast<QCheckBox*>(&widget)) {
    return LineFits(widget, box->text(), CaptionRoom(*box, QStyle::SE_CheckBoxContents));
  }
  if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
    if (!LineFits(widget, group->title(), group->contentsRect().width())) return false;
    // The layouts give each item its width, the box's to the area the items lie on and the
    // area's to each item; the item's style takes the indicator off it.
    if (group->layout() != nullptr) group->layout()->activate();
    QWidget* area = RadioItemsAreaOf(*group);
    if (area->layout() != nullptr) area->layout()->activate();
    for (QRadioButton* item : area->findChildren<QRadioButton*>()) {
      if (!LineFits(*item, item->text(), CaptionRoom(*item, QStyle::SE_RadioButtonContents))) {
        return false;
      }
    }
    return true;
  }
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                      -label->margin(), -label->margin());
    if (!label->wordWrap()) return LineFits(widget, label->text(), room.width());
    const QRect wrapped = widget.fontMetrics().boundingRect(QRect(QPoint(0, 0), room.size()),
                                                            Qt::TextWordWrap, label->text());
    return wrapped.width() <= room.width() && wrapped.height() <= room.height();
  }
  return true;
}

}  // namespace

QFont DesignFont(FontChoice choice) {
  static const QString family = SansSerifFamily();
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(DesignPixelSize(choice));
  return font;
}

void SetFittingFont(QWidget& widget, FontChoice choice) {
  QFont font = DesignFont(choice);
  widget.setFont(font);
  for (int size = font.pixelSize() - 1; size > 0 && !CaptionFits(widget); --size) {
    font.setPixelSize(size);
    widget.setFont(font);
  }
}
