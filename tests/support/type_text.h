#pragma once

class QString;
class QWidget;

// Types text into a widget as a keyboard layout would: each character (a surrogate pair as one)
// is the text of a key press. QTest::keyClicks passes characters through Latin-1 and so loses
// Cyrillic.
void TypeText(QWidget* widget, const QString& text);
