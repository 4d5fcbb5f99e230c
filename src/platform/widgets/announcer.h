#pragma once

// For the widgets library's own .cpp files: what a form tells a screen reader without moving the
// keyboard's focus (TForm::Announce), and the hold a command puts on it.

#include <QObject>
#include <QString>

class QTimer;
class QWidget;

// An object of the notification role on a form's window, brought into view anew with each text it
// tells: a screen reader speaks such an object when it shows, wherever the focus is. It is no
// widget: nothing of it is drawn, it takes no focus, and a screen reader walking the window does
// not meet it among the window's children.
class Announcer : public QObject {
 public:
  explicit Announcer(QWidget* window);

  // Tells `text`: the object hides, takes the text as its name and shows again. A screen reader
  // speaks the window's focus when the window becomes active, and that speech would cut the text
  // short: where the window is not active (a dialog has just closed), the text waits until it is,
  // or until kWaitForActiveMs have passed (the user went to another program). A later text
  // replaces one that waits.
  void Tell(const QString& text);
  const QString& Text() const { return text_; }
  bool Showing() const { return showing_; }

  static constexpr int kWaitForActiveMs = 1000;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Show(const QString& text);

  QWidget* window_;
  QString text_;
  bool showing_ = false;
  QString waiting_;
  QTimer* waitForActive_;
};

// Tells `text` through `announcer` at once, or, while a command holds announcements, when the
// command ends (see AnnouncementHold).
void Announce(Announcer& announcer, const QString& text);

// While it lives (for the length of one command), what the command announces waits: the latest
// text is told when the hold ends, after the command's windows have closed and the focus is
// back, so that the screen reader does not cut it short with the focus's own speech. A dropped
// hold tells nothing.
class AnnouncementHold {
 public:
  AnnouncementHold();
  ~AnnouncementHold();
  AnnouncementHold(const AnnouncementHold&) = delete;
  AnnouncementHold& operator=(const AnnouncementHold&) = delete;

  void Drop();
};
