/*
 * Sends one key click per character; a high surrogate takes the next unit with it, so two units
 * make one click.
 */
#include "support/type_text.h"

#include <QString>
#include <QTest>
#include <QWidget>

void TypeText(QWidget* widget, const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    QString typed(text[i]);
    if (text[i].isHighSurrogate() && i + 1 < text.size()) typed += text[++i];
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, typed, Qt::NoModifier);
  }
}
