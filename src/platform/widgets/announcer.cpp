/*
 * Gets a form's texts spoken by a screen reader by hiding, renaming and showing an accessible
 * object that draws nothing. Announce passes a text to Tell, or keeps it in the file-wide `held`
 * while a hold is on, and the hold's destructor then tells it. Tell shows the text at once in an
 * active window; otherwise it waits in waiting_ for the timer, which activation cuts short.
 */
#include "announcer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {

class AnnouncerAccessible : public QAccessibleObject {
 public:
  explicit AnnouncerAccessible(Announcer* announcer)
      : QAccessibleObject(announcer), announcer_(announcer) {}

  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(announcer_->parent());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? announcer_->Text() : QString();
  }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = !announcer_->Showing();
    return state;
  }

 private:
  Announcer* announcer_;
};

// What the running command announced last, and through which announcer.
struct HeldText {
  // Turns null if the announcer's form is destroyed during the command; the text is then dropped.
  QPointer<Announcer> announcer;
  QString text;
};

bool holding = false;
HeldText held;

void Notify(Announcer* announcer, QAccessible::Event kind) {
  QAccessibleEvent event(announcer, kind);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

Announcer::Announcer(QWidget* window)
    : QObject(window), window_(window), waitForActive_(new QTimer(this)) {
  // Qt's accessibility cache owns the interface and deletes it with this object.
  QAccessible::registerAccessibleInterface(new AnnouncerAccessible(this));
  waitForActive_->setSingleShot(true);
  connect(waitForActive_, &QTimer::timeout, this, [this] { Show(std::exchange(waiting_, {})); });
  window->installEventFilter(this);
}

void Announcer::Tell(const QString& text) {
  if (window_->isActiveWindow()) {
    // A text still waiting is older than this one and would otherwise be told after it.
    waitForActive_->stop();
    waiting_.clear();
    Show(text);
    return;
  }
  waiting_ = text;
  waitForActive_->start(kWaitForActiveMs);
}

bool Announcer::eventFilter(QObject*, QEvent* event) {
  // Told once the activation is done, after the focus it gives, which a screen reader speaks.
  if (event->type() == QEvent::WindowActivate && waitForActive_->isActive()) {
    // Restarting drops the rest of the wait: activated after 300 ms, the text does not wait the
    // other 700.
    waitForActive_->start(0);
  }
  return false;
}

void Announcer::Show(const QString& text) {
  // showing_ changes before each notification, since state() reads it when a screen reader asks in
  // response.
  if (showing_) {
    showing_ = false;
    Notify(this, QAccessible::ObjectHide);
  }
  text_ = text;
  Notify(this, QAccessible::NameChanged);
  showing_ = true;
  Notify(this, QAccessible::ObjectShow);
}

void Announce(Announcer& announcer, const QString& text) {
  if (!holding) {
    announcer.Tell(text);
    return;
  }
  // There is one slot for all announcers, so a later text replaces an earlier one even from
  // another form.
  held = {&announcer, text};
}

AnnouncementHold::AnnouncementHold() { holding = true; }

AnnouncementHold::~AnnouncementHold() {
  holding = false;
  const HeldText told = std::exchange(held, {});
  if (told.announcer != nullptr) told.announcer->Tell(told.text);
}

// Only the text is forgotten; the hold goes on, and a text announced after this is still told when
// it ends.
void AnnouncementHold::Drop() { held = {}; }
